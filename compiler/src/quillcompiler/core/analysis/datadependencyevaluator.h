// The data-dependency evaluation: where each value a port carries was written, and how often it changes.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>

#include "quillcompiler/core/analysis/baseevaluator.h"
#include "quillcompiler/core/analysis/datadependencyitem.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/analysis/portorder.h"

namespace quill::compiler::core {

// For every operator port (and member datum, and datum read from outside): per sub-path, the
// source port and sub-path whose value it carries and how often that value can change. A datum's
// layout is what the graph leaves in it; a member datum's value at the start of an evaluation is
// its own (what the previous evaluation left), that of other data has no source.
using PortDependencyMap = std::map<const Port*, DataDependencyMask, PortOrder>;
// For every evaluated operator: how often its results can change (EDataVariability).
using OperatorLevelMap = std::map<const Operator*, std::uint32_t, DataIDOrder>;

// Finds where each value a port carries was last written, through connections, copies and
// partial accesses, and classifies every value by how often it can change. Runs along the data
// flow.
class CDependencyEvaluator : protected BaseEvaluator<SDataDependency, 0> {
public:
    CDependencyEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

    // Both out maps are emptied first; on success they receive the layouts, the graph's parameters
    // with what the graph leaves in them included (a port whose layout is wholly its own value is
    // left out), and the operators' levels. 0, or the negative code of
    // the traversal with both maps empty.
    int Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions, PortDependencyMap& out_rLayouts,
                 OperatorLevelMap& out_rLevels);

protected:
    void InitData(Data* in_pData, DataDependencyMask& io_rPayload) override;
    bool UpdateData(Data* in_pData, DataDependencyMask& io_rPayload) override;
    bool EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) override;

private:
    void ClearEvaluationState() override;
    // The level of a copy: that of what it copies, kept to initialisation at that level.
    std::uint32_t EvaluateCopy(Payloads& io_rPayloads);
    std::uint32_t EvaluateComputation(Operator* in_pOperator, Payloads& io_rPayloads);
    // Whether the operator writes a member datum that every evaluation writes again.
    bool WritesStateOfEveryEvaluation(const Operator* in_pOperator) const;
    // The parts of member data that an operator running on every evaluation writes: what an
    // initialisation writes there holds for the first evaluation only.
    void CollectStateWrittenOnEveryEvaluation(const Graph* in_pGraph);
    // The values an operator visited at initialisation writes into such parts are variable.
    void MarkStateWrittenAtInitialisation(const Operator* in_pOperator, Payloads& io_rPayloads);

    PortDependencyMap mPortDependencies;
    OperatorLevelMap mOperatorLevels;
    // Looked up by identity only.
    std::unordered_map<const Data*, Mask> mStateWrittenOnEveryEvaluation;
    MapFinger<PortDependencyMap> mPortFinger;
    MapFinger<OperatorLevelMap> mOperatorFinger;
};

} // namespace quill::compiler::core
