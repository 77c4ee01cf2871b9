// Tests that graphs after graph optimisation compute, on the test interpreter, what they computed
// before: a solver chain with a constant, a value known at initialisation read on every
// evaluation, two calls of a bound graph with their own state, and a state opened at
// initialisation, stepped on every evaluation and closed at termination, and one partly rewritten.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/vmprogram.h"
#include "quillcompiler/core/transform/graphoptimizer.h"
#include "vmbackend/generatorfixture.h"
#include "vmbackend/runbuffers.h"
#include "vmrun/vmrun.h"

namespace quill::compiler::generatortest {
namespace {

using vmrun::Instance;
using vmrun::JobCall;
using vmrun::SolverTable;

// Builds small graphs, compiles them to VM programs and runs them on the test interpreter, once as
// built and once after graph optimisation, with the same expected results for both. Each test
// hands Load a function that builds its graph, so every run compiles a freshly built one. The
// loaded program goes into an Instance together with a table of solvers written as lambdas, and
// parameters pass in and out through Buffers in the order inputs, then output. Tests that look at
// initialisation or termination call Init before the first Evaluate and Term after the last; state
// lives in the Instance between those calls.
class OptimisedRuns : public GeneratorFixture {
protected:
    // Builds the graphs with in_build (which answers the root), optimises them when asked, compiles
    // and loads the program.
    std::shared_ptr<const vmrun::Program> Load(const std::function<core::Graph*()>& in_build, bool in_bOptimize) {
        core::Graph* lRoot = in_build();
        if (in_bOptimize) {
            // Optimisation changes the graph behind lRoot in place, and the compile step below
            // takes that same root. Zero is the expected answer of both steps.
            const core::GraphOptimizer lOptimizer{TargetPlatform(), OptimizationSettings(), &mFrontEnd};
            EXPECT_EQ(core::OptimizeGraph(lOptimizer, lRoot), 0);
        }
        backend::DataStorage lOutput;
        VMProgramDatabase lDatabase;
        EXPECT_EQ(CompileVMProgram(lRoot, T("Bool"), TargetPlatform(), OptimizationSettings(), &mFrontEnd, &mReporter,
                                   QlwUID(nullptr, false), QlwUID(nullptr, false), lOutput, lDatabase),
                  0);
        // The checks here are EXPECTs because a function that returns a value cannot use ASSERT. A
        // failed load is therefore recorded with its error text, and the null pointer still goes
        // back to the caller.
        std::string lError;
        auto lProgram = vmrun::Program::Load(lOutput.GetBuffer(0), lOutput.GetNeededSize(), lError);
        EXPECT_NE(lProgram, nullptr) << lError;
        return lProgram;
    }
};

TEST_F(OptimisedRuns, SolverChainWithAConstant) {
    const auto lBuild = [this] {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lA = Input(lRoot, "a", "Vec2");
        core::Data* lSum = Datum(lRoot, "sum", "Float");
        core::Data* lScaled = Datum(lRoot, "scaled", "Vec2");
        // Add takes two components of the same input as separate scalar arguments, so the solver
        // reads plain floats at arguments 0 and 1 without an offset.
        Call(lRoot, "a_add", "Add", {In("a", lA, "x"), In("b", lA, "y"), Out("r", lSum)});
        Call(lRoot, "b_scale", "Scale",
             {In("v", lA), In("k", lSum), In("c", Constant(lRoot, "two", "Float", Float(2.0f))), Out("r", lScaled)});
        Copy(lRoot, "c_out", lScaled, Output(lRoot, "out", "Vec2"));
        return lRoot;
    };
    SolverTable lSolvers;
    lSolvers.Register("Add(*,*,*)", [](JobCall& io_rCall) { io_rCall.Write(2, io_rCall.Read<float>(0) + io_rCall.Read<float>(1)); });
    // Argument numbers follow the order of the connections in the Call: 0 is v, 1 is k, 2 is the
    // constant, 3 is r. The second number of Read and the last of Write is a byte offset, so 4
    // reaches the second float of the Vec2.
    lSolvers.Register("Scale(*,*,*,*)", [](JobCall& io_rCall) {
        const float lFactor = io_rCall.Read<float>(1) * io_rCall.Read<float>(2);
        io_rCall.Write(3, io_rCall.Read<float>(0, 0) * lFactor, 0);
        io_rCall.Write(3, io_rCall.Read<float>(0, 4) * lFactor, 4);
    });
    for (const bool lOptimize : {false, true}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "as built");
        Instance lInstance(Load(lBuild, lOptimize), lSolvers);
        const float lIn[2] = {1.0f, 3.0f};
        Buffers lParameters = {Bytes(lIn), Bytes(std::array<float, 2>{})};
        ASSERT_TRUE(lInstance.Evaluate(lParameters));
        const auto lOut = As<std::array<float, 2>>(lParameters[1]);
        // With the input (1, 3) the sum is 4 and the factor 4 * 2 = 8, which gives 1 * 8 = 8 and 3
        // * 8 = 24.
        EXPECT_EQ(lOut[0], 8.0f);
        EXPECT_EQ(lOut[1], 24.0f);
    }
}

// A value known at initialisation that every evaluation reads is computed once and kept.
TEST_F(OptimisedRuns, InitialisationValueReadOnEveryEvaluation) {
    const auto lBuild = [this] {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lX = Input(lRoot, "x", "Float");
        core::Data* lDoubled = Datum(lRoot, "doubled", "Float");
        // The only input of this call is a constant, so its result cannot change between
        // evaluations and may be computed ahead of them. The Add below depends on x and has to run
        // each time.
        Call(lRoot, "a_double", "Double", {In("v", Constant(lRoot, "three", "Float", Float(3.0f))), Out("r", lDoubled)});
        Call(lRoot, "b_add", "Add", {In("a", lDoubled), In("b", lX), Out("r", Output(lRoot, "out", "Float"))});
        return lRoot;
    };
    for (const bool lOptimize : {false, true}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "as built");
        // The counter and the solver that captures it are made anew in each pass, so the counts of
        // the two builds do not mix.
        int lDoublings = 0;
        SolverTable lSolvers;
        lSolvers.Register("Double(*,*)", [&](JobCall& io_rCall) {
            ++lDoublings;
            io_rCall.Write(1, 2.0f * io_rCall.Read<float>(0));
        });
        lSolvers.Register("Add(*,*,*)", [](JobCall& io_rCall) { io_rCall.Write(2, io_rCall.Read<float>(0) + io_rCall.Read<float>(1)); });
        Instance lInstance(Load(lBuild, lOptimize), lSolvers);
        for (const float lValue : {1.0f, 2.0f, 5.0f}) {
            Buffers lParameters = {Bytes(lValue), Bytes(0.0f)};
            ASSERT_TRUE(lInstance.Evaluate(lParameters));
            // Doubling 3 gives 6, so the results are 7, 8 and 11. The later evaluations also show
            // that the kept value is still intact after earlier ones have run.
            EXPECT_EQ(As<float>(lParameters[1]), 6.0f + lValue);
        }
        // Optimised, the doubling runs at initialisation only.
        EXPECT_EQ(lDoublings, lOptimize ? 1 : 3);
    }
}

