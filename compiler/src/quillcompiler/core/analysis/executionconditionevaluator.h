// The execution-condition evaluation: under which conditions each port and operator runs.
#pragma once

#include <map>

#include "quillcompiler/core/analysis/baseevaluator.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/analysis/payloadmasks.h"

namespace quill::compiler::core {

// Under which condition every operator of a graph runs, and which condition each written
// sub-path of each writing port is demanded at: a value read from outside is needed on every
// evaluation, and an operator is needed as strongly as what it writes. Runs against the data flow.
class CExecutionEvaluator : public BaseEvaluator<SExecutionCondition, 1> {
public:
    CExecutionEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

    // 0 and both results moved into the arguments (replacing what they held), or the negative
    // code of the traversal with the arguments left as they were.
    int Evaluate(Graph* in_pGraph, OperatorExecutionConditionMap& out_rOperatorConditions,
                 ExecutionConditionMap& out_rPortConditions);

protected:
    void InitData(Data* in_pData, ExecutionConditionMask& io_rPayload) override;
    bool UpdateData(Data* in_pData, ExecutionConditionMask& io_rPayload) override;
    bool EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) override;

private:
    void ClearEvaluationState() override;
    void StartEvaluationState() override;

    ExecutionConditionMap mExecutionConditionMap;
    OperatorExecutionConditionMap mOperatorConditions;
    MapFinger<ExecutionConditionMap> mPortFinger;
    MapFinger<OperatorExecutionConditionMap> mOperatorFinger;
    // Each datum's last completed payload, to tell whether a pass changed it.
    DenseDataMap<ExecutionConditionMask> mCompletedData{mNumbering};
};

} // namespace quill::compiler::core
