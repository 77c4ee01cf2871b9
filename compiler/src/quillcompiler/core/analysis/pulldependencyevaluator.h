// The pull-dependency evaluation: which call groups pull each port, filling the call-group graph.
#pragma once

// Which call groups pull every sub-path of every datum, computed against the data flow; creates
// the call groups of a graph and puts each operator into its group.

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "quillcompiler/core/analysis/baseevaluator.h"
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"

namespace quill::compiler::core {

class Graph;

// Operators whose pulled sub-paths lie in different call groups, with their call-group layout
// over the pulled port's type; such operators are in no group.
using OperatorCallGroupMasks = std::map<Operator*, CallGroupsMask, OperatorNameLess>;

struct PullDependencyResult {
    explicit PullDependencyResult(ResourceSetPool* in_pResourceSetPool) : mCallGroupGraph(in_pResourceSetPool) {}

    CallGroupGraph mCallGroupGraph;
    OperatorCallGroupMasks mOperatorsToSplit;
};

class CPullDependencyEvaluator : public BaseEvaluator<SCallGroupsSetLayoutItem, 1> {
public:
    CPullDependencyEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

    // 0, or the negative traversal code (the call groups and the split operators are then
    // cleared).
    std::int32_t Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions,
                          const ResourceDependencyResult& in_rResources, PullDependencyResult& io_rResult);

protected:
    void InitData(Data* in_pData, PayloadMaskType& io_rPayload) override;
    bool UpdateData(Data* in_pData, PayloadMaskType& io_rPayload) override;
    bool EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) override;

private:
    void ClearEvaluationState() override;
    // The groups pulling the source port become the operator's groups per sub-path; the target
    // ports are pulled by them. Returns the operator's group mask.
    CallGroupsMask Propagate(Operator* in_pOperator, std::size_t in_uSource, std::size_t in_uFirstTarget,
                             std::size_t in_uTargetCount, bool in_bOptional, Payloads& io_rPayloads);
    // The condition of a conditional is pulled by the group chosen for all groups of the mask.
    void PullCondition(Operator* in_pOperator, const CallGroupsMask& in_rGroups, Payloads& io_rPayloads);
    void EvaluateFunctorCall(Operator* in_pOperator, Payloads& io_rPayloads);
    void EvaluatePlain(Operator* in_pOperator, Payloads& io_rPayloads);
    // The group of an operator with the resources, pulled by the groups: an existing one that fits
    // or a new one; empty when nobody pulls a non-required operator.
    GroupSet ChooseGroup(Operator* in_pOperator, const ResourceSet& in_rResources, const GroupSet& in_rPulling);
    // The payload of a port (or of a parameter, in_pPort null) is pulled by the group mask;
    // functor sub-paths that nothing later writes become pull points with groups of their own.
    bool Assign(Operator* in_pOperator, OperatorPort* in_pPort, Data* in_pData, const CallGroupsMask& in_rGroups,
                bool in_bOptional, PayloadMaskType& io_rPayload);
    // The resources of the port's entry at the path; none when the port has no entry.
    ResourceSet ResourcesAt(const Port* in_pPort, const TypePath& in_rPath) const;
    // The connectors of a datum through ports that write, with the position of every connector in
    // the datum's list; made once per datum and evaluation, as the graph does not change meanwhile.
    struct WritingConnectors {
        std::unordered_map<const Connector*, std::size_t> mPositions;
        std::vector<std::pair<std::size_t, const DataConnector*>> mWriters;
    };
    const WritingConnectors& WritersOf(const Data* in_pData);
    // A connector from position in_uFirst on writes the datum at the sub-path through a port
    // whose type is a functor there.
    bool IsWrittenAsFunctor(const Data* in_pData, std::size_t in_uFirst, const TypePath& in_rSubPath);
    const ResourceDependencyMask* FindEntry(const Port* in_pPort) const;

    std::uint64_t mRecordCounter = 0;
    PullDependencyResult* m_pResult = nullptr;
    const ResourceDependencyResult* m_pResourceDependencies = nullptr;
    GroupSet mRootSet;
    // Ports and operators are looked up in the resource results in about the order they are
    // visited.
    mutable MapFindFinger<PortResourceDependencies> mPortFinger;
    mutable MapFindFinger<OperatorResourceDependencies> mOperatorFinger;
    // Looked up by address only, never walked.
    std::unordered_map<const Data*, WritingConnectors> mWritingConnectors;
};

} // namespace quill::compiler::core
