// Stores the LLVM bitcode of the generated C++ source as the LLVM IR target's binary, and prints it.

#include "quillcompiler/backend/cppbackend/llvmbinarytool.h"

#include <cstring>
#include <limits>
#include <vector>

#include "quill/cpptools/llvmbitcode.h"

namespace quill::compiler::backend::cppbackend {

// Turns generated C++ source into LLVM bitcode through the cpptools functions, and stored bitcode
// back into text. BuildBinary collects the bitcode in a local vector and allocates in the storage
// only after every check has passed, which is why a false return leaves the storage as it was.
bool LlvmBinaryTool::BuildBinary(const Function*, const std::string& in_rSource, const QlwUID&, const QlwUID&,
                                 DataStorage& io_rStorage, const TargetPlatform& in_rPlatform,
                                 const core::Type&) const {
    if (in_rPlatform.GetLanguage() != TargetLanguage::LlvmIR)
        return false;
    std::vector<std::uint8_t> lBitcode;
    if (!quill::cpptools::GenerateLlvmBitcode(in_rSource, in_rPlatform.GetCppIncludePaths(),
                                              in_rPlatform.GetCppIncludeFiles(), in_rPlatform.GetOptLevel(), lBitcode))
        return false;
    // AllocateChunk is given a 32-bit size, so the cast would cut a larger one: 4294967297 bytes
    // would become 1.
    if (lBitcode.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    const std::uint64_t lOffset = io_rStorage.AllocateChunk(static_cast<std::uint32_t>(lBitcode.size()), 1, 0xCA);
    // An empty vector may answer null from data(), which memcpy must not be given even for zero
    // bytes.
    if (!lBitcode.empty())
        std::memcpy(io_rStorage.GetBuffer(lOffset), lBitcode.data(), lBitcode.size());
    return true;
}

bool LlvmBinaryTool::Disassemble(const std::uint8_t* in_pBytes, std::uint64_t in_uSize, std::string& out_rText) const {
    const std::vector<std::uint8_t> lBitcode(in_pBytes, in_pBytes + in_uSize);
    return quill::cpptools::DisassembleLlvmBitcode(lBitcode, out_rText);
}

std::string LlvmBinaryTool::GetLastError() {
    return quill::cpptools::GetLastToolError();
}

} // namespace quill::compiler::backend::cppbackend
