// Tests of parameter optimisation: classification, merging, grouping and the loop that runs them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "quillcompiler/core/transform/parameteroptimizer.h"
#include "quillcompiler/exceptions.h"
#include "transform/transformfixture.h"

namespace {

using namespace transformtest;
using graphtest::TestOperator;
using Info = core::ParameterOptimizer::SGraphParameterInfo;

// Fixture with two graphs: the root, which holds the calls and the local data, and a callee, whose
// parameters the optimiser regroups or merges. A test declares callee parameters, binds the callee
// from the root and links data to the bindings by name. It then runs the optimiser whole or one
// step of it and compares text renderings of parameters, bindings and connectors. Parameters and
// bindings pair up by position, so the order of declaration matters throughout.
class ParameterOptimizerTest : public TransformFixture {
protected:
    // The table tests also call this by hand for each case, so pointers taken from an earlier
    // case's graphs must not be kept across it.
    void SetUp() override {
        TransformFixture::SetUp();
        mCallee = NewGraph("callee");
    }

    // A callee parameter that an operator inside reads (or writes, for an output).
    core::ParameterData* CalleeParameter(const char* in_pName, const std::string& in_type, bool in_bOutput = false) {
        core::ParameterData* lParameter =
            in_bOutput ? Output(in_pName, in_type, mCallee) : Input(in_pName, in_type, mCallee);
        // The port direction follows the parameter kind: an output parameter gets a writing port,
        // an input a reading one. The user's name shows up later as "reader.p" in the connector
        // texts, which is how the tests see accesses being redirected.
        TestOperator* lUser = MakeOperator(in_bOutput ? "writer" : "reader",
                                           {in_bOutput ? Out("p", in_type) : In("p", in_type)}, mCallee);
        link(lUser, "p", lParameter);
        return lParameter;
    }
    // A local datum of the root written by an operator.
    core::Data* Local(const char* in_pName, const std::string& in_type) {
        core::Data* lData = MakeData(in_pName, in_type);
        // The writer is linked before any binding can be, so "w.out" stands first in the datum's
        // connector text. All these writers share the name "w"; only the member path tells them
        // apart after grouping.
        link(MakeOperator("w", {Out("out", in_type)}), "out", lData);
        return lData;
    }

    // "tag:type tag:type" over the callee's parameters.
    std::string Parameters() const {
        // Text follows parameter order, so it also shows where a merged parameter was placed.
        std::string lText;
        for (const core::ParameterData* lParameter : mCallee->GetParameters())
            lText += (lText.empty() ? "" : " ") + Tag(lParameter) + ":" + lParameter->GetType().GetName();
        return lText;
    }
    // "name@path" of each binding's first connection, "-" when unconnected.
    static std::string Bindings(const core::BindOperator* in_pBind) {
        std::string lText;
        for (std::uint64_t i = 0; i < in_pBind->GetNbBindings(); ++i) {
            // Bindings do not have to start at port 0, so binding i is found at the first binding
            // index plus i.
            const core::OperatorPort* lPort = in_pBind->GetPorts()[in_pBind->GetFirstBindingIndex() + i];
            const core::DataConnector* lEnd = lPort->GetFirstDataConnector();
            lText += (lText.empty() ? "" : " ") + lPort->GetName() + "=" +
                     (lEnd == nullptr ? std::string("-") : Tag(lEnd->GetData()) + "@" + graphtest::PathText(lEnd->GetPath()));
        }
        return lText;
    }
    // Binding i of every caller of the callee has the type of the callee's parameter i.
    void ExpectBindingsMatchParameters(const std::vector<core::BindOperator*>& in_rCallers) const {
        for (const core::BindOperator* lCaller : in_rCallers) {
            // The count is asserted first because the loop indexes the parameters by binding
            // number. A failed ASSERT leaves only this helper; the calling test goes on.
            ASSERT_EQ(lCaller->GetNbBindings(), mCallee->GetParameters().size());
            for (std::uint64_t i = 0; i < lCaller->GetNbBindings(); ++i)
                EXPECT_TRUE(lCaller->GetPorts()[lCaller->GetFirstBindingIndex() + i]->GetType() ==
                            mCallee->GetParameters()[i]->GetType())
                    << i;
        }
    }
    // Parameter merging alone, on the call tree of the root.
    bool MergeOnly() {
        core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
        // The call tree must exist before the lookup below, which dereferences the callee's record
        // without a check.
        lOptimizer.BuildCallTree(G());
        bool lChanged = false;
        // FindInfo hands out a const record, while merging takes a mutable one.
        auto& lInfo = const_cast<Info&>(*lOptimizer.FindInfo(mCallee));
        // EXPECT rather than ASSERT, since ASSERT returns without a value and cannot be used in a
        // function returning bool.
        EXPECT_EQ(lOptimizer.MergeSharedBindings(mCallee, lInfo, lChanged), 0);
        return lChanged;
    }

