// MemoryModelFrontEnd: names and messages, identities and lookups, and the graph-building driver.
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"

#include <set>
#include <stdexcept>

#include <boost/format.hpp>

#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/core/values/displaypath.h"
#include "quillcompiler/exceptions.h"
#include "rho4/dbobjectid.h"
#include "rho4/uids.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;
using core::sharedstring;

namespace {

// The type of the execution flow that functions return by default.
constexpr rho4::DbObjectId kDefaultExecuteTypeID{"BF853155-64D6-4D83-99FC-2AF37488FCF7"};

// Gives an undefined type when there is no type table or no valid library, so the constructor can
// run its lookups unconditionally and later code tests IsDefined instead of catching errors.
core::Type TypeOfUID(core::TypeTable* in_pTable, const dm::ItemLibraryAccessor& in_rLibrary,
                     const rho4::DbObjectId& in_rID) {
    if (in_pTable == nullptr || !in_rLibrary.IsValid())
        return core::Type();
    return in_pTable->GetTypeByUID(in_rID.GetStr().c_str(), in_rLibrary);
}

// The name of a node or item as the library keeps it; empty for anything else.
std::string RawName(const dm::ItemLibraryAccessor& in_rLibrary, const dm::BaseAccessor& in_rAccessor) {
    // The order of the tests matters: a node answers with its own name, and anything else is
    // looked up in the library. A function accessor is first turned into the accessor of its item,
    // because the item is what the lookup is keyed by.
    const dm::NodeAccessor lNode(in_rAccessor);
    if (lNode.IsValid())
        return lNode.GetName();
    std::string lName;
    const dm::FunctionAccessor lFunction(in_rAccessor);
    if (lFunction.IsValid())
        in_rLibrary.GetItemName(lFunction.GetItemAccessor(), lName, true, nullptr);
    else
        in_rLibrary.GetItemName(in_rAccessor, lName, true, nullptr);
    // If the lookup finds nothing, lName keeps whatever GetItemName left in it; callers treat an
    // empty result as "no name" and choose their own fallback.
    return lName;
}

// The library's name of an item for a message. An item asked for as a function but of another
// kind (a type, a constant) is named by the item of its UID; the UID text is left only for an item
// the library does not hold.
std::string ItemNameForMessage(const dm::ItemLibraryAccessor& in_rLibrary, const dm::ItemID& in_rItem,
                               bool in_bFullPath, const char* in_pText) {
    // Three steps, each tried only when the one before gave no text: the name under the given ID,
    // the name under the ID the library holds for the same UID, then the UID text.
    std::string lName;
    // Success alone is not enough: an empty name also moves on to the next step, so that a message
    // does not end up with a blank where the item should be.
    if (in_rLibrary.GetItemName(in_rItem, lName, in_bFullPath, in_pText) && !lName.empty())
        return lName;
    const dm::ItemID lHeld = in_rLibrary.GetItemID(in_rItem.GetUIDString().c_str());
    if (lHeld.IsValid() && in_rLibrary.GetItemName(lHeld, lName, in_bFullPath, in_pText) && !lName.empty())
        return lName;
    return in_rItem.GetUIDString();
}

// Clears the per-function port map however the function's compilation ends.
struct PortDataScope {
    // A reference and not a copy, since the destructor has to empty the map that the builders
    // share. The state must therefore outlive the scope, which holds in CompileFunction, where it
    // is a member of the front end.
    FrontEndState& mState;
    ~PortDataScope() { mState.mPortData.clear(); }
};

} // namespace

// Stores the collaborators first and then resolves the built-in types once, so the builders read
// them from the shared state instead of repeating the lookup. A type that is not found stays
// undefined and does not make construction fail.
MemoryModelFrontEnd::MemoryModelFrontEnd(const dm::ItemLibraryAccessor& in_rLibrary, core::TypeTable* in_pTypeTable,
                                         ErrorReporter* in_pReporter) {
    mState.mReporter = in_pReporter;
    mState.mTypeTable = in_pTypeTable;
    mState.mLibrary = in_rLibrary;
    const dm::ItemLibraryAccessor& lLibrary = mState.mLibrary;
    mState.mDefaultExecuteType = TypeOfUID(in_pTypeTable, lLibrary, kDefaultExecuteTypeID);
    // The functor type is derived from the execute type, so it can only be made once that one is
    // known. Otherwise it stays undefined, and CompileFunction passes it to CreateGraph in that
    // form.
    if (mState.mDefaultExecuteType.IsDefined())
        mState.mDefaultFunctorType = mState.mDefaultExecuteType.MakeFunctorTypeNoParameters().GetType();
    mState.mBoolType = TypeOfUID(in_pTypeTable, lLibrary, rho4::UID_BoolType);
    mState.mUInt32Type = TypeOfUID(in_pTypeTable, lLibrary, rho4::UID_UInt32Type);
    mState.mBlackboardType = TypeOfUID(in_pTypeTable, lLibrary, rho4::UID_QuillBlackboard);
    mState.mAnimationDeltaType = TypeOfUID(in_pTypeTable, lLibrary, rho4::UID_QuillAnimationDelta);
    mState.mAnimationDelta2Type = TypeOfUID(in_pTypeTable, lLibrary, rho4::UID_QuillAnimationDelta2);
}

