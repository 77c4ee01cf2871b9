// Preconditioning of the generated shapes: the flat and nested ones precondition, nested Ifs and
// evaluations of locals nest their call groups, a chain of compounds that double at every level is
// refused before anything is inlined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <memory>
#include <string>
#include <vector>

#include "genlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/targetplatform.h"

namespace {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace gen = quill::genlibrary;

class CollectingReporter : public quill::compiler::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel, const char* in_pMessage) override { mMessages.emplace_back(in_pMessage); }
    std::vector<std::string> mMessages;
};

struct Outcome {
    int mResult = 1;
    std::string mCompilerError;
    std::size_t mRootOperators = 0;
    std::size_t mSteps = 0;
    std::size_t mBindOperators = 0;
    std::vector<std::string> mMessages;
};

// Builds, validates and preconditions the root item of the generated library; the observer is
// told of each step of the call-group phase.
Outcome Precondition(gen::EShape in_shape, std::size_t in_nodes, std::size_t in_perLevel = gen::kNodesPerNestedLevel,
                     const core::Preconditioner::StepObserver& in_rObserver = {}) {
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(in_shape, in_nodes, in_perLevel);
    const dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lLibrary));
    EXPECT_TRUE(lLoaded) << lLoaded.mError.ToString();
    Outcome lOutcome;
    if (!lLoaded)
        return lOutcome;
    CollectingReporter lReporter;
    quill::compiler::CompileContext lContext;
    lContext.InitTypeDescriptorCache(lLoaded.mLibrary->GetAccessor());
    const dm::ItemAccessor lItem = lContext.CollectLibraryItems(lLibrary.mRootItem);
    quill::compiler::dmfrontend::MemoryModelFrontEnd lFrontEnd(lLoaded.mLibrary->GetAccessor(), lContext.GetTypeTable(),
                                                            &lReporter);
    lFrontEnd.SetCompileContext(&lContext);
    std::vector<core::HGraph> lGraphs;
    core::HGraph lRoot;
    lFrontEnd.BuildGraph(lRoot, lItem.GetItemID(), lGraphs, nullptr);
    EXPECT_TRUE(lRoot);
    if (lRoot && core::ValidateRecursivelyAllDataInitialized(lRoot.Get(), &lFrontEnd, &lReporter) == 0) {
        bool lCancel = false;
        try {
            core::Preconditioner lPreconditioner(quill::compiler::TargetPlatform(),
                                                 quill::compiler::OptimizationSettings(), &lFrontEnd, &lCancel,
                                                 &lReporter);
            lPreconditioner.SetStepObserver(in_rObserver);
            lOutcome.mResult = std::min(lPreconditioner.Run(lRoot.Get()), 0);
        } catch (const quill::compiler::CompilerError& lError) {
            lOutcome.mCompilerError = lError.GetMessage() + " near " + lFrontEnd.DisplayNameForMessage(lError.GetDataID());
        }
        for (const auto& lEntry : lRoot->GetContainedData()) {
            lOutcome.mRootOperators += core::IsA<core::Operator>(lEntry.second) ? 1 : 0;
            const auto* lCall = core::AsA<core::CallSolverOperator>(lEntry.second);
            lOutcome.mSteps += lCall != nullptr && lCall->GetFunctionName().find("Step") != std::string::npos ? 1 : 0;
            lOutcome.mBindOperators += core::IsA<core::BindOperator>(lEntry.second) ? 1 : 0;
        }
    }
    for (const core::HGraph& lGraph : lGraphs)
        lGraph->Clear();
    for (const core::HGraph& lGraph : lGraphs)
        delete lGraph.Get();
    lOutcome.mMessages = lReporter.mMessages;
    return lOutcome;
}

