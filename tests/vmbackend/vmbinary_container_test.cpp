// Tests of reading a binary's container header: its kind, its payload and malformed headers.
#include <gtest/gtest.h>

#include <string>

#include "quill/compute/quillbinary.h"

namespace {

using quill::compute::QuillBinary;
using quill::compute::QuillBinaryKind;

// Attaches byte strings to a QuillBinary and checks what it reports about the text header and the
// payload behind it. This valid header of ten lines is the common base: the first test appends a
// payload to it, and the second derives most of its malformed inputs by replacing one piece of it.
// The line numbers in the expected messages count from 1 and follow the order of the lines here,
// so adding or moving a line changes them.
const std::string kHeader = "Header version: 1\n"
                            "Binary name: root\n"
                            "Binary type: Quill VM\n"
                            "Compiler version: 44\n"
                            "Backend version: 37\n"
                            "Target platform: Win64(64 bits)\n"
                            "Requires module: kestrelcore\n"
                            "Requires module: other\n"
                            "Exported function: main, 1, 16\n"
                            "<<BEGIN BINARY>>\n";

TEST(QuillBinary, FindsTheKindAndThePayload) {
    const std::string lBytes = kHeader + "payload";
    QuillBinary lBinary;
    ASSERT_TRUE(lBinary.Attach(lBytes.data(), lBytes.size())) << lBinary.GetLastError();
    EXPECT_EQ(lBinary.GetType(), QuillBinaryKind::VMProgram);
    // The header size includes the line feed after the BEGIN BINARY line, so the payload starts at
    // the very next byte.
    EXPECT_EQ(lBinary.GetHeaderSize(), kHeader.size());
    EXPECT_EQ(lBinary.GetBinaryPayloadSize(), 7u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lBinary.GetBinaryPayload()), 7), "payload");
    EXPECT_EQ(lBinary.GetLastError(), "");

    // The shortest header: no modules, no exported function, an empty payload.
    const std::string lShort = "Header version: 1\nBinary name: \nBinary type: LLVM IR\nCompiler version: 0\n"
                               "Backend version: 4294967295\nTarget platform: x\n<<BEGIN BINARY>>\n";
    // Attaches the same object a second time, so the results have to come from the new bytes. Its
    // backend version 4294967295 is the largest accepted; one more is rejected in the test below.
    ASSERT_TRUE(lBinary.Attach(lShort.data(), lShort.size())) << lBinary.GetLastError();
    EXPECT_EQ(lBinary.GetType(), QuillBinaryKind::LlvmBitcode);
    EXPECT_EQ(lBinary.GetBinaryPayloadSize(), 0u);
}

TEST(QuillBinary, MalformedHeadersFailWithTheirReason) {
    // Takes the text by value, so kHeader stays unchanged, and replaces the first occurrence only.
    // The searched text has to occur: otherwise find returns npos and replace throws.
    const auto Replace = [](std::string in_text, const std::string& in_from, const std::string& in_to) {
        return in_text.replace(in_text.find(in_from), in_from.size(), in_to);
    };
    struct Case {
        std::string mBytes;
        std::string mError;
    };
    // An empty mError marks input that has to be accepted. In the last case the length 16 is
    // passed explicitly so that the 0 byte inside the name does not cut the string short.
    const Case kCases[] = {
        {"", "The binary is empty."},
        {"garbage", "No text header: the binary does not start with \"Header version: 1\"."},
        {Replace(kHeader, "version: 1", "version: 2"), "Unsupported text header version \"2\"."},
        {"Header version: 1", "Text header line 1: the line has no line feed."},
        {"Header version: 1\n", "The text header ends after line 1 without \"<<BEGIN BINARY>>\"."},
        {Replace(kHeader, "Binary name: root\n", ""),
         "Text header line 2: expected \"Binary name: \", found \"Binary type: Quill VM\"."},
        {Replace(kHeader, "Quill VM", "Java"), "Text header line 3: unknown binary type \"Java\"."},
        {Replace(kHeader, "44", "4x"), "Text header line 4: the version \"4x\" is not a decimal number."},
        {Replace(kHeader, "37", "4294967296"),
         "Text header line 5: the version \"4294967296\" is not a decimal number."},
        {Replace(kHeader, "<<BEGIN BINARY>>\n", ""),
         "The text header ends after line 9 without \"<<BEGIN BINARY>>\"."},
        {Replace(kHeader, "<<BEGIN BINARY>>\n", "<<BEGIN BINARY>>"), "Text header line 10: the line has no line feed."},
        {Replace(kHeader, "Exported function: main, 1, 16\n", "Exported function: main, 1, 16\nRequires module: x\n"),
         "Text header line 10: expected \"<<BEGIN BINARY>>\", found \"Requires module: x\"."},
        {Replace(kHeader, "Binary name: root", std::string("Binary name: r\0\x01", 16)) + std::string(60, 'y'),
         ""}, // any name is accepted
    };
    for (const Case& lCase : kCases) {
        // A new object for each case keeps an earlier error or attachment from affecting the next
        // result.
        QuillBinary lBinary;
        EXPECT_EQ(lBinary.Attach(lCase.mBytes.data(), lCase.mBytes.size()), lCase.mError.empty()) << lCase.mBytes;
        EXPECT_EQ(lBinary.GetLastError(), lCase.mError) << lCase.mBytes;
        // After a failed Attach the object must not count as attached and must offer no payload
        // pointer.
        if (!lCase.mError.empty()) {
            EXPECT_FALSE(lBinary.IsAttached());
            EXPECT_EQ(lBinary.GetBinaryPayload(), nullptr);
        }
    }
    QuillBinary lBinary;
    // A null pointer is reported as an empty binary even though the given size is 10.
    EXPECT_FALSE(lBinary.Attach(nullptr, 10));
    EXPECT_EQ(lBinary.GetLastError(), "The binary is empty.");
}

} // namespace
