// The SIMD context evaluation's rules for copies, container accesses, fills and plain operators.
#include "quillcompiler/core/analysis/simdcontextevaluator.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/analysis/payloadmaskops.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

constexpr const char* kOneOutput = "Container error; Operators filling containers need precisely one output.";

[[noreturn]] void ContainerError(const Operator* in_pOperator, const char* in_pMessage) {
    throw CompilerError(in_pMessage, in_pOperator->GetName());
}

// Only scope converters may change the scope of containers that are not singletons.
void RequireSingleton(const Operator* in_pOperator, const SIMDContainerType& in_rContainer) {
    if (!IsA<SIMDScopeConverter>(in_pOperator) && !in_rContainer.GetAccessor().IsSingleton())
        ContainerError(in_pOperator, "Container error; currently only support accessing containers on singletons.");
}


} // namespace

CSIMDContextEvaluator::CSIMDContextEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : BaseEvaluator(in_pFrontEnd, in_pReporter) {}

std::int32_t CSIMDContextEvaluator::Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions,
                                             SIMDContextResult& io_rResult) {
    if (io_rResult.m_pPool == nullptr)
        throw std::runtime_error("io_rResult.m_pPool != nullptr");
    // However the evaluation ends, no payload outlives it: their sets live in the caller's pool.
    const EvaluationScope lScope(*this);
    m_pResult = &io_rResult;
    io_rResult.mContainerAccessMap.clear();
    Payloads lParameters = EmptyParameterPayloads(in_pGraph);
    const int lResult = EvaluateUnder(in_pGraph, &in_rConditions, lParameters);
    if (lResult < 0)
        io_rResult.mContainerAccessMap.clear();
    return lResult;
}

void CSIMDContextEvaluator::ClearEvaluationState() { m_pResult = nullptr; }

void CSIMDContextEvaluator::InitData(Data*, PayloadMaskType& io_rPayload) { io_rPayload.Clear(); }

bool CSIMDContextEvaluator::UpdateData(Data* in_pData, PayloadMaskType&) {
    // Member data and data read from outside (an external reference to an output) keep nothing.
    if (!in_pData->IsMemberData() && in_pData->GetExternalReadLevel() == EAccessLevel_None)
        throw InternalError("", in_pData->GetName());
    return false;
}

bool CSIMDContextEvaluator::EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) {
    if (IsA<CopyOperator>(in_pOperator))
        EvaluateCopy(in_pOperator, io_rPayloads);
    else if (in_pOperator->GetScopeChange() == EContainerScopeChange_Coarsen)
        EvaluateFill(in_pOperator, io_rPayloads);
    else if (in_pOperator->GetScopeChange() == EContainerScopeChange_Refine)
        EvaluateAccess(in_pOperator, io_rPayloads);
    else
        EvaluatePlain(in_pOperator, io_rPayloads);
    return true;
}

void CSIMDContextEvaluator::EvaluateCopy(Operator* in_pOperator, Payloads& io_rPayloads) {
    const OperatorPort* lWritePort = in_pOperator->GetPorts()[1];
    PayloadMaskType lMask(lWritePort->GetType());
    MergeAcrossTypes(lMask, io_rPayloads[0].mMask);
    Mask lScratch;
    if (MergeWithin(io_rPayloads[1].mMask, lMask, lWritePort->GetWriteMask(lScratch)))
        io_rPayloads[1].mChanged = true;
}

void CSIMDContextEvaluator::WriteOutputs(Operator* in_pOperator, Payloads& io_rPayloads,
                                         const SSIMDContextSetLayoutItem& in_rItem, bool in_bAlwaysChanged) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        if (lPorts[i]->GetWriteLevel() == EAccessLevel_None)
            continue;
        Mask lScratch;
        const bool lChanged = MergeItemOver(io_rPayloads[i].mMask, lPorts[i]->GetWriteMask(lScratch), in_rItem);
        if (lChanged || in_bAlwaysChanged)
            io_rPayloads[i].mChanged = true;
    }
}

void CSIMDContextEvaluator::EvaluatePlain(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    SSIMDContextSetLayoutItem lIncoming;
    for (std::size_t i = 0; i < lPorts.size(); ++i)
        if (lPorts[i]->GetReadLevel() != EAccessLevel_None)
            UnionAllItems(io_rPayloads[i].mMask, lIncoming);
    CheckContainerStacks(in_pOperator, lIncoming.mStacks);
    if (!lIncoming.mStacks.empty())
        WriteOutputs(in_pOperator, io_rPayloads, lIncoming, true);
}

