// Tests of the C++ tools: bitcode from source, its disassembly, and every way a tool run can fail.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "quill/cpptools/childprocess.h"
#include "quill/cpptools/llvmbitcode.h"

namespace {

namespace fs = std::filesystem;
using namespace quill::cpptools;

// Runs the bitcode generator, the disassembler and the child-process runner against real tools and
// against small shell scripts that stand in for them. The fixture gives a test its own folder,
// points TMPDIR into it and restores the tool settings afterwards. The last tool error is replaced
// by later calls, so a test reads it before its next tool call. Several failure tests fill the
// output with known values first, to see that a failed call leaves it untouched. The last test
// calls RunChild directly, without the fixture.
std::string ReadText(const fs::path& in_rPath) {
    std::ifstream lFile(in_rPath, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(lFile)), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& in_rPath, const std::string& in_rText) {
    std::ofstream lFile(in_rPath, std::ios::binary | std::ios::trunc);
    lFile << in_rText;
}

// A tool stand-in: a shell script run as the compiler or disassembler.
fs::path WriteScript(const fs::path& in_rPath, const std::string& in_rBody) {
    // The first line lets the system run the file directly as a program. A newly written file has
    // no execute permission, which is why the mode is set after writing.
    WriteText(in_rPath, "#!/bin/sh\n" + in_rBody + "\n");
    ::chmod(in_rPath.c_str(), 0755);
    return in_rPath;
}

// The size test comes first and ends the evaluation for shorter input, so bytes 0 to 3 are read
// only when they exist.
bool StartsWithBitcodeMagic(const std::vector<std::uint8_t>& in_rBytes) {
    return in_rBytes.size() >= 4 && in_rBytes[0] == 'B' && in_rBytes[1] == 'C' && in_rBytes[2] == 0xC0 &&
           in_rBytes[3] == 0xDE;
}

// Each test gets a folder of its own, which is also the tools' temporary folder parent (TMPDIR),
// so that a test can see that nothing is left behind; the settings come back afterwards.
class CppToolsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSaved = GetToolSettings();
        // The process id and the test's name keep test processes that run side by side apart. The
        // path must be worked out before TMPDIR is set below, because temp_directory_path reads
        // that variable.
        mRoot = fs::temp_directory_path() / ("cpptools_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mRoot);
        fs::create_directories(mRoot / "tmp");
        const char* lOld = std::getenv("TMPDIR");
        // Keeps a copy, since setenv may invalidate the pointer from getenv, and keeps unset apart
        // from set, so that TearDown can remove the variable again.
        mOldTmp = lOld != nullptr ? std::optional<std::string>(lOld) : std::nullopt;
        ::setenv("TMPDIR", (mRoot / "tmp").c_str(), 1);
    }
    // GoogleTest calls this after a failed assertion too, so settings and environment do not leak
    // into the next test.
    void TearDown() override {
        SetToolSettings(mSaved);
        if (mOldTmp)
            ::setenv("TMPDIR", mOldTmp->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        fs::remove_all(mRoot);
    }

    bool TempFoldersLeft() const { return !fs::is_empty(mRoot / "tmp"); }

    // Changes a copy of the current settings, so other fields set earlier in a test stay as they
    // are. The time limit is the exception: a call without one puts it back to 120000 ms.
    void UseCompiler(const fs::path& in_rProgram, unsigned in_timeLimitMs = 120000) {
        ToolSettings lSettings = GetToolSettings();
        lSettings.mClangxx = in_rProgram.string();
        lSettings.mTimeLimitMs = in_timeLimitMs;
        SetToolSettings(lSettings);
    }
    void UseDisassembler(const fs::path& in_rProgram) {
        ToolSettings lSettings = GetToolSettings();
        lSettings.mLlvmDis = in_rProgram.string();
        SetToolSettings(lSettings);
    }

    ToolSettings mSaved;
    fs::path mRoot;
    std::optional<std::string> mOldTmp;
};

const std::string kAnswerSource = "extern \"C\" int quill_answer(int x) { return x * 6 + 7; }\n";

TEST_F(CppToolsTest, CompilesSourceToBitcodeThatTheDisassemblerReads) {
    std::vector<std::uint8_t> lBitcode;
    ASSERT_TRUE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode)) << GetLastToolError();
    EXPECT_TRUE(StartsWithBitcodeMagic(lBitcode));
    EXPECT_TRUE(GetLastToolError().empty());

    std::string lText;
    ASSERT_TRUE(DisassembleLlvmBitcode(lBitcode, lText)) << GetLastToolError();
    EXPECT_NE(lText.find("define dso_local i32 @quill_answer(i32"), std::string::npos) << lText;
    // The source is named relative to the tool's working folder, so the temporary folder's
    // changing name does not get into the module.
    EXPECT_NE(lText.find("source_filename = \"../source.cpp\""), std::string::npos) << lText;
    EXPECT_FALSE(TempFoldersLeft());

    // Nothing in the bitcode depends on the temporary folder's name.
    std::vector<std::uint8_t> lAgain;
    ASSERT_TRUE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lAgain));
    EXPECT_EQ(lAgain, lBitcode);
}

