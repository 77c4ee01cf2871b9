// Building each node of a compound: its port data and the operator or copy of its kind.
#include "quillcompiler/dmfrontend/nodebuilders.h"

#include <boost/format.hpp>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getdataoperator.h"
#include "quillcompiler/core/graph/setdataoperator.h"
#include "quillcompiler/core/graph/sharelocalparameteroperator.h"
#include "quillcompiler/core/graph/fixedportoperatorbuilders.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/bindnodebuilder.h"
#include "quillcompiler/dmfrontend/nodekind.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

// The node being built: its accessor, name and data.
struct NodeContext {
    // State and node are held by reference, so the context must not outlive the BuildNode call
    // that creates it.
    FunctionBuildState& mState;
    const dm::NodeAccessor& mNode;
    // Second half of the key in the port map. Data are stored and looked up with the same index,
    // so a node built under another index gets data of its own; BuildNodes passes 0.
    std::uint64_t mIndex;
    core::HGraph mGraph;
    core::DataID mName;

    MemoryModelFrontEnd& FrontEnd() const { return *mState.mFrontEnd; }
    // The text that names the node in messages; composed only when a message needs it.
    std::string DisplayPath() const { return FrontEnd().DisplayPathForMessage(mNode); }
    // The format must use %1% and no other argument, as boost::format throws by default when the
    // number of arguments does not match. Because this never returns, callers may dereference a
    // handle right after a failed test.
    [[noreturn]] void Fail(const char* in_pFormat) const {
        FailBuild(mState, boost::str(boost::format(in_pFormat) % DisplayPath()));
    }
    // The datum of a port of the node; null when the port or its datum is missing.
    core::HData DatumOf(const std::vector<dm::PortAccessor>& in_rPorts, std::size_t in_uPosition) const {
        // A position past the end gives a null handle instead of an error, so the builders can ask
        // for the ports they expect and test all results together.
        if (in_uPosition >= in_rPorts.size())
            return {};
        PortDatum* lEntry = nullptr;
        if (!FindPortDatum(mState, in_rPorts[in_uPosition], mIndex, lEntry))
            return {};
        // Only the datum is returned. When the entry may stand for part of a port, the caller
        // needs mSubPath too and has to use FindPortDatum, as BuildLocalEvaluation does.
        return lEntry->mData;
    }
};

// Without a path the connection covers the whole datum; with one, only the part of the datum that
// the path leads to.
void ConnectPlain(core::OperatorPort* in_pPort, const core::HData& in_data,
                  const core::TypePath& in_rPath = core::TypePath::kRootPath) {
    core::Connection::Connect(new core::Connection(), in_pPort, in_data.Get(), in_rPath);
}

// One datum per port of the function, inputs then outputs; the last of each direction is returned.
void MakePortData(const NodeContext& in_rNode, const dm::FunctionAccessor& in_rFunction,
                  const dmfrontend::DataID& in_rIdentity, core::HData& out_rInput, core::HData& out_rOutput) {
    // Must run before the operator is built, since the builders below find their data through the
    // map entries made here. The ports are those of the function chosen by the dispatch, not the
    // node's own list.
    const core::GraphBuildContext lContext = in_rNode.FrontEnd().MakeBuildContext(in_rNode.mGraph);
    for (const bool lInputs : {true, false}) {
        // A reference to the caller's handle, so each port overwrites the one before it. With
        // three inputs the third is returned; with none the handle stays null, which the builders
        // test.
        core::HData& lLast = lInputs ? out_rInput : out_rOutput;
        for (const dm::PortAccessor& lPort : lInputs ? in_rFunction.GetInputPorts() : in_rFunction.GetOutputPorts()) {
            const auto lKind = lPort.GetTypeDescriptor().GetKind();
            // Checked before GetPortType, which would turn both cases into the same undefined type
            // and lose the reason for the message.
            if (lKind == dm::ETypeDescriptorKind_Ambiguous || lKind == dm::ETypeDescriptorKind_Contradiction) {
                const char* lFormat = lKind == dm::ETypeDescriptorKind_Ambiguous
                                          ? (lInputs ? "Ambiguous type for input port %1% (%2%) node %3%"
                                                     : "Ambiguous type for output port %1% (%2%) node %3%")
                                          : (lInputs ? "Constraint contradiction for input port %1% (%2%) node %3%"
                                                     : "Constraint contradiction for output port %1% (%2%) node %3%");
                FailBuild(in_rNode.mState, boost::str(boost::format(lFormat) % lPort.GetDisplayName() %
                                                      lPort.GetNameText(true) % in_rNode.DisplayPath()));
            }
            // The node's identity plus the port's name text keeps data of different nodes apart
            // even when their ports have equal names.
            const core::DataID lName = CoreName(in_rIdentity + core::sharedstring(lPort.GetNameText(true)));
            lLast = core::CreateData(&lContext, lName, in_rNode.FrontEnd().GetPortType(lPort));
            // Assigning through the find-or-insert lookup registers the datum under the port and
            // the node's index.
            in_rNode.FrontEnd().GetPortDatum(lPort, in_rNode.mIndex) = lLast;
        }
    }
}

