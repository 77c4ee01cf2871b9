// The data-dependency evaluation's rules for copies, computations and the data they complete.
#include "quillcompiler/core/analysis/datadependencyevaluator.h"

#include <algorithm>

#include "quillcompiler/core/graph/copyoperator.h"

namespace quill::compiler::core {

namespace {

// The largest level of the entries that overlap a path of the plain mask, found in one walk over
// both ordered lists.
std::uint32_t MaxLevelWithin(const DataDependencyMask& in_rPayload, const Mask& in_rPaths, std::uint32_t in_uLevel) {
    // The walk starts from in_uLevel, so the result is never below the level the caller passes in
    // and calls can be chained port after port. With entries x at level 1 and y at level 2 and the
    // single path x, only x counts and a starting level of 0 gives 1.
    auto lEntry = in_rPayload.begin();
    auto lPath = in_rPaths.begin();
    while (lEntry != in_rPayload.end() && lPath != in_rPaths.end()) {
        switch (lEntry->first.Compare(lPath->first)) {
        case ETypePathRelation_Before:
            ++lEntry;
            break;
        case ETypePathRelation_After:
            ++lPath;
            break;
        case ETypePathRelation_Contains:
            // Later paths may lie within the same entry.
            in_uLevel = std::max(in_uLevel, lEntry->second.mLevel);
            ++lPath;
            break;
        // The path may cover further entries, so only the entry advances. Advancing the path here
        // would miss the next member below it.
        case ETypePathRelation_Equal:
        case ETypePathRelation_Inside:
            in_uLevel = std::max(in_uLevel, lEntry->second.mLevel);
            ++lEntry;
            break;
        }
    }
    return in_uLevel;
}

// The layout is wholly the port's own value.
bool IsOwnValue(const Port* in_pPort, const DataDependencyMask& in_rLayout) {
    // Testing for a whole layout first makes the first entry speak for the full value. The level
    // is not compared, so a port is its own source however often it changes.
    if (!in_rLayout.IsWhole())
        return false;
    const SDataDependency& lItem = in_rLayout.begin()->second;
    return lItem.mSource == in_pPort && lItem.mSourcePath.IsEmpty();
}

} // namespace

CDependencyEvaluator::CDependencyEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : BaseEvaluator(in_pFrontEnd, in_pReporter) {}

// The fingers look up entries in these two maps, so they restart together with them.
void CDependencyEvaluator::ClearEvaluationState() {
    mPortDependencies.clear();
    mOperatorLevels.clear();
    mPortFinger.Reset();
    mOperatorFinger.Reset();
}

int CDependencyEvaluator::Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions,
                                   PortDependencyMap& out_rLayouts, OperatorLevelMap& out_rLevels) {
    // Both maps are emptied before anything can fail and are filled only by the swaps at the end,
    // which is how a negative result leaves them empty.
    out_rLayouts.clear();
    out_rLevels.clear();
    const EvaluationScope lScope(*this);
    Payloads lParameters;
    lParameters.reserve(in_pGraph->GetParameters().size());
    for (ParameterData* lParameter : in_pGraph->GetParameters()) {
        Payload& lPayload = lParameters.emplace_back();
        // A parameter is its own source; what the caller reads back has no source of its own.
        lPayload.mMask.ResetWhole(lParameter->GetType(), {lParameter, TypePath::kRootPath, EDataVariability_Variable});
        Mask lScratch;
        // This runs after ResetWhole, so the sub-paths read back by the caller lose the parameter
        // as their source while the others keep it.
        AssignOver(lPayload.mMask, lParameter->GetExternalReadMask(lScratch),
                   {nullptr, TypePath::kRootPath, EDataVariability_Variable});
    }
    // EvaluateOperator consults this table during the traversal, so it must be complete before
    // EvaluateUnder starts. It is emptied again before the result is tested, on failure too.
    CollectStateWrittenOnEveryEvaluation(in_pGraph);
    const int lResult = EvaluateUnder(in_pGraph, &in_rConditions, lParameters);
    mStateWrittenOnEveryEvaluation.clear();
    if (lResult < 0)
        return lResult;
    // What the graph leaves in its parameters, for the caller to read back.
    for (std::size_t lIndex = 0; lIndex < lParameters.size(); ++lIndex)
        if (lParameters[lIndex].mMask.size() != 0)
            mPortDependencies[in_pGraph->GetParameters()[lIndex]] = lParameters[lIndex].mMask;
    // The loop below erases entries directly in the map, so the finger must not carry a position
    // over from the traversal.
    mPortFinger.Reset();
    for (auto lEntry = mPortDependencies.begin(); lEntry != mPortDependencies.end();) {
        // Simplifying comes first because IsOwnValue accepts only a layout that is whole.
        lEntry->second.Simplify();
        if (IsOwnValue(lEntry->first, lEntry->second))
            lEntry = mPortDependencies.erase(lEntry);
        else
            ++lEntry;
    }
    out_rLayouts.swap(mPortDependencies);
    out_rLevels.swap(mOperatorLevels);
    return lResult;
}