TEST_F(CppToolsTest, OptimisationLevelsZeroToThreeAreAcceptedAndOthersRefused) {
    const std::string lSource = "extern \"C\" int twice(int x) { int y = x; return y + y; }\n";
    std::string lAtZero;
    std::string lAtTwo;
    for (const int lLevel : {0, 1, 2, 3}) {
        std::vector<std::uint8_t> lBitcode;
        ASSERT_TRUE(GenerateLlvmBitcode(lSource, {}, {}, lLevel, lBitcode)) << lLevel << GetLastToolError();
        std::string lText;
        ASSERT_TRUE(DisassembleLlvmBitcode(lBitcode, lText));
        if (lLevel == 0)
            lAtZero = lText;
        if (lLevel == 2)
            lAtTwo = lText;
    }
    // -O0 keeps the local in memory; -O2 does not.
    EXPECT_NE(lAtZero.find("alloca"), std::string::npos);
    EXPECT_EQ(lAtTwo.find("alloca"), std::string::npos);

    // Values just outside both ends of the range and one far away; the three preset bytes show
    // that a refused level writes no output.
    for (const int lLevel : {-1, 4, 1000}) {
        std::vector<std::uint8_t> lBitcode = {1, 2, 3};
        EXPECT_FALSE(GenerateLlvmBitcode(lSource, {}, {}, lLevel, lBitcode)) << lLevel;
        EXPECT_EQ(lBitcode, (std::vector<std::uint8_t>{1, 2, 3}));
        EXPECT_NE(GetLastToolError().find("optimisation level"), std::string::npos);
    }
}

TEST_F(CppToolsTest, CompileErrorGivesFalseWithTheDiagnosticAndLeavesTheOutputAlone) {
    std::vector<std::uint8_t> lBitcode = {9, 9};
    EXPECT_FALSE(GenerateLlvmBitcode("int f() { return undeclared_name; }\n", {}, {}, 0, lBitcode));
    EXPECT_EQ(lBitcode, (std::vector<std::uint8_t>{9, 9}));
    EXPECT_NE(GetLastToolError().find("exit code 1"), std::string::npos) << GetLastToolError();
    EXPECT_NE(GetLastToolError().find("undeclared_name"), std::string::npos) << GetLastToolError();
    EXPECT_FALSE(TempFoldersLeft());

    // A success afterwards clears the reason.
    ASSERT_TRUE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode));
    EXPECT_TRUE(GetLastToolError().empty());
}

// Folder and file names that a command line would read as options, split at blanks, or end at a
// quote reach the compiler as names: each header defines one function that the source calls.
TEST_F(CppToolsTest, IncludeNamesThatLookLikeOptionsStayNames) {
    const fs::path lOdd = mRoot / "-I odd \"dir\"";
    const fs::path lPlain = mRoot / "plain";
    fs::create_directories(lOdd);
    fs::create_directories(lPlain);
    const std::vector<std::pair<std::string, std::string>> lHeaders = {
        {"-o.h", "from_dash_o"},      {"-include", "from_include"}, {"a b.h", "from_blank"},
        {"q\"uote.h", "from_quote"},  {"back\\slash.h", "from_backslash"}, {"it's.h", "from_apostrophe"},
        {"--version", "from_version"},
    };
    std::set<std::string> lFiles;
    std::string lCalls;
    for (const auto& [lName, lFunction] : lHeaders) {
        WriteText(lOdd / lName, "#pragma once\ninline int " + lFunction + "() { return 1; }\n");
        lFiles.insert(lName);
        // Grows into "return 0 + from_dash_o() + from_include()" and so on. C++ rejects a call to
        // an undeclared function, so a successful compile proves that each header was really
        // included.
        lCalls += " + " + lFunction + "()";
    }
    // A header in the second path, named by a path relative to our working folder.
    WriteText(lPlain / "plain.h", "inline int from_plain() { return 2; }\n");
    lFiles.insert("plain.h");
    lCalls += " + from_plain()";
    // The compiler runs in another folder, so this path only works if it is first resolved against
    // the caller's working folder.
    const std::string lRelativePlain = fs::relative(lPlain, fs::current_path()).string();

    std::vector<std::uint8_t> lBitcode;
    ASSERT_TRUE(GenerateLlvmBitcode("extern \"C\" int all() { return 0" + lCalls + "; }\n",
                                    {lOdd.string(), lRelativePlain}, lFiles, 0, lBitcode))
        << GetLastToolError();
    std::string lText;
    ASSERT_TRUE(DisassembleLlvmBitcode(lBitcode, lText));
    EXPECT_NE(lText.find("from_quote"), std::string::npos);
    EXPECT_FALSE(TempFoldersLeft());
}