MemoryModelFrontEnd::~MemoryModelFrontEnd() = default;

// ---- names

core::sharedstring MemoryModelFrontEnd::GetUserFriendlyName(const core::DataID& in_rDataID, const char* in_pSeparator,
                                                            bool in_bWithTags) const {
    // Tries three sources in turn: the display path of the library object, the name the DataID
    // composes itself, and last the raw item name or the composite postfix. An exception in the
    // first two only clears the partial text and lets the next source have its turn.
    const dm::ItemLibraryAccessor lLibrary(mState.mLibrary);
    std::string lName;
    try {
        // The datum of a port is named with its port.
        if (in_rDataID.GetDataIDTypeTag() != CompilerCore)
            GetDataDisplayPath(lName, in_rDataID.GetLibRefAccessor(lLibrary),
                               static_cast<const std::string&>(in_rDataID.GetFrontEndTag()), in_pSeparator);
        // Reached with an empty name either because the ID is tagged CompilerCore, which skips the
        // display path, or because no path could be made.
        if (lName.empty())
            lName = static_cast<const std::string&>(in_rDataID.GetUserFriendlyName(lLibrary, in_pSeparator, in_bWithTags));
    } catch (const std::exception&) {
        // GetDataDisplayPath may have written part of a path before it threw; without the clear,
        // that fragment would pass the test below as a finished name.
        lName.clear();
    } catch (const Exception&) {
        lName.clear();
    }
    if (!lName.empty())
        return sharedstring(lName);
    // The readable name could not be made: the raw name of the item, else the compiler's tag.
    try {
        lName = RawName(lLibrary, in_rDataID.GetLibRefAccessor(lLibrary));
    } catch (const std::exception&) {
        lName.clear();
    }
    // Last resort for an ID whose library object has no name: the postfix comes from the DataID
    // itself and needs no library lookup.
    if (lName.empty())
        lName = static_cast<const std::string&>(in_rDataID.GetCompositePostfix());
    return sharedstring(lName);
}

core::sharedstring MemoryModelFrontEnd::GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const {
    return in_rDataID.GetCompilerTag(in_pSeparator);
}

dm::UnspecifiedAccessor MemoryModelFrontEnd::GetLibRefAccessor(const core::DataID& in_rDataID) const {
    return in_rDataID.GetLibRefAccessor(dm::ItemLibraryAccessor(mState.mLibrary));
}

// Works like GetUserFriendlyName but starts from an accessor: the full display path with "|"
// between its parts, or the raw name when the path is empty or its composition threw.
std::string MemoryModelFrontEnd::DisplayPathForMessage(const dm::BaseAccessor& in_rAccessor) const {
    std::string lPath;
    try {
        GetItemDisplayPath(lPath, in_rAccessor, "|");
    } catch (const std::exception&) {
        lPath.clear();
    }
    if (lPath.empty())
        lPath = RawName(mState.mLibrary, in_rAccessor);
    return lPath;
}

std::string MemoryModelFrontEnd::DisplayNameForMessage(const core::DataID& in_rDataID) const {
    return GetUserFriendlyName(in_rDataID, "|", false);
}

// Without a reporter the message is dropped, but the failure is not: callers signal it separately,
// through InvalidGraphDefinition or a null graph handle.
void MemoryModelFrontEnd::ReportError(const std::string& in_rMessage) const {
    if (mState.mReporter != nullptr)
        mState.mReporter->Report(ErrorReporter::ELevel_Error, in_rMessage.c_str());
}