    core::Graph* mCallee = nullptr;
};

// Three read-only parameters fed by three local data: the parameters form one group, the data one
// class, which is packed into one struct; the three bindings then merge into one parameter.
TEST_F(ParameterOptimizerTest, ClassificationGroupsAndMerges) {
    for (const char* lName : {"a", "b", "c"})
        CalleeParameter(lName, "Float");
    core::BindOperator* lCall = Bind(G(), mCallee, false, {In("a", "Float"), In("b", "Float"), In("c", "Float")});
    core::Data* lD1 = Local("d1", "Float");
    core::Data* lD2 = Local("d2", "Float");
    core::Data* lD3 = Local("d3", "Float");
    link(lCall, "a", lD1);
    link(lCall, "b", lD2);
    link(lCall, "c", lD3);

    core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
    ASSERT_EQ(lOptimizer.BuildCallTree(G()), 0);
    // The callee is classified before the root: its parameter groups decide which data at the call
    // belong together.
    ASSERT_EQ(lOptimizer.ClassifyGraph(mCallee), 0);
    const Info* lCalleeInfo = lOptimizer.FindInfo(mCallee);
    ASSERT_EQ(lCalleeInfo->mParameterGroups.size(), 1u);
    // The set holds parameter indexes, so a, b and c appear as 0, 1 and 2.
    EXPECT_EQ(lCalleeInfo->mParameterGroups[0], (std::set<std::uint64_t>{0, 1, 2}));
    ASSERT_EQ(lOptimizer.ClassifyGraph(G()), 0);
    EXPECT_EQ(lD1->mColor, 8u);
    EXPECT_EQ(lD2->mColor, 8u);
    EXPECT_EQ(lD3->mColor, 8u);
    // One class took colour 8, so the next free colour is 9.
    EXPECT_EQ(lOptimizer.FindInfo(G())->mNextColor, 9u);

    std::uint64_t lPasses = 0;
    lOptimizer.SetPassObserver([&](std::uint64_t in_uPass) {
        lPasses = in_uPass;
        // Checked in each observed pass, not just at the end: changing a parameter list without
        // changing the call's bindings would show up at the pass that did it.
        ExpectBindingsMatchParameters({lCall});
    });
    ASSERT_EQ(lOptimizer.Run(), 0);
    core::Data* lGrouped = Find(G(), "d1_grouped");
    ASSERT_NE(lGrouped, nullptr);
    EXPECT_EQ(lGrouped->GetType().GetName(), "__unnamed__{m0:Float,m1:Float,m2:Float}");
    // Each former writer now writes one member, in the order d1, d2, d3, and a single binding
    // reads the whole struct.
    EXPECT_EQ(Connectors(lGrouped), "w.out@m0 | w.out@m1 | w.out@m2 | bind.merged@*");
    // The original datum still exists but has lost both its writer and its binding.
    EXPECT_EQ(Connectors(lD1), "");
    EXPECT_EQ(Parameters(), "a_mergedparams:__unnamed__{m0:Float,m1:Float,m2:Float}");
    // The parameter's name joins all three old names, each followed by an underscore, while its
    // tag above is built from the first one only.
    EXPECT_EQ(mCallee->GetParameters()[0]->GetParameterName(), "a_b_c_");
    EXPECT_EQ(Bindings(lCall), "merged=d1_grouped@*");
    EXPECT_EQ(Connectors(mCallee->GetParameters()[0]), "reader.p@m0 | reader.p@m1 | reader.p@m2");
    // A pass that changes something is followed by another, so a run that groups and merges needs
    // at least two.
    EXPECT_GE(lPasses, 2u);
    ExpectValid(G());
    ExpectValid(mCallee);
}

TEST_F(ParameterOptimizerTest, MergingMembersOfOneDatum) {
    struct Case {
        const char* mName;
        const char* mFirstPath;
        const char* mSecondPath;
        const char* mParameters;
        const char* mBindings;
        const char* mMergedAccesses;
    };
    // The merged parameter takes the deepest path common to both bindings: a.x and a.y share a, so
    // the type is Vec2 and the readers move to x and y. For "*" twice the common path is the whole
    // datum. The merged parameter goes to the end, so p1 moves from index 1 to 0.
    const Case lCases[] = {
        {"a.x and a.y become one parameter of the type at a", "a.x", "a.y", "p1:Int32 p0_mergedparams:Vec2",
         "p1=other@* merged=s@a", "reader.p@x | reader.p@y"},
        {"the same path twice gives the datum's whole type", "*", "*", "p1:Int32 p0_mergedparams:SAB",
         "p1=other@* merged=s@*", "reader.p@* | reader.p@*"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // Merging alters both graphs, so each case needs fresh ones; the framework itself runs
        // these two only once per test.
        TearDown();
        SetUp();
        const bool lWhole = std::string(lCase.mFirstPath) == "*";
        const std::string lType = lWhole ? "SAB" : "Float";
        CalleeParameter("p0", lType);
        CalleeParameter("p1", "Int32");
        // An unrelated parameter stands between the two that merge, so they need not be neighbours
        // and the remaining binding has to shift with its parameter.
        CalleeParameter("p2", lType);
        core::BindOperator* lCall = Bind(G(), mCallee, false, {In("p0", lType), In("p1", "Int32"), In("p2", lType)});
        core::Data* lSource = Local("s", "SAB");
        core::Data* lOther = Local("other", "Int32");
        link(lCall, "p0", lSource, lCase.mFirstPath);
        link(lCall, "p1", lOther);
        link(lCall, "p2", lSource, lCase.mSecondPath);
        EXPECT_TRUE(MergeOnly());
        EXPECT_EQ(Parameters(), lCase.mParameters);
        EXPECT_EQ(Bindings(lCall), lCase.mBindings);
        // Index 1 is the merged parameter, since p1 now comes first.
        EXPECT_EQ(Connectors(mCallee->GetParameters()[1]), lCase.mMergedAccesses);
        EXPECT_EQ(Connectors(lSource), std::string("w.out@* | bind.merged@") + (lWhole ? "*" : "a"));
        ExpectBindingsMatchParameters({lCall});
        ExpectValid(G());
        ExpectValid(mCallee);
    }
}

TEST_F(ParameterOptimizerTest, BindingsThatDoNotMerge) {
    struct Case {
        const char* mName;
        std::function<void()> mBuild;
    };
    const Case lCases[] = {
        {"a second caller feeds the bindings from two data",
         [&] {
             core::BindOperator* lFirst = Bind(G(), mCallee, false, {In("p0", "Float"), In("p1", "Float")}, "first");
             core::BindOperator* lSecond = Bind(G(), mCallee, false, {In("p0", "Float"), In("p1", "Float")}, "second");
             // The first caller alone would allow a merge, as x and y belong to one datum. The
             // second caller has no single datum to pass, and a callee's parameters must suit all
             // its callers.
             core::Data* lShared = Local("shared", "Vec2");
             link(lFirst, "p0", lShared, "x");
             link(lFirst, "p1", lShared, "y");
             core::Data* lOne = Local("one", "Float");
             core::Data* lTwo = Local("two", "Float");
             link(lSecond, "p0", lOne);
             link(lSecond, "p1", lTwo);
         }},
        {"one binding reads, the other writes",
         [&] {
             core::BindOperator* lCall = Bind(G(), mCallee, false, {In("p0", "Float"), Out("p1", "Float")});
             core::Data* lShared = Local("shared", "Vec2");
             link(lCall, "p0", lShared, "x");
             link(lCall, "p1", lShared, "y");
         }},
        {"a binding named with %, an unconnected one and the result binding",
         [&] {
             core::BindOperator* lCall =
                 Bind(G(), mCallee, false, {In("%p0", "Float"), In("p1", "Float"), In("p2", "Float"), In("p3", "Float")});
             core::Data* lShared = Local("shared", "Vec2");
             core::Data* lOther = Local("other", "Vec2");
             link(lCall, "%p0", lShared, "x");
             link(lCall, "p1", lShared, "y");
             link(lCall, "p3", lOther, "x");
             link(lCall, "p2", lOther, "y");
             // Binding 3 is p3, which shares its datum with p2. Making it the result binding takes
             // away p2's only partner, just as the % name takes away p1's.
             lCall->SetResultBinding(3, core::TypePath::kRootPath);
         }},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        CalleeParameter("p0", "Float");
        // The words "writes" and "result" in a case's name select the callee's parameters, so
        // renaming a case can change what it tests.
        CalleeParameter("p1", "Float", std::string(lCase.mName).find("writes") != std::string::npos);
        if (std::string(lCase.mName).find("result") != std::string::npos) {
            CalleeParameter("p2", "Float");
            CalleeParameter("p3", "Float");
        }
        // Runs after SetUp because the builders read the callee when called, not when the table is
        // made.
        lCase.mBuild();
        const std::string lBefore = graphtest::Snapshot(*G()) + Parameters();
        EXPECT_FALSE(MergeOnly());
        EXPECT_EQ(graphtest::Snapshot(*G()) + Parameters(), lBefore);
    }
}

TEST_F(ParameterOptimizerTest, GroupingBuckets) {
    core::Data* lAlone = Local("alone", "Float");
    core::Data* lFirst = Local("first", "Float");
    core::Data* lSecond = Local("second", "Int32");
    // Colours are set by hand to test the grouping step without classification.
    lAlone->mColor = 8;
    lFirst->mColor = 9;
    lSecond->mColor = 9;
    Info lInfo;
    // One past the highest colour in use, 9, as classification would leave it.
    lInfo.mNextColor = 10;
    core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
    bool lChanged = false;
    ASSERT_EQ(lOptimizer.GroupData(G(), lInfo, lChanged), 0);
    EXPECT_TRUE(lChanged);
    // A class with a single datum is left alone; a struct of one member would gain nothing.
    EXPECT_EQ(Find(G(), "alone_grouped"), nullptr);
    core::Data* lGrouped = Find(G(), "first_grouped");
    ASSERT_NE(lGrouped, nullptr);
    // Data of different types can share a struct; only the colour counts, and the members follow
    // the order of the data.
    EXPECT_EQ(lGrouped->GetType().GetName(), "__unnamed__{m0:Float,m1:Int32}");
    EXPECT_EQ(Connectors(lGrouped), "w.out@m0 | w.out@m1");
    EXPECT_EQ(Connectors(lFirst), "");
    EXPECT_EQ(Connectors(lAlone), "w.out@*");
    // A parameter cannot be grouped.
    core::ParameterData* lParameter = Input("p", "Float");
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lOptimizer.GroupDataBucket(G(), {lParameter, lAlone}); }),
              "!IsA<ParameterData>( pSampleBlock )");
}

