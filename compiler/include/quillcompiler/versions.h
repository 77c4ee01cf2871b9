// The compiler's version and the version of each backend, as written into binaries.
#pragma once

#include <cstdint>

#include "quill/compute/quillbinarykind.h"
#include "quillcompiler/export.h"

namespace quill::compiler {

// Version of the compiler, written into every text header.
QUILLCPPDLLEXPORT std::uint32_t GetCompilerVersion();

// Version of the backend that produces a binary of the given kind; 0 for an unknown kind.
QUILLCPPDLLEXPORT std::uint32_t GetBackendVersion(quill::compute::QuillBinaryKind::Enum kind);

} // namespace quill::compiler
