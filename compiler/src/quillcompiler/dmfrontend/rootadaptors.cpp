// Adapting the root graph's animation-delta parameters through calls of the conversion functions.
#include "quillcompiler/dmfrontend/rootadaptors.h"

#include <boost/format.hpp>

#include "quill/datamodel/prelude.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/nodebuilders.h"
#include "rho4/uids.h"

namespace quill::compiler::dmfrontend {

namespace dm = quill::datamodel;

namespace {

// A call of the conversion function's graph: a call-flagged bind operator whose functor is a
// bind table datum of the graph's type, and a reference to the called graph; the memory blocks of
// a compound's call are not made.
core::OperatorBuildResult CreateAdaptorCall(const core::GraphBuildContext& in_rContext, const core::DataID& in_rFunctionName,
                                            const core::HGraph& in_called) {
    core::Graph& lGraph = *core::GraphOf(&in_rContext);
    auto* lCall = new core::BindOperator(in_rFunctionName + core::sharedstring("Adaptor"),
                                         lGraph.GetType().GetAsFunctor().GetType(), &lGraph);
    lCall->SetCallFlag(true);
    // The table takes its name from the call, so the operator has to exist first. Its type is this
    // graph's own type, the same one the call's functor type was taken from.
    auto* lBindTable = new core::Data(lCall->GetName() + core::sharedstring("__bindtable"), lGraph.GetType(), &lGraph);
    core::Connection::Connect(new core::Connection(), lCall->GetTargetFunctorPort(), lBindTable);
    // BuildAdaptor makes one call per converted path, so a graph can hold several references to
    // the same function. The unique ID keeps their names apart.
    auto* lReference = new core::ExternalDataReference(
        lGraph.MakeUniqueDataID(in_rFunctionName + core::sharedstring("_ref_")), in_called.Get(), &lGraph);
    core::ConnectPort(lCall->GetGraphPort(), lReference, core::TypePath::kRootPath, core::TypePath::kRootPath);
    return core::OperatorBuildResult(core::HOperator(lCall), &in_rContext);
}

} // namespace

// Callers detect "nothing to convert" by an empty out_rPaths, not by comparing types:
// AdaptRootParameters skips a parameter on that alone.
core::Type MakeAnimationDelta2Type(FunctionBuildState& io_rState, const core::Type& in_rType,
                                   std::vector<core::TypePath>& out_rPaths) {
    FrontEndState& lState = *io_rState.mState;
    // Cleared before the early return, so a reused vector cannot carry paths over from another
    // type.
    out_rPaths.clear();
    if (!lState.mAnimationDeltaType.IsDefined())
        return in_rType;
    const core::Type lConverted = lState.mTypeTable->MakeConversionType(in_rType, lState.mAnimationDeltaType,
                                                                        lState.mAnimationDelta2Type, out_rPaths);
    // An undefined result is an error only when some element needed replacing. With no paths
    // listed, the result goes back as it is.
    if (!out_rPaths.empty() && !lConverted.IsDefined())
        FailBuild(io_rState, boost::str(boost::format("Animation delta conversion type %1% not found") %
                                        rho4::UID_QuillAnimationDelta2.GetStr()));
    return lConverted;
}

void BuildAdaptor(FunctionBuildState& io_rState, const core::HData& in_source, const core::HData& in_target,
                  const std::vector<core::TypePath>& in_rPaths, const char* in_pFunctionUID, const core::HGraph& in_graph,
                  bool in_bSourceIsInternal) {
    MemoryModelFrontEnd& lFrontEnd = *io_rState.mFrontEnd;
    FrontEndState& lState = *io_rState.mState;
    // The mask comes from the internal datum because that is the one holding the connections of
    // the graph's body. The replacement parameter on the other side has just been made and has
    // none yet.
    core::Mask lConnected(in_bSourceIsInternal ? in_source->GetType() : in_target->GetType());
    (in_bSourceIsInternal ? in_source : in_target)->GetConnectedMask(lConnected);

    dm::ItemID lItem = lState.mLibrary.BuildItemID(in_pFunctionUID);
    lItem.ConvertToType(dm::QuillType::gCompoundInterface);
    // The function is looked up before any node is made, so a library without it fails here with
    // the graph's connections still untouched by this call.
    const dm::FunctionAccessor lFunction(lState.mLibrary.GetModel(lItem));
    if (!lFunction.IsValid())
        FailBuild(io_rState, boost::str(boost::format("Animation delta conversion function %1% not found") %
                                        in_pFunctionUID));
    dmfrontend::DataID lIdentity;
    lFrontEnd.MakeFrontEndDataID(lIdentity, lFunction, "");
    const core::DataID lFunctionName = CoreName(lIdentity);
    // This is a reference to the front end's own entry for the function, so the assignment below
    // also registers the new graph. A second parameter that needs the same conversion finds the
    // entry filled and does not queue the function again.
    core::HGraph& lCalled = lFrontEnd.GetFunctionGraph(lItem);
    if (!lCalled) {
        lCalled = lFrontEnd.GetCompileContext()->CreateGraph(lFunctionName, lState.mDefaultFunctorType).GetGraph();
        // Only an empty graph exists at this point. The work list entry is what gets its body
        // built later, while the calls below can already refer to it.
        lState.mWorkList.push_back(lItem);
    }

    const core::GraphBuildContext lContext = lFrontEnd.MakeBuildContext(in_graph);
    for (const core::TypePath& lPath : in_rPaths) {
        // Taking the converted path out of the mask keeps the copy loop below from also writing
        // it. With connected paths a and b and only a listed, a gets a call and b a copy. A listed
        // path gets its call even when it was not connected.
        lConnected.Remove(lPath);
        core::OperatorBuildResult lCall = CreateAdaptorCall(lContext, lFunctionName, lCalled);
        // The port masks are laid out over the element's type, not the whole datum's. The lPath
        // given to AddPort says where in the datum that element sits.
        const core::Type lInputType(in_source->GetType().GetTable(), in_source->GetType().GetSubType(lPath));
        const core::Type lOutputType(in_target->GetType().GetTable(), in_target->GetType().GetSubType(lPath));
        // The input port reads its element whole and writes nothing; the output port does the
        // reverse.
        lCall.AddPort("input", in_source, core::Mask(lInputType, true), core::Mask(lInputType, false),
                      core::Mask(lInputType, false), false, false, false, lPath);
        lCall.AddPort("output", in_target, core::Mask(lOutputType, false), core::Mask(lOutputType, true),
                      core::Mask(lOutputType, false), false, false, false, lPath);
    }
    // What is left has the same type on both sides, so one path serves as both source and target.
    for (const auto& lEntry : lConnected)
        core::ConnectCopy(in_source, in_target, lEntry.first, lEntry.first, &lContext, false, lState.mReporter);
}

void MemoryModelFrontEnd::AdaptRootParameters(FunctionBuildState& io_rState, const core::HGraph& in_rootGraph) {
    FrontEndState& lState = *io_rState.mState;
    if (!lState.mAnimationDeltaType.IsDefined() || !in_rootGraph)
        return;
    core::Graph* lGraph = in_rootGraph.Get();
    const core::GraphBuildContext lContext = MakeBuildContext(in_rootGraph);
    // The loop goes by index and fetches the list afresh because the body removes and inserts a
    // parameter. Each replacement returns to position i, so size and order stay as they were and
    // no parameter is skipped or visited twice.
    for (std::size_t i = 0; i < lGraph->GetParameters().size(); ++i) {
        core::ParameterData* lParameter = lGraph->GetParameters()[i];
        std::vector<core::TypePath> lConversions;
        const core::Type lConverted = MakeAnimationDelta2Type(io_rState, lParameter->GetType(), lConversions);
        if (lConversions.empty())
            continue;
        // The internal datum keeps the original type, so the body's existing connections still fit
        // it.
        const core::HData lInternal =
            core::CreateData(&lContext, lParameter->GetName().WithElement("_adaptor"), lParameter->GetType());
        // The connectors must move before the parameter is deleted below. From here on the body
        // uses the internal datum.
        lInternal->TakeOverConnectors(*lParameter);
        core::Mask lScratch;
        // The external access masks are rebuilt over the converted type from the old parameter's
        // paths, which has to happen while that parameter still exists.
        core::Mask lRead(lConverted);
        lRead.AddAll(lParameter->GetExternalReadMask(lScratch));
        core::Mask lWrite(lConverted);
        lWrite.AddAll(lParameter->GetExternalWriteMask(lScratch));
        // A copy, because the replacement takes over the name after the old parameter is gone.
        const core::DataID lName = lParameter->GetName();
        // The graph must let go of the parameter before the delete, or its list would keep a
        // dangling pointer.
        lGraph->RemoveContainedData(lParameter);
        delete lParameter;
        auto* lReplacement = new core::ParameterData(lName, "", {lRead, lWrite}, lConverted, lGraph);
        lGraph->InsertParameter(lReplacement, lGraph->GetParameters().begin() + static_cast<std::ptrdiff_t>(i));
        // A parameter read from outside is a result, so data flows from the internal datum to the
        // parameter and becomes delta-2. Otherwise it is an input, and the outside delta-2 value
        // is converted back for the body.
        if (lReplacement->GetExternalReadLevel() != 0)
            BuildAdaptor(io_rState, lInternal, lReplacement, lConversions, dm::kAnimationDeltaToDelta2UID, in_rootGraph,
                         true);
        else
            BuildAdaptor(io_rState, lReplacement, lInternal, lConversions, dm::kAnimationDelta2ToDeltaUID, in_rootGraph,
                         false);
    }
}

} // namespace quill::compiler::dmfrontend