// Joins the last input and the last output datum as a whole. Both are null when the function has
// no port of that direction, hence the two tests before the types are compared.
bool BuildCopy(const NodeContext& in_rNode, const core::HData& in_input, const core::HData& in_output) {
    if (!in_input)
        in_rNode.Fail("Undefined input port for node %1%");
    if (!in_output)
        in_rNode.Fail("Undefined output port for node %1%");
    // Both ends are connected at the root path, so their types must be equal; no conversion is
    // made here.
    if (!(in_input->GetType() == in_output->GetType()))
        throw InvalidGraphDefinition();
    const core::GraphBuildContext lContext = in_rNode.FrontEnd().MakeBuildContext(in_rNode.mGraph);
    return core::ConnectCopy(in_input, in_output, core::TypePath::kRootPath, core::TypePath::kRootPath, &lContext,
                             false, nullptr);
}

bool BuildLocalParameterFetch(const NodeContext& in_rNode, const NodeDispatch& in_rDispatch,
                              const std::vector<dm::PortAccessor>& in_rOutputs, const core::HData& in_output) {
    // The emptiness test has to come first, because the parameter's name is read from the first
    // output port.
    if (in_rOutputs.empty() || !in_output)
        in_rNode.Fail("Undefined output port for node %1%");
    const std::string lName = GetLocalParameterName(in_rDispatch.mFirstSolve, in_rOutputs.front());
    // The name is settled while the graph is built and handed to the operator, so an empty one
    // would leave it with nothing to fetch.
    if (lName.empty())
        in_rNode.Fail("Local parameter node %1% does not name its parameter.");
    const core::GraphBuildContext lContext = in_rNode.FrontEnd().MakeBuildContext(in_rNode.mGraph);
    if (!core::CreateGetResourceOperator(&lContext, in_rNode.mName, lName, in_output))
        in_rNode.Fail("Undefined output port for node %1%");
    return true;
}

bool BuildConditional(const NodeContext& in_rNode, const std::vector<dm::PortAccessor>& in_rInputs,
                      const core::HData& in_output) {
    // The inputs count by position: 0 is the condition, 1 the value when it holds, 2 the value
    // when it does not. A node with only two inputs gives a null lElse and fails below.
    const core::HData lCondition = in_rNode.DatumOf(in_rInputs, 0);
    const core::HData lThen = in_rNode.DatumOf(in_rInputs, 1);
    const core::HData lElse = in_rNode.DatumOf(in_rInputs, 2);
    const core::GraphBuildContext lContext = in_rNode.FrontEnd().MakeBuildContext(in_rNode.mGraph);
    // The operator is created only when all four data exist, since the short-circuit stops at the
    // first null one. A missing datum and a refused operator give the same message.
    if (!lCondition || !lThen || !lElse || !in_output ||
        !core::CreateIfOperator(&lContext, in_rNode.mName, lCondition, lThen, lElse, in_output))
        in_rNode.Fail("Node %1% is not a well-formed If node");
    return true;
}

// Reads the name from the default value of the first input, so it is fixed at build time. A node
// without inputs and a default without text both give an empty string, which the callers report.
std::string DataNameOf(const std::vector<dm::PortAccessor>& in_rInputs) {
    return in_rInputs.empty() ? std::string() : in_rInputs.front().GetDefaultValue().GetStringValueWithDefault("");
}