// A line break in an include file name cannot add a line of its own to the translation unit.
TEST_F(CppToolsTest, IncludeFileNameWithALineBreakInjectsNothing) {
    // Pasted between the quotes of an #include, this name would give three lines: the include of
    // n.h, a definition of injected_global, and an include of n. A file with the whole text as its
    // name exists, so the compile must succeed without that global.
    const std::string lName = "n.h\"\nint injected_global = 1;\n#include \"n";
    WriteText(mRoot / lName, "inline int from_newline() { return 3; }\n");
    std::vector<std::uint8_t> lBitcode;
    ASSERT_TRUE(GenerateLlvmBitcode("extern \"C\" int g() { return from_newline(); }\n", {mRoot.string()}, {lName}, 0,
                                    lBitcode))
        << GetLastToolError();
    std::string lText;
    ASSERT_TRUE(DisassembleLlvmBitcode(lBitcode, lText));
    EXPECT_EQ(lText.find("injected_global"), std::string::npos) << lText;

    // Such a name that no include path holds is an error, not a guess.
    EXPECT_FALSE(GenerateLlvmBitcode(kAnswerSource, {}, {"missing\".h"}, 0, lBitcode));
    EXPECT_NE(GetLastToolError().find("not found"), std::string::npos);
}

TEST_F(CppToolsTest, TheCompilerGetsOneArgumentPerItemAndNoStandardInput) {
    const fs::path lArgs = mRoot / "args";
    // The script records its arguments, each ended by a zero byte so that blanks inside them
    // survive, then its standard input and its working folder. Exit code 3 comes back in the error
    // text, which shows that this script is what ran.
    UseCompiler(WriteScript(mRoot / "fake-clang",
                            "printf '%s\\0' \"$@\" > '" + lArgs.string() + "'\n"
                            "readlink /proc/$$/fd/0 > '" + lArgs.string() + ".stdin'\n"
                            "pwd > '" + lArgs.string() + ".pwd'\n"
                            "exit 3"));
    fs::create_directories(mRoot / "inc dir");
    WriteText(mRoot / "inc dir" / "-x.h", "");
    std::vector<std::uint8_t> lBitcode;
    EXPECT_FALSE(GenerateLlvmBitcode("int x;", {(mRoot / "inc dir").string(), (mRoot / "-other").string()},
                                     {"-x.h", "<system>"}, 2, lBitcode));
    EXPECT_NE(GetLastToolError().find("exit code 3"), std::string::npos);

    std::vector<std::string> lReceived;
    const std::string lBytes = ReadText(lArgs);
    // Cuts the record at the zero bytes: for "-x" and "c++" the first end is at 2, the text from 0
    // is taken and the next start is 3.
    for (std::size_t lStart = 0; lStart < lBytes.size();) {
        const std::size_t lEnd = lBytes.find('\0', lStart);
        lReceived.push_back(lBytes.substr(lStart, lEnd - lStart));
        lStart = lEnd + 1;
    }
    // The order is part of the check: -other comes before inc dir although it was passed second.
    // The header -x.h is found in inc dir and passed as a full path, so its dash cannot be read as
    // an option, while the name in angle brackets goes through as given.
    const std::vector<std::string> lExpected = {
        "-x", "c++", "-std=c++17", "-c", "-emit-llvm", "-O2",
        "-I", (mRoot / "-other").string(), "-I", (mRoot / "inc dir").string(),
        "-include", (mRoot / "inc dir" / "-x.h").string(), "-include", "<system>",
        "-o", "../source.bc", "../source.cpp"};
    EXPECT_EQ(lReceived, lExpected);
    EXPECT_EQ(ReadText(lArgs.string() + ".stdin"), "/dev/null\n");
    EXPECT_EQ(fs::path(ReadText(lArgs.string() + ".pwd")).filename().string(), "work\n");
}

