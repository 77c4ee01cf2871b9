// Whole generated programs through the driver: a golden main item, a table of variants, hostile names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../cppbackend/cppcompiler.h"
#include "../cppbackend/goldentext.h"
#include "cppgenfixture.h"

namespace cppgentest {
namespace {

// Declarations of the library's solver functions, as the user's header would give them; any
// arguments, since the ports a call passes depend on the middle phases.
constexpr char kSolverHeader[] = R"(#pragma once
struct FloatPair { float a, b; };
namespace ns {
template <class... A> void AddFloat(A &...) {}
template <class... A> void Twice(A &...) {}
}
)";

// Node 1 stands for a compound's own inputs and node 2 for its outputs, so added nodes start at id
// 3. In "Main" only the path "a" of "operands" is connected; "b" takes its default of 1.5. The two
// solvers name different libraries, which is why "TwoModules" calls both. Only "Main" and
// "TwoModules" include the given header, while "NoModule" alone names the runtime's include path.
std::string LibraryText(const std::string& in_rIncludeFile) {
    return R"({"types": [
    {"name": "FloatPair", "kind": "struct", "members": [{"name": "a", "type": "Float"}, {"name": "b", "type": "Float"}]}],
 "items": [
  {"kind": "solver", "name": "AddFloat", "folder": "Math",
   "inputs": [{"name": "operands", "type": "FloatPair", "default": {"b": 1.5}}],
   "outputs": [{"name": "sum", "type": "Float"}], "solve": ["ns::AddFloat|a,b|."], "library": "m1"},
  {"kind": "solver", "name": "Twice", "inputs": [{"name": "x", "type": "Float"}],
   "outputs": [{"name": "y", "type": "Float"}], "solve": ["ns::Twice"], "library": "m2"},
  {"kind": "compound", "name": "Main", "includeFiles": [")" + in_rIncludeFile + R"("],
   "inputs": [{"name": "a", "type": "Float"}], "outputs": [{"name": "r", "type": "Float"}],
   "nodes": [{"id": 3, "name": "add", "function": "AddFloat"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 3, "port": "operands", "path": "a"}},
                   {"id": 2, "source": {"node": 3, "port": "sum"}, "target": {"node": 2, "port": "r"}}]},
  {"kind": "compound", "name": "TwoModules", "includeFiles": [")" + in_rIncludeFile + R"("],
   "inputs": [{"name": "a", "type": "Float"}], "outputs": [{"name": "r", "type": "Float"}],
   "nodes": [{"id": 3, "name": "add", "function": "AddFloat"}, {"id": 4, "name": "twice", "function": "Twice"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 3, "port": "operands", "path": "a"}},
                   {"id": 2, "source": {"node": 3, "port": "sum"}, "target": {"node": 4, "port": "x"}},
                   {"id": 3, "source": {"node": 4, "port": "y"}, "target": {"node": 2, "port": "r"}}]},
  {"kind": "compound", "name": "NoModule", "includePaths": [")" + std::string(QUILL_CPPRUNTIME_INCLUDE) + R"("],
   "inputs": [{"name": "a", "type": "Float"}, {"name": "n", "type": "Int32"}],
   "outputs": [{"name": "r", "type": "Float"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 2, "port": "r"}}]},
  {"kind": "compound", "name": "NoParameters"},
  {"kind": "compound", "name": "Compounds{Physics/StepTwice}.Nodes{ first (id=3) } \"q\" %1% %% */ 50% off",
   "inputs": [{"name": "class", "type": "Float"}, {"name": "1st", "type": "Int64"},
              {"name": "a\"b\\c %1% %% */", "type": "String"}, {"name": "in_rVersionState", "type": "Float"},
              {"name": "pInstance", "type": "Float"}, {"name": "Gr\u00fc\u00dfe", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}, {"name": "s", "type": "String"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "class"}, "target": {"node": 2, "port": "r"}},
                   {"id": 2, "source": {"node": 1, "port": "a\"b\\c %1% %% */"}, "target": {"node": 2, "port": "s"}}]}
]})";
}

class CppGenProgram : public ::testing::Test {
protected:
    // The header is written first, because its path becomes part of the library text and the
    // generated programs include it when they are compiled. The temporary stream closes at the end
    // of its statement, so the file is complete by then. A failed assertion here makes GoogleTest
    // skip the test body, but TearDown still removes the file.
    void SetUp() override {
        mHeader = cppbackendtest::TemporaryPath("solvers.h");
        std::ofstream(mHeader, std::ios::binary) << kSolverHeader;
        mLoaded = dm::LoadItemLibraryText(LibraryText(mHeader.string()));
        ASSERT_TRUE(mLoaded) << mLoaded.mError.ToString();
    }
    void TearDown() override { std::filesystem::remove(mHeader); }

