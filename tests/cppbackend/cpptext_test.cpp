// Outside text in generated C++: string literals keep every byte and comments stay comments, in
// the text and through a real compiler; type spellings that could be more than a type are refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cppcompiler.h"
#include "quillcompiler/backend/cppbackend/cppinstruction.h"
#include "quillcompiler/backend/cppbackend/cpptext.h"

namespace {

using namespace quill::compiler::backend::cppbackend;

std::string Bytes(const std::string& in_text) { return in_text; }

// Texts that a quote, a backslash, a newline, an escape or a format could turn into code or
// into other bytes.
std::vector<std::string> HostileTexts() {
    std::string lAllBytes;
    for (int i = 0; i < 256; ++i)
        lAllBytes += static_cast<char>(i);
    return {
        "plain",
        "quote\" ); evil(); //",
        "back\\slash\\",
        "new\nline\r\n",
        Bytes("\x07") + "a",       // a greedy \x escape would read one character
        std::string("\0", 1) + "77", // an octal escape must not take the digits after it
        "?\?=?\?/?\?'",             // trigraphs
        "%%, %1%, %s, 50% off",
        "*/ /* // ",
        "caf\xC3\xA9 \xFF\x80",
        "",
        lAllBytes,
    };
}

TEST(CppText, StringLiteralEscapes) {
    struct Case {
        std::string mText;
        const char* mLiteral;
    } lCases[] = {
        {"a\"b\\c\nd\te", R"("a\"b\\c\nd\te")"},
        {"\x07" "a", R"("\007a")"},
        {std::string("\0", 1) + "7", R"("\0007")"},
        {"?\?=?", R"("?\?=?")"},
        {"%%%1%", R"("%%%1%")"},
        {"\xC3\xA9\x7F", R"("\303\251\177")"},
        {"\r", R"("\015")"},
    };
    for (const Case& lCase : lCases)
        EXPECT_EQ(MakeStringLiteral(lCase.mText), lCase.mLiteral) << lCase.mLiteral;
    EXPECT_EQ(MakeStringValue("ab"), "\"ab\"");
    EXPECT_EQ(MakeStringValue(std::string("a\0b", 3)), R"(std::string("a\000b", 3))");
}

TEST(CppText, CommentEscapes) {
    struct Case {
        std::string mText;
        const char* mComment;
    } lCases[] = {
        {"two\nlines\r", R"(two\012lines\015)"},
        {"ends in \\", "ends in \\."},
        {"ends in \\  ", "ends in \\  ."},
        {"inner \\ n", "inner \\ n"},
        {"close */ here", "close * / here"},
        {"?\?/", "?\\?/"},
        {"50% %1%", "50% %1%"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
    };
    for (const Case& lCase : lCases)
        EXPECT_EQ(EscapeCommentText(lCase.mText), lCase.mComment) << lCase.mComment;
}

TEST(CppText, TypeSpellings) {
    for (const char* lGood : {"float", "std::int32_t", "::game::EntityHandle", "std::array<Math::Vec3, 4>",
                              "unsigned long long", "void (*)(int, float&)", "int[4]", "_quill_generated_::S_1"})
        EXPECT_TRUE(IsTypeSpelling(lGood)) << lGood;
    for (const char* lBad : {"", "int; system(\"x\")", "a{}", "a=b", "std::string // x", "a\nb", "x /* */",
                             "int)(abort(),0),(int", "std::array<int, 4", "a>", "Vec3\\", "a#b", "a'b", "50%"})
        EXPECT_FALSE(IsTypeSpelling(lBad)) << lBad;
}

// Every text, written as a literal into a program, prints back as the same bytes.
TEST(CppText, LiteralsKeepEveryByteThroughACompiler) {
    const std::vector<std::string> lTexts = HostileTexts();
    std::string lProgram = "#include <cstdio>\n#include <string>\nint main() {\n";
    std::string lExpected;
    for (std::size_t i = 0; i < lTexts.size(); ++i) {
        lProgram += "\t{ const std::string lText = " + MakeStringValue(lTexts[i]) + ";\n";
        lProgram += "\t  std::printf(\"%zu:\", lText.size());\n";
        lProgram += "\t  for (unsigned char c : lText) std::printf(\"%02x\", c);\n\t  std::printf(\"\\n\"); }\n";
        char lHeader[32];
        std::snprintf(lHeader, sizeof lHeader, "%zu:", lTexts[i].size());
        lExpected += lHeader;
        for (const unsigned char c : lTexts[i]) {
            char lByte[3];
            std::snprintf(lByte, sizeof lByte, "%02x", c);
            lExpected += lByte;
        }
        lExpected += "\n";
    }
    lProgram += "\treturn 0;\n}\n";
    const auto lResult = cppbackendtest::CompileAndRun(lProgram, "literals");
    ASSERT_TRUE(lResult.mCompiled) << lResult.mCompilerOutput << "\n" << lProgram;
    EXPECT_EQ(lResult.mRun.mExitCode, 0);
    EXPECT_EQ(lResult.mRun.mOutput, lExpected);
    EXPECT_EQ(cppbackendtest::CheckSyntax(lProgram, "literals_syntax"), "");
}

// Comments made of hostile texts stay comments: the statement after each one still runs, and
// nothing inside one runs.
TEST(CppText, CommentsStayCommentsThroughACompiler) {
    std::string lProgram = "#include <cstdio>\nint main() {\n\tint lInjected = 0, lAfter = 0;\n";
    const std::vector<std::string> lTexts = HostileTexts();
    for (const std::string& lText : lTexts) {
        for (const std::string& lHostile : {lText, lText + "\nlInjected = 1;", lText + "\\", lText + "\\ "}) {
            WriteInstruction(CommentInstruction(lHostile), nullptr, 1, lProgram);
            lProgram += "\n\t++lAfter;\n";
        }
    }
    lProgram += "\tstd::printf(\"%d %d\", lInjected, lAfter);\n\treturn 0;\n}\n";
    const auto lResult = cppbackendtest::CompileAndRun(lProgram, "comments");
    ASSERT_TRUE(lResult.mCompiled) << lResult.mCompilerOutput << "\n" << lProgram;
    EXPECT_EQ(lResult.mRun.mOutput, "0 " + std::to_string(4 * lTexts.size()));
    EXPECT_EQ(cppbackendtest::CheckSyntax(lProgram, "comments_syntax"), "");
}

} // namespace
