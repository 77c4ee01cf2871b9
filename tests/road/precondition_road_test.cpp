// Tests of preconditioning on the road: every example compound and the generated shapes run the
// middle phases, and undefined local parameters
// are reported by quillc. After an intended change of the messages, regenerate their golden file
// with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/road/test_road --gtest_filter='QuillcPrecondition*'
// and read the difference before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "genlibrary.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcrunner.h"
#include "road/roadfixture.h"

namespace {

using namespace roadtest;
using quill::compiler::OptimizationSettings;
using quill::compiler::TargetPlatform;
namespace gen = quill::genlibrary;

const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

OptimizationSettings Settings(bool in_bOptimize) {
    OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_bOptimize);
    return lSettings;
}

class PreconditionRoad : public RoadFixture {
protected:
    // The road's answer for the item and its messages, joined by "\n".
    std::pair<int, std::string> RunRoad(const std::string& in_rItem, bool in_bOptimize) {
        mReporter.mMessages.clear();
        core::Graph* lRoot = Build(in_rItem).Get();
        if (lRoot == nullptr)
            return {1, "not built"};
        const int lResult =
            core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(in_bOptimize), mFrontEnd.get(), &mReporter, nullptr);
        std::string lMessages;
        for (const std::string& lMessage : mReporter.Errors())
            lMessages += (lMessages.empty() ? "" : "\n") + lMessage;
        if (lResult == 0)
            ExpectWellFormed(lRoot, in_bOptimize);
        return {lResult, lMessages};
    }
};

// Every compound of the bundled examples, with graph optimisation on and off: the road answers 0.
TEST_F(PreconditionRoad, EveryExampleCompoundRunsTheRoad) {
    struct Case {
        std::filesystem::path mLibrary;
        std::vector<std::string> mRuns;
    };
    const std::vector<Case> lCases = {
        {kExamples / "items.json",
         {"Physics/Step", "Physics/StepTwice", "Containers/NegatedBlockSum", "Containers/NegatedSampleSum", "CountUp",
          "Main"}},
        {kExamples / "format" / "builtins.json", {"Pick"}},
        {kExamples / "format" / "controller.json", {"Rig"}},
        {kExamples / "format" / "loop.json", {"HalveTenTimes", "Decay"}},
        {kExamples / "format" / "solvers.json", {"Circle"}},
    };
    for (const Case& lCase : lCases) {
        TearDown();
        LoadFile(lCase.mLibrary);
        for (const bool lOptimize : {true, false}) {
            for (const std::string& lItem : lCase.mRuns) {
                SCOPED_TRACE(lItem + (lOptimize ? " optimised" : " simplified"));
                EXPECT_EQ(RunRoad(lItem, lOptimize), std::make_pair(0, std::string()));
            }
        }
    }
}

// The generated shapes through the whole road: every call of the nested shape is inlined, the
// nested Ifs become nested bound compounds, the local-parameter evaluations bind their locals,
// and the loop's iterated value is computed by a clone of its shared group for the later
// iterations.
TEST_F(PreconditionRoad, GeneratedShapesRunTheRoad) {
    for (const gen::EShape lShape :
         {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested, gen::EShape::NestedIf, gen::EShape::Locals,
          gen::EShape::Loop}) {
        const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(lShape, 1000);
        TearDown();
        LoadText(gen::WriteLibraryJson(lLibrary));
        for (const bool lOptimize : {true, false}) {
            SCOPED_TRACE(std::string(gen::ShapeName(lShape)) + (lOptimize ? " optimised" : " simplified"));
            EXPECT_EQ(RunRoad(lLibrary.mRootItem, lOptimize), std::make_pair(0, std::string()));
        }
    }
}

// A compound whose outputs are local parameters nobody defines: two outputs read the same one,
// a member of a struct output another. quillc reports them and exits 1.
TEST(QuillcPrecondition, UndefinedLocalParametersAreReported) {
    if (!std::filesystem::exists(quillctest::QuillcPath()))
        GTEST_SKIP() << "quillc is not built";
    const std::filesystem::path lLibrary = quillctest::TemporaryPath("locals.json");
    std::ofstream(lLibrary) << R"({
  "types": [{"name": "Motion", "kind": "struct",
             "members": [{"name": "speed", "type": "Float"}, {"name": "heading", "type": "Float"}]}],
  "items": [
    {"kind": "solver", "name": "GetSpeed", "outputs": [{"name": "Speed", "type": "Float"}], "solve": ["getlocalparam"]},
    {"kind": "solver", "name": "GetHeading", "outputs": [{"name": "Heading", "type": "Float"}],
     "solve": ["getlocalparam"]},
    {"kind": "compound", "name": "Gauge",
     "outputs": [{"name": "speed", "type": "Float"}, {"name": "reading", "type": "Float"},
                 {"name": "motion", "type": "Motion"}],
     "nodes": [{"id": 10, "name": "speedOf", "function": "GetSpeed"},
               {"id": 11, "name": "headingOf", "function": "GetHeading"}],
     "connections": [
       {"id": 1, "source": {"node": 10, "port": "Speed"}, "target": {"node": 2, "port": "speed"}},
       {"id": 2, "source": {"node": 10, "port": "Speed"}, "target": {"node": 2, "port": "reading"}},
       {"id": 3, "source": {"node": 11, "port": "Heading"}, "target": {"node": 2, "port": "motion", "path": "heading"}}
     ]}
  ]
})";
    const quillctest::QuillcRun lRun = quillctest::RunQuillc({lLibrary.string(), "Gauge"});
    std::filesystem::remove(lLibrary);
    EXPECT_EQ(lRun.mExitCode, 1);
    EXPECT_EQ(lRun.mOut, "");
    const std::filesystem::path lGolden = kGoldenDirectory / "undefined_locals.txt";
    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    if (lUpdate != nullptr && std::string(lUpdate) == "1")
        std::ofstream(lGolden, std::ios::binary) << lRun.mErr;
    std::ifstream lIn(lGolden, std::ios::binary);
    std::ostringstream lExpected;
    lExpected << lIn.rdbuf();
    EXPECT_EQ(lRun.mErr, lExpected.str()) << "regenerate with QUILL_UPDATE_GOLDEN=1 if the change is intended";
}

// 25 levels of compounds that call the level below twice: inlining would make 2^24 steps, and
// quillc reports the refusal as a compiler error of the root.
TEST(QuillcPrecondition, ADoublingChainIsRefused) {
    if (!std::filesystem::exists(quillctest::QuillcPath()))
        GTEST_SKIP() << "quillc is not built";
    const gen::GeneratedLibrary lGenerated = gen::GenerateLibrary(gen::EShape::Doubling, 49);
    const std::filesystem::path lLibrary = quillctest::TemporaryPath("doubling.json");
    std::ofstream(lLibrary) << gen::WriteLibraryJson(lGenerated);
    const quillctest::QuillcRun lRun = quillctest::RunQuillc({lLibrary.string(), lGenerated.mRootItem});
    std::filesystem::remove(lLibrary);
    EXPECT_EQ(lRun.mExitCode, 1);
    EXPECT_EQ(lRun.mErr, "error: Compiler error: Inlining the compound calls would make more than 1048576 data and "
                         "operators near Compounds{Doubling24}\n");
}

} // namespace
