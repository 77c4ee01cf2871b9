#pragma once

#include <cstdint>

#include "quillcompiler/export.h"

namespace quill::compute {

// Kind of a compiled binary; the same numbering as the target language and the text header's
// binary type.
struct QuillBinaryKind {
    enum Enum : std::uint32_t { VMProgram = 0, CppSource = 1, LlvmBitcode = 2 };
};

} // namespace quill::compute

namespace quill::compiler {

// Version of the compiler, written into every text header.
QUILLCPPDLLEXPORT std::uint32_t GetCompilerVersion();

// Version of the backend that produces a binary of the given kind; 0 for an unknown kind.
QUILLCPPDLLEXPORT std::uint32_t GetBackendVersion(quill::compute::QuillBinaryKind::Enum kind);

} // namespace quill::compiler
