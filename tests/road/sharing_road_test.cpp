// The road of a compound whose two local-parameter evaluations bind the same local from
// different sources over one shared computation: each evaluation gets its own copy of it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "callgroups/callgroupinvariants.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "road/roadfixture.h"

namespace {

using namespace roadtest;
using quill::compiler::OptimizationSettings;
using quill::compiler::TargetPlatform;

const char kItem[] = "Locals/TwoSpeeds";

OptimizationSettings Settings(bool in_bOptimize) {
    OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_bOptimize);
    return lSettings;
}

// A group's name without its instance number: a group and its clones share it.
core::DataID Family(const core::CallGroup* in_pGroup) {
    core::DataID lName = in_pGroup->GetDataID();
    lName.SetInstanceNumber(0);
    return lName;
}

class SharingRoad : public RoadFixture {
protected:
    void SetUp() override {
        RoadFixture::SetUp();
        LoadFile(kExamples / "items.json");
    }

    // The solver calls of the node "boost" in the graphs reachable from the root.
    std::size_t BoostCalls(core::Graph* in_pRoot) const {
        const std::string lBoost = "Nodes{ boost (id=11) }";
        std::size_t lCalls = 0;
        for (core::Graph* lGraph : GraphsOf(in_pRoot))
            for (const auto& [lId, lData] : lGraph->GetContainedData()) {
                const std::string lName = mFrontEnd->GetUserFriendlyName(lId, "|", false);
                if (core::IsA<core::CallSolverOperator>(lData) && lName.size() >= lBoost.size() &&
                    lName.compare(lName.size() - lBoost.size(), lBoost.size(), lBoost) == 0)
                    ++lCalls;
            }
        return lCalls;
    }
};

// After building, the group of the shared computation has both evaluations' groups as parents;
// from the pass that clones it on, it and its clone have one of them each. The call-group
// invariants hold after every step.
TEST_F(SharingRoad, EachParentGetsItsOwnChild) {
    for (const bool lOptimize : {true, false}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "simplified");
        core::Graph* lRoot = Build(kItem).Get();
        ASSERT_NE(lRoot, nullptr);
        core::Preconditioner lPreconditioner(TargetPlatform(), Settings(lOptimize), mFrontEnd.get(), nullptr,
                                             &mReporter);
        std::vector<core::DataID> lShared;
        std::set<const core::CallGroup*> lParentsAtBuild;
        std::vector<std::string> lSteps;
        bool lSeenClone = false;
        lPreconditioner.SetStepObserver([&](const char* in_pStep, const core::CallGroupGraph& in_rGroups) {
            lSteps.emplace_back(in_pStep);
            EXPECT_EQ(callgrouptest::CallGroupInvariantViolations(in_rGroups), "") << in_pStep;
            if (lSteps.back() == "build") {
                for (const core::CallGroup* lGroup : in_rGroups.GetAllGroups())
                    if (lGroup->GetParentGroups().size() == 2 && !lGroup->GetResourceDependencyCounts().empty()) {
                        lShared.push_back(Family(lGroup));
                        lParentsAtBuild.insert(lGroup->GetParentGroups().begin(), lGroup->GetParentGroups().end());
                    }
                return;
            }
            // The first pass that leaves two copies of the shared group shows them.
            if (lSteps.back() != "pass" || lShared.size() != 1 || lSeenClone)
                return;
            std::vector<const core::CallGroup*> lCopies;
            for (const core::CallGroup* lGroup : in_rGroups.GetAllGroups())
                if (Family(lGroup) == lShared.front() && !lGroup->GetParentGroups().empty())
                    lCopies.push_back(lGroup);
            if (lCopies.size() < 2)
                return;
            lSeenClone = true;
            EXPECT_EQ(lCopies.size(), 2u);
            std::set<const core::CallGroup*> lParents;
            for (const core::CallGroup* lCopy : lCopies) {
                EXPECT_EQ(lCopy->GetParentGroups().size(), 1u);
                lParents.insert(lCopy->GetParentGroups().begin(), lCopy->GetParentGroups().end());
            }
            EXPECT_EQ(lParents, lParentsAtBuild);
        });
        EXPECT_EQ(lPreconditioner.Run(lRoot), 0);
        EXPECT_EQ(lShared.size(), 1u) << "one shared group with resources after building";
        EXPECT_TRUE(lSeenClone);
        EXPECT_TRUE(mReporter.Errors().empty());
        TearDown();
        SetUp();
    }
}

// The whole middle of the compile: the shared computation is called once for each evaluation,
// never once for both.
TEST_F(SharingRoad, TheMiddlePhasesGiveEachEvaluationItsOwnComputation) {
    for (const bool lOptimize : {true, false}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "simplified");
        core::Graph* lRoot = Build(kItem).Get();
        ASSERT_NE(lRoot, nullptr);
        EXPECT_EQ(BoostCalls(lRoot), 1u);
        EXPECT_EQ(core::RunMiddlePhases(lRoot, TargetPlatform(), Settings(lOptimize), mFrontEnd.get(), &mReporter,
                                        nullptr),
                  0);
        EXPECT_TRUE(mReporter.Errors().empty());
        ExpectWellFormed(lRoot, lOptimize);
        EXPECT_EQ(BoostCalls(lRoot), 2u);
        TearDown();
        SetUp();
    }
}

} // namespace
