// Builders of solver calls and bind operators with their ports, data and default constants.
#include "quillcompiler/core/graph/operatorbuilders.h"

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/constants.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/portconnection.h"

namespace quill::compiler::core {

namespace {

// The ports of the input and output specs, each followed by its defaults.
void AddCallPorts(OperatorBuildResult& io_rResult, const DataID& in_rName, const CallPortSpecs& in_rInputs,
                  const CallPortSpecs& in_rOutputs) {
    // All inputs are added before the outputs, each in spec order. The order of the specs
    // therefore matters to code that refers to ports by index.
    for (const CallPortSpec& lSpec : in_rInputs) {
        const HData lData = io_rResult.AddInputPort(lSpec.mName, lSpec.mType, lSpec.mReadPaths, lSpec.mWritePaths);
        // The constants are attached to the datum that was just made for this port; a spec without
        // defaults adds none.
        for (const PortDefaultValue& lDefault : lSpec.mDefaults)
            AddTypedConstant(io_rResult, in_rName + sharedstring("InputConst"), lDefault, lData);
    }
    for (const CallPortSpec& lSpec : in_rOutputs) {
        const HData lData = io_rResult.AddOutputPort(lSpec.mName, lSpec.mType, lSpec.mReadPaths, lSpec.mWritePaths);
        for (const PortDefaultValue& lDefault : lSpec.mDefaults)
            AddTypedConstant(io_rResult, in_rName + sharedstring("OutputputConst"), lDefault, lData);
    }
}

// A call-flagged BindOperator typed by the functor view of the graph's type, and its functor
// datum on port 1.
BindOperator* MakeBindWithFunctor(Graph& io_rGraph, const DataID& in_rName) {
    auto* lBind = new BindOperator(in_rName, io_rGraph.GetType().GetAsFunctor().GetType(), &io_rGraph);
    lBind->SetCallFlag(true);
    // The functor datum carries the graph's own type, while the bind operator above is typed by
    // the functor view of it. Its name derives from the bind operator's: a bind named "f" gives
    // "f__functor".
    auto* lFunctor = new Data(lBind->GetName() + sharedstring("__functor"), io_rGraph.GetType(), &io_rGraph);
    Connection::Connect(new Connection(), lBind->GetPorts()[1], lFunctor);
    return lBind;
}

} // namespace

OperatorBuildResult CreateCallSolverOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                             const std::string& in_rFunction, const std::string& in_rModule,
                                             const CallSolverOptions& in_rOptions, const CallPortSpecs& in_rInputs,
                                             const CallPortSpecs& in_rOutputs, const CallPortSpecs& in_rWorkspaces) {
    Graph* lGraph = GraphOf(in_pContext);
    // Tested before anything is allocated, so without a graph the caller gets an empty result and
    // nothing has changed.
    if (lGraph == nullptr)
        return OperatorBuildResult();
    auto* lCall = new CallSolverOperator(in_rName, in_rOptions.mDeterministic, in_rOptions.mWritesExternal,
                                         in_rOptions.mRequired, in_rFunction, in_rModule, lGraph);
    // Coarsening wins when both options are set; with neither, the scope change stays as
    // constructed.
    if (in_rOptions.mCoarsen)
        lCall->SetScopeChange(EContainerScopeChange_Coarsen);
    else if (in_rOptions.mRefine)
        lCall->SetScopeChange(EContainerScopeChange_Refine);

    OperatorBuildResult lResult(HOperator(lCall), in_pContext);
    AddCallPorts(lResult, in_rName, in_rInputs, in_rOutputs);
    // Workspaces are added last, after all inputs and outputs. Unlike those, their mDefaults are
    // not looked at, so defaults given for a workspace have no effect.
    for (const CallPortSpec& lSpec : in_rWorkspaces)
        lResult.AddWorkSpacePort(lSpec.mName, lSpec.mType, lSpec.mReadPaths, lSpec.mWritePaths);
    return lResult;
}

OperatorBuildResult CreateBindOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                       const HGraph& in_boundGraph, const CallPortSpecs& in_rInputs,
                                       const CallPortSpecs& in_rOutputs) {
    Graph* lGraph = GraphOf(in_pContext);
    // A bound graph is required here; CreateFunctorBindOperator is the way to build a bind
    // operator without one.
    if (lGraph == nullptr || !in_boundGraph)
        return OperatorBuildResult();
    Graph* lBound = in_boundGraph.Get();
    BindOperator* lBind = MakeBindWithFunctor(*lGraph, in_rName);

    struct Block {
        const char* mPostfix;
        EGraphMemoryKind mKind;
        std::size_t mPort;
        bool mMember;
        bool mWeaklyConstant;
    };
    // One row for each memory block of the bound graph. mPort is the fixed port position on the
    // bind operator, so 2, 3 and 4 must match its port layout; port 1 already holds the functor
    // and port 0 gets the graph reference below.
    static constexpr Block kBlocks[] = {
        {"__memberData", EGraphMemoryKind_MemberData, 2, true, false},
        {"__weakdata", EGraphMemoryKind_WeaklyConstant, 3, true, true},
        {"__debugdata", EGraphMemoryKind_DebugData, 4, false, false},
    };
    for (const Block& lBlock : kBlocks) {
        // The instance describes memory of lBound but is owned by lGraph, the graph that holds the
        // bind operator. For a bind named "f" the first row gives "f__memberData" on port 2.
        auto* lInstance =
            new GraphDataInstance(lBind->GetName() + sharedstring(lBlock.mPostfix), lBound, lBlock.mKind, lGraph);
        lInstance->SetMemberData(lBlock.mMember);
        lInstance->SetWeaklyConstant(lBlock.mWeaklyConstant);
        Connection::Connect(new Connection(), lBind->GetPorts()[lBlock.mPort], lInstance);
    }

    // This name derives from the bound graph instead of the bind operator, so binding the same
    // graph twice in lGraph would give the same name both times. MakeUniqueDataID keeps them
    // apart.
    auto* lReference = new ExternalDataReference(
        lGraph->MakeUniqueDataID(lBound->GetName() + sharedstring("_ref_")), lBound, lGraph);
    ConnectPort(lBind->GetPorts()[0], lReference, TypePath::kRootPath, TypePath::kRootPath);

    // Ports 0 to 4 have their data by now; the interface ports are then added through the result,
    // as for a solver call.
    OperatorBuildResult lResult(HOperator(lBind), in_pContext);
    AddInterfacePorts(in_pContext, in_rName, lResult, in_rInputs, in_rOutputs);
    return lResult;
}

OperatorBuildResult CreateFunctorBindOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                              const CallPortSpecs& in_rInputs, const CallPortSpecs& in_rOutputs) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr)
        return OperatorBuildResult();
    // Of the fixed ports, only the functor on port 1 is connected here. There is no bound graph,
    // so no reference to one and no memory instances are made.
    OperatorBuildResult lResult(HOperator(MakeBindWithFunctor(*lGraph, in_rName)), in_pContext);
    AddInterfacePorts(in_pContext, in_rName, lResult, in_rInputs, in_rOutputs);
    return lResult;
}

void AddInterfacePorts(const GraphBuildContext*, const DataID& in_rName, OperatorBuildResult& io_rResult,
                       const CallPortSpecs& in_rInputs, const CallPortSpecs& in_rOutputs) {
    // Default values of interface ports become constants in the same way as those of solver calls,
    // named after in_rName.
    AddCallPorts(io_rResult, in_rName, in_rInputs, in_rOutputs);
}

} // namespace quill::compiler::core
