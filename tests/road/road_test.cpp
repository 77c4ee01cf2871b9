// Tests of the middle phases over items built by the front end.
// Every phase keeps the graphs well formed, the road answers as a compile would, and the graphs
// after it are pinned as Graphviz text. After an intended change of that text, regenerate it with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/road/test_road --gtest_filter='RoadGolden*'
// and read the difference before committing it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/graphdotwriter.h"
#include "quillcompiler/core/transform/compoundcycle.h"
#include "quillcompiler/core/transform/graphoptimizer.h"
#include "quillcompiler/core/transform/graphsimplification.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/core/transform/parameteroptimizer.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/transform/serializeexecutereplacement.h"
#include "road/roadfixture.h"

namespace {

using namespace roadtest;
using quill::compiler::OptimizationSettings;
using quill::compiler::TargetPlatform;

const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

// The items of the bundled library that the road takes through (preconditioning needs no
// processing of child groups for them).
const char* const kPlainItems[] = {"Math/AddFloat",     "Math/AddInt",  "Math/LessInt",      "Physics/Integrate",
                                   "Locals/GetSpeed", "Physics/Step", "Physics/StepTwice"};

OptimizationSettings Settings(bool in_bOptimize) {
    OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_bOptimize);
    return lSettings;
}

std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lFile(in_rPath, std::ios::binary);
    std::ostringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
}

class RoadTest : public RoadFixture {
protected:
    void SetUp() override { LoadFile(kExamples / "items.json"); }

    // The Graphviz text of every graph of the root, bound graphs first.
    std::string Dump(core::Graph* in_pRoot) {
        std::ostringstream lText;
        {
            core::GraphDotWriter lWriter(lText, *mFrontEnd);
            for (core::Graph* lGraph : GraphsOf(in_pRoot))
                EXPECT_TRUE(lWriter.Write(*lGraph, mFrontEnd->DisplayNameForMessage(lGraph->GetName()), true));
        }
        return lText.str();
    }
};

// Each phase in the order of a compile, with the checks after every one of them.
TEST_F(RoadTest, EveryPhaseKeepsTheGraphsWellFormed) {
    for (const char* lItem : kPlainItems) {
        for (const bool lOptimize : {true, false}) {
            SCOPED_TRACE(std::string(lItem) + (lOptimize ? " optimised" : " simplified"));
            core::Graph* lRoot = Build(lItem).Get();
            ASSERT_NE(lRoot, nullptr);
            std::list<core::Graph*> lCycle;
            EXPECT_FALSE(core::FindCompoundCycle(lRoot, lCycle));
            ExpectWellFormed(lRoot, false);
            ASSERT_EQ(core::ValidateRecursivelyAllDataInitialized(lRoot, mFrontEnd.get(), &mReporter), 0);
            ASSERT_EQ(core::PreconditionGraph(lRoot, TargetPlatform(), Settings(lOptimize), mFrontEnd.get(), nullptr,
                                              &mReporter),
                      0);
            ASSERT_EQ(core::OptimizeParameters(lRoot, mFrontEnd.get(), &mReporter), 0);
            ExpectWellFormed(lRoot, false);
            if (lOptimize) {
                const core::GraphOptimizer lOptimizer{TargetPlatform(), Settings(true), mFrontEnd.get()};
                ASSERT_EQ(core::OptimizeGraph(lOptimizer, lRoot), 0);
            } else {
                ASSERT_EQ(core::SimplifyGraphs(lRoot), 0);
                ExpectWellFormed(lRoot, false);
                ASSERT_EQ(core::ReplaceSerializeExecuteSolve(lRoot), 0);
            }
            ExpectWellFormed(lRoot, lOptimize);
            EXPECT_TRUE(mReporter.mMessages.empty());
        }
    }
}

