// The compiler version, and the backend version of each binary kind.
#include "quillcompiler/versions.h"

#include "quillcompiler/backend/backendversions.h"

namespace quill::compiler {

std::uint32_t GetCompilerVersion() { return 44; }

std::uint32_t GetBackendVersion(quill::compute::QuillBinaryKind::Enum kind) {
    switch (kind) {
    case quill::compute::QuillBinaryKind::VMProgram: return backend::vmbackend::VMBackendVersion();
    case quill::compute::QuillBinaryKind::CppSource:
    case quill::compute::QuillBinaryKind::LlvmBitcode: return backend::cppbackend::CppBackendVersion();
    }
    return 0;
}

} // namespace quill::compiler