void MemoryModelFrontEnd::ReportWarning(const std::string& in_rMessage) const {
    if (mState.mReporter != nullptr)
        mState.mReporter->Report(ErrorReporter::ELevel_Warning, in_rMessage.c_str());
}

// ---- identities and lookups

dmfrontend::DataID& MemoryModelFrontEnd::MakeFrontEndDataID(dmfrontend::DataID& out_rID,
                                                            const dm::BaseAccessor& in_rAccessor,
                                                            const std::string& in_rPostfix) const {
    // A function accessor is a typed view of an item. It is replaced by the accessor of the item
    // so that the identity names the item; every other accessor is passed on as it is.
    const dm::FunctionAccessor lFunction(in_rAccessor);
    if (lFunction.IsValid())
        return MakeFrontEndDataIDFromAccessor(out_rID, lFunction.GetItemAccessor(), in_rPostfix);
    return MakeFrontEndDataIDFromAccessor(out_rID, in_rAccessor, in_rPostfix);
}

dmfrontend::DataID& MemoryModelFrontEnd::MakeFrontEndDataIDFromAccessor(dmfrontend::DataID& out_rID,
                                                                        const dm::BaseAccessor& in_rAccessor,
                                                                        const std::string& in_rPostfix) const {
    const dm::LibRef lRef = mState.mLibrary.GetLibRefFromAccessor(in_rAccessor, dm::BaseAccessor(), false);
    out_rID = dmfrontend::DataID(lRef, sharedstring(in_rPostfix));
    return out_rID;
}

// The first request for an item inserts a null handle, which CompileFunction fills. The reference
// stays usable while further items are added, because std::map does not move its elements, but not
// after the map is cleared.
core::HGraph& MemoryModelFrontEnd::GetFunctionGraph(const dm::ItemID& in_rItem) {
    return mState.mFunctionGraphs[in_rItem];
}

// Inserts an empty datum on first use, so it is meant for the code that creates data. To ask
// whether a port has a datum, use FindPortDatum, which leaves the map as it is.
core::HData& MemoryModelFrontEnd::GetPortDatum(const dm::PortAccessor& in_rPort, std::uint64_t in_uIndex) {
    return mState.mPortData[PortDatumKey(in_rPort, in_uIndex)].mData;
}

core::GraphBuildContext MemoryModelFrontEnd::MakeBuildContext(const core::HGraph& in_graph) const {
    return core::MakeGraphBuildContext(in_graph, mCompileContext);
}

core::Type MemoryModelFrontEnd::GetPortType(const dm::PortAccessor& in_rPort) const {
    return GetDescriptorType(in_rPort.GetTypeDescriptor());
}

core::Type MemoryModelFrontEnd::GetDescriptorType(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor) const {
    // Ambiguous and contradicting descriptors are turned away before the type table sees them.
    // Callers that want a message for these cases, such as BuildInterface, test the kind
    // themselves, since the undefined type no longer tells which case it was.
    if (!in_rDescriptor.IsValid() || mState.mTypeTable == nullptr)
        return core::Type();
    const dm::ETypeDescriptorKind lKind = in_rDescriptor.GetKind();
    if (lKind == dm::ETypeDescriptorKind_Ambiguous || lKind == dm::ETypeDescriptorKind_Contradiction)
        return core::Type();
    return mState.mTypeTable->GetType(in_rDescriptor);
}

bool MemoryModelFrontEnd::IsLoopingCompound(const dm::CompoundAccessor& in_rCompound) const {
    return in_rCompound.IsLooping();
}

// ---- building

