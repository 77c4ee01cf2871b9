// Tests of the data-dependency evaluation: the source and level of every portion a port reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "analyses/evaluatorfixture.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/analysis/datadependencyevaluator.h"
#include "quillcompiler/core/analysis/executionconditionevaluator.h"

namespace {

namespace core = quill::compiler::core;
using graphtest::Any;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using graphtest::Tag;

// "k" for a datum, "o.out" for a port, "-" for none.
std::string SourceText(const core::Port* in_pSource) {
    if (in_pSource == nullptr)
        return "-";
    if (const auto* lData = core::AsA<core::Data>(in_pSource))
        return Tag(lData);
    // The cast is unchecked: anything that is not a Data is taken for an OperatorPort, so another
    // kind of Port needs its own branch above.
    const auto* lPort = static_cast<const core::OperatorPort*>(in_pSource);
    return Tag(lPort->GetOperator()) + "." + lPort->GetName();
}

// "{(root):o.out@pos/2}": path, source, source path and level of every entry.
std::string LayoutText(const core::DataDependencyMask& in_rMask) {
    std::string lText = "{";
    for (const auto& [lPath, lItem] : in_rMask)
        lText += (lText.size() > 1 ? ", " : "") + core::testing::PathText(lPath) + ":" + SourceText(lItem.mSource) +
                 "@" + graphtest::PathText(lItem.mSourcePath) + "/" + std::to_string(lItem.mLevel);
    return lText + "}";
}

// Evaluate fills the three maps, and Layout and Levels read them, so it has to run first. The case
// loops do not clear these members between graphs; the exact Levels texts therefore also require
// the evaluation to drop the entries of the graph before.
class DataDependencyTest : public evaluatortest::EvaluatorFixture {
protected:
    // Runs the execution evaluation, then the data dependencies; "0" or the failing code.
    int Evaluate() {
        core::CExecutionEvaluator lExecution(nullptr, nullptr);
        core::OperatorExecutionConditionMap lConditions;
        // The port conditions found here are an input of the dependency pass, which fixes the
        // order of the two. The operator conditions are not needed afterwards.
        const int lResult = lExecution.Evaluate(G(), lConditions, mPortConditions);
        if (lResult != 0)
            return lResult;
        core::CDependencyEvaluator lDependencies(nullptr, nullptr);
        return lDependencies.Evaluate(G(), mPortConditions, mLayouts, mLevels);
    }
    std::string Layout(core::Operator* in_pOperator, const char* in_pPort) {
        const auto lLayout = mLayouts.find(PortOf(in_pOperator, in_pPort));
        // "none" means that the port has no entry in the map, unlike "{}", which would be an entry
        // with an empty mask.
        return lLayout == mLayouts.end() ? "none" : LayoutText(lLayout->second);
    }
    std::string Levels() {
        std::string lText;
        for (const auto& [lOperator, lLevel] : mLevels)
            lText += (lText.empty() ? "" : " ") + Tag(lOperator) + ":" + std::to_string(lLevel);
        return lText;
    }
    core::CopyOperator* MakeCopy(const char* in_pName, const std::string& in_type) {
        return new core::CopyOperator(graphtest::Id(in_pName), T(in_type), G());
    }
    // An operator reading in_rFrom through "in" and writing a new datum read by a sink "q".
    graphtest::TestOperator* Chain(graphtest::TestOperator* in_pOperator) {
        // The type SABC is fixed here, so the operator passed in needs an "out" port that fits it.
        // Linking the sink to the output y creates the demand that reaches the operator through d.
        // Layout(mSink, "in") then shows what the operator supplied.
        core::Data* lD = MakeData("d", "SABC");
        link(in_pOperator, "out", lD);
        mSink = MakeOperator("q", {In("in", "SABC"), Out("out", "SABC")});
        link(mSink, "in", lD);
        link(mSink, "out", Output("y"));
        return in_pOperator;
    }

