// Tests of the evaluator framework through a logging evaluator: passes per level, visits and updates.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/evaluatorfixture.h"
#include "quillcompiler/core/analysis/baseevaluator.h"
#include "quillcompiler/exceptions.h"

namespace {

namespace core = quill::compiler::core;
using evaluatortest::ConditionText;
using graphtest::In;
using graphtest::Out;
using graphtest::Tag;

// Logs what the framework hands it: "init d", "visit o@3 [in={a:3}]", "update d {(root):3}".
template <int N>
class ProbeEvaluator : public core::BaseEvaluator<core::SExecutionCondition, N> {
    using Base = core::BaseEvaluator<core::SExecutionCondition, N>;

public:
    using typename Base::Payloads;

    // Both base arguments stay null; the conditions reach the framework through
    // SetExecutionConditions in Run.
    ProbeEvaluator() : Base(nullptr, nullptr) {}

    // Reset is reached only when the evaluation returns. An exception leaves before it, and
    // BrokenInputsRaise runs the same evaluator again after such a throw.
    int Run(core::Graph* in_pGraph, std::int32_t in_iLevel, Payloads& io_rParameters) {
        // Tests have to fill mConditions before they call Run.
        this->SetExecutionConditions(&mConditions);
        const int lResult = this->EvaluateToFixedPoint(in_pGraph, in_iLevel, io_rParameters);
        this->Reset();
        return lResult;
    }

