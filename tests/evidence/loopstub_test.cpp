// The interpreter's loop solver stub runs a loop body given as two functors, as the C++ stand-in does.
#include <gtest/gtest.h>

#include <string>

#include "examplestubs.h"
#include "vmrun/vmrun_testsupport.h"

namespace {

using namespace quill::vmrun;
using namespace quill::vmrun::test;
using BoundValue = CInstructionTable::BoundValue;

// Builds a small program by hand whose root graph binds two one-job graphs as functors and passes
// them to the loop solver stub, then runs it in the interpreter. StateFunction makes the two
// graphs, and their jobs are answered by lambdas registered beside the example solvers. Control
// goes from the root's job into the stub, from there through each functor into its graph, and
// back. Three finite loops check the result and the number of passes, and an endless one checks
// that the run is stopped.
constexpr std::uint8_t kP0 = 8, kP1 = 9;

// Eight bytes without padding, value last: the stub copies the final bytes of the state into the
// result, so a member after value would be returned in its place.
struct LoopState {
    std::int32_t it;
    float value;
};

// A bound graph of one job: p[1] = job(p[0]) with the state in p[0].
struct StateFunction {
    // The result size has to match what the stub asks of the functor: 1 byte for the condition,
    // the full 8 bytes of the state for the next-state graph.
    StateFunction(TestProgram& io_rProgram, const std::string& in_name, const std::string& in_job,
                  std::uint32_t in_resultSize) {
        Class& lClass = io_rProgram.AddClass(in_name, 2);
        const Address lState = io_rProgram.AddDatum(lClass, in_name + ".state", Address::EParamBase, 8);
        const Address lOut = io_rProgram.AddDatum(lClass, in_name + ".out", Address::EParamBase + 1, in_resultSize);
        // Taken before AddFunction, while the item count still equals the index that the new
        // function will get. Read afterwards it would be one too high, and Entry would point past
        // this graph.
        mIndex = static_cast<std::uint32_t>(io_rProgram.mFunctions.GetNbItems());
        Function& lEvaluate = io_rProgram.AddFunction(lClass, "_EVALUATE");
        Address lDeclared;
        lClass.GetMemoryCompiler().DeclareFunctionVirtual(lDeclared, lEvaluate.GetName(), mIndex);
        Code(lEvaluate).Add(Job(io_rProgram, in_job, {{lState, 8}, {lOut, in_resultSize}}, 1)).Add(MakeReturn());
    }
    Address Entry() const { return Address::Make(Address::EVirtual, mIndex); }
    std::uint32_t mIndex = 0;
};

// 96 bytes, used both for the table data and for the target size in each Bind, so the two cannot
// drift apart.
constexpr std::uint32_t kTableSize = 8 * (5 + 2) + 40;

// The root binds the condition and the next-state graphs as functors of the state and hands
// them to the loop solver: result = the value after the counting loop of the example.
TEST(LoopSolverStub, RunsTheBodyUntilItsConditionIsFalse) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 2);
    const StateFunction lCondition(lProgram, "condition", "loop.condition(*,*)", 1);
    const StateFunction lNext(lProgram, "next", "loop.next(*,*)", 8);
    const Address lInitial = lProgram.AddDatum(lRoot, "initial", Address::EParamBase, 8);
    const Address lResult = lProgram.AddDatum(lRoot, "result", Address::EParamBase + 1, 4);
    // Each functor has its own table, functor datum and output, because both are bound before the
    // loop job starts and stay in use through all its passes.
    const Address lConditionTable = lProgram.AddDatum(lRoot, "condition table", Address::ETemporary, kTableSize);
    const Address lNextTable = lProgram.AddDatum(lRoot, "next table", Address::ETemporary, kTableSize);
    const Address lConditionFunctor = lProgram.AddDatum(lRoot, "condition functor", Address::ETemporary, 56);
    const Address lNextFunctor = lProgram.AddDatum(lRoot, "next functor", Address::ETemporary, 56);
    const Address lConditionOut = lProgram.AddDatum(lRoot, "condition out", Address::ETemporary, 1);
    const Address lNextOut = lProgram.AddDatum(lRoot, "next out", Address::ETemporary, 8);
    // The two binds differ only in table, functor and output. The stub calls a functor with one
    // argument, the state, so only the first parameter register is named.
    const auto lHead = [](SDataReq in_table, Address in_functor, Address in_result) {
        return InstructionRecord(VMOpcode::Bind)
            .Set(FieldId::Target, in_table)
            .Set(FieldId::BindPreconditionCount, 0)
            .Set(FieldId::FirstFreeParameter, 8 + 2)
            .Set(FieldId::Function, in_table)
            .Set(FieldId::Destination, in_functor)
            .Set(FieldId::ParameterRegisters, ByteQuad{kP0, 255, 255, 255})
            .Set(FieldId::Result, in_result);
    };
    // The graph's second parameter is bound to the output datum here, which leaves the state as
    // the one argument to supply per call.
    const BoundValue lConditionValues[] = {{0, lCondition.Entry()}, {kP1, lConditionOut}};
    const BoundValue lNextValues[] = {{0, lNext.Entry()}, {kP1, lNextOut}};
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .AddBind(lHead({lConditionTable, kTableSize}, lConditionFunctor, lConditionOut), lConditionValues)
        .AddBind(lHead({lNextTable, kTableSize}, lNextFunctor, lNextOut), lNextValues)
        .Add(Job(lProgram, "quill::runtime::WhileSolver(*,*,*,*)",
                 {{lInitial, 8}, {lConditionFunctor, 56}, {lNextFunctor, 56}, {lResult, 4}}, 3))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    // The table already holds the loop solver; the two body jobs exist only in this test and are
    // added before the instance is made.
    SolverTable lSolvers = quill::evidence::ExampleSolvers();
    int lBodyRuns = 0;
    lSolvers.Register("loop.condition(*,*)", [&](JobCall& io_rCall) {
        // Counting in the condition is enough to count passes, since the stub calls the condition
        // and the next-state functor once each per pass.
        ++lBodyRuns;
        io_rCall.Write(1, static_cast<std::uint8_t>(io_rCall.Read<LoopState>(0).it + 1 < 10));
    });
    lSolvers.Register("loop.next(*,*)", [](JobCall& io_rCall) {
        const LoopState lState = io_rCall.Read<LoopState>(0);
        io_rCall.Write(1, LoopState{lState.it + 1, lState.value + 0.5f});
    });
    Instance lInstance(lLoaded, lSolvers);
    const struct {
        LoopState mInitial;
        float mResult;
        // From counter 7 the condition sees 8, 9 and 10 and fails on the third, so value is -2 + 3
        // * 0.5 = -0.5. From 40 it fails at once, but the state still advances once.
        int mRuns;
    } kCases[] = {{{0, 1.0f}, 6.0f, 10}, {{7, -2.0f}, -0.5f, 3}, {{40, 0.0f}, 0.5f, 1}};
    for (const auto& rCase : kCases) {
        lBodyRuns = 0;
        Buffers lParameters = {Bytes(rCase.mInitial), Bytes(0.0f)};
        const RunResult lRun = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lRun) << lRun.mError;
        EXPECT_EQ(As<float>(lParameters[1]), rCase.mResult) << rCase.mInitial.it;
        EXPECT_EQ(lBodyRuns, rCase.mRuns) << rCase.mInitial.it;
    }

    // A body whose condition never turns false stops at the run's step limit, which the body's
    // calls share with the run.
    lSolvers.Register("loop.condition(*,*)", [](JobCall& io_rCall) { io_rCall.Write(1, std::uint8_t{1}); });
    Options lShort;
    lShort.mMaxSteps = 1000;
    Instance lForever(lLoaded, lSolvers, lShort);
    Buffers lParameters = {Bytes(LoopState{0, 0.0f}), Bytes(0.0f)};
    const RunResult lRun = lForever.Evaluate(lParameters);
    EXPECT_FALSE(lRun);
    // The text matters: the stub has an iteration limit with another message, and each pass here
    // costs at least four instructions, a job and a return in both graphs, so 1000 steps are gone
    // within 250 passes.
    EXPECT_NE(lRun.mError.find("the step limit of 1000 instructions is reached"), std::string::npos) << lRun.mError;
}

} // namespace