TEST_F(RoadTest, TheRoadAnswersZeroForEveryTarget) {
    for (const char* lItem : kPlainItems) {
        for (const auto lLanguage : {quill::compiler::TargetLanguage::QuillVM, quill::compiler::TargetLanguage::Cpp}) {
            for (const bool lOptimize : {true, false}) {
                SCOPED_TRACE(std::string(lItem) + " " + std::to_string(lLanguage) + (lOptimize ? " on" : " off"));
                core::Graph* lRoot = Build(lItem).Get();
                bool lDumped = false;
                const TargetPlatform lPlatform(Qlw::PlatformDescription{2}, lLanguage);
                EXPECT_EQ(core::RunMiddlePhases(lRoot, lPlatform, Settings(lOptimize), mFrontEnd.get(), &mReporter,
                                                nullptr, [&](const core::Graph& in_rRoot) {
                                                    lDumped = &in_rRoot == lRoot;
                                                }),
                          0);
                EXPECT_TRUE(lDumped);
                ExpectWellFormed(lRoot, lOptimize);
            }
        }
    }
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// The term call of the bundled solver depends only on values known at initialisation, and still
// runs at termination only.
TEST_F(RoadTest, TermCallStaysTermOnly) {
    core::Graph* lRoot = Build("Physics/Step").Get();
    ASSERT_EQ(core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(true), mFrontEnd.get(), &mReporter, nullptr), 0);
    std::size_t lTermOnly = 0;
    for (const auto& [lName, lData] : lRoot->GetContainedData()) {
        const auto* lOperator = core::AsA<core::Operator>(lData);
        if (lOperator == nullptr)
            continue;
        lTermOnly += lOperator->IsTermOnly() ? 1 : 0;
        if (frontendtest::TagOf(lOperator) == "_term_") {
            EXPECT_TRUE(lOperator->IsTermOnly());
        }
        if (frontendtest::TagOf(lOperator) == "_init_") {
            EXPECT_TRUE(lOperator->IsInitOnly());
        }
    }
    EXPECT_EQ(lTermOnly, 1u);
}

TEST_F(RoadTest, CycleIsReportedOnce) {
    LoadText(R"({"items": [
      {"kind": "compound", "name": "Inner", "inputs": [{"name": "a", "type": "Float"}],
       "outputs": [{"name": "r", "type": "Float"}],
       "nodes": [{"id": 10, "name": "back", "function": "Outer"}],
       "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                       {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]},
      {"kind": "compound", "name": "Outer", "inputs": [{"name": "a", "type": "Float"}],
       "outputs": [{"name": "r", "type": "Float"}],
       "nodes": [{"id": 10, "name": "in", "function": "Inner"}],
       "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                       {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]}
    ]})");
    core::Graph* lRoot = Build("Outer").Get();
    EXPECT_EQ(core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(true), mFrontEnd.get(), &mReporter, nullptr), -1);
    EXPECT_EQ(mReporter.Errors(), std::vector<std::string>{"Cycle detected: A compound is including itself."});
}

// The first read of the flag is preconditioning's own, after the calls are inlined and the graphs
// simplified: its -10 is the road's answer, and nothing later runs.
TEST_F(RoadTest, CancelledRoadAnswersTheCodeOfPreconditioning) {
    bool lCancel = true;
    core::Graph* lRoot = Build("Physics/StepTwice").Get();
    EXPECT_EQ(core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(true), mFrontEnd.get(), &mReporter, &lCancel),
              -10);
    std::size_t lBindOperators = 0;
    for (const auto& [lName, lData] : lRoot->GetContainedData())
        lBindOperators += core::IsA<core::BindOperator>(lData) ? 1 : 0;
    EXPECT_EQ(lBindOperators, 0u);
    EXPECT_TRUE(mReporter.mMessages.empty());
}

// A disconnected input is reported by the validation of the road, which answers its result.
TEST_F(RoadTest, ValidationFailureIsTheRoadsAnswer) {
    LoadText(R"({"items": [
      {"kind": "solver", "name": "Silent", "inputs": [{"name": "a", "type": "Float"}],
       "outputs": [{"name": "r", "type": "Float"}], "solve": ["silent|.|"]},
      {"kind": "compound", "name": "Unfed", "inputs": [{"name": "a", "type": "Float"}],
       "outputs": [{"name": "r", "type": "Float"}],
       "nodes": [{"id": 10, "name": "silent", "function": "Silent"}],
       "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                       {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]}
    ]})");
    core::Graph* lRoot = Build("Unfed").Get();
    EXPECT_EQ(core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(true), mFrontEnd.get(), &mReporter, nullptr), -1);
    ASSERT_FALSE(mReporter.Errors().empty());
    EXPECT_EQ(mReporter.Errors()[0].rfind("Disconnected input for port <> node ", 0), 0u);
}

