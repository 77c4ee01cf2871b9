// Rebuilds a looping compound's graph as a while-solver call over its iteration state.
#include <string>

#include "quillcompiler/core/graph/constants.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/operatorbuilders.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/fixedportoperatorbuilders.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/dmfrontend/nodebuilders.h"

namespace quill::compiler::dmfrontend {

namespace {

// The interface parameters of a looping compound by role, in parameter order.
struct LoopRoles {
    // The pointers stay null until FindRoles fills them, and some may remain null when it answers
    // false.
    core::ParameterData* mIteration = nullptr;
    core::ParameterData* mValue = nullptr;
    core::ParameterData* mCondition = nullptr;
    core::ParameterData* mIterationOut = nullptr;
    core::ParameterData* mValueOut = nullptr;
};

// Fills the slots strictly in order: two parameters written as a whole from outside, then three
// read as a whole from outside. A parameter that does not fit the current slot is skipped and not
// tried again. The order input, output, input, output, output therefore loses its first output,
// fills four slots and fails.
bool FindRoles(const core::Graph& in_rGraph, LoopRoles& out_rRoles) {
    core::ParameterData** const lSlots[] = {&out_rRoles.mIteration, &out_rRoles.mValue, &out_rRoles.mCondition,
                                            &out_rRoles.mIterationOut, &out_rRoles.mValueOut};
    std::size_t lNext = 0;
    core::Mask lScratch;
    for (core::ParameterData* lParameter : in_rGraph.GetParameters()) {
        // Further parameters are ignored once the five slots are full; going on would index past
        // the end of lSlots.
        if (lNext == 5)
            break;
        const bool lInputRole = lNext < 2;
        const core::Mask& lMask =
            lInputRole ? lParameter->GetExternalWriteMask(lScratch) : lParameter->GetExternalReadMask(lScratch);
        if (lMask.IsWhole())
            *lSlots[lNext++] = lParameter;
    }
    return lNext == 5;
}

// Every connection of the datum moves to the target at the sub-path.
void MoveAllTo(core::Data& io_rFrom, core::Data& io_rTo, const core::TypePath& in_rPath) {
    // The whole range moves, leaving the source datum without connections. BuildLoop relies on
    // this to wire the interface parameters afresh afterwards.
    io_rTo.MoveConnections(io_rFrom, io_rFrom.begin(), io_rFrom.end(), io_rTo.end(), core::TypePath::kRootPath,
                           core::TypePath::kRootPath, in_rPath, false);
}

} // namespace

// Detaches the body from the interface parameters, so that it reads lCurrent and writes lState,
// then connects the emptied parameters to the solver call. The moves must come before the new
// wiring, since a move takes every connection its datum has at that moment.
bool MemoryModelFrontEnd::BuildLoop(FunctionBuildState& io_rState, const core::HGraph& in_graph) {
    core::Graph& lGraph = *in_graph.Get();
    LoopRoles lRoles;
    // The code below dereferences all five roles, so it depends on FailBuild not returning.
    if (!FindRoles(lGraph, lRoles))
        FailBuild(io_rState, "Missing main input, condition or output of looping compound");
    core::TypeTable& lTable = *mState.mTypeTable;
    const core::GraphBuildContext lContext = MakeBuildContext(in_graph);

    // The state's members take their types from the two outputs, yet the inputs are wired to the
    // same members, so input and output types have to fit each other.
    const core::Type lMerged =
        lTable.GetStructType("internal_mergedvaluetype" + std::to_string(lGraph.NextInstanceNumber()),
                             {{"it", lRoles.mIterationOut->GetType()}, {"value", lRoles.mValueOut->GetType()}});
    const core::Type lShared = lTable.GetStructType("internal_allshared" + std::to_string(lGraph.NextInstanceNumber()),
                                                    {{"condition", lRoles.mCondition->GetType()}, {"iteration", lMerged}});
    // This one name links the parameter record, both get operators and the share operator; they
    // must all use the same text to mean the same local parameter.
    const std::string lLocal = "CurrentItValue_" + std::to_string(lGraph.NextInstanceNumber());
    const core::ParameterRecordRef lRecord = core::MakeParameterRecord(lLocal, lMerged);

    // The body reads the current state from the local parameter.
    const core::DataID lValueName = lRoles.mValue->GetName();
    const core::HData lCurrent = core::CreateData(&lContext, lValueName.WithElement("_getcurritval"), lMerged);
    core::CreateGetResourceOperator(&lContext, lValueName.WithElement("_getcurritval"), lLocal, lCurrent);
    // After this the body reads the value of the current iteration instead of the caller's input.
    // A body reader at "X" of the parameter reads "value.X" of lCurrent.
    MoveAllTo(*lRoles.mValue, *lCurrent.Get(), lMerged.ParsePath("value"));
    MoveAllTo(*lRoles.mIteration, *lCurrent.Get(), lMerged.ParsePath("it"));

    // The body writes one state datum.
    const core::DataID lValueOutName = lRoles.mValueOut->GetName();
    const core::HData lState = core::CreateData(&lContext, lValueOutName.WithElement("_it"), lShared);
    // The paths follow the nesting of lShared, where the merged state sits under "iteration"
    // beside "condition".
    MoveAllTo(*lRoles.mIterationOut, *lState.Get(), lShared.ParsePath("iteration.it"));
    MoveAllTo(*lRoles.mValueOut, *lState.Get(), lShared.ParsePath("iteration.value"));
    MoveAllTo(*lRoles.mCondition, *lState.Get(), lShared.ParsePath("condition"));
    // The move above took the body's writers off the condition parameter, and this constant gives
    // it a value again. Added before the move, it would have ended up in the state as a second
    // writer of the condition.
    core::AddConstantData(&lContext, lRoles.mCondition->GetName().WithElement("_default"), false,
                          core::HData(lRoles.mCondition), core::TypePath::kRootPath);

    // The state as a functor of the local parameter.
    const core::HData lSharedGet = core::CreateData(&lContext, lValueOutName.WithElement("_sharedget"), lMerged);
    // A second read of the same local parameter, serving the share operator alone; lCurrent serves
    // the body.
    core::CreateGetResourceOperator(&lContext, lValueName.WithElement("_getcurritvalforshared"), lLocal, lSharedGet);
    const core::HData lSharedState = core::CreateData(&lContext, lValueOutName.WithElement("_shared"), lShared);
    core::CreateShareLocalParameterOperator(&lContext, lValueOutName.WithElement("_sharelocal"), lLocal, lState,
                                            lSharedGet, lSharedState);
    // Both functors take the one parameter described by lRecord. One yields the condition's type,
    // the other the merged state, matching the "condition" and "iteration" elements they are
    // connected to below.
    const core::FunctorType lConditionFunctor = lRoles.mCondition->GetType().MakeFunctorTypeOneParameter(lRecord);
    const core::FunctorType lValueFunctor = lMerged.MakeFunctorTypeOneParameter(lRecord);

    core::CallSolverOptions lOptions;
    lOptions.mDeterministic = true;
    lOptions.mRequired = true;
    core::OperatorBuildResult lWhile = core::CreateCallSolverOperator(
        &lContext, lCurrent->GetName().WithElement("_loop_"), "quill::runtime::WhileSolver", "", lOptions, {}, {}, {});

    // Packs the two separate inputs into one datum of the state's type, because the solver takes
    // its starting state through a single port.
    const core::HData lInitial = core::CreateData(&lContext, lValueName.WithElement("_initial"), lMerged);
    const core::HData lIteration(lRoles.mIteration);
    // Made after the body's connections left the value parameter; made earlier, this copy would
    // have been moved to lCurrent with them, and the starting state would depend on the iteration
    // it is meant to start.
    core::ConnectCopy(core::HData(lRoles.mValue), lInitial, core::TypePath::kRootPath, lMerged.ParsePath("value"),
                      &lContext, false, nullptr);
    core::ConnectCopy(lIteration, lInitial, core::TypePath::kRootPath, lMerged.ParsePath("it"), &lContext, false, nullptr);
    // No solver port writes the iteration output; it is fed from the incoming iteration, as its
    // writers in the body now write "iteration.it".
    core::ConnectCopy(lIteration, core::HData(lRoles.mIterationOut), core::TypePath::kRootPath, core::TypePath::kRootPath,
                      &lContext, false, nullptr);

    // The first path list names what the port reads and the second what it writes, so this is an
    // input over the whole datum; "result" below swaps the two lists.
    lWhile.AddPortFromPaths("initialValue", lInitial, core::FullPathTexts(), core::EmptyPathTexts(),
                            core::EmptyPathTexts(), false);
    core::Operator* lCall = lWhile.GetOperator().Get();
    // The port has the functor's type rather than that of the element it is connected to, so the
    // solver receives something it can evaluate for a given state, not a value computed once.
    auto* lConditionPort = new core::OperatorInputPort("conditionFunctor", lConditionFunctor.GetType());
    lCall->AddPort(lConditionPort);
    core::ConnectPort(lConditionPort, lSharedState, core::TypePath::kRootPath, lShared.ParsePath("condition"));
    auto* lValuePort = new core::OperatorInputPort("valueFunctor", lValueFunctor.GetType());
    lCall->AddPort(lValuePort);
    // Connecting the whole "iteration" element lets one evaluation yield the next counter and the
    // next value together.
    core::ConnectPort(lValuePort, lSharedState, core::TypePath::kRootPath, lShared.ParsePath("iteration"));
    // The solver takes the place of the body's writers, which were moved off this parameter above.
    lWhile.AddPortFromPaths("result", core::HData(lRoles.mValueOut), core::EmptyPathTexts(), core::FullPathTexts(),
                            core::EmptyPathTexts(), false);
    return true;
}

} // namespace quill::compiler::dmfrontend