bool BuildBlackboardRead(const NodeContext& in_rNode, const std::vector<dm::PortAccessor>& in_rInputs,
                         const core::HData& in_output) {
    // Input 0 gives the name as text only; input 1 is the datum used as default. The order of the
    // tests decides the message: a missing name is reported before a missing port.
    const std::string lKey = DataNameOf(in_rInputs);
    if (lKey.empty())
        in_rNode.Fail("GetData node %1% does not have a valid data name.");
    const core::HData lDefault = in_rNode.DatumOf(in_rInputs, 1);
    if (!lDefault || !in_output)
        in_rNode.Fail("Node %1% is not a well-formed GetData node");
    // The type read is that of the output datum, so the node's output decides what is asked for
    // under the name.
    auto* lRead = new core::GetDataOperator(in_rNode.mName, lKey, in_output->GetType(), in_rNode.mGraph.Get());
    // Port 1 takes the default and port 0 the output, so the ports do not follow the order of the
    // node's inputs.
    ConnectPlain(lRead->GetPorts()[1], lDefault);
    ConnectPlain(lRead->GetPorts()[0], in_output);
    return true;
}

bool BuildBlackboardWrite(const NodeContext& in_rNode, const std::vector<dm::PortAccessor>& in_rInputs,
                          const core::HData& in_output) {
    const std::string lKey = DataNameOf(in_rInputs);
    if (lKey.empty())
        in_rNode.Fail("SetData node %1% does not have a valid data name.");
    // Position 1 holds the value to write; position 0 was used up by the name.
    const core::HData lValue = in_rNode.DatumOf(in_rInputs, 1);
    if (!lValue || !in_rNode.DatumOf(in_rInputs, 2) || !in_output)
        in_rNode.Fail("Node %1% is not a well-formed SetData node");
    // The value and the output have separate types here, unlike in the read operator, which takes
    // only the type of its output.
    auto* lWrite = new core::SetDataOperator(in_rNode.mName, lKey, lValue->GetType(), in_output->GetType(),
                                             in_rNode.mGraph.Get());
    ConnectPlain(lWrite->GetPorts()[1], lValue);
    ConnectPlain(lWrite->GetPorts()[0], in_output);
    return true;
}

// Functor evaluation, local parameter sharing and array evaluation: the first input is the
// functor, every further input one local parameter.
bool BuildLocalEvaluation(const NodeContext& in_rNode, ENodeKind in_eKind,
                          const std::vector<dm::PortAccessor>& in_rInputs,
                          const std::vector<dm::PortAccessor>& in_rOutputs) {
    // Runs in two phases: it first collects and checks all parameters and works out the functor
    // type, then creates the operator and connects it. A failure in the first phase therefore
    // leaves no half-connected operator in the graph.
    const core::HData lFunctor = in_rNode.DatumOf(in_rInputs, 0);
    const core::HData lOutput = in_rNode.DatumOf(in_rOutputs, 0);
    if (!lFunctor || !lOutput)
        in_rNode.Fail("Node %1% is not a well-formed EvalLocal node");
    std::vector<std::pair<std::string, dm::ItemID>> lParameters;
    std::vector<std::pair<core::HData, core::TypePath>> lArguments;
    // Starts at 1 because input 0 is the functor. Both lists grow in step, so entry k of each
    // belongs to input k + 1; a node with only the functor leaves them empty.
    for (std::size_t i = 1; i < in_rInputs.size(); ++i) {
        PortDatum* lEntry = nullptr;
        // Looks up the whole entry and not only the datum, because the sub-path is needed for the
        // connection.
        if (!FindPortDatum(in_rNode.mState, in_rInputs[i], in_rNode.mIndex, lEntry) || !lEntry->mData)
            in_rNode.Fail("Node %1% is not a well-formed EvalLocal node");
        const core::HData lArgument = lEntry->mData;
        // An empty sub-path means the datum stands for the whole port. Otherwise the text is
        // parsed in the type of the datum, so the argument is connected to that part only.
        lArguments.emplace_back(lArgument, lEntry->mSubPath.empty()
                                               ? core::TypePath::kRootPath
                                               : lArgument->GetType().ParsePath(lEntry->mSubPath.c_str()));
        // A parameter is described by the input's display name and the item of its type; the
        // functor type is looked up with these pairs, so renaming an input changes what is asked
        // for.
        lParameters.emplace_back(in_rInputs[i].GetDisplayName(),
                                 in_rInputs[i].GetTypeDescriptor().GetDesignatedItem().GetItemID());
    }
    const dm::LowLevelTypeDescriptorAccessor lResult = in_rInputs.front().GetTypeDescriptor();
    const dm::FunctionPointerAccessor lFunctorModel = MakeLocalFunctorType(in_rNode.mState, lResult, lParameters);
    core::TypeTable* lTable = in_rNode.mState.mState->mTypeTable;
    // The type table is asked only when the library gave a functor item. Otherwise an empty
    // functor type takes its place, and the one test below covers both ways of failing.
    const core::FunctorType lFunctorType =
        lFunctorModel.IsValid() ? lTable->GetType(dm::LowLevelTypeDescriptorAccessor(lFunctorModel)).GetAsFunctor()
                                : core::FunctorType();
    if (!lFunctorType.IsValid())
        in_rNode.Fail("Node %1% is not a well-formed EvalLocal node");
    // Placed after the other checks, so a malformed array node is reported as malformed first. It
    // also leaves just two kinds for the choice of operator below.
    if (in_eKind == ENodeKind::ArrayEvaluation)
        in_rNode.Fail("Node %1% evaluates a functor over an array, which is not supported");
    const core::Type lResultType = lTable->GetType(lResult);
    // Both operators are handled through the type EvalFunctorOperator, so the connections that
    // follow are the same for either kind.
    core::EvalFunctorOperator* lEval =
        in_eKind == ENodeKind::FunctorEvaluation
            ? new core::EvalFunctorOperator(in_rNode.mName, lFunctorType, lResultType, in_rNode.mGraph.Get())
            : new core::ShareLocalParameterOperator(in_rNode.mName, lFunctorType, lResultType, in_rNode.mGraph.Get());
    // Here port 1 is the output and port 0 the functor, the reverse of the blackboard operators,
    // where port 0 is the output.
    ConnectPlain(lEval->GetPorts()[1], lOutput);
    ConnectPlain(lEval->GetPorts()[0], lFunctor);
    // Argument ports count from 0 while the inputs counted from 1: input 1 goes to argument port
    // 0, input 2 to argument port 1.
    for (std::size_t i = 0; i < lArguments.size(); ++i)
        ConnectPlain(lEval->GetArgumentPort(i), lArguments[i].first, lArguments[i].second);
    return true;
}

} // namespace

