// The stand-in runtime's solvers that generated programs call: the loop and the serialise-execute solver.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include <quillruntime/runtime.h>

namespace {

using quill::runtime::VersionNumber;
using quill::runtime::VersionState;

struct LoopState {
    std::int32_t it;
    float value;
};

// The body of the example's counting loop: the counter goes up by one, the value by 0.5, and the
// loop goes on while the new counter is below 10.
TEST(RuntimeStandIn, TheLoopRunsTheBodyUntilItsConditionIsFalse) {
    const auto lCondition = [](const LoopState& in_rState, VersionState&, VersionNumber, bool, bool) {
        // Tests the counter that lNext is about to produce, not the current one, so the pass that
        // starts at 9 is the last.
        return in_rState.it + 1 < 10;
    };
    const auto lNext = [](const LoopState& in_rState, VersionState&, VersionNumber, bool, bool) {
        // Steps of 0.5 are exact in binary floating point, which is why the results can be
        // compared with EXPECT_EQ.
        return LoopState{in_rState.it + 1, in_rState.value + 0.5f};
    };
    const struct {
        LoopState mInitial;
        float mResult;
    } kCases[] = {
        {{0, 1.0f}, 6.0f},   // ten runs
        {{7, -2.0f}, -0.5f}, // three
        {{9, 0.0f}, 0.5f},   // the body runs once even when it stops at once
        {{40, 0.0f}, 0.5f},
    };
    for (const auto& rCase : kCases) {
        float lResult = 0.0f;
        quill::runtime::WhileSolver(rCase.mInitial, lCondition, lNext, lResult);
        EXPECT_EQ(lResult, rCase.mResult) << rCase.mInitial.it;
    }
}

TEST(RuntimeStandIn, TheLoopHandsTheFunctorsTheEvaluationsVersionState) {
    VersionState lState;
    // The address of a local is installed, so it has to be taken out again before this test
    // returns.
    quill::runtime::SetLocalVersionState(&lState);
    std::vector<const VersionState*> lSeen;
    const auto lCondition = [&](const LoopState&, VersionState& io_rState, VersionNumber, bool, bool) {
        // Addresses are recorded rather than contents, so a copy of the version state would fail
        // the comparison below.
        lSeen.push_back(&io_rState);
        return false;
    };
    const auto lNext = [](const LoopState& in_rState, VersionState&, VersionNumber, bool, bool) { return in_rState; };
    float lResult = 0.0f;
    quill::runtime::WhileSolver(LoopState{0, 2.5f}, lCondition, lNext, lResult);
    // Reset ahead of the checks, so that no later test finds a pointer to this test's dead local.
    quill::runtime::SetLocalVersionState(nullptr);
    EXPECT_EQ(lResult, 2.5f);
    // Exactly one entry: the condition answers false on its first call and must not be asked
    // again.
    EXPECT_EQ(lSeen, (std::vector<const VersionState*>{&lState}));
}

TEST(RuntimeStandIn, ALoopThatNeverEndsStopsWithAnError) {
    const auto lForever = [](const LoopState&, VersionState&, VersionNumber, bool, bool) { return true; };
    // The state never changes, so only a limit on the number of passes can end this loop.
    const auto lSame = [](const LoopState& in_rState, VersionState&, VersionNumber, bool, bool) { return in_rState; };
    float lResult = 0.0f;
    EXPECT_THROW(quill::runtime::WhileSolver(LoopState{0, 0.0f}, lForever, lSame, lResult), std::runtime_error);
}

TEST(RuntimeStandIn, SerialiseExecuteCallsTheStepsInOrderAndAnswersTrue) {
    std::vector<int> lOrder;
    using Step = std::function<void(VersionState&, VersionNumber, bool)>;
    std::array<Step, 3> lSteps;
    // Each step captures its i by value; a reference would dangle once the loop ends, and the
    // order could not be told.
    for (int i = 0; i < 3; ++i)
        lSteps[static_cast<std::size_t>(i)] = [&lOrder, i](VersionState&, VersionNumber, bool) { lOrder.push_back(i); };
    bool lDone = false;
    QuillSerializeExecute_Solve(lSteps, lDone);
    EXPECT_TRUE(lDone);
    EXPECT_EQ(lOrder, (std::vector<int>{0, 1, 2}));
    std::array<Step, 0> lNone;
    // Set back to false so that the answer for an empty array must come from the second call and
    // not be left over from the first.
    lDone = false;
    QuillSerializeExecute_Solve(lNone, lDone);
    EXPECT_TRUE(lDone);
}

} // namespace