TEST_F(CppToolsTest, MissingCompilerOrDisassemblerGivesFalse) {
    std::vector<std::uint8_t> lBitcode;
    UseCompiler(mRoot / "no-such-compiler");
    EXPECT_FALSE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode));
    EXPECT_NE(GetLastToolError().find("did not start"), std::string::npos) << GetLastToolError();
    UseCompiler("");
    EXPECT_FALSE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode));
    EXPECT_NE(GetLastToolError().find("no C++ compiler"), std::string::npos);
    EXPECT_TRUE(lBitcode.empty());

    std::string lText = "kept";
    UseDisassembler(mRoot / "no-such-disassembler");
    EXPECT_FALSE(DisassembleLlvmBitcode({'B', 'C', 0xC0, 0xDE}, lText));
    EXPECT_EQ(lText, "kept");
    EXPECT_FALSE(TempFoldersLeft());
}

// The state letter of a process ('Z' for one that has ended but is not reaped), or 0 when gone.
char ProcessState(pid_t in_pid) {
    // The line reads like "42 (sleep) S 1". The program name may itself hold blanks and brackets,
    // so the last closing bracket is searched for (index 9 here) and the state letter stands two
    // further (index 11). When the process is gone the file cannot be read, the text is empty and
    // the answer is 0.
    const std::string lStat = ReadText("/proc/" + std::to_string(in_pid) + "/stat");
    const std::size_t lClose = lStat.rfind(')');
    return lClose == std::string::npos || lClose + 2 >= lStat.size() ? 0 : lStat[lClose + 2];
}

// A compiler that does not end is killed at the time limit, with what it started.
TEST_F(CppToolsTest, CompilerPastTheTimeLimitIsKilledWithWhatItStarted) {
    const fs::path lPids = mRoot / "pids";
    // The script starts a sleeper, records its process id, writes to standard error and waits, so
    // at the 300 ms limit there are two processes to stop and some error text to report.
    UseCompiler(WriteScript(mRoot / "slow-clang", "sleep 60 &\necho $! > '" + lPids.string() +
                                                      "'\necho still working >&2\nwait"),
                300);
    std::vector<std::uint8_t> lBitcode;
    EXPECT_FALSE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode));
    EXPECT_NE(GetLastToolError().find("stopped after 300 ms"), std::string::npos) << GetLastToolError();
    EXPECT_NE(GetLastToolError().find("still working"), std::string::npos) << GetLastToolError();
    EXPECT_FALSE(TempFoldersLeft());

    const pid_t lSleeper = static_cast<pid_t>(std::stol(ReadText(lPids)));
    char lState = ProcessState(lSleeper);
    // A killed process need not vanish at once, so its state is polled up to 500 times at 10 ms,
    // about 5 seconds, far less than the 60 it would sleep. Z counts as ended, because reaping the
    // orphan is up to another process.
    for (int lTry = 0; lTry < 500 && lState != 0 && lState != 'Z'; ++lTry) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        lState = ProcessState(lSleeper);
    }
    EXPECT_TRUE(lState == 0 || lState == 'Z') << "the compiler's child is still " << lState;
}

// Every other way a tool can fail is false, and the temporary folder goes each time.
TEST_F(CppToolsTest, ToolFailuresGiveFalse) {
    struct Case {
        const char* mName;
        std::string mBody;
        const char* mReason;
    };
    // In the first case the shell sends itself the segmentation fault signal, number 11 on Linux.
    // The third script steps through its arguments one behind: after the loop prev holds the last
    // one, ../source.cpp, and out the one before it, ../source.bc. It writes plain text there and
    // exits with 0, so only the file's contents can reveal the failure.
    const Case lCases[] = {
        {"signal", "kill -SEGV $$", "signal 11"},
        {"no output", "exit 0", "wrote no bitcode"},
        {"not bitcode", "for a in \"$@\"; do out=$prev; prev=$a; done\n"
                        "echo text > \"$(printf '%s' \"$out\")\"; exit 0",
         "not LLVM bitcode"},
    };
    for (const Case& lCase : lCases) {
        UseCompiler(WriteScript(mRoot / "fake", lCase.mBody));
        std::vector<std::uint8_t> lBitcode = {5};
        EXPECT_FALSE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode)) << lCase.mName;
        EXPECT_NE(GetLastToolError().find(lCase.mReason), std::string::npos) << lCase.mName << ": " << GetLastToolError();
        EXPECT_EQ(lBitcode, (std::vector<std::uint8_t>{5})) << lCase.mName;
        EXPECT_FALSE(TempFoldersLeft()) << lCase.mName;
    }
}