void CDependencyEvaluator::InitData(Data* in_pData, DataDependencyMask& io_rPayload) {
    // Member data start with what the previous evaluation left in them; other data with nothing.
    io_rPayload.SetWhole(
        {in_pData->IsMemberData() ? in_pData : nullptr, TypePath::kRootPath, EDataVariability_Variable});
    // Later assignments win where masks overlap: the external writes replace the starting value,
    // and the constant parts replace both. One scratch mask is enough because each result is used
    // up before the next call.
    Mask lScratch;
    if (in_pData->GetExternalWriteLevel() != EAccessLevel_None)
        AssignOver(io_rPayload, in_pData->GetExternalWriteMask(lScratch),
                   {in_pData, TypePath::kRootPath, EDataVariability_Variable});
    // A constant is its own source, fixed at compile time.
    if (in_pData->GetThirdAccessLevel() != EAccessLevel_None)
        AssignOver(io_rPayload, in_pData->GetThirdAccessMask(lScratch),
                   {in_pData, TypePath::kRootPath, EDataVariability_Constant});
}

// Gathers in the datum's layout what reaches it over all visits. Merging can raise a level or make
// a value variable but never lowers a level, so repeated visits with the same payload stop
// reporting a change. Only a real change clears mStable.
bool CDependencyEvaluator::UpdateData(Data* in_pData, DataDependencyMask& io_rPayload) {
    DataDependencyMask& lLayout = mPortFinger.At(mPortDependencies, in_pData);
    // A layout without a type has just been created by the lookup and needs the datum's type
    // before it can take a merge.
    if (!lLayout.GetType().IsDefined())
        lLayout.SetType(in_pData->GetType());
    if (!lLayout.Merge(io_rPayload))
        return false;
    mStable = false;
    return true;
}

// Records what arrives at each port, lets the copy or computation rule rewrite the payloads, then
// stores the operator's level. The layouts are taken before the operator's own writes enter the
// payloads.
bool CDependencyEvaluator::EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
        Payload& lPayload = io_rPayloads[lIndex];
        if (lPayload.mMask.size() == 0)
            continue;
        DataDependencyMask& lLayout = mPortFinger.At(mPortDependencies, lPorts[lIndex]);
        // The first iteration replaces the layout. Later ones merge, except at a port first
        // reached then, whose layout has no type yet.
        if (mIteration == 1 || !lLayout.GetType().IsDefined()) {
            lLayout = lPayload.mMask;
            lPayload.mChanged = true;
        } else if (lLayout.Merge(lPayload.mMask)) {
            // The merged layout holds at least what earlier iterations found, so the operator must
            // work on it and not on the newest payload alone.
            lPayload.mMask = lLayout;
            lPayload.mChanged = true;
        }
    }
    // A copy made at initialisation into state that every evaluation writes again produces the
    // state's first value: later evaluations read the state, not the copy's source.
    const bool lForwards = IsA<CopyOperator>(in_pOperator) &&
                           !(mExecutionLevel == EExecutionLevel_InitOnly && WritesStateOfEveryEvaluation(in_pOperator));
    // A copy that does not forward is treated as a computation, so its written port becomes the
    // source instead of the data it copied.
    const std::uint32_t lLevel = lForwards ? EvaluateCopy(io_rPayloads) : EvaluateComputation(in_pOperator, io_rPayloads);
    mOperatorFinger.At(mOperatorLevels, in_pOperator) = lLevel;
    // This has to follow the evaluation, which assigns the very levels that are raised here.
    if (mExecutionLevel == EExecutionLevel_InitOnly)
        MarkStateWrittenAtInitialisation(in_pOperator, io_rPayloads);
    return true;
}

void CDependencyEvaluator::CollectStateWrittenOnEveryEvaluation(const Graph* in_pGraph) {
    mStateWrittenOnEveryEvaluation.clear();
    for (const auto& lEntry : in_pGraph->GetContainedData()) {
        const Data* lData = lEntry.second;
        // Parameters are left out even when they are member data; their starting payloads are
        // built in Evaluate.
        if (!lData->IsMemberData() || IsA<ParameterData>(lData))
            continue;
        Mask lWritten(lData->GetType());
        for (const Connector* lConnector : *lData) {
            const auto* lDataEnd = static_cast<const DataConnector*>(lConnector);
            const OperatorPort* lPort = lDataEnd->GetOperatorPort();
            if (lPort != nullptr && lPort->GetWriteLevel() != EAccessLevel_None && lPort->GetOperator() != nullptr &&
                !lPort->GetOperator()->IsInitOnly() && !lPort->GetOperator()->IsTermOnly())
                lWritten.Merge(Connector::GetWritePortion(lDataEnd));
        }
        // Data without such writes get no entry, so finding a datum in the table already means
        // that some part of it is written again.
        if (!lWritten.empty())
            mStateWrittenOnEveryEvaluation.emplace(lData, std::move(lWritten));
    }
}

