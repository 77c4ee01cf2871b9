// Stores the generated C++ source as the C++ target's binary and gives it back.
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

// The C++ target's binary is the translation unit's text, stored unchanged. The tool keeps no
// state.
class QUILLCPPDLLEXPORT CppBinaryTool {
public:
    // For a platform whose language is C++: one chunk of the text's size (alignment 1, fill 0xCA)
    // holding the text without a terminating zero, and true. For any other language false, and
    // the storage is unchanged. The function, the UIDs and the type are not read.
    bool BuildBinary(const Function* in_pFunction, const std::string& in_rSource, const QlwUID& in_rFirstUID,
                     const QlwUID& in_rSecondUID, DataStorage& io_rStorage, const TargetPlatform& in_rPlatform,
                     const core::Type& in_rType) const;

    // The stored bytes as they are; always true.
    bool Disassemble(const std::uint8_t* in_pBytes, std::uint64_t in_uSize, std::string& out_rText) const;
};

} // namespace quill::compiler::backend::cppbackend
