// The resource-dependency evaluation: which resources and functors each port and operator depends on.
#pragma once

// The resources (local parameters) on which every sub-path of every datum depends, computed along
// the data flow. Functor values do not carry their own parameters onward; evaluating a functor
// replaces each parameter by the dependencies of the argument bound to it.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "quillcompiler/core/analysis/baseevaluator.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/analysis/portorder.h"
#include "quillcompiler/core/callgroups/resourceset.h"

namespace quill::compiler::core {

class Graph;
class Port;

// Per port (operator ports, data, parameters and operators): the resources per sub-path read
// through it.
using PortResourceDependencies = std::map<const Port*, ResourceDependencyMask, PortOrder>;
// Per operator evaluated by the plain rule: every resource it reads, as a set kept by the pool.
using OperatorResourceDependencies = std::map<const Operator*, const ResourceSet*, DataIDOrder>;

struct ResourceDependencyResult {
    PortResourceDependencies mPortResourceDependencies;
    OperatorResourceDependencies mOperatorResourceDependencies;
    // Where the sets are interned and the per-operator sets kept; owned by the caller.
    ResourceSetPool* m_pPool = nullptr;
};

// The outermost functor sub-elements inside the paths of the mask (of the type), with their types.
std::vector<std::pair<TypePath, Type>> CollectFunctorPaths(const Type& in_rType, const Mask& in_rPaths);

class CResourceDependencyEvaluator : public BaseEvaluator<SResourceDependencySetLayoutItem, 0> {
public:
    CResourceDependencyEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

    // 0, or the negative traversal code (both maps are then emptied). The result's pool must be
    // set.
    std::int32_t Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions,
                          ResourceDependencyResult& io_rResult);

protected:
    void InitData(Data* in_pData, PayloadMaskType& io_rPayload) override;
    bool UpdateData(Data* in_pData, PayloadMaskType& io_rPayload) override;
    bool EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) override;

private:
    void ClearEvaluationState() override;
    // Reads port i into M keeping the paths of the port's value; functor sub-paths lose the
    // functor's parameters.
    void PortedRead(Operator* in_pOperator, std::size_t in_uPort, Payloads& io_rPayloads, PayloadMaskType& io_rInto);
    // Reads port i into M, every functor sub-path collapsed to the union of what lies under it,
    // less the functor's parameters, on M's whole value.
    void CollapsedRead(Operator* in_pOperator, std::size_t in_uPort, Payloads& io_rPayloads, PayloadMaskType& io_rInto);
    void EvaluateCopy(Operator* in_pOperator, Payloads& io_rPayloads);
    void EvaluateConditional(Operator* in_pOperator, Payloads& io_rPayloads, std::size_t in_uOutput,
                             const std::vector<std::size_t>& in_rBranches);
    void EvaluateFunctorCall(Operator* in_pOperator, Payloads& io_rPayloads);
    void EvaluatePlain(Operator* in_pOperator, Payloads& io_rPayloads);
    // The operator's own entry, reset to an empty mask of the port's type.
    PayloadMaskType& ResetOperatorEntry(Operator* in_pOperator, std::size_t in_uPort);
    // The output merges M within its write mask.
    static void WriteWithin(Operator* in_pOperator, std::size_t in_uOutput, Payloads& io_rPayloads,
                            const PayloadMaskType& in_rMask);

    // The result's port entry of a port, found near the last one.
    PayloadMaskType& PortEntry(const Port* in_pPort) { return mPortFinger.At(m_pResult->mPortResourceDependencies, in_pPort); }

    ResourceDependencyResult* m_pResult = nullptr;
    MapFinger<PortResourceDependencies> mPortFinger;
    MapFinger<OperatorResourceDependencies> mOperatorFinger;
};

} // namespace quill::compiler::core
