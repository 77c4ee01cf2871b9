// Tests that quillc runs the middle phases after the front end.
// Graph optimisation is on by default and off on request; the Graphviz files are written after the
// phases on request.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "quillcrunner.h"
#include "road/roadfixture.h"

namespace {

using quillctest::QuillcPath;
using quillctest::QuillcRun;
using quillctest::Quoted;
using quillctest::RunQuillc;
using quillctest::TemporaryPath;

const std::filesystem::path kItems = roadtest::kExamples / "items.json";

std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lFile(in_rPath, std::ios::binary);
    std::ostringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
}

class QuillcRoad : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(QuillcPath()))
            GTEST_SKIP() << "quillc is not built";
    }
};

TEST_F(QuillcRoad, ItemsWithoutPreconditioningPassWithOptimisationOnAndOff) {
    for (const char* lItem : {"Math/AddFloat", "Math/AddInt", "Math/LessInt", "Physics/Integrate", "Locals/GetSpeed",
                              "Physics/Step", "Physics/StepTwice"}) {
        for (const bool lOptimize : {true, false}) {
            SCOPED_TRACE(std::string(lItem) + (lOptimize ? "" : " --no-optimize"));
            const QuillcRun lRun =
                RunQuillc(Quoted(kItems) + " " + Quoted(lItem) + (lOptimize ? "" : " --no-optimize"));
            EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
            EXPECT_EQ(lRun.mErr, "");
            EXPECT_NE(lRun.mOut.find(std::string("middle phases done, graph optimisation ") + (lOptimize ? "on" : "off")),
                      std::string::npos)
                << lRun.mOut;
        }
    }
}

// Items that compile end to end, to a VM program and to C++, with graph optimisation on and off:
// among them a whole-value container read into its element's type and solvers whose working space
// an initialisation opens, every evaluation steps and a termination reads.
TEST_F(QuillcRoad, ItemsCompileToVMAndCppWithOptimisationOnAndOff) {
    const std::filesystem::path kSolvers = roadtest::kExamples / "format" / "solvers.json";
    const std::vector<std::pair<std::filesystem::path, std::string>> lItems = {
        {kItems, "Physics/Step"}, {kItems, "Physics/StepTwice"}, {kItems, "Containers/NegatedBlockSum"},
        {kSolvers, "Smooth"},     {kSolvers, "Circle"},
    };
    const std::filesystem::path lOutput = TemporaryPath("compiled");
    for (const auto& [lLibrary, lItem] : lItems) {
        for (const char* lTarget : {"vm", "cpp"}) {
            for (const bool lOptimize : {true, false}) {
                SCOPED_TRACE(lItem + " " + lTarget + (lOptimize ? "" : " --no-optimize"));
                std::filesystem::remove(lOutput);
                const QuillcRun lRun = RunQuillc(Quoted(lLibrary) + " " + Quoted(lItem) + " --target " + lTarget +
                                                 " -o " + Quoted(lOutput) + (lOptimize ? "" : " --no-optimize"));
                EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
                EXPECT_EQ(lRun.mErr, "");
                const QuillcRun lShown = RunQuillc("--disassemble " + Quoted(lOutput));
                EXPECT_EQ(lShown.mExitCode, 0) << lShown.mErr;
                EXPECT_NE(lShown.mOut.find(std::string(lTarget) == "vm" ? "_EVALUATE" : "QuillEvaluate_"),
                          std::string::npos)
                    << lShown.mOut;
                // Every job has a name: a container whose elements construct nothing calls nothing.
                EXPECT_EQ(lShown.mOut.find("job ::("), std::string::npos) << lShown.mOut;
                EXPECT_EQ(lShown.mOut.find("job ::~("), std::string::npos) << lShown.mOut;
            }
        }
    }
    std::filesystem::remove(lOutput);
}

TEST_F(QuillcRoad, CycleStopsTheCompile) {
    const std::filesystem::path lLibrary = TemporaryPath("cycle.json");
    std::ofstream(lLibrary) << R"({"items": [
      {"kind": "compound", "name": "Self", "inputs": [{"name": "a", "type": "Float"}],
       "outputs": [{"name": "r", "type": "Float"}],
       "nodes": [{"id": 10, "name": "again", "function": "Self"}],
       "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                       {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]}
    ]})";
    const QuillcRun lRun = RunQuillc(Quoted(lLibrary) + " Self");
    EXPECT_EQ(lRun.mExitCode, 1);
    EXPECT_EQ(lRun.mErr, "error: Cycle detected: A compound is including itself.\n");
    EXPECT_EQ(lRun.mOut, "");
    std::filesystem::remove(lLibrary);
}

// The Graphviz files written after the phases, and those of the call groups, are the same for
// two runs.
TEST_F(QuillcRoad, GraphvizAfterThePhases) {
    std::string lTexts[2];
    for (std::string& lText : lTexts) {
        const std::filesystem::path lDirectory = TemporaryPath("dotafter");
        std::filesystem::remove_all(lDirectory);
        const QuillcRun lRun =
            RunQuillc(Quoted(kItems) + " Physics/StepTwice --dot " + Quoted(lDirectory) + " --dot-after-phases");
        ASSERT_EQ(lRun.mExitCode, 0) << lRun.mErr;
        for (const char* lFile : {"0_Compounds_Physics_StepTwice__Nodes__first__id_3___.dot",
                                  "1_Compounds_Physics_StepTwice_.dot", "callgroup_Compounds_Physics_StepTwice__build.dot",
                                  "callgroup_Compounds_Physics_StepTwice__fetches.dot"}) {
            ASSERT_TRUE(std::filesystem::exists(lDirectory / lFile)) << lFile;
            lText += ReadFile(lDirectory / lFile);
        }
        std::filesystem::remove_all(lDirectory);
    }
    EXPECT_EQ(lTexts[0], lTexts[1]);
    // The files show the optimised graphs, with the temporaries that assembling made.
    EXPECT_NE(lTexts[0].find("__temp__"), std::string::npos);
}

} // namespace