TEST_F(CppToolsTest, ErrorOutputIsKeptOnlyUpToItsBound) {
    ToolSettings lSettings = GetToolSettings();
    lSettings.mMaxErrorBytes = 1000;
    SetToolSettings(lSettings);
    // Writes five million x characters without a line break, far above the bound of 1000, and
    // still ends with its own exit code, which the message must carry.
    UseCompiler(WriteScript(mRoot / "loud-clang", "head -c 5000000 /dev/zero | tr '\\0' x >&2\nexit 1"));
    std::vector<std::uint8_t> lBitcode;
    EXPECT_FALSE(GenerateLlvmBitcode(kAnswerSource, {}, {}, 0, lBitcode));
    const std::string lError = GetLastToolError();
    EXPECT_NE(lError.find("exit code 1"), std::string::npos);
    // Together the two searches pin the bound exactly: a run of 1000 is there and a run of 1001 is
    // not.
    EXPECT_NE(lError.find(std::string(1000, 'x')), std::string::npos);
    EXPECT_EQ(lError.find(std::string(1001, 'x')), std::string::npos);
    EXPECT_NE(lError.find("cut short"), std::string::npos);
}

TEST_F(CppToolsTest, DisassemblerFailuresStayInTheChild) {
    std::string lText = "kept";
    // Here the disassembler from the settings runs and refuses six bytes that are no bitcode;
    // below, a script crashes instead. In both cases the calling process goes on with a reason and
    // its text unchanged.
    EXPECT_FALSE(DisassembleLlvmBitcode({'n', 'o', 't', ' ', 'b', 'c'}, lText));
    EXPECT_EQ(lText, "kept");
    EXPECT_NE(GetLastToolError().find("exit code"), std::string::npos) << GetLastToolError();
    EXPECT_FALSE(DisassembleLlvmBitcode({}, lText));

    UseDisassembler(WriteScript(mRoot / "crashing-dis", "kill -SEGV $$"));
    EXPECT_FALSE(DisassembleLlvmBitcode({'B', 'C', 0xC0, 0xDE}, lText));
    EXPECT_NE(GetLastToolError().find("signal 11"), std::string::npos) << GetLastToolError();
    EXPECT_EQ(lText, "kept");
    EXPECT_FALSE(TempFoldersLeft());
}

} // namespace

namespace {

// A child's standard output goes into the named file (replacing what it held) or nowhere; its
// arguments arrive one by one, whatever characters they hold.
TEST(RunChildTest, StandardOutputGoesToTheNamedFileAndArgumentsStayWhole) {
    const fs::path lFolder = fs::temp_directory_path() / ("runchild_" + std::to_string(::getpid()));
    fs::create_directories(lFolder);
    const fs::path lOutput = lFolder / "out.txt";
    // Longer than the new output, so a file opened without truncation would show a leftover tail.
    WriteText(lOutput, "old text that is longer than the new\n");
    ChildRequest lRequest;
    // After -c and the script, "sh" becomes $0 and "$@" starts at "a b". printf repeats its format
    // for each argument, so four arguments give four texts, each ended by a bar; the $(x) arrives
    // as text and is not run.
    lRequest.mArguments = {"/bin/sh", "-c", "printf '%s|' \"$@\"; echo err >&2", "sh", "a b", "'q'", "$(x)", "-o"};
    lRequest.mOutputPath = lOutput.string();
    lRequest.mTimeLimitMs = 60000;
    lRequest.mMaxErrorBytes = 100;
    const ChildResult lResult = RunChild(lRequest);
    EXPECT_EQ(lResult.mOutcome, ChildResult::Outcome::Exited) << lResult.mSpawnError;
    EXPECT_EQ(lResult.mExitCode, 0);
    EXPECT_EQ(ReadText(lOutput), "a b|'q'|$(x)|-o|");
    EXPECT_EQ(lResult.mErrorOutput, "err\n");

    lRequest.mOutputPath.clear();
    EXPECT_EQ(RunChild(lRequest).mExitCode, 0);
    EXPECT_EQ(ReadText(lOutput), "a b|'q'|$(x)|-o|");

    lRequest.mOutputPath = (lFolder / "missing" / "out.txt").string();
    EXPECT_EQ(RunChild(lRequest).mOutcome, ChildResult::Outcome::NotStarted);
    // The explicit length 3 keeps the zero byte in the string. As a C path it would end after "a"
    // and name another file, so the request must not start a child.
    lRequest.mOutputPath = std::string("a\0b", 3);
    EXPECT_EQ(RunChild(lRequest).mOutcome, ChildResult::Outcome::NotStarted);
    fs::remove_all(lFolder);
}

} // namespace
