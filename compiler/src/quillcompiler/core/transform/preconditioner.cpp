// Preconditioning, a step that changes nothing until it is built.
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

std::int32_t PreconditionGraph(Graph* /*in_pRoot*/, const TargetPlatform& /*in_rPlatform*/,
                               const OptimizationSettings& /*in_rSettings*/, IFrontEnd* /*in_pFrontEnd*/,
                               bool* /*in_pCancel*/, ErrorReporter* /*in_pReporter*/) {
    return 0;
}

} // namespace quill::compiler::core