// Reports first and throws second, because the exception is thrown without a text. BuildGraph
// catches it, adds the name of the root and deletes the graphs.
[[noreturn]] void FailBuild(const FunctionBuildState& in_rState, const std::string& in_rMessage) {
    in_rState.mFrontEnd->ReportError(in_rMessage);
    throw InvalidGraphDefinition();
}

// Lifts a front-end identity to a core name with an empty compiler tag; nodes and their port data
// are both named this way.
core::DataID CoreName(const dmfrontend::DataID& in_rIdentity) {
    return core::DataID(in_rIdentity, core::sharedstring::kEmptyString);
}

bool MemoryModelFrontEnd::BuildNodes(FunctionBuildState& io_rState, const dm::CompoundAccessor& in_rCompound,
                                     const core::HGraph& in_graph) {
    // An unknown function is reported and the loop goes on, so one run lists every such node. The
    // flag then makes the result false, and CompileFunction throws.
    bool lAllValid = true;
    for (const dm::NodeAccessor& lNode : in_rCompound.GetNodes()) {
        // The input and output nodes stand for the compound's own interface, whose parameters
        // BuildInterface has already made.
        if (lNode.IsInputNode() || lNode.IsOutputNode())
            continue;
        dm::FunctionAccessor lFunction;
        if (!dm::GetNodeFunctionAccessor(lNode, lFunction) || !lFunction.IsValid()) {
            ReportError(boost::str(boost::format("Stack (%1%) is Invalid") % DisplayPathForMessage(lNode)));
            lAllValid = false;
            continue;
        }
        // A node that fails here ends the loop at once, in contrast to the case above.
        if (!BuildNode(io_rState, lNode, 0, in_graph))
            return false;
    }
    return lAllValid;
}