void CSIMDContextEvaluator::EvaluateFill(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    SSIMDContextSetLayoutItem lIncoming;
    OperatorPort* lOutput = nullptr;
    SIMDContainerType lContainer;
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        OperatorPort* lPort = lPorts[i];
        if (lPort->GetWriteLevel() == EAccessLevel_None) {
            if (lPort->GetReadLevel() != EAccessLevel_None) {
                Mask lScratch;
                UnionItemsWithin(io_rPayloads[i].mMask, lPort->GetReadMask(lScratch), lIncoming);
            }
            continue;
        }
        if (lOutput != nullptr || lPort->GetReadWriteLevel() != EAccessLevel_Whole)
            ContainerError(in_pOperator, kOneOutput);
        lContainer = lPort->GetType().GetAsSIMDContainer();
        if (!lContainer.IsValid())
            ContainerError(in_pOperator,
                           "Container error; Operator marked as accessing a container, but no containers were found on "
                           "the output");
        RequireSingleton(in_pOperator, lContainer);
        lOutput = lPort;
    }
    if (lOutput == nullptr)
        ContainerError(in_pOperator, kOneOutput);
    CheckContainerStacks(in_pOperator, lIncoming.mStacks);

    std::vector<SIMDContextEntry>& lClosed =
        m_pResult->mContainerAccessMap[SIMDContextEntry{in_pOperator, lOutput, TypePath::kRootPath, lContainer}];
    lClosed.clear();
    SSIMDContextSetLayoutItem lOutgoing;
    for (const SIMDContextStack& lStack : lIncoming.mStacks) {
        lClosed.push_back(lStack.mLevels.back());
        if (lStack.mLevels.size() > 1) {
            SIMDContextStack lOuter = lStack;
            lOuter.mLevels.pop_back();
            lOutgoing.mStacks.Merge(SIMDContextSet(m_pResult->m_pPool, lOuter));
        }
    }
    WriteOutputs(in_pOperator, io_rPayloads, lOutgoing, false);
}

void CSIMDContextEvaluator::EvaluateAccess(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    SSIMDContextSetLayoutItem lIncoming;
    bool lFound = false;
    SIMDContextEntry lAccess;
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        OperatorPort* lPort = lPorts[i];
        if (lPort->GetReadLevel() == EAccessLevel_None)
            continue;
        std::vector<std::pair<TypePath, Type>> lContainers;
        lPort->GetType().CollectSubPaths(ETypeProperty_SIMDContainer, TypePath::kRootPath, lContainers);
        if (lFound)
            ContainerError(in_pOperator, "Container error; Operators accessing containers need precisely one input.");
        if (lContainers.size() > 1)
            ContainerError(in_pOperator,
                           "Container limitation; Operators accessing containers need precisely one container input.");
        if (lContainers.empty())
            continue;
        const SIMDContainerType lContainer = lContainers.front().second.GetAsSIMDContainer();
        RequireSingleton(in_pOperator, lContainer);
        lFound = true;
        lAccess = SIMDContextEntry{in_pOperator, lPort, lContainers.front().first, lContainer};
        CollectItems(io_rPayloads[i].mMask, lAccess.mPath, lIncoming);
    }
    if (!lFound)
        ContainerError(in_pOperator,
                       "Container error; Operators filling containers need precisely one container input.");
    CheckContainerStacks(in_pOperator, lIncoming.mStacks);

    SSIMDContextSetLayoutItem lOutgoing;
    if (lIncoming.mStacks.empty()) {
        lOutgoing.mStacks = SIMDContextSet(m_pResult->m_pPool, SIMDContextStack{{0}, {lAccess}});
    } else {
        for (const SIMDContextStack& lStack : lIncoming.mStacks) {
            SIMDContextStack lInner = lStack;
            lInner.mLevels.push_back(lAccess);
            lOutgoing.mStacks.Merge(SIMDContextSet(m_pResult->m_pPool, lInner));
        }
    }
    WriteOutputs(in_pOperator, io_rPayloads, lOutgoing, false);
}

} // namespace quill::compiler::core