class RoadGolden : public RoadTest {
protected:
    // Compares the text with the golden file, or rewrites the file when QUILL_UPDATE_GOLDEN is 1.
    static void ExpectGolden(const std::string& in_rFile, const std::string& in_rText) {
        const std::filesystem::path lGolden = kGoldenDirectory / in_rFile;
        const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
        if (lUpdate != nullptr && std::string(lUpdate) == "1") {
            std::filesystem::create_directories(kGoldenDirectory);
            std::ofstream(lGolden, std::ios::binary) << in_rText;
        }
        EXPECT_EQ(in_rText, ReadFile(lGolden))
            << in_rFile << ": regenerate with QUILL_UPDATE_GOLDEN=1 if the change is intended";
    }
};

// The Graphviz text after the road, the same for two builds of the same item in other memory.
TEST_F(RoadGolden, GraphsAfterTheRoad) {
    struct Case {
        const char* mItem;
        bool mOptimize;
        const char* mFile;
    };
    const Case lCases[] = {
        {"Physics/Step", true, "step_optimised.dot"},
        {"Physics/StepTwice", true, "steptwice_optimised.dot"},
        {"Physics/StepTwice", false, "steptwice_simplified.dot"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mFile);
        std::string lTexts[2];
        for (std::string& lText : lTexts) {
            core::Graph* lRoot = Build(lCase.mItem).Get();
            ASSERT_EQ(core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(lCase.mOptimize), mFrontEnd.get(),
                                            &mReporter, nullptr),
                      0);
            lText = Dump(lRoot);
            Reload();
        }
        EXPECT_EQ(lTexts[0], lTexts[1]);
        ExpectGolden(lCase.mFile, lTexts[0]);
    }
}

// Main with graph optimisation: its graphs after preconditioning, its root graph coloured by call
// group with the groups as the call-group phase left them, and its graphs after optimisation; the
// same for two builds.
TEST_F(RoadGolden, MainAfterPreconditioningAndOptimisation) {
    const char* const kFiles[] = {"main_preconditioned.dot", "main_callgroups.dot", "main_optimised.dot"};
    std::string lTexts[2][3];
    for (auto& lText : lTexts) {
        core::Graph* lRoot = Build("Main").Get();
        ASSERT_NE(lRoot, nullptr);
        core::MiddlePhases lPhases = core::GetMiddlePhases();
        lPhases.mPrecondition = [&](core::Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                                    const OptimizationSettings& in_rSettings, quill::compiler::IFrontEnd* in_pFrontEnd,
                                    bool* in_pCancel, quill::compiler::ErrorReporter* in_pReporter) {
            core::Preconditioner lPreconditioner(in_rPlatform, in_rSettings, in_pFrontEnd, in_pCancel, in_pReporter);
            std::ostringstream lGroups;
            lPreconditioner.SetStepObserver([&](const char* in_pStep, const core::CallGroupGraph&) {
                if (std::string(in_pStep) == "fetches")
                    lPreconditioner.DumpCallGroupsDot(lGroups, in_pRoot, nullptr, nullptr, false);
            });
            const std::int32_t lResult = lPreconditioner.Run(in_pRoot);
            lText[0] = Dump(in_pRoot);
            lText[1] = lGroups.str();
            return std::min(lResult, 0);
        };
        const std::int32_t lResult = core::RunMiddlePhases(
            lRoot, TargetPlatform(), Settings(true), mFrontEnd.get(), &mReporter, nullptr,
            [&](const core::Graph&) { lText[2] = Dump(lRoot); }, lPhases);
        ASSERT_EQ(lResult, 0) << ::testing::PrintToString(mReporter.mMessages);
        Reload();
    }
    for (std::size_t lIndex = 0; lIndex < std::size(kFiles); ++lIndex) {
        SCOPED_TRACE(kFiles[lIndex]);
        EXPECT_FALSE(lTexts[0][lIndex].empty());
        EXPECT_EQ(lTexts[0][lIndex], lTexts[1][lIndex]);
        ExpectGolden(kFiles[lIndex], lTexts[0][lIndex]);
    }
}

} // namespace