core::HGraph& MemoryModelFrontEnd::BuildGraph(core::HGraph& out_rGraph, const dm::ItemID& in_rRoot,
                                              std::vector<core::HGraph>& out_rGraphs,
                                              backend::vmbackend::VMProgramDatabase* in_pDatabase) {
    // Results and shared state are reset first, so one front end can build several roots in turn
    // without graphs or queued items of the previous build leaking into the next.
    out_rGraph = core::HGraph();
    out_rGraphs.clear();
    mState.mFunctionGraphs.clear();
    mState.mWorkList.clear();
    mState.mProgramDatabase = in_pDatabase;

    // The conversion is done on a clone because the caller's ID is const and is still needed
    // unchanged for the failure message.
    dm::ItemID lRoot = in_rRoot.Clone();
    lRoot.ConvertToType(dm::QuillType::gCompoundInterface);
    // The adaptor gets a build state of its own: CompileFunction makes one per function and drops
    // it on return, so no queued loopback copy is carried over into the adaptor step.
    FunctionBuildState lAdaptorState{this, &mState, {}};
    const auto lReportFailure = [&] {
        ReportError(boost::str(boost::format("Failed to compile %1%") %
                               ItemNameForMessage(mState.mLibrary, in_rRoot, true, nullptr)));
    };
    try {
        // The root is the only item that may yield a null graph without an exception. In that case
        // nothing was entered in the graph map, the adaptor step is skipped and the failure is
        // reported at the end.
        CompileFunction(out_rGraph, lRoot);
        if (out_rGraph)
            AdaptRootParameters(lAdaptorState, out_rGraph);
        // Compiling an item may append further items, so the loop runs until the queue is dry
        // instead of over a fixed range. The item is copied out before pop_front destroys the
        // element.
        while (!mState.mWorkList.empty()) {
            const dm::ItemID lItem = mState.mWorkList.front();
            mState.mWorkList.pop_front();
            core::HGraph lGraph;
            // Unlike the root, a queued item has to compile: other graphs may already refer to its
            // graph, so a null result ends the whole build.
            if (!CompileFunction(lGraph, lItem))
                throw InvalidGraphDefinition();
        }
        // Entries that still hold a null handle are left out, so the caller receives only handles
        // it can dereference.
        for (const auto& lEntry : mState.mFunctionGraphs)
            if (lEntry.second)
                out_rGraphs.push_back(lEntry.second);
        // Clearing the map drops handles and deletes no graph: from here on the caller owns them.
        // A later failure path can no longer delete what was handed over.
        mState.mFunctionGraphs.clear();
    } catch (...) {
        // Catches everything, because the graphs made so far are held by plain handles and would
        // leak. The exception goes on unchanged after the cleanup.
        lReportFailure();
        DeleteGraphs();
        // The list may have been partly filled, and out_rGraph may name the root; both would point
        // at deleted graphs if they were not reset.
        out_rGraphs.clear();
        out_rGraph = core::HGraph();
        throw;
    }
    if (!out_rGraph)
        lReportFailure();
    return out_rGraph;
}

void MemoryModelFrontEnd::DeleteGraphs() {
    // Graphs refer to each other through bind operators: every one is emptied before any goes.
    for (auto& lEntry : mState.mFunctionGraphs)
        if (lEntry.second)
            lEntry.second->Clear();
    // Second pass: by now no graph holds operators that refer to another one, so the order of
    // deletion does not matter. Null handles are harmless here, as deleting a null pointer does
    // nothing.
    for (auto& lEntry : mState.mFunctionGraphs) {
        delete lEntry.second.Get();
        lEntry.second = core::HGraph();
    }
    mState.mFunctionGraphs.clear();
    mState.mWorkList.clear();
    mState.mPortData.clear();
}

