// Stores the LLVM bitcode of the generated C++ source as the LLVM IR target's binary, and prints it.
#pragma once

#include <cstdint>
#include <string>

#include "quillcompiler/datastorage.h"
#include "quillcompiler/export.h"
#include "quillcompiler/qlwuid.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {
class Type;
}

namespace quill::compiler::backend::cppbackend {

class Function;

// The LLVM IR target's binary is the bitcode the host's C++ tools make of the translation unit.
// The tool keeps no state.
class QUILLCPPDLLEXPORT LlvmBinaryTool {
public:
    // For a platform whose language is LLVM IR: the source compiled with the platform's include
    // paths, include files and optimisation level, stored as one chunk (alignment 1, fill 0xCA),
    // and true. False, and the storage unchanged, for any other language and when the tools fail
    // (GetLastError then tells why). The function, the UIDs and the type are not read.
    bool BuildBinary(const Function* in_pFunction, const std::string& in_rSource, const QlwUID& in_rFirstUID,
                     const QlwUID& in_rSecondUID, DataStorage& io_rStorage, const TargetPlatform& in_rPlatform,
                     const core::Type& in_rType) const;

    // The IR text of stored bitcode; false when the tools cannot read it.
    bool Disassemble(const std::uint8_t* in_pBytes, std::uint64_t in_uSize, std::string& out_rText) const;

    // Why the calling thread's last failed call failed.
    static std::string GetLastError();
};

} // namespace quill::compiler::backend::cppbackend
