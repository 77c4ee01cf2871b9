// Tests of the preconditioning run: its steps in order, cancel points, failures and their messages.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/graph/conditionaloperators.h"
#include "transform/preconditionfixture.h"

namespace {

using namespace preconditiontest;

class PreconditionDriver : public PreconditionFixture {};

TEST_F(PreconditionDriver, APlainChainPreconditionsInOneRootGroup) {
    core::Data* lFirst = Value("m1", T("Float"));
    Plain("p1", {InputOf("in", "Float")}, lFirst);
    Plain("p2", {lFirst}, OutputOf("out", "Float"));
    EXPECT_EQ(Precondition(), 0);
    EXPECT_EQ(Messages(), "");
    EXPECT_EQ(OperatorTags(), "p1 p2");
    EXPECT_EQ(Joined(mSteps), "build; prune; process; fetches");
}

class PreconditionCases : public PreconditionDriver {
public:
    // A resource that reaches the output: the undefined-parameter check fails.
    void MakeUndefinedResource() { Plain("use", {Resource("%x")}, OutputOf("out", "Float")); }
    void MakeChain() {
        core::Data* lFirst = Value("m1", T("Float"));
        Plain("p1", {InputOf("in", "Float")}, lFirst);
        Plain("p2", {lFirst}, OutputOf("out", "Float"));
    }
    void MakeIf() {
        core::Data* lThen = Value("ft", FunctorOfX());
        Plain("mkthen", {Resource("%x"), InputOf("a", "Float")}, lThen);
        core::Data* lElse = Value("fe", FunctorOfX());
        Plain("mkelse", {Resource("%x")}, lElse);
        auto* lIf = new core::IfOperator(graphtest::Id("if"), T("Int32"), FunctorOfX(), T("Float"), G());
        link(lIf, "condition", InputOf("c", "Int32"));
        link(lIf, "then", lThen);
        link(lIf, "else", lElse);
        link(lIf, "output", OutputOf("out", "Float"));
    }
    // A call of a compound without parameters, and a container access filled back.
    void MakeCallAndContainers() {
        auto* lCompound = new core::Graph(graphtest::Id("c"), G());
        Plain("inner", {}, new core::Data(graphtest::Id("local"), T("Float"), lCompound))->mRequired = true;
        // Plain made the operator in G(): move it into the compound.
        core::Operator* lInner = core::AsA<core::Operator>(FindTag("inner"));
        G()->RemoveContainedData(lInner);
        lCompound->AddContainedData(lInner);
        auto* lCall = new core::BindOperator(graphtest::Id("call"), T("Job"), G());
        lCall->SetCallFlag(true);
        link(lCall, "compound", lCompound);
        core::Data* lElement = MakeData("e", "Float");
        Access("a", InputOf("in", "FloatCloud"), lElement);
        core::Data* lDone = MakeData("d", "Float");
        Plain("p", {lElement}, lDone);
        Fill("f", lDone, OutputOf("out", "FloatCloud"));
    }