// Each call keeps its own state across evaluations, also after optimisation: the memory blocks
// of the calls stay where the calls keep their state.
TEST_F(OptimisedRuns, CallsOfABoundGraphKeepTheirState) {
    const auto lBuild = [this] {
        core::Graph* lCallee = NewGraph("step");
        core::Data* lX = Input(lCallee, "x", "Float");
        core::Data* lY = Output(lCallee, "y", "Float");
        // The state belongs to the callee, which is bound twice below, so each binding needs
        // memory of its own for it.
        core::Data* lState = Member(lCallee, "state", "Float");
        Call(lCallee, "accumulate", "Accumulate", {In("x", lX), InOut("s", lState), Out("y", lY)});
        core::Graph* lRoot = NewGraph("root");
        core::Data* lValue = Input(lRoot, "value", "Float");
        core::Data* lMiddle = Datum(lRoot, "middle", "Float");
        core::Data* lResult = Output(lRoot, "result", "Float");
        core::BindOperator* lFirst = Bind(lRoot, "a_first", lCallee);
        Connect(lFirst, In("x", lValue));
        Connect(lFirst, Out("y", lMiddle));
        core::BindOperator* lSecond = Bind(lRoot, "b_second", lCallee);
        Connect(lSecond, In("x", lMiddle));
        Connect(lSecond, Out("y", lResult));
        return lRoot;
    };
    SolverTable lSolvers;
    lSolvers.Register("Accumulate(*,*,*)", [](JobCall& io_rCall) {
        float lSum = io_rCall.Read<float>(1);
        // No call in this graph gives the state a first value, so a reading that is NaN, negative
        // or above a million is taken as an empty sum. The sums of this test stay at 10 or below
        // and are not affected.
        if (std::isnan(lSum) || lSum < 0.0f || lSum > 1.0e6f)
            lSum = 0.0f;
        lSum += io_rCall.Read<float>(0);
        io_rCall.Write(1, lSum);
        io_rCall.Write(2, lSum);
    });
    for (const bool lOptimize : {false, true}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "as built");
        Instance lInstance(Load(lBuild, lOptimize), lSolvers);
        // The inputs 1, 2, 3 give running sums 1, 3, 6 in the first call, and the second call sums
        // those to 1, 4, 10. If both calls shared one state, the very first result would already
        // be 2.
        const float kExpected[] = {1.0f, 4.0f, 10.0f};
        for (int i = 0; i < 3; ++i) {
            Buffers lParameters = {Bytes(static_cast<float>(i + 1)), Bytes(0.0f)};
            ASSERT_TRUE(lInstance.Evaluate(lParameters));
            EXPECT_EQ(As<float>(lParameters[1]), kExpected[i]) << i;
        }
    }
}

