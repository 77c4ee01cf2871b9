// SerializeExecuteOperator: runs its steps in order.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/operatorkindsupport.h"

namespace quill::compiler::core {

// Runs its steps in order: port 0 "output" Out of the output type, then one In port per step,
// "step_0" to "step_<n-1>", all of the step type.
class SerializeExecuteOperator
    : public CRTTIHierarchyClass<SerializeExecuteOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::SerializeExecuteOperator";

    // A count of 0 or less makes no step ports and a step count of 0.
    SerializeExecuteOperator(const DataID& in_rName, const Type& in_rOutputType, const Type& in_rStepType,
                             std::int64_t in_iStepCount, Graph* in_pOwner);
    SerializeExecuteOperator(const SerializeExecuteOperator& in_rOther) = default;

    SerializeExecuteOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }

    std::uint64_t GetStepCount() const { return mStepCount; }

private:
    std::uint64_t mStepCount;
};

} // namespace quill::compiler::core
