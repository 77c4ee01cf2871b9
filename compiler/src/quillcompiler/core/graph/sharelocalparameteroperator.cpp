// Cloning of shared-local-parameter operators.
#include "quillcompiler/core/graph/sharelocalparameteroperator.h"

namespace quill::compiler::core {

ShareLocalParameterOperator* ShareLocalParameterOperator::Clone() const {
    return new ShareLocalParameterOperator(*this);
}

} // namespace quill::compiler::core
