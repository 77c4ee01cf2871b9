// The resource-dependency evaluation's rules for resource reads, functor calls and conditionals.
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"

#include <map>
#include <stdexcept>
#include <string>

#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/analysis/payloadmaskops.h"

namespace quill::compiler::core {

namespace {

using Item = SResourceDependencySetLayoutItem;

} // namespace

std::vector<std::pair<TypePath, Type>> CollectFunctorPaths(const Type& in_rType, const Mask& in_rPaths) {
    std::vector<std::pair<TypePath, Type>> lFunctors;
    for (const auto& lPath : in_rPaths) {
        const Type lSubType(in_rType.GetTable(), in_rType.GetSubType(lPath.first));
        lSubType.CollectSubPaths(ETypeProperty_Functor, lPath.first, lFunctors);
    }
    return lFunctors;
}

CResourceDependencyEvaluator::CResourceDependencyEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : BaseEvaluator(in_pFrontEnd, in_pReporter) {}

void CResourceDependencyEvaluator::ClearEvaluationState() {
    m_pResult = nullptr;
    mPortFinger.Reset();
    mOperatorFinger.Reset();
}

std::int32_t CResourceDependencyEvaluator::Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions,
                                                    ResourceDependencyResult& io_rResult) {
    if (io_rResult.m_pPool == nullptr)
        throw std::runtime_error("io_rResult.m_pPool != nullptr");
    // However the evaluation ends, no payload outlives it: their sets live in the caller's pool.
    const EvaluationScope lScope(*this);
    m_pResult = &io_rResult;
    io_rResult.mOperatorResourceDependencies.clear();
    io_rResult.mPortResourceDependencies.clear();
    Payloads lParameters = EmptyParameterPayloads(in_pGraph);
    const int lResult = EvaluateUnder(in_pGraph, &in_rConditions, lParameters);
    if (lResult < 0) {
        io_rResult.mOperatorResourceDependencies.clear();
        io_rResult.mPortResourceDependencies.clear();
        return lResult;
    }
    const Graph::Parameters& lGraphParameters = in_pGraph->GetParameters();
    for (std::size_t i = 0; i < lGraphParameters.size(); ++i) {
        const ParameterData* lParameter = lGraphParameters[i];
        if (lParameter->GetExternalReadLevel() == EAccessLevel_None)
            continue;
        Mask lScratch;
        const PayloadMaskType lRead = PayloadOver<Item>(lParameter->GetExternalReadMask(lScratch), Item());
        PayloadMaskType lEntry(lParameter->GetType());
        lEntry.AddIntersection(lParameters[i].mMask, lRead);
        io_rResult.mPortResourceDependencies[lParameter] = std::move(lEntry);
    }
    return lResult;
}

void CResourceDependencyEvaluator::InitData(Data* in_pData, PayloadMaskType& io_rPayload) {
    io_rPayload.Clear();
    if (in_pData->IsMemberData())
        PortEntry(in_pData) = io_rPayload;
}

bool CResourceDependencyEvaluator::UpdateData(Data* in_pData, PayloadMaskType& io_rPayload) {
    if (!in_pData->IsMemberData()) {
        // An external reference to an output is handed over for its external read level; the
        // parameter it refers to keeps the result.
        if (in_pData->GetExternalReadLevel() != EAccessLevel_None)
            return false;
        throw std::runtime_error("in_pData->IsMemberData()");
    }
    PayloadMaskType& lEntry = PortEntry(in_pData);
    if (!lEntry.GetType().IsDefined())
        lEntry.SetType(in_pData->GetType());
    const bool lChanged = lEntry.Merge(io_rPayload);
    if (lChanged)
        mStable = false;
    return lChanged;
}