TEST_F(OptimisedRuns, StateOpenedSteppedAndClosed) {
    const auto lBuild = [this] {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lState = Member(lRoot, "state", "Int32");
        core::Data* lOut = Output(lRoot, "out", "Int32");
        // The flags tie Open to initialisation and Close to termination, which leaves Step as the
        // only one of the three that runs on an evaluation.
        Call(lRoot, "a_open", "Open", {Out("s", lState)})->SetInitOnly(true);
        Call(lRoot, "b_step", "Step", {InOut("s", lState), Out("r", lOut)});
        Call(lRoot, "c_close", "Close", {InOut("s", lState)})->SetTermOnly(true);
        return lRoot;
    };
    for (const bool lOptimize : {false, true}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "as built");
        int lOpened = 0;
        int lClosed = 0;
        SolverTable lSolvers;
        lSolvers.Register("Open(*)", [&](JobCall& io_rCall) {
            ++lOpened;
            io_rCall.Write(0, std::int32_t{100});
        });
        lSolvers.Register("Step(*,*)", [](JobCall& io_rCall) {
            io_rCall.Write(0, io_rCall.Read<std::int32_t>(0) + 1);
            // Reads the state back after the write above, so the output carries the new value: 101
            // on the first evaluation, not 100.
            io_rCall.Write(1, io_rCall.Read<std::int32_t>(0));
        });
        lSolvers.Register("Close(*)", [&](JobCall& io_rCall) {
            ++lClosed;
            io_rCall.Write(0, std::int32_t{-1});
        });
        Instance lInstance(Load(lBuild, lOptimize), lSolvers);
        Buffers lNone;
        // Initialisation is asked for explicitly and gets no parameters, since Open touches only
        // the state.
        ASSERT_TRUE(lInstance.Init(lNone));
        for (const std::int32_t lExpected : {101, 102, 103}) {
            Buffers lParameters = {Bytes(std::int32_t{0})};
            ASSERT_TRUE(lInstance.Evaluate(lParameters));
            EXPECT_EQ(As<std::int32_t>(lParameters[0]), lExpected);
        }
        // Checked after three evaluations, so it also shows that none of them opened the state
        // again; a second opening would have reset the count to 100 as well.
        EXPECT_EQ(lOpened, 1);
        Buffers lParameters = {Bytes(std::int32_t{0})};
        ASSERT_TRUE(lInstance.Term(lParameters));
        EXPECT_EQ(lClosed, 1);
    }
}