TEST_F(ParameterOptimizerTest, CallTree) {
    CalleeParameter("p0", "Float");
    core::Graph* lOther = NewGraph("other");
    core::BindOperator* lFirst = Bind(G(), mCallee, false, {In("p0", "Float")}, "first");
    core::BindOperator* lSecond = Bind(G(), mCallee, false, {In("p0", "Float")}, "second");
    core::BindOperator* lTerm = Bind(G(), lOther, false, {}, "term");
    lTerm->SetTermOnly(true);
    Bind(G(), NewGraph("controlled"), true, {}, "controller");
    new core::BindOperator(Id("unbound"), T("Fn"), G());
    core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
    ASSERT_EQ(lOptimizer.BuildCallTree(G()), 0);
    const Info* lRoot = lOptimizer.FindInfo(G());
    // The exact comparison also shows that the term-only, controlling and unbound operators are
    // not among the callees.
    EXPECT_EQ(lRoot->mCallees, (std::vector<core::BindOperator*>{lFirst, lSecond}));
    EXPECT_TRUE(lRoot->mCallers.empty());
    EXPECT_EQ(lOptimizer.FindInfo(mCallee)->mCallers, (std::vector<core::BindOperator*>{lFirst, lSecond}));
    // The term-only call leads into its graph but is no caller.
    ASSERT_NE(lOptimizer.FindInfo(lOther), nullptr);
    EXPECT_TRUE(lOptimizer.FindInfo(lOther)->mCallers.empty());
    // Index 2 is the third graph made, after "callee" and "other": the controlled one, which the
    // call tree does not enter.
    EXPECT_EQ(lOptimizer.FindInfo(mGraphs[2].get()), nullptr);
}

