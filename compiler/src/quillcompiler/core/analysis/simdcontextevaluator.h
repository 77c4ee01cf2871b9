// The SIMD and container context evaluation: which container scope each value is accessed in.
#pragma once

#include <cstdint>

#include "quillcompiler/core/analysis/baseevaluator.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/analysis/simdcontexts.h"

namespace quill::compiler::core {

class Graph;

// Tracks along the data flow which container contexts every sub-path of every datum lives in,
// checks that the contexts meeting at an operator are compatible, and records for every filling
// operator the access points whose contexts it closes.
class CSIMDContextEvaluator : public BaseEvaluator<SSIMDContextSetLayoutItem, 0> {
public:
    CSIMDContextEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

    // 0, or the negative traversal code (the access map is then emptied). Container errors are
    // raised as CompilerError with the operator's DataID. The result's pool must be set.
    std::int32_t Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions, SIMDContextResult& io_rResult);

protected:
    void InitData(Data* in_pData, PayloadMaskType& io_rPayload) override;
    bool UpdateData(Data* in_pData, PayloadMaskType& io_rPayload) override;
    bool EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) override;

private:
    void ClearEvaluationState() override;
    void EvaluateCopy(Operator* in_pOperator, Payloads& io_rPayloads);
    void EvaluatePlain(Operator* in_pOperator, Payloads& io_rPayloads);
    void EvaluateFill(Operator* in_pOperator, Payloads& io_rPayloads);
    void EvaluateAccess(Operator* in_pOperator, Payloads& io_rPayloads);
    // Every writing port merges the set over its write mask.
    static void WriteOutputs(Operator* in_pOperator, Payloads& io_rPayloads, const SSIMDContextSetLayoutItem& in_rItem,
                             bool in_bAlwaysChanged);

    SIMDContextResult* m_pResult = nullptr;
};

} // namespace quill::compiler::core
