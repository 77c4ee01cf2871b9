// The C++ target's binary: the source text stored unchanged after the header, and given back.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quillcompiler/backend/cppbackend/cppbinarytool.h"
#include "quillcompiler/core/values/type.h"

namespace {

using quill::compiler::TargetLanguage;
using quill::compiler::TargetPlatform;
using quill::compiler::backend::DataStorage;
using quill::compiler::backend::cppbackend::CppBinaryTool;

// Passed for both UIDs, as nothing checked here depends on them.
const QlwUID kNullUID(nullptr, true);

TargetPlatform Platform(TargetLanguage::Enum in_eLanguage) {
    TargetPlatform lPlatform;
    lPlatform.SetLanguage(in_eLanguage);
    return lPlatform;
}

// A storage holding a 5-byte header chunk, as the driver writes the text header first.
void WriteHeader(DataStorage& io_rStorage) {
    // Five bytes leave the next free offset at 5, an uneven position, so padding before the source
    // would show up in the needed size.
    const std::uint64_t lOffset = io_rStorage.AllocateChunk(5, 4, 0xCA);
    std::memcpy(io_rStorage.GetBuffer(lOffset), "HEAD\n", 5);
}

TEST(CppBinaryTool, StoresTheSourceUnchangedAfterTheHeader) {
    // The explicit length keeps the zero byte in the string; without it the constructor would stop
    // there, after 43 characters.
    const std::string lSource = std::string("// gen\n#include \"a\\b\"\nint x = 1; /* 50% */\n\0tail", 45);
    DataStorage lStorage;
    WriteHeader(lStorage);
    CppBinaryTool lTool;
    ASSERT_TRUE(lTool.BuildBinary(nullptr, lSource, kNullUID, kNullUID, lStorage, Platform(TargetLanguage::Cpp),
                                  quill::compiler::core::Type()));
    // Source directly after header: no padding, length field or terminating zero is added.
    ASSERT_EQ(lStorage.GetNeededSize(), 5 + lSource.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lStorage.GetBuffer(5)), lSource.size()), lSource);
    // The old content shows that Disassemble replaces the text instead of appending to it.
    std::string lText = "old";
    EXPECT_TRUE(lTool.Disassemble(lStorage.GetBuffer(5), lSource.size(), lText));
    EXPECT_EQ(lText, lSource);
}

TEST(CppBinaryTool, EmptySourceIsAZeroSizeChunkWithoutPadding) {
    DataStorage lStorage;
    WriteHeader(lStorage);
    CppBinaryTool lTool;
    // An empty source still counts as success, unlike a target the tool does not handle.
    EXPECT_TRUE(lTool.BuildBinary(nullptr, "", kNullUID, kNullUID, lStorage, Platform(TargetLanguage::Cpp),
                                  quill::compiler::core::Type()));
    EXPECT_EQ(lStorage.GetNeededSize(), 5u);
    std::string lText = "old";
    // With size 0 a null buffer is accepted, and the old text is cleared.
    EXPECT_TRUE(lTool.Disassemble(nullptr, 0, lText));
    EXPECT_EQ(lText, "");
}

TEST(CppBinaryTool, OtherTargetsWriteNothing) {
    for (const TargetLanguage::Enum lLanguage : {TargetLanguage::QuillVM, TargetLanguage::LlvmIR}) {
        DataStorage lStorage;
        WriteHeader(lStorage);
        const CppBinaryTool lTool;
        // The refusal is told by the result alone, and it must come before any chunk is allocated:
        // size and header bytes stay as they were.
        EXPECT_FALSE(lTool.BuildBinary(nullptr, "int x;", kNullUID, kNullUID, lStorage, Platform(lLanguage),
                                       quill::compiler::core::Type()));
        EXPECT_EQ(lStorage.GetNeededSize(), 5u);
        EXPECT_EQ(std::memcmp(lStorage.GetBuffer(0), "HEAD\n", 5), 0);
    }
}

} // namespace
