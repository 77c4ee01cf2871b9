// Building a compound or proxy node as a bind operator, with a controller proxy's three calls.
#include "quillcompiler/dmfrontend/bindnodebuilder.h"

#include <string>
#include <vector>

#include <boost/format.hpp>

#include "quill/datamodel/prelude.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/nodebuilders.h"
#include "quillcompiler/dmfrontend/rootadaptors.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

// A type of the library by UID text; undefined when the library has none.
core::Type TypeByUID(FunctionBuildState& io_rState, const char* in_pUID) {
    const dm::ItemLibraryAccessor& lLibrary = io_rState.mState->mLibrary;
    const dm::ItemID lItem = lLibrary.GetItemID(in_pUID);
    // An unknown UID is no error here, unlike in TypeTable::GetTypeByUID. The caller tests the
    // returned type and decides when its absence has to be reported.
    if (!lItem.IsValid())
        return core::Type();
    return io_rState.mState->mTypeTable->GetType(dm::LowLevelTypeDescriptorAccessor(lLibrary.GetModel(lItem)));
}

core::CallSolverOptions ControllerCallOptions() {
    core::CallSolverOptions lOptions;
    lOptions.mDeterministic = true;
    lOptions.mRequired = true;
    return lOptions;
}

// Reads (and writes) a datum whole through a plain connection.
void AddWholePort(core::OperatorBuildResult& io_rCall, const char* in_pName, const core::HData& in_data, bool in_bReads,
                  bool in_bWrites) {
    // The two flags fill the read and write masks over the datum's type; the third mask is built
    // with false for each of these ports.
    const core::Type& lType = in_data->GetType();
    io_rCall.AddPort(in_pName, in_data, core::Mask(lType, in_bReads), core::Mask(lType, in_bWrites), core::Mask(lType, false),
                     false, false, true, core::TypePath::kRootPath);
}

// The three controller calls around the asset K and the working space W.
void BuildControllerCalls(FunctionBuildState& io_rState, const core::GraphBuildContext& in_rContext,
                          const dmfrontend::DataID& in_rNodeIdentity, const core::HData& in_asset,
                          const core::HData& in_workspace) {
    const core::CallSolverOptions lOptions = ControllerCallOptions();
    const auto lCall = [&](const char* in_pPostfix, const char* in_pFunction) {
        // The postfix is added to the node's identity, so the three calls of one node get
        // different names.
        return core::CreateCallSolverOperator(&in_rContext, CoreName(in_rNodeIdentity + core::sharedstring(in_pPostfix)),
                                              in_pFunction, "quillbase", lOptions, {}, {}, {});
    };
    (void)io_rState;
    // The init call reads the asset and writes the working space without reading it, since nothing
    // has filled it before.
    core::OperatorBuildResult lInit = lCall("_init", "QuillEvaluateController_Init");
    lInit.GetOperator()->SetInitOnly(true);
    AddWholePort(lInit, "input", in_asset, true, false);
    AddWholePort(lInit, "workingspace", in_workspace, false, true);
    // Presolve carries neither the init-only nor the term-only mark. It reads the working space as
    // well as writing it, and so builds on what init left there.
    core::OperatorBuildResult lPresolve = lCall("_presolve", "QuillEvaluateController_Presolve");
    AddWholePort(lPresolve, "input", in_asset, true, false);
    AddWholePort(lPresolve, "workingspace", in_workspace, true, true);
    // The term call has no asset port; it works on the working space alone.
    core::OperatorBuildResult lTerm = lCall("_term", "QuillEvaluateController_Term");
    lTerm.GetOperator()->SetTermOnly(true);
    AddWholePort(lTerm, "workingspace", in_workspace, true, true);
}

} // namespace

