// Turns calls of the runtime's serialise-execute solver into serialise-execute operators.
#pragma once

#include <cstdint>

namespace quill::compiler::core {

class Graph;

// In every graph collected from the root (bound graphs first): each solver call whose signature is
// exactly "QuillSerializeExecute_Solve(*,*)" and whose reference (first port) was last written
// by an InitReferenceOperator or a GetReferenceOperator becomes a SerializeExecuteOperator of the
// call's name, with one step per member of the referenced array (none for an InitReferenceOperator)
// read at that member, writing the call's output where the call wrote it. The reference operator
// goes too when the reference has no other use. A call whose reference, writer or output is
// missing stays. 0.
std::int32_t ReplaceSerializeExecuteSolve(Graph* in_pRoot);

} // namespace quill::compiler::core
