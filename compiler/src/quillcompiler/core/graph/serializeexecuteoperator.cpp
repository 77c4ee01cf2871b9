// Serialise-execute operators and their step ports.
#include "quillcompiler/core/graph/serializeexecuteoperator.h"

#include <string>

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

// Builds the operator's ports at construction, with the step count clamped before the port loop
// reads it, and clones through the copy constructor.
SerializeExecuteOperator::SerializeExecuteOperator(const DataID& in_rName, const Type& in_rOutputType,
                                                   const Type& in_rStepType, std::int64_t in_iStepCount,
                                                   Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_pOwner),
      mStepCount(in_iStepCount > 0 ? static_cast<std::uint64_t>(in_iStepCount) : 0) {
    // Appended first to take index 0, which puts step i at port i + 1: a count of 3 gives step_0
    // to step_2 at ports 1 to 3.
    AppendPort(new OperatorOutputPort("output", in_rOutputType));
    for (std::uint64_t i = 0; i < mStepCount; ++i) {
        const std::string lName = "step_" + std::to_string(i);
        AppendPort(new OperatorInputPort(lName.c_str(), in_rStepType));
    }
}

SerializeExecuteOperator* SerializeExecuteOperator::Clone() const { return new SerializeExecuteOperator(*this); }

} // namespace quill::compiler::core
