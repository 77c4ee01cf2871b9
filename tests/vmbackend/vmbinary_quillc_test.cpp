// Runs the quillc tool of the same build tree (tools/quillc/quillc beside tests/); skipped when it
// has not been built.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "quillcrunner.h"
#include "vmbackend/vmbinary_testprogram.h"

namespace {

using namespace quill::compiler::vmbinarytest;

using quillctest::QuillcPath;
using quillctest::QuillcRun;
using quillctest::RunQuillc;
using quillctest::TemporaryPath;

// Runs the quillc program on files written for the purpose and checks exit code, output and error
// text. WriteFile stores bytes unchanged under a temporary path and returns it; the tests pass
// that path on the command line and remove the file at the end. One test goes from a built VM
// program to its listing and then to a shortened copy, and the other covers bad arguments,
// unreadable input and the remaining binary types.
std::filesystem::path WriteFile(const std::string& in_name, const void* in_pBytes, std::size_t in_size) {
    const std::filesystem::path lPath = TemporaryPath(in_name);
    std::ofstream(lPath, std::ios::binary).write(static_cast<const char*>(in_pBytes), static_cast<std::streamsize>(in_size));
    return lPath;
}

class Quillc : public ::testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running, so the tests below can take the
    // program for granted.
    void SetUp() override {
        if (!std::filesystem::exists(QuillcPath()))
            GTEST_SKIP() << "quillc is not built";
    }
};

TEST_F(Quillc, DisassemblesACompiledOutput) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root");
    const Address lTemporary = lProgram.AddDatum(lRoot, "t", Address::ETemporary, 16);
    Function& lEvaluate = lProgram.AddFunction(lRoot, "_EVALUATE");
    // Moves the lower 8 bytes of the 16-byte temporary to the upper 8, which is why the listing
    // shows t+0, t+8 and a setstack of 16.
    lEvaluate.mInstructions.Append(Name("m"), MakeMove(lTemporary, lTemporary + 8, 8));
    lEvaluate.mInstructions.Append(Name("r"), MakeReturn());
    DataStorage lOutput;
    VMProgramDatabase lDatabase;
    ASSERT_TRUE(lProgram.Build(lOutput, &lDatabase));
    const auto lPath = WriteFile("quillc_test.qvm", lOutput.GetBuffer(0), lOutput.GetNeededSize());

    // The single quotes keep a path with spaces in it as one argument.
    const QuillcRun lRun = RunQuillc("--disassemble '" + lPath.string() + "'");
    EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    EXPECT_EQ(lRun.mErr, "");
    // The entry points of the header stand in for the compile's database.
    EXPECT_NE(lRun.mOut.find("\n#### main_EVALUATE_0 #################### (length:36 bytes) \n"
                             "c+0x00000060  setstack 16\n"
                             "c+0x00000068  move [in]t+0 (unknown constant), [out]t+8 (unknown constant), 8\n"
                             "c+0x00000080  return  # main_EVALUATE_0\n"),
              std::string::npos)
        << lRun.mOut;
    EXPECT_NE(lRun.mOut.find("# SYMBOL TABLE\n#    0  #NOFCT#()\n"), std::string::npos);

    // Cut short: the text so far, the failure, and exit code 1.
    const auto lShort = WriteFile("quillc_test_short.qvm", lOutput.GetBuffer(0), lOutput.GetNeededSize() - 100);
    const QuillcRun lCut = RunQuillc("--disassemble '" + lShort.string() + "'");
    EXPECT_EQ(lCut.mExitCode, 1);
    EXPECT_NE(lCut.mOut.find("***** Failure during disassembly *****"), std::string::npos) << lCut.mOut;
    // A prefix check: the error text must begin with "error: ", while the listing and its failure
    // line go to the normal output.
    EXPECT_EQ(lCut.mErr.rfind("error: ", 0), 0u) << lCut.mErr;
    std::filesystem::remove(lPath);
    std::filesystem::remove(lShort);
}

TEST_F(Quillc, FailsCleanlyOnEverythingElse) {
    // Has no text header at all, so it fails before a binary type is known.
    const std::string lGarbage = "not a binary\n";
    const auto lGarbagePath = WriteFile("quillc_test_garbage.txt", lGarbage.data(), lGarbage.size());
    const std::string lCpp = "Header version: 1\nBinary name: g\nBinary type: C++\nCompiler version: 44\n"
                             "Backend version: 1\nTarget platform: Win64(64 bits)\n<<BEGIN BINARY>>\nint x;\n";
    const auto lCppPath = WriteFile("quillc_test_cpp.txt", lCpp.data(), lCpp.size());
    // Has the four bytes that open LLVM bitcode, followed by text that is none. The header is
    // accepted and the failure has to come from reading the bitcode. The escape ends before the j,
    // which is not a hex digit.
    const std::string lLlvm = "Header version: 1\nBinary name: g\nBinary type: LLVM IR\nCompiler version: 44\n"
                              "Backend version: 1\nTarget platform: Win64(64 bits)\n<<BEGIN BINARY>>\nBC\xC0\xDEjunk";
    const auto lLlvmPath = WriteFile("quillc_test_llvm.txt", lLlvm.data(), lLlvm.size());
    // In these cases code 2 stands for arguments that cannot be used, including a file that does
    // not open, and code 1 for a file that was opened but cannot be shown. mErrorStart needs to
    // match only the beginning of the error text, so the system's or the reader's own words may
    // follow.
    struct Case {
        std::string mArguments;
        int mExitCode;
        std::string mErrorStart;
    };
    const Case kCases[] = {
        {"--help", 0, ""},
        {"", 2, "error: nothing to do"},
        {"--frobnicate", 2, "error: "},
        {"--disassemble", 2, "error: "},
        {"--disassemble /no/such/file", 2, "error: cannot open /no/such/file: "},
        {"--disassemble '" + lGarbagePath.string() + "'", 1,
         "error: " + lGarbagePath.string() + " is not a compiled binary: No text header"},
        {"--disassemble '" + lLlvmPath.string() + "'", 1,
         "error: " + lLlvmPath.string() + " holds no readable LLVM bitcode: "},
    };
    for (const Case& lCase : kCases) {
        const QuillcRun lRun = RunQuillc(lCase.mArguments);
        EXPECT_EQ(lRun.mExitCode, lCase.mExitCode) << lCase.mArguments;
        // An empty mErrorStart matches any error text, so for --help just the exit code is checked
        // here.
        EXPECT_EQ(lRun.mErr.substr(0, lCase.mErrorStart.size()), lCase.mErrorStart) << lCase.mArguments;
    }
    EXPECT_NE(RunQuillc("--help").mOut.find("--disassemble FILE"), std::string::npos);
    // A C++ output prints its source as stored.
    const QuillcRun lSource = RunQuillc("--disassemble '" + lCppPath.string() + "'");
    EXPECT_EQ(lSource.mExitCode, 0) << lSource.mErr;
    // The tool prints what follows the marker line, without the header. The database's own
    // Disassemble answers the same kind of binary with a refusal text instead.
    EXPECT_EQ(lSource.mOut, "int x;\n");
    std::filesystem::remove(lGarbagePath);
    std::filesystem::remove(lCppPath);
    std::filesystem::remove(lLlvmPath);
}

} // namespace