bool CResourceDependencyEvaluator::EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) {
    if (IsA<CopyOperator>(in_pOperator)) {
        EvaluateCopy(in_pOperator, io_rPayloads);
    } else if (IsA<IfOperator>(in_pOperator)) {
        EvaluateConditional(in_pOperator, io_rPayloads, 3, {1, 2});
    } else if (IsA<SwitchOperator>(in_pOperator)) {
        std::vector<std::size_t> lBranches;
        for (std::size_t i = SwitchOperator::kFirstCaseIndex; i < in_pOperator->GetPorts().size(); ++i)
            lBranches.push_back(i);
        lBranches.push_back(2);
        EvaluateConditional(in_pOperator, io_rPayloads, 1, lBranches);
    } else if (IsA<EvalFunctorOperator>(in_pOperator)) {
        EvaluateFunctorCall(in_pOperator, io_rPayloads);
    } else {
        EvaluatePlain(in_pOperator, io_rPayloads);
    }
    return true;
}

void CResourceDependencyEvaluator::PortedRead(Operator* in_pOperator, std::size_t in_uPort, Payloads& io_rPayloads,
                                              PayloadMaskType& io_rInto) {
    const OperatorPort* lPort = in_pOperator->GetPorts()[in_uPort];
    const PayloadMaskType& lPayload = io_rPayloads[in_uPort].mMask;
    // Worked out in the port's own type, then carried into M.
    PayloadMaskType lRead(lPort->GetType());
    lRead.Merge(lPayload);
    Mask lScratch;
    for (const auto& [lPath, lFunctor] : CollectFunctorPaths(lPort->GetType(), lPort->GetReadMask(lScratch))) {
        Item lResources;
        CollectItems(lRead, lPath, lResources);
        const ResourceVector lParameters = GetFunctorResources(lFunctor.GetAsFunctor());
        if (lResources.mResources.empty() || lParameters.empty())
            continue;
        lResources.mResources.SubtractSorted(lParameters);
        ReplaceAt(lRead, lPath, lResources);
    }
    MergeAcrossTypes(io_rInto, lRead);
    PortEntry(lPort) = lPayload;
}

void CResourceDependencyEvaluator::CollapsedRead(Operator* in_pOperator, std::size_t in_uPort, Payloads& io_rPayloads,
                                                 PayloadMaskType& io_rInto) {
    const OperatorPort* lPort = in_pOperator->GetPorts()[in_uPort];
    const PayloadMaskType& lPayload = io_rPayloads[in_uPort].mMask;
    PayloadMaskType& lEntry = PortEntry(lPort);
    lEntry = lPayload;
    Mask lScratch;
    Mask lRest = lPort->GetReadMask(lScratch);
    for (const auto& [lPath, lFunctor] : CollectFunctorPaths(lPort->GetType(), lRest)) {
        lRest.Remove(lPath);
        Item lResources;
        CollectItems(lPayload, lPath, lResources);
        ReplaceAt(lEntry, lPath, lResources);
        lResources.mResources.SubtractSorted(GetFunctorResources(lFunctor.GetAsFunctor()));
        MergeWholeItem(io_rInto, lResources);
    }
    if (lRest.size() != 0) {
        PayloadMaskType lRead(lPort->GetType());
        MergeWithin(lRead, lPayload, lRest);
        MergeAcrossTypes(io_rInto, lRead);
    }
}

CResourceDependencyEvaluator::PayloadMaskType& CResourceDependencyEvaluator::ResetOperatorEntry(Operator* in_pOperator,
                                                                                                std::size_t in_uPort) {
    PayloadMaskType& lEntry = PortEntry(in_pOperator);
    lEntry = PayloadMaskType(in_pOperator->GetPorts()[in_uPort]->GetType());
    return lEntry;
}

void CResourceDependencyEvaluator::WriteWithin(Operator* in_pOperator, std::size_t in_uOutput, Payloads& io_rPayloads,
                                               const PayloadMaskType& in_rMask) {
    Mask lScratch;
    if (MergeWithin(io_rPayloads[in_uOutput].mMask, in_rMask,
                    in_pOperator->GetPorts()[in_uOutput]->GetWriteMask(lScratch)))
        io_rPayloads[in_uOutput].mChanged = true;
}

