// Stores the generated C++ source as the C++ target's binary and gives it back.

#include "quillcompiler/backend/cppbackend/cppbinarytool.h"

#include <cstring>

namespace quill::compiler::backend::cppbackend {

// Copies the source text byte for byte into one storage chunk and turns such bytes back into a
// string. No terminator is stored, so the size handed to Disassemble alone marks where the text
// ends.
bool CppBinaryTool::BuildBinary(const Function*, const std::string& in_rSource, const QlwUID&, const QlwUID&,
                                DataStorage& io_rStorage, const TargetPlatform& in_rPlatform, const core::Type&) const {
    if (in_rPlatform.GetLanguage() != TargetLanguage::Cpp)
        return false;
    const std::uint64_t lOffset = io_rStorage.AllocateChunk(in_rSource.size(), 1, kChunkFillByte);
    // An empty source still gets its chunk of size 0; only the copy is skipped.
    if (!in_rSource.empty())
        std::memcpy(io_rStorage.GetBuffer(lOffset), in_rSource.data(), in_rSource.size());
    return true;
}

bool CppBinaryTool::Disassemble(const std::uint8_t* in_pBytes, std::uint64_t in_uSize, std::string& out_rText) const {
    out_rText.clear();
    // With size 0 the pointer is not read and the text stays empty.
    if (in_uSize != 0)
        out_rText.assign(reinterpret_cast<const char*>(in_pBytes), static_cast<std::size_t>(in_uSize));
    return true;
}

} // namespace quill::compiler::backend::cppbackend