// State as a solver's working space has it: the termination's access (to a part of the state)
// stands before the step's in the state's access order, as the front end places a writer before
// the first reader. The step still reads what the previous evaluation left, and the termination
// what the last one left.
TEST_F(OptimisedRuns, StateWhoseTerminationAccessStandsBeforeTheStep) {
    const auto lBuild = [this] {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lState = Member(lRoot, "state", "Vec2");
        core::Data* lX = Input(lRoot, "x", "Float");
        Call(lRoot, "a_open", "Open", {Out("s", lState)})->SetInitOnly(true);
        // Built before Step on purpose, because the order of building puts this access first. It
        // covers only the y part, so argument 0 of Close starts at byte 4 of the state, and the
        // solver reads it without an offset.
        Call(lRoot, "c_close", "Close", {InOut("s", lState, "y")})->SetTermOnly(true);
        Call(lRoot, "b_step", "Step", {In("v", lX), InOut("s", lState), Out("r", Output(lRoot, "out", "Float"))});
        return lRoot;
    };
    for (const bool lOptimize : {false, true}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "as built");
        float lClosedAt = 0.0f;
        SolverTable lSolvers;
        lSolvers.Register("Open(*)", [](JobCall& io_rCall) {
            io_rCall.Write(0, 100.0f, 0);
            io_rCall.Write(0, 0.0f, 4);
        });
        // The x part accumulates the input and the y part counts the steps. Both are written back,
        // so the next evaluation depends on the whole state having survived.
        lSolvers.Register("Step(*,*,*)", [](JobCall& io_rCall) {
            const float lLast = io_rCall.Read<float>(1, 0) + io_rCall.Read<float>(0);
            const float lSteps = io_rCall.Read<float>(1, 4) + 1.0f;
            io_rCall.Write(1, lLast, 0);
            io_rCall.Write(1, lSteps, 4);
            io_rCall.Write(2, lLast + lSteps);
        });
        lSolvers.Register("Close(*)", [&](JobCall& io_rCall) {
            lClosedAt = io_rCall.Read<float>(0);
            io_rCall.Write(0, -1.0f);
        });
        std::shared_ptr<const vmrun::Program> lProgram = Load(lBuild, lOptimize);
        // Load only records a failure and carries on, so the test stops here before an Instance is
        // made from a null program.
        ASSERT_NE(lProgram, nullptr);
        Instance lInstance(lProgram, lSolvers);
        Buffers lNone;
        ASSERT_TRUE(lInstance.Init(lNone));
        // From (100, 0) with input 1 the state becomes (101, 1), (102, 2), (103, 3), and the sums
        // are 102, 104, 106. Had Close run before the first step, its -1 would have brought the
        // count to 0 and the result to 101.
        for (const float lExpected : {102.0f, 104.0f, 106.0f}) {
            Buffers lParameters = {Bytes(1.0f), Bytes(0.0f)};
            ASSERT_TRUE(lInstance.Evaluate(lParameters));
            EXPECT_EQ(As<float>(lParameters[1]), lExpected);
        }
        Buffers lParameters = {Bytes(0.0f), Bytes(0.0f)};
        ASSERT_TRUE(lInstance.Term(lParameters));
        // Close must see the count left by the third evaluation; 0 would mean that it read the
        // state as Open left it.
        EXPECT_EQ(lClosedAt, 3.0f);
    }
}

// State written whole at initialisation and in part on every evaluation keeps the other part.
TEST_F(OptimisedRuns, StatePartlyRewrittenOnEveryEvaluation) {
    const auto lBuild = [this] {
        core::Graph* lRoot = NewGraph("root");
        core::Data* lState = Member(lRoot, "state", "Vec2");
        core::Data* lX = Input(lRoot, "x", "Float");
        Call(lRoot, "a_start", "Start", {Out("s", lState)})->SetInitOnly(true);
        // Only y is an output of this call, so its single float lands at byte 4 of the state. An
        // optimiser that took this for a write of the whole state could drop the x part that Start
        // left.
        Call(lRoot, "b_wobble", "Wobble", {In("v", lX), Out("y", lState, "y")});
        Call(lRoot, "c_sum", "Sum", {In("s", lState), Out("r", Output(lRoot, "out", "Float"))});
        return lRoot;
    };
    SolverTable lSolvers;
    lSolvers.Register("Start(*)", [](JobCall& io_rCall) {
        io_rCall.Write(0, 10.0f, 0);
        io_rCall.Write(0, 20.0f, 4);
    });
    lSolvers.Register("Wobble(*,*)", [](JobCall& io_rCall) { io_rCall.Write(1, io_rCall.Read<float>(0)); });
    lSolvers.Register("Sum(*,*)", [](JobCall& io_rCall) {
        io_rCall.Write(1, io_rCall.Read<float>(0, 0) + io_rCall.Read<float>(0, 4));
    });
    for (const bool lOptimize : {false, true}) {
        SCOPED_TRACE(lOptimize ? "optimised" : "as built");
        Instance lInstance(Load(lBuild, lOptimize), lSolvers);
        Buffers lNone;
        ASSERT_TRUE(lInstance.Init(lNone));
        for (const float lValue : {1.0f, 2.0f, 3.0f}) {
            Buffers lParameters = {Bytes(lValue), Bytes(0.0f)};
            ASSERT_TRUE(lInstance.Evaluate(lParameters));
            // The 10 comes from Start and must outlast every evaluation, while the 20 is replaced
            // before Sum reads it: 11, 12, 13. A lost write of Wobble would show as 30 on the
            // first evaluation.
            EXPECT_EQ(As<float>(lParameters[1]), 10.0f + lValue);
        }
    }
}

} // namespace
} // namespace quill::compiler::generatortest