TEST(PreconditionShapes, FlatAndNestedShapesPrecondition) {
    for (const gen::EShape lShape : {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested}) {
        SCOPED_TRACE(std::string(gen::ShapeName(lShape)));
        const Outcome lOutcome = Precondition(lShape, 200);
        EXPECT_EQ(lOutcome.mResult, 0);
        EXPECT_EQ(lOutcome.mCompilerError, "");
        EXPECT_TRUE(lOutcome.mMessages.empty()) << lOutcome.mMessages.front();
        EXPECT_EQ(lOutcome.mBindOperators, 0u);
        if (lShape == gen::EShape::Fan) {
            // Only the last reader feeds the output: the other 198 are pulled by nothing and pruned.
            EXPECT_EQ(lOutcome.mSteps, 2u);
        } else {
            // Every call is inlined: the root holds every step (the nested shape's 200 nodes are
            // 181 steps and 19 calls).
            EXPECT_EQ(lOutcome.mSteps, lShape == gen::EShape::Chain ? 200u : 181u);
        }
    }
}

// Compounds nested 5000 deep: inlining, the names of the inlined data and their release keep
// their own work lists.
TEST(PreconditionShapes, DeepNestingPreconditions) {
    const Outcome lOutcome = Precondition(gen::EShape::Nested, 10000, 2);
    EXPECT_EQ(lOutcome.mResult, 0);
    EXPECT_EQ(lOutcome.mCompilerError, "");
    EXPECT_EQ(lOutcome.mBindOperators, 0u);
}

// The levels of the group tree as built: a group's level is one more than its parent's.
std::size_t GroupTreeLevels(const core::CallGroupGraph& in_rGroups) {
    std::size_t lLevels = 0;
    std::vector<std::pair<const core::CallGroup*, std::size_t>> lStack;
    for (const core::CallGroup* lRoot : in_rGroups.GetRootGroups())
        lStack.emplace_back(lRoot, 1);
    while (!lStack.empty()) {
        const auto [lGroup, lLevel] = lStack.back();
        lStack.pop_back();
        lLevels = std::max(lLevels, lLevel);
        for (const core::CallGroup* lChild : lGroup->GetChildrenGroups())
            lStack.emplace_back(lChild, lLevel + 1);
    }
    return lLevels;
}

// Each If is pulled by the else branch of the one above, each evaluation binds its local to the
// one before: the groups nest one level per If or evaluation, under the root group. The branches
// of the Ifs become bound compounds; each functor of the locals is evaluated once, so it is folded
// into its evaluation and the local forwarded.
TEST(PreconditionShapes, IfsAndLocalsNestTheirGroups) {
    const struct {
        gen::EShape mShape;
        std::size_t mNodes;
        std::size_t mLevels;
        bool mBound;
    } kCases[] = {
        {gen::EShape::NestedIf, 2, 2, true}, {gen::EShape::NestedIf, 20, 11, true}, {gen::EShape::NestedIf, 21, 11, true},
        {gen::EShape::Locals, 3, 2, false},  {gen::EShape::Locals, 30, 11, false},  {gen::EShape::Locals, 32, 11, false},
    };
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(std::string(gen::ShapeName(lCase.mShape)) + " " + std::to_string(lCase.mNodes));
        std::size_t lLevels = 0;
        const Outcome lOutcome = Precondition(lCase.mShape, lCase.mNodes, gen::kNodesPerNestedLevel,
                                              [&](const char* in_pStep, const core::CallGroupGraph& in_rGroups) {
                                                  if (std::string(in_pStep) == "build")
                                                      lLevels = GroupTreeLevels(in_rGroups);
                                              });
        EXPECT_EQ(lLevels, lCase.mLevels);
        EXPECT_EQ(lOutcome.mResult, 0);
        EXPECT_EQ(lOutcome.mCompilerError, "");
        EXPECT_TRUE(lOutcome.mMessages.empty()) << lOutcome.mMessages.front();
        EXPECT_EQ(lOutcome.mBindOperators != 0, lCase.mBound);
    }
}

// 25 levels that each call the level below twice would inline 2^24 steps: the sizes are counted
// once per compound and the compile is refused.
TEST(PreconditionShapes, ADoublingChainIsRefused) {
    const Outcome lOutcome = Precondition(gen::EShape::Doubling, 49);
    EXPECT_EQ(lOutcome.mCompilerError,
              "Inlining the compound calls would make more than 1048576 data and operators near Compounds{Doubling24}");
    EXPECT_EQ(lOutcome.mBindOperators, 2u);
}

} // namespace
