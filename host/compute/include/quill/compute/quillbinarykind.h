// Stand-in binary kinds: the kind of a compiled binary (VM program, C++ source, LLVM bitcode).
#pragma once

#include <cstdint>

namespace quill::compute {

// Kind of a compiled binary; the same numbering as the compiler's target languages and the text
// header's binary type.
struct QuillBinaryKind {
    enum Enum : std::uint32_t { VMProgram = 0, CppSource = 1, LlvmBitcode = 2 };
};

} // namespace quill::compute