bool BuildNode(FunctionBuildState& io_rState, const dm::NodeAccessor& in_rNode, std::uint64_t in_uIndex,
               const core::HGraph& in_graph) {
    MemoryModelFrontEnd& lFrontEnd = *io_rState.mFrontEnd;
    dm::FunctionAccessor lFunction;
    // The return value is not needed, as the validity of the accessor is tested next. BuildNodes
    // has made the same test already; this one covers direct calls.
    dm::GetNodeFunctionAccessor(in_rNode, lFunction);
    if (!lFunction.IsValid()) {
        const char* lUID = dm::ItemIDUnlock::GetItemIDUID(io_rState.mState->mLibrary,
                                                         lFunction.GetItemAccessor().GetItemID());
        // The UID pointer is tested because writing a null character pointer to a stream is
        // undefined; the message then simply has no UID.
        FailBuild(io_rState, boost::str(boost::format("Node (%1%) doesn't reference a known function: invalid function %2%") %
                                        lFrontEnd.DisplayPathForMessage(in_rNode) % (lUID != nullptr ? lUID : "")));
    }
    dmfrontend::DataID lIdentity;
    lFrontEnd.MakeFrontEndDataIDFromAccessor(lIdentity, in_rNode, "");
    NodeContext lNode{io_rState, in_rNode, in_uIndex, in_graph, CoreName(lIdentity)};

    const NodeDispatch lDispatch = ClassifyNodeFunction(lFunction);
    // Bind nodes leave before any port data are made and also pass by the loop over the defaults
    // below, so BuildBindNode has to see to both.
    if (lDispatch.mKind == ENodeKind::BindNode)
        return BuildBindNode(io_rState, in_rNode, in_uIndex, in_graph);
    if (lDispatch.mKind == ENodeKind::Ambiguous)
        lNode.Fail("Ambiguous type for node %1%");

    core::HData lInput;
    core::HData lOutput;
    // From here on the port map holds data for this node. The handles returned suit kinds that
    // work on one input and one output; the others pick theirs by position.
    MakePortData(lNode, lDispatch.mFunction, lIdentity, lInput, lOutput);

    // These are the node's own ports, while the data were stored under the ports of the dispatched
    // function. The lookups bridge the two by resolving a port of a polymorphic solver to its
    // match first.
    const std::vector<dm::PortAccessor> lInputs = in_rNode.GetInputPorts();
    const std::vector<dm::PortAccessor> lOutputs = in_rNode.GetOutputPorts();
    bool lResult = true;
    switch (lDispatch.mKind) {
    case ENodeKind::Copy:
        lResult = BuildCopy(lNode, lInput, lOutput);
        break;
    case ENodeKind::LocalParameterFetch:
        lResult = BuildLocalParameterFetch(lNode, lDispatch, lOutputs, lOutput);
        break;
    case ENodeKind::Conditional:
        lResult = BuildConditional(lNode, lInputs, lOutput);
        break;
    case ENodeKind::BlackboardRead:
        lResult = BuildBlackboardRead(lNode, lInputs, lOutput);
        break;
    case ENodeKind::BlackboardWrite:
        lResult = BuildBlackboardWrite(lNode, lInputs, lOutput);
        break;
    case ENodeKind::FunctorEvaluation:
    case ENodeKind::LocalParameterSharing:
    case ENodeKind::ArrayEvaluation:
        lResult = BuildLocalEvaluation(lNode, lDispatch.mKind, lInputs, lOutputs);
        break;
    case ENodeKind::SolverCall:
        // The solver takes one input and one output datum, the last of each direction, and is
        // built by the same method that CompileFunction uses for a function that is itself a
        // solver.
        lResult = lFrontEnd.BuildSolverDefinition(io_rState, lNode.mName, lDispatch.mSolver, lInput, lOutput, in_graph);
        break;
    // Both kinds were dealt with above and do not get here; they are listed so that the switch
    // names them.
    case ENodeKind::BindNode:
    case ENodeKind::Ambiguous:
        break;
    }

    // Defaults are handled for every input of every kind, after the operator has been built. An
    // input without a datum, its own or a parent's, is passed over.
    for (const dm::PortAccessor& lPort : lInputs) {
        if (!lPort.IsValid())
            continue;
        // Works on a copy, since resolving replaces the accessor. The resolved port is needed
        // twice, for the lookup and for the defaults, which is why FindPortDatum is not used here.
        dm::PortAccessor lResolved = lPort;
        ResolvePolymorphicPort(lResolved);
        PortDatum* lEntry = nullptr;
        if (FindResolvedPortDatum(io_rState, lResolved, in_uIndex, lEntry))
            lFrontEnd.ConnectPortDefaults(io_rState, lResolved, in_uIndex, lEntry->mData, in_graph);
    }
    return lResult;
}

