// Runs the compile mode of the quillc tool of the same build tree (tools/quillc/quillc beside
// tests/); skipped when it has not been built.
//
// Exit codes: 0 built and validated; 1 the compile reported a failure; 2 a usage or file error,
// an item name that the library does not hold included.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "quillcrunner.h"

namespace {

const std::filesystem::path kItemsExample =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "items.json";

using quillctest::QuillcPath;
using quillctest::QuillcRun;
using quillctest::Quoted;
using quillctest::RunQuillc;
using quillctest::TemporaryPath;

std::filesystem::path WriteText(const std::string& in_name, const std::string& in_text) {
    const std::filesystem::path lPath = TemporaryPath(in_name);
    std::ofstream(lPath) << in_text;
    return lPath;
}

// Every stderr line is a tagged message.
void ExpectOnlyTaggedLines(const std::string& in_err) {
    std::size_t lStart = 0;
    while (lStart < in_err.size()) {
        const std::size_t lEnd = in_err.find('\n', lStart);
        const std::string lLine = in_err.substr(lStart, lEnd == std::string::npos ? std::string::npos : lEnd - lStart);
        EXPECT_TRUE(lLine.rfind("error: ", 0) == 0 || lLine.rfind("warning: ", 0) == 0) << lLine;
        if (lEnd == std::string::npos)
            break;
        lStart = lEnd + 1;
    }
}

// A solver whose solve specification names a member that its input does not have, and a
// compound that calls it: the front end reports the specification.
constexpr char kBadSpecificationLibrary[] = R"({"items": [
  {"kind": "solver", "name": "Half", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}], "solve": ["half|nosuch|."]},
  {"kind": "compound", "name": "UsesHalf", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}],
   "nodes": [{"id": 10, "name": "half", "function": "Half"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                   {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]}
]})";

class QuillcCompile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(QuillcPath()))
            GTEST_SKIP() << "quillc is not built";
    }
};

TEST_F(QuillcCompile, BuildsAnExampleAndPrintsItsGraphs) {
    const QuillcRun lRun =
        RunQuillc(Quoted(kItemsExample) + " CountUp --target cpp --platform PS3_PPU -o " + Quoted(TemporaryPath("out")));
    EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    EXPECT_NE(lRun.mOut.find("Compounds{CountUp}: "), std::string::npos) << lRun.mOut;
    EXPECT_NE(lRun.mOut.find(" data, "), std::string::npos) << lRun.mOut;
    EXPECT_NE(lRun.mOut.find(" operators"), std::string::npos) << lRun.mOut;
    EXPECT_NE(lRun.mOut.find("code generation"), std::string::npos) << lRun.mOut;
    EXPECT_FALSE(std::filesystem::exists(TemporaryPath("out")));
    ExpectOnlyTaggedLines(lRun.mErr);
}

TEST_F(QuillcCompile, ExitCodesOfFailures) {
    const auto lMalformed = WriteText("malformed.json", R"({"types": [)");
    const auto lBadSpecification = WriteText("badspec.json", kBadSpecificationLibrary);
    struct Case {
        std::string mArguments;
        int mExitCode;
        std::string mErrorText;
    };
    const Case lCases[] = {
        {Quoted(lMalformed) + " CountUp", 2, "error: cannot load "},
        {Quoted(TemporaryPath("missing.json")) + " CountUp", 2, "error: cannot load "},
        {Quoted(kItemsExample) + " NoSuchItem", 2, "error: no item named \"NoSuchItem\""},
        {Quoted(lBadSpecification) + " UsesHalf", 1, "error: Invalid solver definition for Compounds{UsesHalf}"},
        {Quoted(kItemsExample) + " CountUp --platform Nowhere", 2, "error: --platform"},
        {Quoted(kItemsExample) + " CountUp --target bytecode", 2, "error: --target"},
        {Quoted(kItemsExample), 2, "error: give both LIBRARY.json and ITEM"},
        {"--disassemble x " + Quoted(kItemsExample) + " CountUp", 2, "error: --disassemble takes no compile"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mArguments);
        const QuillcRun lRun = RunQuillc(lCase.mArguments);
        EXPECT_EQ(lRun.mExitCode, lCase.mExitCode);
        EXPECT_NE(lRun.mErr.find(lCase.mErrorText), std::string::npos) << lRun.mErr;
        EXPECT_EQ(lRun.mOut, "");
    }
    std::filesystem::remove(lMalformed);
    std::filesystem::remove(lBadSpecification);
}

TEST_F(QuillcCompile, DotFilesAreSafelyNamedAndAcceptedByGraphviz) {
    if (!std::filesystem::exists("/usr/bin/dot"))
        GTEST_SKIP() << "/usr/bin/dot is missing";
    const std::filesystem::path lDirectory = TemporaryPath("dot");
    std::filesystem::remove_all(lDirectory);
    for (const char* lItem : {"CountUp", "Math/AddFloat"}) {
        const QuillcRun lRun = RunQuillc(Quoted(kItemsExample) + " " + lItem + " --dot " + Quoted(lDirectory));
        ASSERT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    }
    std::size_t lFiles = 0;
    for (const auto& lEntry : std::filesystem::directory_iterator(lDirectory)) {
        ++lFiles;
        const std::string lName = lEntry.path().filename().string();
        EXPECT_EQ(lName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-."),
                  std::string::npos)
            << lName;
        const std::string lCommand = "/usr/bin/dot -Tsvg " + Quoted(lEntry.path()) + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(lCommand.c_str()), 0) << lName;
    }
    // Both runs wrote their graph as file 0: the folder item's name is sanitised, not a path.
    EXPECT_TRUE(std::filesystem::exists(lDirectory / "0_Compounds_CountUp_.dot"));
    EXPECT_TRUE(std::filesystem::exists(lDirectory / "0_Solvers_Math_AddFloat_.dot"));
    EXPECT_EQ(lFiles, 2u);
    std::filesystem::remove_all(lDirectory);
}

} // namespace
