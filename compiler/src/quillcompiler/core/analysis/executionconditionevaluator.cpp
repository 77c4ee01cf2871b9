// The execution-condition evaluation's rules, run against the data flow to a fixed point.
#include "quillcompiler/core/analysis/executionconditionevaluator.h"

#include <algorithm>

#include "quillcompiler/core/graph/copyoperator.h"

namespace quill::compiler::core {

namespace {

// Carries demand from what is read outside the graph back to the values that feed it, as a need
// from 0 to 3 where the larger one wins. Evaluate seeds the parameter payloads and starts the
// walk; EvaluateOperator takes an operator's need from the paths it writes and hands it to the
// paths it reads. InitData and UpdateData keep the last payload of a datum, and a difference
// clears mStable. The two result maps fill up during the walk and are swapped out when it
// succeeds.
constexpr std::int32_t kAlways = EExecutionLevel_Always;

// Every condition above the limit becomes the limit; true when any changed.
bool LowerItems(ExecutionConditionMask& io_rMask, std::int32_t in_iLimit) {
    bool lChanged = false;
    for (auto& lEntry : io_rMask)
        if (lEntry.second.mCondition > in_iLimit) {
            lEntry.second.mCondition = in_iLimit;
            lChanged = true;
        }
    return lChanged;
}

} // namespace

CExecutionEvaluator::CExecutionEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : BaseEvaluator(in_pFrontEnd, in_pReporter) {}

// Each finger is used with one of the two result maps, so it is reset together with the map being
// emptied.
void CExecutionEvaluator::ClearEvaluationState() {
    mCompletedData.clear();
    mExecutionConditionMap.clear();
    mOperatorConditions.clear();
    mPortFinger.Reset();
    mOperatorFinger.Reset();
}

void CExecutionEvaluator::StartEvaluationState() { mCompletedData.Reset(); }

int CExecutionEvaluator::Evaluate(Graph* in_pGraph, OperatorExecutionConditionMap& out_rOperatorConditions,
                                  ExecutionConditionMap& out_rPortConditions) {
    const EvaluationScope lScope(*this);
    Payloads lParameters;
    lParameters.reserve(in_pGraph->GetParameters().size());
    for (ParameterData* lParameter : in_pGraph->GetParameters()) {
        Payload& lPayload = lParameters.emplace_back();
        // The whole value starts with an explicit need of 0, and the externally read paths then
        // replace their part of it.
        lPayload.mMask.ResetWhole(lParameter->GetType(), {0});
        if (lParameter->GetExternalReadLevel() != EAccessLevel_None) {
            Mask lScratch;
            AssignOver(lPayload.mMask, lParameter->GetExternalReadMask(lScratch), {kAlways});
            lPayload.mChanged = true;
        }
    }
    // Ports evaluated already are filtered by their own conditions.
    const int lResult = EvaluateUnder(in_pGraph, &mExecutionConditionMap, lParameters);
    if (lResult >= 0) {
        out_rOperatorConditions.swap(mOperatorConditions);
        out_rPortConditions.swap(mExecutionConditionMap);
    }
    return lResult;
}

void CExecutionEvaluator::InitData(Data* in_pData, ExecutionConditionMask& io_rPayload) {
    io_rPayload.Clear();
    Mask lScratch;
    for (const auto& lPath : in_pData->GetExternalReadMask(lScratch))
        io_rPayload.Add(lPath.first, {kAlways});
    // This is the baseline for UpdateData, which reports a change when a later payload differs
    // from it.
    mCompletedData[in_pData] = io_rPayload;
}

bool CExecutionEvaluator::UpdateData(Data* in_pData, ExecutionConditionMask& io_rPayload) {
    ExecutionConditionMask& lLast = mCompletedData[in_pData];
    if (lLast == io_rPayload)
        return false;
    lLast = io_rPayload;
    mStable = false;
    return true;
}

bool CExecutionEvaluator::EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    SExecutionCondition lCondition{0};
    for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
        const OperatorPort* lPort = lPorts[lIndex];
        if (lPort->GetWriteLevel() == EAccessLevel_None)
            continue;
        // Stored before the read needs are merged below, so the map holds what was demanded of the
        // port on entry; a later visit overwrites it.
        mPortFinger.At(mExecutionConditionMap, lPort) = io_rPayloads[lIndex].mMask;
        // No need is larger than 3, so the remaining ports are still recorded but no longer
        // searched.
        if (lCondition.mCondition != kAlways) {
            Mask lScratch;
            CollectItems(io_rPayloads[lIndex].mMask, lPort->GetWriteMask(lScratch), lCondition);
        }
    }
    // A required operator whose writes nobody demands runs at 3, while one demanded at 1 stays at
    // 1.
    if ((lPorts.empty() || lCondition.mCondition == 0) && in_pOperator->IsRequired())
        lCondition.mCondition = kAlways;
    const std::int32_t lLevel = std::min(lCondition.mCondition, mExecutionLevel);

    if (IsA<CopyOperator>(in_pOperator)) {
        // A copy demands each sub-path of its source as strongly as the same sub-path of its target.
        Payload& lRead = io_rPayloads[0];
        const Payload& lWrite = io_rPayloads[1];
        bool lChanged;
        if (lLevel == kAlways) {
            lChanged = lRead.mMask.Merge(lWrite.mMask);
        } else {
            // Lowered in a copy, since the target's own payload must keep its needs. With a:3 and
            // b:1 at level 2, the source receives a:2 and b:1.
            ExecutionConditionMask lLowered = lWrite.mMask;
            LowerItems(lLowered, lLevel);
            lChanged = lRead.mMask.Merge(lLowered);
        }
        if (lChanged)
            lRead.mChanged = true;
    } else if (lLevel != 0) {
        // It does not matter which written path raised the level: every path read gets the same
        // need.
        for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
            const OperatorPort* lPort = lPorts[lIndex];
            if (lPort->GetReadLevel() == EAccessLevel_None)
                continue;
            Mask lScratch;
            if (MergeItemOver(io_rPayloads[lIndex].mMask, lPort->GetReadMask(lScratch), {lLevel}))
                io_rPayloads[lIndex].mChanged = true;
        }
    }
    mOperatorFinger.At(mOperatorConditions, in_pOperator) = lLevel;
    return true;
}

} // namespace quill::compiler::core