    core::ExecutionConditionMap mPortConditions;
    core::PortDependencyMap mLayouts;
    core::OperatorLevelMap mLevels;
    graphtest::TestOperator* mSink = nullptr;
};

TEST_F(DataDependencyTest, SourcesAndLevels) {
    struct Case {
        const char* mName;
        std::function<void()> mBuild;
        const char* mLevels;
        const char* mSinkLayout;
    };
    const Case lCases[] = {
        {"a constant through two copies names the constant at level 0",
         [&] {
             // Copies are looked through: q reads t2, written by c2 from t1, written by c1 from k,
             // so the layout names k rather than c2.write, and level 0 carries along.
             core::ConstantData* lK = MakeConstant("k", "SABC");
             core::CopyOperator* lFirst = MakeCopy("c1", "SABC");
             core::CopyOperator* lSecond = MakeCopy("c2", "SABC");
             core::Data* lT1 = MakeData("t1", "SABC");
             core::Data* lT2 = MakeData("t2", "SABC");
             link(lFirst, "read", lK);
             link(lFirst, "write", lT1);
             link(lSecond, "read", lT1);
             link(lSecond, "write", lT2);
             mSink = MakeOperator("q", {In("in", "SABC"), Out("out", "SABC")});
             link(mSink, "in", lT2);
             link(mSink, "out", Output("y"));
         },
         "c1:0 c2:0 q:0", "{(root):k@*/0}"},
        {"a deterministic solver fed by a constant and an input is variable",
         [&] {
             // An operator that is not a copy becomes the source itself and takes the highest
             // level among what it reads: 0 from k and 2 from x give 2.
             auto* lSolver = MakeOperator("s", {In("a", "SABC"), In("b", "SABC"), Out("out", "SABC")});
             link(lSolver, "a", MakeConstant("k", "SABC"));
             link(lSolver, "b", Input("x"));
             Chain(lSolver);
         },
         "s:2 q:2", "{(root):s.out@*/2}"},
        {"a deterministic solver fed only by constants is constant",
         [&] {
             auto* lSolver = MakeOperator("s", {In("a", "SABC"), Out("out", "SABC")});
             link(lSolver, "a", MakeConstant("k", "SABC"));
             Chain(lSolver);
         },
         "s:0 q:0", "{(root):s.out@*/0}"},
        {"a non-deterministic solver fed only by constants is variable",
         [&] {
             auto* lSolver = MakeOperator("s", {In("a", "SABC"), Out("out", "SABC")});
             lSolver->mDeterministic = false;
             link(lSolver, "a", MakeConstant("k", "SABC"));
             Chain(lSolver);
         },
         "s:2 q:2", "{(root):s.out@*/2}"},
        {"an init-only operator fed by an input is level 1, and so is a copy of its result",
         [&] {
             auto* lSolver = MakeOperator("s", {In("a", "SABC"), Out("out", "SABC")});
             // Init-only limits the 2 that x brings to 1. The copy is looked through, so q sees
             // s.out and not c.write; q is not init-only itself but ends at 1 because its one
             // input has level 1.
             lSolver->SetInitOnly(true);
             link(lSolver, "a", Input("x"));
             core::Data* lD = MakeData("d", "SABC");
             link(lSolver, "out", lD);
             core::CopyOperator* lCopy = MakeCopy("c", "SABC");
             lCopy->SetInitOnly(true);
             core::Data* lE = MakeData("e", "SABC");
             link(lCopy, "read", lD);
             link(lCopy, "write", lE);
             mSink = MakeOperator("q", {In("in", "SABC"), Out("out", "SABC")});
             link(mSink, "in", lE);
             link(mSink, "out", Output("y"));
         },
         "s:1 c:1 q:1", "{(root):s.out@*/1}"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // gtest has already called SetUp once, so each case first discards the current graph and
        // then opens a fresh one, where names such as "q" and "y" can be used again. The last
        // graph is left to gtest's own TearDown.
        TearDown();
        SetUp();
        lCase.mBuild();
        ASSERT_EQ(Evaluate(), 0);
        EXPECT_EQ(Levels(), lCase.mLevels);
        EXPECT_EQ(Layout(mSink, "in"), lCase.mSinkLayout);
    }
}

TEST_F(DataDependencyTest, LevelCountsOnlyTheMembersAPortReads) {
    // d.a and d.c come from constants (level 0), d.b from an input (level 2).
    struct Case {
        const char* mRead;
        const char* mLevels;
    };
    // With {a, c} the solver gets the higher of 0 and 0; with {b, c} the higher of 2 and 0. The
    // levels of wa, wb and wc are the same in each row, because a writer has a level even when s
    // does not read its member.
    const Case lCases[] = {
        {"{a, c}", "wa:0 wb:2 wc:0 s:0 q:0"},
        {"{b, c}", "wa:0 wb:2 wc:0 s:2 q:2"},
        {"{a, b}", "wa:0 wb:2 wc:0 s:2 q:2"},
        {"{c}", "wa:0 wb:2 wc:0 s:0 q:0"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mRead);
        TearDown();
        SetUp();
        core::Data* lD = MakeData("d", "SABC");
        auto* lA = MakeOperator("wa", {In("in", "Vec2"), Out("out", "Vec2")});
        link(lA, "in", MakeConstant("ka", "Vec2"));
        link(lA, "out", lD, "a");
        auto* lB = MakeOperator("wb", {In("in", "Int32"), Out("out", "Int32")});
        link(lB, "in", MakeParameter("x", "Int32", "{}", "{(root)}", G()));
        link(lB, "out", lD, "b");
        auto* lC = MakeOperator("wc", {In("in", "Int32"), Out("out", "Int32")});
        link(lC, "in", MakeConstant("kc", "Int32"));
        link(lC, "out", lD, "c");
        auto* lSolver = MakeOperator("s", {Any("in", "SABC", lCase.mRead, "{}"), Out("out", "SABC")});
        link(lSolver, "in", lD);
        Chain(lSolver);
        ASSERT_EQ(Evaluate(), 0);
        EXPECT_EQ(Levels(), lCase.mLevels);
    }
}

TEST_F(DataDependencyTest, MembersOfOneSourceFoldIntoItsParent) {
    // With no inputs, and deterministic by default, the writer depends on nothing that varies,
    // hence the level 0 in the reader's layout.
    auto* lWriter = MakeOperator("s", {Out("out", "Shape")});
    core::Data* lShape = MakeData("d", "Shape");
    link(lWriter, "out", lShape);
    auto* lReader = MakeOperator("q", {In("in", "Vec2"), Out("out", "SABC")});
    // The reader's port is linked member by member, which first gives x from pos.x and y from
    // pos.y. Both members of Vec2 are covered by matching members of pos in the same source, so
    // they fold into one root entry with source path pos.
    LinkAt(lReader, "in", "x", lShape, "pos.x");
    LinkAt(lReader, "in", "y", lShape, "pos.y");
    link(lReader, "out", Output("y"));
    ASSERT_EQ(Evaluate(), 0);
    EXPECT_EQ(Layout(lReader, "in"), "{(root):s.out@pos/0}");
    // The writer's port keeps what it does not overwrite at this level: only pos is demanded.
    EXPECT_EQ(Layout(lWriter, "out"), "{id:-@id/2, pts:-@pts/2}");
}

TEST_F(DataDependencyTest, FailureLeavesBothMapsEmpty) {
    auto* lOperator = MakeOperator("o", {In("in", "SABC"), Out("out", "SABC")});
    core::ParameterData* lY = Output("y");
    link(lOperator, "out", lY);
    // Reading and writing the same parameter through two ports leaves no valid order for the two
    // accesses, which makes the evaluation fail.
    link(lOperator, "in", lY);
    // A stale entry is planted so that an empty map afterwards proves that the failing call
    // cleared it.
    mLevels[lOperator] = 2;
    core::CDependencyEvaluator lDependencies(nullptr, nullptr);
    EXPECT_EQ(lDependencies.Evaluate(G(), mPortConditions, mLayouts, mLevels), -1);
    EXPECT_TRUE(mLevels.empty());
    EXPECT_TRUE(mLayouts.empty());
}

TEST_F(DataDependencyTest, PayloadRules) {
    auto* lOperator = MakeOperator("o", {Out("a", "SABC"), Out("b", "SABC")});
    core::Port* lA = PortOf(lOperator, "a");
    core::Port* lB = PortOf(lOperator, "b");
    const core::Type lType = T("SABC");
    struct Case {
        const char* mName;
        std::function<std::string()> mRun;
        const char* mExpected;
    };
    const Case lCases[] = {
        {"another source for the same path keeps the entry's source and makes it variable",
         [&] {
             core::DataDependencyMask lMask(lType, true, {lA, core::TypePath::kRootPath, 0});
             // The result is stored before the text is built: the operands of + may be evaluated
             // in either order, so in a single expression LayoutText could see the mask before the
             // merge. Both levels are 0 here, yet two sources give 2.
             const bool lChanged = lMask.Merge(core::DataDependencyMask(lType, true, {lB, core::TypePath::kRootPath, 0}));
             const std::string lText = LayoutText(lMask);
             return std::to_string(lChanged) + lText;
         },
         "1{(root):o.a@*/2}"},
        {"the same source keeps the larger level",
         [&] {
             core::DataDependencyMask lMask(lType, true, {lA, core::TypePath::kRootPath, 0});
             const bool lChanged = lMask.Merge(core::DataDependencyMask(lType, true, {lA, core::TypePath::kRootPath, 1}));
             const std::string lText = LayoutText(lMask);
             return std::to_string(lChanged) + lText;
         },
         "1{(root):o.a@*/1}"},
        {"assigning over paths makes each name itself in the source",
         [&] {
             core::DataDependencyMask lMask(lType, true, {nullptr, core::TypePath::kRootPath, 2});
             core::AssignOver(lMask, M("SABC", "{a.x, c}"), {lA, core::TypePath::kRootPath, 0});
             return LayoutText(lMask);
         },
         "{a.x:o.a@a.x/0, a.y:-@a.y/2, b:-@b/2, c:o.a@c/0}"},
        {"copying a part of a whole entry narrows its source path",
         [&] {
             core::DataDependencyMask lSource(lType, true, {lA, core::TypePath::kRootPath, 2});
             // The target is a Vec2, the type of member a, so a of the source lands on the root
             // here while the source path still says a.
             core::DataDependencyMask lMask(T("Vec2"));
             lMask.CopySubMask(lSource, P("SABC", "a"), core::TypePath::kRootPath);
             return LayoutText(lMask);
         },
         "{(root):o.a@a/2}"},
        {"simplify folds only members that name matching members of one parent",
         [&] {
             core::DataDependencyMask lFolds(lType);
             // a.x and a.y name a.x and a.y of the same port at the same level, so they become one
             // entry a. In lStays the second member comes from lB, so Simplify changes nothing and
             // returns false, which the final 1 records.
             lFolds.Add(P("SABC", "a.x"), {lA, P("SABC", "a.x"), 1});
             lFolds.Add(P("SABC", "a.y"), {lA, P("SABC", "a.y"), 1});
             core::DataDependencyMask lStays(lType);
             lStays.Add(P("SABC", "a.x"), {lA, P("SABC", "a.x"), 1});
             lStays.Add(P("SABC", "a.y"), {lB, P("SABC", "a.y"), 1});
             const bool lFolded = lFolds.Simplify();
             const bool lKept = !lStays.Simplify();
             return std::to_string(lFolded) + LayoutText(lFolds) + std::to_string(lKept);
         },
         "1{a:o.a@a/1}1"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        EXPECT_EQ(lCase.mRun(), lCase.mExpected);
    }
}

TEST_F(DataDependencyTest, ItemsOrderByLevelThenSourceThenPath) {
    auto* lFirst = MakeOperator("o", {Out("a", "SABC"), Out("b", "SABC")});
    auto* lSecond = MakeOperator("p", {Out("a", "SABC")});
    core::Port* lOA = PortOf(lFirst, "a");
    core::Port* lOB = PortOf(lFirst, "b");
    core::Port* lPA = PortOf(lSecond, "a");
    // The list starts out of order. Sorting puts the higher level first, so p.a at 2 leads; within
    // level 0 the null source comes before the ports, then o.a, o.b and p.a follow. The source
    // path decides just between the two o.a items, a before b.
    std::vector<core::SDataDependency> lItems = {
        {lPA, core::TypePath::kRootPath, 0}, {lOB, core::TypePath::kRootPath, 0}, {lOA, P("SABC", "b"), 0},
        {lOA, P("SABC", "a"), 0},           {nullptr, core::TypePath::kRootPath, 0}, {lPA, core::TypePath::kRootPath, 2},
    };
    std::sort(lItems.begin(), lItems.end());
    std::string lText;
    for (const core::SDataDependency& lItem : lItems)
        lText += SourceText(lItem.mSource) + "@" + graphtest::PathText(lItem.mSourcePath) + "/" +
                 std::to_string(lItem.mLevel) + " ";
    EXPECT_EQ(lText, "p.a@*/2 -@*/0 o.a@a/0 o.a@b/0 o.b@*/0 p.a@*/0 ");
}

TEST_F(DataDependencyTest, ExecutionThenDependenciesOverAPlainChain) {
    core::ParameterData* lX = Input("x");
    auto* lFirst = MakeOperator("o1", {In("in", "SABC"), Out("out", "SABC")});
    auto* lSecond = MakeOperator("o2", {In("in", "SABC"), Out("out", "SABC")});
    core::Data* lD = MakeData("d", "SABC");
    link(lFirst, "in", lX);
    link(lFirst, "out", lD);
    link(lSecond, "in", lD);
    link(lSecond, "out", Output("y"));
    ASSERT_EQ(Evaluate(), 0);
    EXPECT_EQ(Levels(), "o1:2 o2:2");
    EXPECT_EQ(Layout(lFirst, "in"), "{(root):x@*/2}");
    EXPECT_EQ(Layout(lSecond, "in"), "{(root):o1.out@*/2}");
    // Wholly overwritten at this level: nothing reaches the port.
    EXPECT_EQ(Layout(lFirst, "out"), "none");
}

// What the graph leaves in a parameter is the parameter's layout; a member datum starts with its
// own value (what the previous evaluation left); and what an initialisation writes into parts of
// state that later evaluations write again holds for the first evaluation only.
TEST_F(DataDependencyTest, ParametersAndState) {
    core::ParameterData* lX = Input("x");
    core::ParameterData* lY = Output("y");
    core::Data* lState = MakeData("state", "SABC");
    lState->SetMemberData(true);
    auto* lInit = MakeOperator("init", {Out("out", "SABC")});
    lInit->SetInitOnly(true);
    link(lInit, "out", lState);
    // The step counts b on: what it reads there came from the initialisation only the first time.
    auto* lStep = MakeOperator("step", {InOut("io", "Int32")});
    lStep->mRequired = true;
    link(lStep, "io", lState, "b");
    auto* lUse = MakeOperator("use", {In("in", "SABC"), In("x", "SABC"), Out("out", "SABC")});
    link(lUse, "x", lX);
    link(lUse, "in", lState);
    link(lUse, "out", lY);
    auto* lPeek = MakeOperator("peek", {In("in", "SABC")});
    // The operator has no output through which anything could demand it, so this flag is what
    // makes it run.
    lPeek->mRequired = true;
    core::Data* lOther = MakeData("other", "SABC");
    lOther->SetMemberData(true);
    link(lPeek, "in", lOther);
    ASSERT_EQ(Evaluate(), 0);
    // A parameter is itself a key of the layout map. Layout() looks up ports of operators, so the
    // entry of y is searched for directly.
    const auto lLayout = mLayouts.find(lY);
    ASSERT_NE(lLayout, mLayouts.end());
    EXPECT_EQ(LayoutText(lLayout->second), "{(root):use.out@*/2}");
    EXPECT_EQ(Layout(lPeek, "in"), "{(root):other@*/2}");
    // The initialisation is the source, but the level is 2 and not its own 0: from the second
    // evaluation on, step reads the b that it wrote itself the time before.
    EXPECT_EQ(Layout(lStep, "io"), "{(root):init.out@b/2}");
    // Nothing overwrites a and c after the initialisation, so they keep its level 0. b comes from
    // step, whose Int32 port holds the member whole, hence the source path "*" at level 2.
    EXPECT_EQ(Layout(lUse, "in"), "{a:init.out@a/0, b:step.io@*/2, c:init.out@c/0}");
}

} // namespace