TEST_F(ParameterOptimizerTest, RootWithoutCalls) {
    core::Data* lD = Local("d", "Float");
    const std::string lBefore = graphtest::Snapshot(*G());
    core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
    std::uint64_t lPasses = 0;
    lOptimizer.SetPassObserver([&](std::uint64_t in_uPass) { lPasses = in_uPass; });
    EXPECT_EQ(lOptimizer.Run(), 0);
    // The first pass finds nothing to change, so the loop ends there.
    EXPECT_EQ(lPasses, 1u);
    EXPECT_EQ(graphtest::Snapshot(*G()), lBefore);
    EXPECT_EQ(lD->mColor, 0u);
}

TEST_F(ParameterOptimizerTest, PassesAreBounded) {
    for (const char* lName : {"a", "b"})
        CalleeParameter(lName, "Float");
    core::BindOperator* lCall = Bind(G(), mCallee, false, {In("a", "Float"), In("b", "Float")});
    link(lCall, "a", Local("d1", "Float"));
    link(lCall, "b", Local("d2", "Float"));
    core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
    // The first pass groups d1 and d2, which calls for a second pass that the limit forbids.
    lOptimizer.SetPassLimit(1);
    EXPECT_THROW(lOptimizer.Run(), quill::compiler::InternalError);
}