    std::vector<std::string> mLog;
    // Initial payload texts by datum tag; other data start empty.
    std::map<std::string, std::string> mInitial;
    // UpdateData asks for another pass while the pass number is below this.
    std::uint64_t mUnstableUntil = 0;
    // Keyed by operator port. A write-only port needs an entry here, or the run raises "lookup !=
    // end()"; the tests give read ports none.
    core::ExecutionConditionMap mConditions;

protected:
    // Called for operators as well as for data, so the log holds "init o" next to "init d". The
    // payload is cleared first, which leaves it empty for a tag without an entry in mInitial.
    void InitData(core::Data* in_pData, core::ExecutionConditionMask& io_rPayload) override {
        mLog.push_back("init " + Tag(in_pData));
        io_rPayload.Clear();
        const auto lInitial = mInitial.find(Tag(in_pData));
        if (lInitial != mInitial.end())
            io_rPayload = evaluatortest::Conditions(in_pData->GetType(), lInitial->second);
    }
    // Leaves the payload as it is and steers only the number of passes. With mUnstableUntil = 3 at
    // level 1, passes 1 and 2 clear mStable and pass 3 does not, which gives three visits.
    bool UpdateData(core::Data* in_pData, core::ExecutionConditionMask& io_rPayload) override {
        mLog.push_back("update " + Tag(in_pData) + " " + ConditionText(io_rPayload));
        if (this->mIteration < mUnstableUntil)
            this->mStable = false;
        return true;
    }
    // Logs mExecutionLevel, the level of this visit, which can differ from the level asked for: an
    // init-only operator in a level 3 run is logged with "@1".
    bool EvaluateOperator(core::Operator* in_pOperator, Payloads& io_rPayloads) override {
        std::string lLine = "visit " + Tag(in_pOperator) + "@" + std::to_string(this->mExecutionLevel) + " [";
        // The payload at an index belongs to the port at the same index; without ports the
        // brackets stay empty.
        for (std::size_t lIndex = 0; lIndex < io_rPayloads.size(); ++lIndex)
            lLine += (lIndex != 0 ? " " : "") + in_pOperator->GetPorts()[lIndex]->GetName() + "=" +
                     ConditionText(io_rPayloads[lIndex].mMask);
        mLog.push_back(lLine + "]");
        return true;
    }
};

class EvaluatorFrameworkTest : public evaluatortest::EvaluatorFixture {
protected:
    // Gives the evaluator one payload per graph parameter, as the framework demands, and returns
    // the result and the log as one text, such as "0: init o; visit o@3 []". The payloads are
    // dropped on return, so a test that inspects them calls the evaluator's own Run. The log is
    // not cleared, so a second run would append to it.
    template <int N>
    std::string Run(ProbeEvaluator<N>& io_rEvaluator, std::int32_t in_iLevel) {
        typename ProbeEvaluator<N>::Payloads lParameters(G()->GetParameters().size());
        for (std::size_t lIndex = 0; lIndex < lParameters.size(); ++lIndex)
            lParameters[lIndex].mMask.ResetWhole(G()->GetParameters()[lIndex]->GetType(), {0});
        const int lResult = io_rEvaluator.Run(G(), in_iLevel, lParameters);
        return std::to_string(lResult) + ": " + Joined(io_rEvaluator.mLog);
    }
    // Counts the entries that start with the prefix. "visit o" counts visits of o at every level,
    // "visit o@3" only those at level 3; it would also match an operator named "o2".
    std::size_t Count(const std::vector<std::string>& in_log, const std::string& in_prefix) {
        std::size_t lCount = 0;
        for (const std::string& lLine : in_log)
            lCount += lLine.rfind(in_prefix, 0) == 0 ? 1 : 0;
        return lCount;
    }
};

// Not even InitData is called at level 0, hence the empty log.
TEST_F(EvaluatorFrameworkTest, LevelZeroRunsNoPassAndLeavesTheParametersAlone) {
    core::ParameterData* lIn = Input("x");
    link(MakeOperator("o", {In("in", "SABC")}), "in", lIn);
    ProbeEvaluator<0> lEvaluator;
    ProbeEvaluator<0>::Payloads lParameters(1);
    lParameters[0].mMask = evaluatortest::Conditions(T("SABC"), "{a:2}");
    EXPECT_EQ(lEvaluator.Run(G(), 0, lParameters), 0);
    EXPECT_TRUE(lEvaluator.mLog.empty());
    EXPECT_EQ(ConditionText(lParameters[0].mMask), "{a:2}");
    EXPECT_FALSE(lParameters[0].mChanged);
}

// In each case o writes the member datum m, and p reads m and writes the output y. Only o carries
// the flag under test.
TEST_F(EvaluatorFrameworkTest, PassesPerLevelAndVisitLevels) {
    struct Case {
        const char* mName;
        std::int32_t mLevel;
        std::uint64_t mUnstableUntil;
        const char* mFlag; // "init", "term" or ""
        std::size_t mVisits;
        const char* mVisitLevel;
    };
    // The first two rows ask for more passes through mUnstableUntil = 5 and still get one; only
    // level 1 heeds the request.
    const Case lCases[] = {
        {"level 3 runs one pass though unstable", 3, 5, "", 1, "@3"},
        {"level 2 runs one pass", 2, 5, "", 1, "@2"},
        {"level 1 repeats until stable", 1, 3, "", 3, "@1"},
        {"init-only operator at level 3", 3, 0, "init", 1, "@1"},
        {"term-only operator at level 3", 3, 0, "term", 1, "@2"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The fixture sets up once per test, so each case renews the graph by hand. Pointers into
        // the previous graph must not be used afterwards.
        TearDown();
        SetUp();
        core::ParameterData* lOut = Output("y");
        core::Data* lMember = MakeData("m", "SABC");
        lMember->SetMemberData(true);
        graphtest::TestOperator* lOperator = MakeOperator("o", {Out("out", "SABC")});
        if (std::string(lCase.mFlag) == "init")
            lOperator->SetInitOnly(true);
        if (std::string(lCase.mFlag) == "term")
            lOperator->SetTermOnly(true);
        graphtest::TestOperator* lReader = MakeOperator("p", {In("in", "SABC"), Out("out", "SABC")});
        link(lOperator, "out", lMember);
        link(lReader, "in", lMember);
        link(lReader, "out", lOut);
        ProbeEvaluator<0> lEvaluator;
        lEvaluator.mUnstableUntil = lCase.mUnstableUntil;
        // Both ports are write-only, so each needs its conditions even though only the visits of o
        // are counted.
        lEvaluator.mConditions[PortOf(lOperator, "out")] = evaluatortest::Conditions(T("SABC"), "{(root):3}");
        lEvaluator.mConditions[PortOf(lReader, "out")] = evaluatortest::Conditions(T("SABC"), "{(root):3}");
        // The first character is enough: a negative result would start with "-".
        EXPECT_EQ(Run(lEvaluator, lCase.mLevel).substr(0, 1), "0");
        EXPECT_EQ(Count(lEvaluator.mLog, "visit o"), lCase.mVisits);
        // Equal to the count over all levels, so no visit of o ran at another level.
        EXPECT_EQ(Count(lEvaluator.mLog, "visit o" + std::string(lCase.mVisitLevel)), lCase.mVisits);
        // Member data are initialised in the first pass only.
        EXPECT_EQ(Count(lEvaluator.mLog, "init m"), 1U);
    }
}

TEST_F(EvaluatorFrameworkTest, AnOperatorWithoutPortsIsVisitedWithNoPayloads) {
    MakeOperator("o", {});
    ProbeEvaluator<0> lEvaluator;
    EXPECT_EQ(Run(lEvaluator, 3), "0: init o; visit o@3 []");
}

// x covers a and y covers b, each whole with condition 3. Together they make {a:3, b:3}, which o2
// receives simplified to {(root):3}. o1 has a single connection and receives the same portions
// unsimplified.
TEST_F(EvaluatorFrameworkTest, TwoConnectionsOfAPortAreSimplifiedOneIsNot) {
    core::Data* lX = MakeData("x", "Vec2");
    core::Data* lY = MakeData("y", "Int32");
    core::Data* lZ = MakeData("z", "SAB");
    graphtest::TestOperator* lTwo = MakeOperator("o2", {In("in", "SAB")});
    LinkAt(lTwo, "in", "a", lX, "*");
    LinkAt(lTwo, "in", "b", lY, "*");
    link(MakeOperator("o1", {In("in", "SAB")}), "in", lZ);
    ProbeEvaluator<0> lEvaluator;
    lEvaluator.mInitial = {{"x", "{(root):3}"}, {"y", "{(root):3}"}, {"z", "{a:3, b:3}"}};
    // Searched by substring, so the test does not depend on the order in which o1 and o2 are
    // visited.
    const std::string lLog = Run(lEvaluator, 3);
    EXPECT_NE(lLog.find("visit o1@3 [in={a:3, b:3}]"), std::string::npos) << lLog;
    EXPECT_NE(lLog.find("visit o2@3 [in={(root):3}]"), std::string::npos) << lLog;
}

// The datum starts as {(root):3} and the port writes a and b. Forward, both are taken out,
// whatever their conditions, and {c:3} is left; in reverse the visit still sees {(root):3}.
TEST_F(EvaluatorFrameworkTest, WrittenPortionIsRemovedBeforeTheVisitOnlyAlongTheFlow) {
    const auto Build = [&]() {
        core::Data* lD = MakeData("d", "SABC");
        graphtest::TestOperator* lOperator = MakeOperator("o", {Out("out", "SABC")});
        link(lOperator, "out", lD);
        return PortOf(lOperator, "out");
    };
    {
        core::OperatorPort* lPort = Build();
        ProbeEvaluator<0> lForward;
        lForward.mInitial = {{"d", "{(root):3}"}};
        lForward.mConditions[lPort] = evaluatortest::Conditions(T("SABC"), "{a:1, b:3}");
        EXPECT_EQ(Run(lForward, 3), "0: init d; init o; visit o@3 [out={c:3}]");
    }
    // The reverse run needs a new graph and a new port, since the map is keyed by the port's
    // address.
    TearDown();
    SetUp();
    {
        core::OperatorPort* lPort = Build();
        ProbeEvaluator<1> lReverse;
        lReverse.mInitial = {{"d", "{(root):3}"}};
        lReverse.mConditions[lPort] = evaluatortest::Conditions(T("SABC"), "{a:1, b:3}");
        EXPECT_EQ(Run(lReverse, 3), "0: init d; init o; visit o@3 [out={(root):3}]");
    }
}

TEST_F(EvaluatorFrameworkTest, BrokenInputsRaise) {
    core::Data* lMember = MakeData("m", "SABC");
    lMember->SetMemberData(true);
    core::Data* lRead = MakeData("r", "SABC");
    graphtest::TestOperator* lOperator = MakeOperator("o", {Out("out", "SABC")});
    link(lOperator, "out", lMember);
    link(MakeOperator("p", {In("in", "SABC")}), "in", lRead);
    ProbeEvaluator<0> lEvaluator;
    lEvaluator.mConditions[PortOf(lOperator, "out")] = evaluatortest::Conditions(T("SABC"), "{(root):3}");
    // No pass number of a finite run reaches this value, so the evaluation never becomes stable
    // and has to end by raising.
    lEvaluator.mUnstableUntil = ~std::uint64_t(0);
    // The graph has no parameters yet, so an empty list passes the size check and the first error
    // comes from the missing fixed point.
    ProbeEvaluator<0>::Payloads lNone;
    EXPECT_THROW(lEvaluator.Run(G(), 1, lNone), quill::compiler::InternalError);

    // One parameter now stands against no payloads.
    Input("x");
    ProbeEvaluator<0> lMismatch;
    // The port of o has no conditions here either, so this text also shows that the sizes are
    // checked before the lookup.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lMismatch.Run(G(), 3, lNone); }),
              "io_rParameterData.size() == in_pGraph->GetParameters().size()");
    // A write-only port without conditions.
    ProbeEvaluator<0>::Payloads lOne(1);
    lOne[0].mMask.ResetWhole(T("SABC"), {0});
    lMismatch.mConditions.clear();
    // With one payload for the one parameter, the run gets as far as looking up the port of o.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lMismatch.Run(G(), 3, lOne); }), "lookup != end()");
}

} // namespace
