// The argument check that operator kinds run before joining their graph.
#include "quillcompiler/core/graph/operatorkindsupport.h"

#include <stdexcept>

namespace quill::compiler::core {

Graph* OwnerIfValid(bool in_bCondition, const char* in_pText, Graph* in_pOwner) {
    if (!in_bCondition)
        throw std::runtime_error(in_pText);
    return in_pOwner;
}

} // namespace quill::compiler::core