// The test is per datum and stops at the first match; which sub-paths are affected is worked out
// in MarkStateWrittenAtInitialisation.
bool CDependencyEvaluator::WritesStateOfEveryEvaluation(const Operator* in_pOperator) const {
    for (const OperatorPort* lPort : in_pOperator->GetPorts()) {
        if (lPort->GetWriteLevel() == EAccessLevel_None)
            continue;
        for (const Connector* lConnector : *lPort)
            if (mStateWrittenOnEveryEvaluation.count(static_cast<const OperatorConnector*>(lConnector)->GetData()) != 0)
                return true;
    }
    return false;
}

void CDependencyEvaluator::MarkStateWrittenAtInitialisation(const Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
        const OperatorPort* lPort = lPorts[lIndex];
        if (lPort->GetWriteLevel() == EAccessLevel_None)
            continue;
        DataDependencyMask& lPayload = io_rPayloads[lIndex].mMask;
        for (const Connector* lConnector : *lPort) {
            const Data* lData = static_cast<const OperatorConnector*>(lConnector)->GetData();
            const auto lState = mStateWrittenOnEveryEvaluation.find(lData);
            if (lState == mStateWrittenOnEveryEvaluation.end())
                continue;
            // The parts that later evaluations write again, seen from the port.
            Mask lRewritten(lPort->GetType());
            // The table holds paths of the datum, the payload paths of the port. If the datum's
            // end of the connection is at s and the port's end at p, a rewritten s.x is looked for
            // at p.x.
            lRewritten.CopySubMask(lState->second, lConnector->GetOppositeConnector()->GetPath(), lConnector->GetPath());
            for (const auto& lPath : lRewritten) {
                // An entry may cover more than the rewritten path. Splitting it there lets the
                // level of that part rise while its siblings keep theirs.
                SplitAt(lPayload, lPath.first);
                // Entries are ordered, so those at or below the path are neighbours and the first
                // one outside ends the walk.
                for (auto lEntry = lPayload.Find(lPath.first); lEntry != lPayload.end(); ++lEntry) {
                    const ETypePathRelation lRelation = lEntry->first.Compare(lPath.first);
                    if (lRelation != ETypePathRelation_Equal && lRelation != ETypePathRelation_Inside)
                        break;
                    lEntry->second.mLevel = EDataVariability_Variable;
                }
            }
            io_rPayloads[lIndex].mChanged = true;
        }
    }
}

std::uint32_t CDependencyEvaluator::EvaluateCopy(Payloads& io_rPayloads) {
    // A copy forwards the sources unchanged.
    Payload& lWrite = io_rPayloads[1];
    // Port 0 is the copy's source and port 1 its destination. The entries keep naming the earlier
    // sources, so a chain of copies leads back to where the value was first produced.
    lWrite.mMask = io_rPayloads[0].mMask;
    lWrite.mChanged = true;
    std::uint32_t lLevel = EDataVariability_Constant;
    for (const auto& lEntry : lWrite.mMask)
        lLevel = std::max(lLevel, lEntry.second.mLevel);
    // A copy run at initialisation holds its value afterwards, so variable inputs count as
    // InitOnly. Entries at levels 0 and 2 give an operator level of 1 and become 0 and 1: the
    // constant part stays constant.
    if (lLevel == EDataVariability_Variable && mExecutionLevel == EExecutionLevel_InitOnly) {
        lLevel = EDataVariability_InitOnly;
        for (auto& lEntry : lWrite.mMask)
            lEntry.second.mLevel = std::min(lEntry.second.mLevel, lLevel);
    }
    return lLevel;
}

// The operator's level is the largest one among the sub-paths it reads, and every sub-path it
// writes gets that level. A non-deterministic operator starts at Variable, which skips the input
// loop as nothing can exceed it.
std::uint32_t CDependencyEvaluator::EvaluateComputation(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    std::uint32_t lLevel = in_pOperator->IsDeterministic() ? EDataVariability_Constant : EDataVariability_Variable;
    for (std::size_t lIndex = 0; lIndex < lPorts.size() && lLevel != EDataVariability_Variable; ++lIndex) {
        if (lPorts[lIndex]->GetReadLevel() == EAccessLevel_None)
            continue;
        Mask lScratch;
        lLevel = MaxLevelWithin(io_rPayloads[lIndex].mMask, lPorts[lIndex]->GetReadMask(lScratch), lLevel);
    }
    // At initialisation even a variable or non-deterministic result is computed for that phase
    // only, so it is lowered to InitOnly; Constant stays as it is.
    if (lLevel == EDataVariability_Variable && mExecutionLevel == EExecutionLevel_InitOnly)
        lLevel = EDataVariability_InitOnly;
    // Writes start only after all reads are done: a port that is both read and written would
    // otherwise show its new entries to the level search.
    for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
        OperatorPort* lPort = lPorts[lIndex];
        if (lPort->GetWriteLevel() == EAccessLevel_None)
            continue;
        // Each written sub-path names the port itself at that sub-path.
        Mask lScratch;
        // Sub-paths outside the write mask keep the entries that arrived, so a partial write
        // preserves the other sources.
        AssignOver(io_rPayloads[lIndex].mMask, lPort->GetWriteMask(lScratch), {lPort, TypePath::kRootPath, lLevel});
        io_rPayloads[lIndex].mChanged = true;
    }
    return lLevel;
}

} // namespace quill::compiler::core
