// The output version of each backend, written into the binaries it produces.
#pragma once

#include <cstdint>

namespace quill::compiler::backend::vmbackend {
// Version of the VM backend's output.
inline std::uint32_t VMBackendVersion() { return 37; }
} // namespace quill::compiler::backend::vmbackend

namespace quill::compiler::backend::cppbackend {
// Version of the C++ backend's output, shared by the LLVM IR target.
inline std::uint32_t CppBackendVersion() { return 1; }
} // namespace quill::compiler::backend::cppbackend