bool FindPortDatum(FunctionBuildState& io_rState, const dm::PortAccessor& in_rPort, std::uint64_t in_uIndex,
                   PortDatum*& out_rpEntry) {
    // Set to null before anything else, so the caller never sees a stale pointer when the result
    // is false. An invalid port is a normal "not found", but a polymorphic port without a match
    // throws.
    out_rpEntry = nullptr;
    if (!in_rPort.IsValid())
        return false;
    dm::PortAccessor lPort = in_rPort;
    ResolvePolymorphicPort(lPort);
    return FindResolvedPortDatum(io_rState, lPort, in_uIndex, out_rpEntry);
}

bool FindResolvedPortDatum(FunctionBuildState& io_rState, dm::PortAccessor in_port, std::uint64_t in_uIndex,
                           PortDatum*& out_rpEntry) {
    // Expects a port that is already resolved. The entry it returns lies in the shared map: it
    // survives later insertions, but not the clearing at the end of CompileFunction.
    out_rpEntry = nullptr;
    dm::PortAccessor& lPort = in_port;
    auto& lMap = io_rState.mState->mPortData;
    while (lPort.IsValid()) {
        // Uses find and not the subscript operator, so a failed search does not leave an empty
        // entry behind.
        const auto lFound = lMap.find(PortDatumKey(lPort, in_uIndex));
        if (lFound != lMap.end()) {
            out_rpEntry = &lFound->second;
            return true;
        }
        // A part of a port falls back on the port that contains it. If only port a has a datum, a
        // search for its part a.b misses once, climbs and returns the datum of a. The index stays
        // the same on the way up.
        lPort = lPort.GetParentPort();
    }
    return false;
}

void ResolvePolymorphicPort(dm::PortAccessor& io_rPort) {
    dm::FunctionAccessor lFunction;
    const dm::NodeAccessor lNode = io_rPort.GetNode();
    // A port that belongs to no node, or to a node without a valid function, is left unchanged.
    // That is no error here.
    if (!lNode.IsValid() || !dm::GetNodeFunctionAccessor(lNode, lFunction) || !lFunction.IsValid())
        return;
    const dm::SolverAccessor lSolver = lFunction.GetSolverAccessor();
    // Only a polymorphic solver needs the exchange; compounds and concrete solvers keep their own
    // ports.
    if (!lSolver.IsValid() || lSolver.IsConcrete())
        return;
    const dm::PortAccessor lMatching = lSolver.GetMatchingPort(io_rPort);
    // Going on with the unresolved port would make later lookups miss without a reason, so the
    // build is ended here.
    if (!lMatching.IsValid())
        throw InvalidGraphDefinition();
    io_rPort = lMatching;
}

dm::FunctionPointerAccessor MakeLocalFunctorType(FunctionBuildState& io_rState,
                                                 const dm::LowLevelTypeDescriptorAccessor& in_rResult,
                                                 const std::vector<std::pair<std::string, dm::ItemID>>& in_rParameters) {
    const dm::ItemLibraryAccessor& lLibrary = io_rState.mState->mLibrary;
    // The functor is identified by the item of its result type and the ordered list of parameter
    // names and types.
    const dm::ItemID lFunctor =
        core::TypeTable::QueryFunctorTypeID(lLibrary, in_rResult.GetDesignatedItem().GetItemID(), in_rParameters);
    // An invalid accessor tells the caller that no such functor type is to be had; the caller
    // words the message, since it knows the node.
    if (!lFunctor.IsValid())
        return {};
    return dm::FunctionPointerAccessor(lLibrary.GetModel(lFunctor));
}

// Takes the port by value, so resolving it does not change the caller's accessor. The text is that
// of the matching port when the solver is polymorphic.
std::string GetPortPathText(dm::PortAccessor in_port) {
    ResolvePolymorphicPort(in_port);
    return in_port.GetNameText(false);
}

core::TypePath GetPortSubPath(const dm::PortAccessor& in_rPort, const PortDatum& in_rEntry) {
    std::string lText = GetPortPathText(in_rPort);
    // Cuts off as many characters as the entry's sub-path has, without comparing them, so that
    // sub-path must be the beginning of the text. With the text a.b and the sub-path a, .b is
    // left.
    lText.erase(0, std::min(lText.size(), in_rEntry.mSubPath.size()));
    // Nothing left means the datum already stands for exactly this port, so the connection covers
    // all of it. A missing datum gives the same path, as there is no type to parse in.
    if (lText.empty() || !in_rEntry.mData)
        return core::TypePath::kRootPath;
    return in_rEntry.mData->GetType().ParsePath(lText.c_str());
}

} // namespace quill::compiler::dmfrontend