core::HGraph& MemoryModelFrontEnd::CompileFunction(core::HGraph& out_rGraph, const dm::ItemID& in_rItem) {
    // Two kinds of failure leave this method: an item that is no usable function gives a null
    // handle after a report, while an error inside a usable function throws. BuildGraph relies on
    // the difference to let an unusable root end quietly.
    out_rGraph = core::HGraph();
    const dm::ItemLibraryAccessor& lLibrary = mState.mLibrary;
    const dm::UnspecifiedAccessor lModel = lLibrary.GetModel(in_rItem);
    if (!lModel.IsValid()) {
        ReportError(boost::str(boost::format("Item %1% is not a solver or a compound") %
                               ItemNameForMessage(lLibrary, in_rItem, false, "compound_specialization")));
        return out_rGraph;
    }
    if (!dm::FunctionAccessor(lModel).IsValid()) {
        ReportError(boost::str(boost::format("Unable to find definition for function %1%") %
                               ItemNameForMessage(lLibrary, in_rItem, false, "compound_specialization")));
        return out_rGraph;
    }
    // Tested only after the item checks, so an unusable item is reported as such even when no
    // compile context is set.
    if (mCompileContext == nullptr)
        throw std::runtime_error("mCompileContext != nullptr");

    dmfrontend::DataID lIdentity;
    MakeFrontEndDataID(lIdentity, dm::FunctionAccessor(lModel), "");
    FunctionBuildState lBuildState{this, &mState, {}};
    // Declared before the first port datum is made, so the map is emptied on a normal return and
    // on a throw. Port data of one function must not be found while the next one is compiled.
    PortDataScope lPortDataScope{mState};

    // A call site may have created the graph already; it is then filled in place, so that
    // references to it stay valid. The key is the ID as passed in, not the converted compound ID
    // below.
    core::HGraph& lEntry = GetFunctionGraph(in_rItem);
    if (!lEntry)
        lEntry = mCompileContext->CreateGraph(core::DataID(lIdentity, sharedstring::kEmptyString),
                                              mState.mDefaultFunctorType)
                     .GetGraph();
    // The handle is copied so that the builders work on a fixed graph, whatever is done to the map
    // entry meanwhile.
    const core::HGraph lGraph = lEntry;

    dm::ItemID lCompoundItem = in_rItem.Clone();
    lCompoundItem.ConvertToType(dm::QuillType::gCompound);
    const dm::FunctionAccessor lFunction(lLibrary.GetModel(lCompoundItem));
    dm::SolverAccessor lSolver = lFunction.GetSolverAccessor();

    core::HData lLastInput;
    core::HData lLastOutput;
    // The interface comes before the body because nodes, connections and the solver call look up
    // or receive these parameters. Each call also returns its last parameter, which only the
    // solver branch uses.
    BuildInterface(lBuildState, lFunction, lIdentity, lGraph, true, lLastInput);
    BuildInterface(lBuildState, lFunction, lIdentity, lGraph, false, lLastOutput);

    if (lSolver.IsValid()) {
        // A polymorphic solver has no definite types to build from, so its resolved specialization
        // takes its place. When there is none, the types are still open and the build ends.
        if (!lSolver.IsConcrete()) {
            lSolver = lSolver.GetResolvedSpecialization();
            if (!lSolver.IsValid()) {
                ReportError(boost::str(boost::format("Polymorphic solver %1% has ambiguous types") %
                                       DisplayPathForMessage(lFunction)));
                throw InvalidGraphDefinition();
            }
        }
        dmfrontend::DataID lSolverIdentity;
        MakeFrontEndDataID(lSolverIdentity, lSolver, "");
        BuildSolverDefinition(lBuildState, core::DataID(lSolverIdentity, sharedstring::kEmptyString), lSolver,
                              lLastInput, lLastOutput, lGraph);
    } else if (lFunction.IsCompound()) {
        const dm::CompoundAccessor lCompound = lFunction.GetCompoundAccessor();
        // The short-circuit keeps the order: connections need the data the nodes created, and
        // loopback copies need both ends to exist. The first step that returns false ends the
        // build.
        if (!BuildNodes(lBuildState, lCompound, lGraph) || !BuildConnections(lBuildState, lCompound, lGraph) ||
            !ResolveLoopbackCopies(lBuildState, lGraph))
            throw InvalidGraphDefinition();
        // The loop is built last, over a graph that already has its nodes, connections and
        // loopback copies.
        if (IsLoopingCompound(lCompound) && !BuildLoop(lBuildState, lGraph))
            throw InvalidGraphDefinition();
    }
    out_rGraph = lGraph;
    return out_rGraph;
}