// Makes the bind operator, then one datum and normally one bind port for each port of the node. An
// ordinary node is finished at that point. A proxy must also have yielded a controller asset among
// its skipped inputs, and gets a working space and the three controller calls. Both normal exits
// return true, and a malformed proxy raises CompilerError.
bool BuildBindNode(FunctionBuildState& io_rState, const dm::NodeAccessor& in_rNode, std::uint64_t in_uIndex,
                   const core::HGraph& in_graph) {
    MemoryModelFrontEnd& lFrontEnd = *io_rState.mFrontEnd;
    FrontEndState& lState = *io_rState.mState;
    dm::FunctionAccessor lFunction;
    dm::GetNodeFunctionAccessor(in_rNode, lFunction);
    dmfrontend::DataID lNodeIdentity;
    lFrontEnd.MakeFrontEndDataIDFromAccessor(lNodeIdentity, in_rNode, "");
    dmfrontend::DataID lFunctionIdentity;
    lFrontEnd.MakeFrontEndDataID(lFunctionIdentity, lFunction, "");
    const core::DataID lName = CoreName(lNodeIdentity);
    const bool lProxy = lFunction.IsProxy();
    const core::GraphBuildContext lContext = lFrontEnd.MakeBuildContext(in_graph);

    core::OperatorBuildResult lBind;
    if (lProxy) {
        lBind = core::CreateFunctorBindOperator(&lContext, lName, {}, {});
    } else {
        const dm::ItemID lCalled = lFunction.GetItemAccessor().GetItemID();
        // A reference to the front end's own entry, so the graph stored through it is found by
        // later nodes that call the same function. The function is therefore queued on the work
        // list just when its graph is created, not once per call.
        core::HGraph& lCalledGraph = lFrontEnd.GetFunctionGraph(lCalled);
        if (!lCalledGraph) {
            lCalledGraph = lFrontEnd.GetCompileContext()
                               ->CreateGraph(CoreName(lFunctionIdentity), lState.mDefaultFunctorType)
                               .GetGraph();
            lState.mWorkList.push_back(lCalled);
        }
        lBind = core::CreateBindOperator(&lContext, lName, lCalledGraph, {}, {});
    }

    const core::Type lAssetType = TypeByUID(io_rState, dm::kControllerAssetTypeUID);
    core::HData lAsset;
    // Inputs are handled before outputs, and the bind ports are added in that order.
    for (const bool lInputs : {true, false}) {
        for (const dm::PortAccessor& lPort : lInputs ? in_rNode.GetInputPorts() : in_rNode.GetOutputPorts()) {
            // An unresolved type is reported before a datum is made from it, with a separate
            // message for ambiguity and for contradiction.
            const auto lKind = lPort.GetTypeDescriptor().GetKind();
            if (lKind == dm::ETypeDescriptorKind_Ambiguous || lKind == dm::ETypeDescriptorKind_Contradiction)
                FailBuild(io_rState, boost::str(boost::format(lKind == dm::ETypeDescriptorKind_Ambiguous
                                                                  ? "Ambiguous type for port %1% (%2%) node %3%"
                                                                  : "Constraint contradiction for port %1% (%2%) node %3%") %
                                                lPort.GetDisplayName() % lPort.GetNameText(true) %
                                                lFrontEnd.DisplayPathForMessage(in_rNode)));
            const std::string lPortName = lPort.GetNameText(true);
            core::HData lDatum = core::CreateData(&lContext, CoreName(lNodeIdentity + core::sharedstring(lPortName)),
                                                  lFrontEnd.GetPortType(lPort));
            // Registers the datum with the port's own type. A proxy may replace lDatum by an
            // adapted one further down, but the rest of the graph goes on using the one stored
            // here.
            lFrontEnd.GetPortDatum(lPort, in_uIndex) = lDatum;
            if (lInputs && lPort.IsSkipped()) {
                // The callee has no parameter for a skipped input: no bind port, no default.
                if (!lProxy)
                    continue;
                // The first skipped input of the asset type becomes the controller asset and gets
                // no bind port and no default. Other skipped inputs of a proxy carry on below as
                // ordinary ports, including a second one of the asset type.
                if (!lAsset && lDatum->GetType() == lAssetType) {
                    lAsset = lDatum;
                    continue;
                }
            }
            if (lProxy) {
                std::vector<core::TypePath> lConversions;
                const core::Type lConverted = MakeAnimationDelta2Type(io_rState, lDatum->GetType(), lConversions);
                // No conversion paths means that the type needs no change, and the bind port then
                // uses the port's datum directly.
                if (!lConversions.empty()) {
                    const core::HData lAdapted =
                        core::CreateData(&lContext, lDatum->GetName().WithElement("_adapted"), lConverted);
                    // The adaptor follows the data flow. An input goes from the port's datum to
                    // the adapted one that the operator reads; for an output the operator writes
                    // the adapted datum, which is then converted back into the port's.
                    if (lInputs)
                        BuildAdaptor(io_rState, lDatum, lAdapted, lConversions, dm::kAnimationDeltaToDelta2UID, in_graph,
                                     true);
                    else
                        BuildAdaptor(io_rState, lAdapted, lDatum, lConversions, dm::kAnimationDelta2ToDeltaUID, in_graph,
                                     false);
                    lDatum = lAdapted;
                }
            }
            // Taken after the possible swap, so that the masks fit the adapted type. Inputs are
            // read and not written, outputs the reverse.
            const core::Type& lType = lDatum->GetType();
            lBind.AddPort(lPortName.c_str(), lDatum, core::Mask(lType, lInputs), core::Mask(lType, !lInputs),
                          core::Mask(lType, false), false, false, false, core::TypePath::kRootPath);
            if (lInputs)
                lFrontEnd.ConnectPortDefaults(io_rState, lPort, in_uIndex, lDatum, in_graph);
        }
    }
    if (!lProxy)
        return true;
    // Without the controller types no input can be the controller asset: that is what is reported.
    const core::Type lInstanceType = TypeByUID(io_rState, dm::kControllerInstanceTypeUID);
    // The instance type is tested first, so when both types are absent the ControllerInstance
    // message appears. If the asset type exists but no input matched it, this block is skipped and
    // the node is reported as badly formed, whether or not the instance type exists.
    if (lAsset || !lAssetType.IsDefined()) {
        if (!lInstanceType.IsDefined())
            throw CompilerError("ControllerInstance type 8696317B-ED28-4B4B-B92A-EC990DD6493A not found. This could "
                                "be due to a factory database installation error.",
                                lName);
        if (!lAssetType.IsDefined())
            throw CompilerError("ControllerAsset type 48E50750-4AED-42BD-8A64-457E4BF99FC5 not found. This could be "
                                "due to a factory database installation error.",
                                lName);
    }
    if (!lAsset)
        throw CompilerError("Badly formed proxy node", lName);

    core::HBindOperator lOperator = lBind.GetBindOperator();
    // The operator is marked as a controller and not as a call; the calls belonging to it are the
    // three operators built below.
    lOperator->SetControllerFlag(true);
    lOperator->SetCallFlag(false);
    if (!(lAsset->GetType() == lAssetType))
        throw CompilerError("Badly formed proxy node -- first input is not a controller asset", lName);
    const core::HData lWorkspace = core::CreateData(&lContext, lOperator->GetName().WithElement("_ws"), lInstanceType);
    // Init writes the working space and presolve and term read it later, so its content has to
    // last between those calls.
    lWorkspace->SetMemberData(true);
    BuildControllerCalls(io_rState, lContext, lNodeIdentity, lAsset, lWorkspace);
    // Links the operator's first port to the BindingTable part of the working space, not to the
    // whole of it. The instance type must be defined by now, because the path is looked up in it.
    core::Connection::Connect(new core::Connection(), lOperator->GetPorts()[0], lWorkspace.Get(),
                              lInstanceType.ParsePath("BindingTable"));
    return true;
}

} // namespace quill::compiler::dmfrontend