    core::Data* FindTag(const std::string& in_tag) {
        for (const auto& [lName, lData] : G()->GetContainedData())
            if (Tag(lData) == in_tag)
                return lData;
        return nullptr;
    }
    std::size_t CountOf(bool (*in_test)(const core::Data*)) {
        std::size_t lCount = 0;
        for (const auto& [lName, lData] : G()->GetContainedData())
            lCount += in_test(lData) ? 1 : 0;
        return lCount;
    }
};

// The flag is read at step 3 (after simplification), at step 10 (after the resource evaluation),
// after the call groups are built and at the start of every pass of a group; each read that finds
// it set answers -10 and stops there.
TEST_F(PreconditionCases, EachReadOfTheCancelFlagStopsThere) {
    struct Case {
        const char* mGraph;
        std::uint32_t mCancelAt; // 0: never
        int mResult;
        const char* mSteps;
        std::size_t mMessages;
    };
    const std::vector<Case> lCases = {
        {"undefined", 1, -10, "", 0},
        {"undefined", 2, -10, "", 0},
        {"undefined", 0, -1, "", 2},
        {"chain", 3, -10, "build", 0},
        {"chain", 4, -10, "build; prune", 0},
        {"chain", 5, 0, "build; prune; process; fetches", 0},
        {"chain", 0, 0, "build; prune; process; fetches", 0},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(std::string(lCase.mGraph) + " cancelled at read " + std::to_string(lCase.mCancelAt));
        TearDown();
        SetUp();
        mSteps.clear();
        mReporter.mMessages.clear();
        if (std::string(lCase.mGraph) == "chain")
            MakeChain();
        else
            MakeUndefinedResource();
        std::unique_ptr<core::Preconditioner> lPreconditioner = MakePreconditioner();
        lPreconditioner->SetCancelProbe([&](std::uint32_t in_uRead) { return in_uRead == lCase.mCancelAt; });
        EXPECT_EQ(lPreconditioner->Run(G()), lCase.mResult);
        EXPECT_EQ(Joined(mSteps), lCase.mSteps);
        EXPECT_EQ(mReporter.mMessages.size(), lCase.mMessages) << Messages();
    }
}

// A flag set before the call still lets inlining and simplification run; no evaluation does, so
// the scope converters stay.
TEST_F(PreconditionCases, AFlagSetBeforehandStopsAfterInliningAndSimplification) {
    MakeCallAndContainers();
    bool lCancel = true;
    EXPECT_EQ(core::PreconditionGraph(G(), mPlatform, mSettings, nullptr, &lCancel, &mReporter), -10);
    EXPECT_EQ(CountOf([](const core::Data* in_pData) { return core::IsA<core::BindOperator>(in_pData); }), 0u);
    EXPECT_NE(FindTag("inner"), nullptr);
    EXPECT_EQ(CountOf([](const core::Data* in_pData) { return core::IsA<core::SIMDScopeConverter>(in_pData); }), 2u);
    EXPECT_EQ(Messages(), "");
}

// An exception of the call-group steps is reported once, at level 0, and answered -1; here a
// step observer raises it after the pruning.
TEST_F(PreconditionCases, AnExceptionOfTheCallGroupStepsIsReportedAndAnsweredMinusOne) {
    MakeIf();
    std::unique_ptr<core::Preconditioner> lPreconditioner = MakePreconditioner();
    lPreconditioner->SetStepObserver([](const char* in_pStep, const core::CallGroupGraph&) {
        if (std::string(in_pStep) == "prune")
            throw std::runtime_error("the groups are pruned");
    });
    EXPECT_EQ(lPreconditioner->Run(G()), -1);
    ASSERT_EQ(mReporter.mMessages.size(), 1u) << Messages();
    EXPECT_EQ(Messages(), "0: Internal compiler error: the groups are pruned");
}

// Exceptions before the call-group steps leave the run: the entry point reports them.
TEST_F(PreconditionCases, AContainerErrorOfTheSIMDEvaluationLeavesTheRun) {
    graphtest::TestOperator* lAccess = MakeOperator("a", {graphtest::In("c", "Float"), graphtest::Out("e", "Float")});
    lAccess->SetScopeChange(core::EContainerScopeChange_Refine);
    link(lAccess, "c", InputOf("in", "Float"));
    link(lAccess, "e", OutputOf("out", "Float"));
    EXPECT_EQ(evaluator2test::CompilerErrorText([&] { Precondition(); }),
              "Container error; Operators filling containers need precisely one container input. @ a");
    EXPECT_EQ(Messages(), "");
}

// A container read whole into a plain output keeps its converter through the conversion (no fill
// closes its scope); no backend could run it.
TEST_F(PreconditionCases, AScopeConverterLeftAfterTheConversionIsAContainerError) {
    Access("a", InputOf("in", "FloatCloud"), OutputOf("out", "Float"));
    EXPECT_EQ(evaluator2test::CompilerErrorText([&] { Precondition(); }),
              "Container error; container scope conversion left a scope converter. @ a");
}

TEST_F(PreconditionCases, UsesResourcesOrFunctors) {
    struct Case {
        const char* mName;
        std::function<void()> mMake;
        bool mUses;
    };
    const std::vector<Case> lCases = {
        {"nothing", [] {}, false},
        {"plain values", [this] { MakeChain(); }, false},
        {"a resource fetch", [this] { Resource("%x"); }, true},
        {"a port reading a functor", [this] { Plain("p", {Value("f", T("Fn"))}, nullptr); }, true},
        {"a port reading a functor inside a struct", [this] { Plain("p", {Value("s", T("WithFn"))}, nullptr); }, true},
        {"a port writing a functor", [this] { Plain("p", {}, Value("f", T("Fn"))); }, false},
        // A bind operator's "compound" port reads the functor-typed graph: any call is inlined.
        {"a call", [this] { (new core::BindOperator(graphtest::Id("call"), T("Job"), G()))->SetCallFlag(true); }, true},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        lCase.mMake();
        EXPECT_EQ(core::Preconditioner::UsesResourcesOrFunctors({G()}), lCase.mUses);
        // Only the graphs of the list count, in order.
        core::Graph lEmpty(graphtest::Id("empty"), T("Job"));
        EXPECT_EQ(core::Preconditioner::UsesResourcesOrFunctors({&lEmpty, G()}), lCase.mUses);
        EXPECT_FALSE(core::Preconditioner::UsesResourcesOrFunctors({&lEmpty}));
    }
}

} // namespace