void CResourceDependencyEvaluator::EvaluateCopy(Operator* in_pOperator, Payloads& io_rPayloads) {
    PayloadMaskType& lCombined = ResetOperatorEntry(in_pOperator, 1);
    PortedRead(in_pOperator, 0, io_rPayloads, lCombined);
    WriteWithin(in_pOperator, 1, io_rPayloads, lCombined);
}

void CResourceDependencyEvaluator::EvaluateConditional(Operator* in_pOperator, Payloads& io_rPayloads,
                                                       std::size_t in_uOutput,
                                                       const std::vector<std::size_t>& in_rBranches) {
    PayloadMaskType& lCombined = ResetOperatorEntry(in_pOperator, in_uOutput);
    CollapsedRead(in_pOperator, 0, io_rPayloads, lCombined);
    for (std::size_t lBranch : in_rBranches)
        PortedRead(in_pOperator, lBranch, io_rPayloads, lCombined);
    WriteWithin(in_pOperator, in_uOutput, io_rPayloads, lCombined);
}

void CResourceDependencyEvaluator::EvaluateFunctorCall(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    // What each argument depends on, by the argument's (the parameter's) name.
    std::map<std::string, Item> lArguments;
    for (std::size_t k = 2; k < lPorts.size(); ++k) {
        PayloadMaskType lRead(lPorts[k]->GetType());
        CollapsedRead(in_pOperator, k, io_rPayloads, lRead);
        Item lDependencies;
        UnionAllItems(lRead, lDependencies);
        lArguments[lPorts[k]->GetName()] = lDependencies;
    }
    PayloadMaskType& lCombined = ResetOperatorEntry(in_pOperator, 1);
    const PayloadMaskType& lFunctorPayload = io_rPayloads[0].mMask;
    if (lFunctorPayload.size() != 0) {
        MergeAcrossTypes(lCombined, lFunctorPayload);
        const ResourceVector lParameters = GetFunctorResources(lPorts[0]->GetType().GetAsFunctor());
        if (!lParameters.empty()) {
            for (auto& lEntry : lCombined) {
                Item lBound;
                for (const ParameterRecordRef& lResource : lEntry.second.mResources) {
                    const auto lArgument = lArguments.find(static_cast<const std::string&>(lResource->GetName()));
                    if (lArgument != lArguments.end())
                        lBound.mResources.Merge(lArgument->second.mResources);
                }
                lEntry.second.mResources.SubtractSorted(lParameters);
                lEntry.second.mResources.Merge(lBound.mResources);
            }
        }
    }
    PortEntry(lPorts[0]) = lFunctorPayload;
    WriteWithin(in_pOperator, 1, io_rPayloads, lCombined);
}

void CResourceDependencyEvaluator::EvaluatePlain(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    Item lAll;
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        PayloadMaskType lRead(lPorts[i]->GetType());
        CollapsedRead(in_pOperator, i, io_rPayloads, lRead);
        UnionAllItems(lRead, lAll);
    }
    if (const auto* lGetResource = AsA<GetResourceOperator>(in_pOperator))
        lAll.mResources.Merge(ResourceSet(m_pResult->m_pPool, lGetResource->GetResource()));
    ResourceSet* lKept = m_pResult->m_pPool->AddKeptHandle();
    *lKept = lAll.mResources;
    mOperatorFinger.At(m_pResult->mOperatorResourceDependencies, in_pOperator) = lKept;
    if (lAll.mResources.empty())
        return;
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        if (lPorts[i]->GetWriteLevel() == EAccessLevel_None)
            continue;
        Mask lScratch;
        MergeItemOver(io_rPayloads[i].mMask, lPorts[i]->GetWriteMask(lScratch), lAll);
        io_rPayloads[i].mChanged = true;
    }
}

} // namespace quill::compiler::core