// A group naming a binding the call lacks.
TEST_F(ParameterOptimizerTest, GroupBeyondTheBindings) {
    for (const char* lName : {"a", "b"})
        CalleeParameter(lName, "Float");
    // The callee's group is {0, 1} but this call has only binding 0, so index 1 fails the check
    // when the root is classified.
    Bind(G(), mCallee, false, {In("a", "Float")});
    core::ParameterOptimizer lOptimizer(G(), nullptr, nullptr);
    ASSERT_EQ(lOptimizer.BuildCallTree(G()), 0);
    ASSERT_EQ(lOptimizer.ClassifyGraph(mCallee), 0);
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lOptimizer.ClassifyGraph(G()); }),
              "*portit < pCurrBind->GetNbBindings()");
}

// Before a merged binding is inserted, every caller must have one binding per parameter.
TEST_F(ParameterOptimizerTest, CallerWithTooFewBindings) {
    for (const char* lName : {"a", "b", "c"})
        CalleeParameter(lName, "Float");
    core::BindOperator* lCall = Bind(G(), mCallee, false, {In("a", "Float"), In("b", "Float")});
    // Bindings a and b must be mergeable, or merging would stop before it reaches the check; there
    // the call has two bindings against three parameters.
    core::Data* lShared = Local("shared", "Vec2");
    link(lCall, "a", lShared, "x");
    link(lCall, "b", lShared, "y");
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { MergeOnly(); }),
              "pCurrBindOp->GetNbBindings() == in_pGraph->GetParameters().size()");
}

// The environment variable is looked up once per process: each case runs in a child process of
// its own.
TEST_F(ParameterOptimizerTest, EnvironmentDisablesThePhase) {
    // In this style the child starts the test binary anew and repeats the test up to its own
    // EXPECT_EXIT, so no earlier lookup in the parent is inherited.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* lName : {"a", "b"})
        CalleeParameter(lName, "Float");
    core::BindOperator* lCall = Bind(G(), mCallee, false, {In("a", "Float"), In("b", "Float")});
    core::Data* lShared = Local("shared", "Vec2");
    link(lCall, "a", lShared, "x");
    link(lCall, "b", lShared, "y");
    const auto lRunIn = [&](const char* in_pValue) {
        if (in_pValue != nullptr)
            setenv("QUILL_DISABLE_PARAMETER_OPTIMIZATION", in_pValue, 1);
        else
            unsetenv("QUILL_DISABLE_PARAMETER_OPTIMIZATION");
        // This first lookup fixes the answer for the process, so it has to come before the
        // variable is removed.
        const bool lDisabled = core::IsParameterOptimizationDisabled();
        // Changing the variable later in the process changes nothing.
        unsetenv("QUILL_DISABLE_PARAMETER_OPTIMIZATION");
        if (core::OptimizeParameters(G(), nullptr, nullptr) != 0)
            std::exit(3);
        const bool lMerged = mCallee->GetParameters().size() == 1;
        // Exit code 1 means disabled and still two parameters, 0 means enabled and merged into
        // one. Code 2 means that the flag and the result disagree or that the flag changed after
        // the variable was removed; 3, above, means the phase itself failed.
        std::exit(lDisabled == !lMerged && core::IsParameterOptimizationDisabled() == lDisabled ? (lDisabled ? 1 : 0)
                                                                                                 : 2);
    };
    EXPECT_EXIT(lRunIn(""), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(lRunIn("1"), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(lRunIn(nullptr), ::testing::ExitedWithCode(0), "");
}

} // namespace