void MemoryModelFrontEnd::BuildInterface(FunctionBuildState& io_rState, const dm::FunctionAccessor& in_rFunction,
                                         const dmfrontend::DataID& in_rIdentity, const core::HGraph& in_graph,
                                         bool in_bInputs, core::HData& out_rLast) {
    // Makes one parameter per port of one direction and registers it under the port with index 0.
    // CompileFunction calls it once for inputs and once for outputs, so the set of names seen is
    // separate for each direction and an input may share its name with an output.
    const core::GraphBuildContext lContext = MakeBuildContext(in_graph);
    const bool lHasSolver = in_rFunction.GetSolverAccessor().IsValid();
    std::set<std::string> lNamesSeen;
    // %1% the port's display name, %2% its internal name, %3% the function's display path.
    const auto lFail = [&](const char* in_pFormat, const dm::PortAccessor& in_rPort) {
        ReportError(boost::str(boost::format(in_pFormat) % in_rPort.GetDisplayName() % in_rPort.GetNameText(true) %
                               DisplayPathForMessage(in_rFunction)));
        throw InvalidGraphDefinition();
    };
    const auto lCheckName = [&](const dm::PortAccessor& in_rPort) {
        // The display name is what counts, since the parameter's name is built from it: two inputs
        // called Weight would both become in_Weight.
        if (!lNamesSeen.insert(in_rPort.GetDisplayName()).second)
            lFail(in_bInputs ? "Multiple ports have the same name: sorry, shouldn't have let you do that. Input "
                               "interface port %1% (%2%) of compound %3%"
                             : "Multiple ports have the same name: sorry, shouldn't have let you do that. Output "
                               "interface port %1% (%2%) of compound %3%",
                  in_rPort);
    };
    const std::vector<dm::PortAccessor> lPorts =
        in_bInputs ? in_rFunction.GetInputPorts() : in_rFunction.GetOutputPorts();
    for (const dm::PortAccessor& lPort : lPorts) {
        // Outputs are checked before their type, inputs only after the skip test below. A skipped
        // input may therefore repeat the name of another input, while two outputs of one name
        // always fail.
        if (!in_bInputs)
            lCheckName(lPort);
        const dm::ETypeDescriptorKind lKind = lPort.GetTypeDescriptor().GetKind();
        if (lKind == dm::ETypeDescriptorKind_Ambiguous)
            lFail(in_bInputs ? "Ambiguous type for input interface port %1% (%2%) of compound %3%"
                             : "Ambiguous type for output interface port %1% (%2%) of compound %3%",
                  lPort);
        if (lKind == dm::ETypeDescriptorKind_Contradiction)
            lFail(in_bInputs ? "Constraint contradiction for input interface port %1% (%2%) of compound %3%"
                             : "Constraint contradiction for output interface port %1% (%2%) of compound %3%",
                  lPort);
        // Comes after the type checks, so a skipped input with an ambiguous or contradicting type
        // still ends the build. Otherwise it gets no parameter and no entry in the port map.
        if (in_bInputs && lPort.IsSkipped())
            continue;
        const core::Type lType = GetPortType(lPort);
        // The two directions use the same pair of masks in swapped order. Changing one side
        // without the other would break this mirror image.
        const std::pair<core::Mask, core::Mask> lMasks =
            in_bInputs ? std::make_pair(core::Mask(lType), core::Mask(lType, true))
                       : std::make_pair(core::Mask(lType, true), core::Mask(lType));
        if (in_bInputs)
            lCheckName(lPort);
        const std::string lDisplayName = lPort.GetDisplayName();
        const core::DataID lName(in_rIdentity + sharedstring(lPort.GetNameText(true)), sharedstring::kEmptyString);
        const core::HParameterData lParameter = core::CreateParameterData(
            &lContext, lName, (in_bInputs ? "in_" : "out_") + lDisplayName, lMasks, lType);
        // Overwritten by each port, so the last one wins; the handle stays as the caller passed it
        // when the function has no port of this direction.
        out_rLast = lParameter;
        mState.mPortData[PortDatumKey(lPort, 0)].mData = lParameter;
        // Only outputs of functions without a solver get their defaults here. With a solver,
        // BuildSolverDefinition receives the output parameter instead.
        if (!in_bInputs && !lHasSolver)
            ConnectPortDefaults(io_rState, lPort, 0, lParameter, in_graph);
    }
}

bool MemoryModelFrontEnd::ResolveLoopbackCopies(FunctionBuildState& io_rState, const core::HGraph& in_graph) {
    for (const LoopbackCopy& lCopy : io_rState.mLoopbackCopies) {
        // A record with a missing end is passed over and does not fail the build.
        if (!lCopy.mSource || !lCopy.mTarget || !in_graph)
            continue;
        // The name is taken from the target, which sets apart copies into different parts of one
        // datum: a target path written as a.b gives the element a.b_loopback_.
        const core::DataID lName =
            lCopy.mTarget->GetName().WithElement(sharedstring(lCopy.mTargetPath.ToString() + "_loopback_"));
        // The type is that of the part at the source path, not of the whole source datum, because
        // only that part is copied.
        auto* lOperator =
            new core::CopyOperator(lName, core::TypeAtPath(*lCopy.mSource.Get(), lCopy.mSourcePath), in_graph.Get());
        // Port 0 takes the source and port 1 the target. Swapping them would turn the feedback
        // around.
        core::Connection::Connect(new core::Connection(), lOperator->GetPorts()[0], lCopy.mSource.Get(),
                                  lCopy.mSourcePath);
        core::Connection::Connect(new core::Connection(), lOperator->GetPorts()[1], lCopy.mTarget.Get(),
                                  lCopy.mTargetPath);
    }
    // Emptied so that a second call with the same state does not create the same copies again.
    io_rState.mLoopbackCopies.clear();
    return true;
}

} // namespace quill::compiler::dmfrontend