    // Every message of the compiler becomes a test failure, so this helper suits only items that
    // should compile silently. A test that expects a message calls CompileItem itself. The checks
    // are EXPECT and ADD_FAILURE because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    CompiledItem Compile(const std::string& in_name, qc::TargetLanguage::Enum in_language = qc::TargetLanguage::Cpp) {
        const dm::ItemLibraryAccessor lLibrary = mLoaded.mLibrary->GetAccessor();
        const dm::ItemID lItem = FindItem(lLibrary, dm::QuillType::gCompound, in_name);
        EXPECT_TRUE(lItem.IsValid()) << in_name;
        CompiledItem lCompiled = CompileItem(lLibrary, lItem, in_language);
        for (const std::string& lMessage : lCompiled.mMessages)
            ADD_FAILURE() << in_name << ": " << lMessage;
        return lCompiled;
    }
    // The program with the temporary header's path replaced, so that goldens do not depend on it.
    std::string Stable(std::string in_program) const {
        const std::string lPath = mHeader.string();
        // The search starts from the beginning after each replacement and stops when the full path
        // no longer occurs, so any number of mentions is covered.
        for (std::size_t lAt; (lAt = in_program.find(lPath)) != std::string::npos;)
            in_program.replace(lAt, lPath.size(), "solvers.h");
        return in_program;
    }

    std::filesystem::path mHeader;
    dm::LibraryResult mLoaded;
};

TEST_F(CppGenProgram, TheMainItemIsAGoldenProgramThatCompiles) {
    const CompiledItem lMain = Compile("Main");
    ASSERT_EQ(lMain.mResult, 0);
    cppbackendtest::ExpectGolden(lMain.mHeader + Stable(lMain.mProgram), "program_main.txt");
    // The syntax check gets the program as generated, not the stable text: the compiler has to
    // find the temporary header under its real path.
    EXPECT_EQ(cppbackendtest::CheckSyntax(lMain.mProgram, "program_main", false), "");
}

TEST_F(CppGenProgram, VariantsAreGoldenProgramsThatCompile) {
    struct Variant {
        const char* mItem;
        const char* mGolden;
    };
    const Variant kVariants[] = {
        {"NoModule", "program_nomodule_twoparameters.txt"},
        {"TwoModules", "program_twomodules_includefile.txt"},
        {"NoParameters", "program_noparameters.txt"},
    };
    for (const Variant& lVariant : kVariants) {
        SCOPED_TRACE(lVariant.mItem);
        const CompiledItem lCompiled = Compile(lVariant.mItem);
        // Without a program there is nothing to compare. This ends the whole test, so variants
        // later in the table are not tried after a failure here; the trace names the one that
        // failed.
        ASSERT_EQ(lCompiled.mResult, 0);
        cppbackendtest::ExpectGolden(Stable(lCompiled.mProgram), lVariant.mGolden);
        EXPECT_EQ(cppbackendtest::CheckSyntax(lCompiled.mProgram, "variant", false), "");
    }
}

TEST_F(CppGenProgram, TheLlvmTargetWritesNoIncludeLinesAndStoresBitcode) {
    // "NoModule" is used because it names the runtime's include path, which making bitcode needs.
    // The next test shows the failure without it.
    const CompiledItem lCompiled = Compile("NoModule", qc::TargetLanguage::LlvmIR);
    ASSERT_EQ(lCompiled.mResult, 0);
    EXPECT_NE(lCompiled.mHeader.find("Binary type: "), std::string::npos);
    // The size is checked first so that a short result fails plainly, before its first four bytes
    // are compared.
    ASSERT_GE(lCompiled.mProgram.size(), 4u);
    // These four bytes, "BC" followed by 0xC0 and 0xDE, are the signature at the start of an LLVM
    // bitcode file.
    EXPECT_EQ(lCompiled.mProgram.substr(0, 4), std::string("BC\xC0\xDE"));
}

TEST_F(CppGenProgram, AFailingBitcodeCompileIsMinusOneWithAMessageAndWritesNothing) {
    // Main names no include path: the runtime headers are not found.
    const dm::ItemLibraryAccessor lLibrary = mLoaded.mLibrary->GetAccessor();
    // Calls CompileItem directly, since the fixture's Compile would report the expected message as
    // a failure.
    const CompiledItem lCompiled =
        CompileItem(lLibrary, FindItem(lLibrary, dm::QuillType::gCompound, "Main"), qc::TargetLanguage::LlvmIR);
    EXPECT_EQ(lCompiled.mResult, -1);
    EXPECT_TRUE(lCompiled.mHeader.empty());
    EXPECT_TRUE(lCompiled.mProgram.empty());
    // Fatal, because the next line reads the first message and must not do so on an empty list.
    ASSERT_EQ(lCompiled.mMessages.size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix. The rest of the text is left open.
    EXPECT_EQ(lCompiled.mMessages[0].rfind("LLVM bitcode generation failed: ", 0), 0u) << lCompiled.mMessages[0];
}

TEST_F(CppGenProgram, HostileNamesBecomeIdentifiersAndKeysStayAsWritten) {
    const CompiledItem lCompiled = Compile("Compounds{Physics/StepTwice}.Nodes{ first (id=3) } \"q\" %1% %% */ 50% off");
    ASSERT_EQ(lCompiled.mResult, 0);
    // No replacement of the header's path is needed here, as this item includes no file.
    cppbackendtest::ExpectGolden(lCompiled.mProgram, "program_hostile.txt");
    EXPECT_EQ(cppbackendtest::CheckSyntax(lCompiled.mProgram, "hostile", false), "");
    // The evaluation parameters are keyed by the ports' own names, escaped.
    EXPECT_NE(lCompiled.mProgram.find(R"("in_a\"b\\c %1% %% */")"), std::string::npos);
    // "class" is a C++ keyword and cannot name a parameter, but the key is only a string and keeps
    // the port's name behind "in_".
    EXPECT_NE(lCompiled.mProgram.find(R"("in_class")"), std::string::npos);
}

} // namespace
} // namespace cppgentest
