// Generated programs run on the test interpreter compute what their graphs mean: solver chains,
// calls of a bound graph with its own state, INIT and TERM sections, switches, bound functors
// called with arguments, and a long call chain.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/vmprogram.h"
#include "vmbackend/generatorfixture.h"
#include "vmbackend/runbuffers.h"
#include "vmrun/vmrun.h"

namespace quill::compiler::generatortest {
namespace {

using vmrun::Instance;
using vmrun::JobCall;
using vmrun::RunResult;
using vmrun::SolverTable;

// A test builds a root graph, compiles and loads it with Load, registers C++ lambdas for the
// solvers it calls and evaluates an Instance. The parameter buffers follow the order in which the
// root's Input and Output data were made: an input followed by an output means buffers 0 and 1.
class GeneratedRuns : public GeneratorFixture {
protected:
    // Compiles the root graph (post-bytecode optimisation as asked) and loads it.
    std::shared_ptr<const vmrun::Program> Load(core::Graph* in_pRoot, bool in_bPostBytecode = true) {
        backend::DataStorage lOutput;
        VMProgramDatabase lDatabase;
        OptimizationSettings lSettings;
        lSettings.SetPostBytecodeEnabled(in_bPostBytecode);
        EXPECT_EQ(CompileVMProgram(in_pRoot, T("Bool"), TargetPlatform(), lSettings, &mFrontEnd, &mReporter,
                                   QlwUID(nullptr, false), QlwUID(nullptr, false), lOutput, lDatabase),
                  0);
        std::string lError;
        // The program is loaded from the finished binary and not from the generator's tables, so
        // the written format is tested along with the code. A load failure is recorded with the
        // loader's message, and the null pointer is still returned.
        auto lProgram = vmrun::Program::Load(lOutput.GetBuffer(0), lOutput.GetNeededSize(), lError);
        EXPECT_NE(lProgram, nullptr) << lError;
        return lProgram;
    }
    static void Run(Instance& io_rInstance, Buffers& io_rParameters) {
        const RunResult lResult = io_rInstance.Evaluate(io_rParameters);
        // ASSERT_TRUE leaves only Run, so after a failed evaluation the caller still goes on to
        // its own checks of the buffers.
        ASSERT_TRUE(lResult) << lResult.mError;
    }
};

// With a = (1, 3), Add gives sum = 4 and Scale multiplies a by 4 * 2, so out is (8, 24).
TEST_F(GeneratedRuns, ASolverChainComputesItsResult) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lA = Input(lRoot, "a", "Vec2");
    core::Data* lSum = Datum(lRoot, "sum", "Float");
    core::Data* lScaled = Datum(lRoot, "scaled", "Vec2");
    Call(lRoot, "a_add", "Add", {In("a", lA, "x"), In("b", lA, "y"), Out("r", lSum)});
    Call(lRoot, "b_scale", "Scale",
         {In("v", lA), In("k", lSum), In("c", Constant(lRoot, "two", "Float", Float(2.0f))), Out("r", lScaled)});
    Copy(lRoot, "c_out", lScaled, Output(lRoot, "out", "Vec2"));
    SolverTable lSolvers;
    // A solver is registered under its name with one star per port, and the argument numbers
    // follow the order of the uses in Call: a is 0, b is 1 and r is 2.
    lSolvers.Register("Add(*,*,*)", [](JobCall& io_rCall) { io_rCall.Write(2, io_rCall.Read<float>(0) + io_rCall.Read<float>(1)); });
    lSolvers.Register("Scale(*,*,*,*)", [](JobCall& io_rCall) {
        const float lFactor = io_rCall.Read<float>(1) * io_rCall.Read<float>(2);
        // The last argument of Read and Write is a byte offset into the value: 0 reaches x of the
        // Vec2 and 4 reaches y, one float further on.
        io_rCall.Write(3, io_rCall.Read<float>(0, 0) * lFactor, 0);
        io_rCall.Write(3, io_rCall.Read<float>(0, 4) * lFactor, 4);
    });
    // The same graph is compiled twice, so generating code from it must leave it fit for another
    // run.
    for (const bool lPostBytecode : {true, false}) {
        Instance lInstance(Load(lRoot, lPostBytecode), lSolvers);
        const float lIn[2] = {1.0f, 3.0f};
        Buffers lParameters = {Bytes(lIn), Bytes(std::array<float, 2>{})};
        Run(lInstance, lParameters);
        const auto lOut = As<std::array<float, 2>>(lParameters[1]);
        EXPECT_EQ(lOut[0], 8.0f);
        EXPECT_EQ(lOut[1], 24.0f);
    }
}

// Two binds of one callee are chained, the second fed by the first. Were the state shared, the
// very first evaluation would already fail: the first call would leave 1, the second would add 1
// to it, and the result would be 2 instead of 1.
TEST_F(GeneratedRuns, EachCallOfABoundGraphKeepsItsOwnState) {
    core::Graph* lCallee = NewGraph("step");
    core::Data* lX = Input(lCallee, "x", "Float");
    core::Data* lY = Output(lCallee, "y", "Float");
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
    SolverTable lSolvers;
    // The state starts as the interpreter's fill: set it to 0 on a marker.
    lSolvers.Register("Accumulate(*,*,*)", [](JobCall& io_rCall) {
        float lSum = io_rCall.Read<float>(1);
        // NaN, a negative number or anything above a million counts as not yet set. The genuine
        // sums of this test lie between 1 and 10, so none of them is reset by mistake.
        if (std::isnan(lSum) || lSum < 0.0f || lSum > 1.0e6f)
            lSum = 0.0f;
        lSum += io_rCall.Read<float>(0);
        io_rCall.Write(1, lSum);
        io_rCall.Write(2, lSum);
    });
    // One instance serves the three evaluations, because each expected value builds on the state
    // the earlier ones left behind.
    Instance lInstance(Load(lRoot), lSolvers);
    // first: 1, 3, 6; second accumulates those: 1, 4, 10.
    const float kExpected[] = {1.0f, 4.0f, 10.0f};
    for (int i = 0; i < 3; ++i) {
        // The inputs are 1, 2 and 3, which give the running sums listed above.
        Buffers lParameters = {Bytes(static_cast<float>(i + 1)), Bytes(0.0f)};
        Run(lInstance, lParameters);
        EXPECT_EQ(As<float>(lParameters[1]), kExpected[i]) << i;
    }
}

// Open sets the state to 100 in INIT, Step adds 1 in each evaluation and Close runs in TERM. The
// counters show how often the two sections really ran.
TEST_F(GeneratedRuns, SectionsRunOnTheFirstEvaluationAndAtTermination) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lState = Member(lRoot, "state", "Int32");
    core::Data* lOut = Output(lRoot, "out", "Int32");
    Call(lRoot, "a_open", "Open", {Out("s", lState)})->SetInitOnly(true);
    Call(lRoot, "b_step", "Step", {InOut("s", lState), Out("r", lOut)});
    Call(lRoot, "c_close", "Close", {InOut("s", lState)})->SetTermOnly(true);
    int lOpened = 0;
    int lClosed = 0;
    SolverTable lSolvers;
    lSolvers.Register("Open(*)", [&](JobCall& io_rCall) {
        ++lOpened;
        io_rCall.Write(0, std::int32_t{100});
    });
    lSolvers.Register("Step(*,*)", [](JobCall& io_rCall) {
        io_rCall.Write(0, io_rCall.Read<std::int32_t>(0) + 1);
        // Argument 0 is read again after the write, so r gets the incremented state: with 100 in
        // it the first evaluation returns 101, not 100.
        io_rCall.Write(1, io_rCall.Read<std::int32_t>(0));
    });
    lSolvers.Register("Close(*)", [&](JobCall& io_rCall) {
        ++lClosed;
        io_rCall.Write(0, std::int32_t{-1});
    });
    Instance lInstance(Load(lRoot), lSolvers);
    Buffers lNone;
    // TERM without an earlier evaluation has to succeed and yet skip Close, as the count of 0
    // after it confirms.
    ASSERT_TRUE(lInstance.Term(lNone)) << "TERM before any evaluation";
    EXPECT_EQ(lClosed, 0);
    ASSERT_TRUE(lInstance.Init(lNone));
    for (const std::int32_t lExpected : {101, 102, 103}) {
        Buffers lParameters = {Bytes(std::int32_t{0})};
        Run(lInstance, lParameters);
        EXPECT_EQ(As<std::int32_t>(lParameters[0]), lExpected);
    }
    // One call over three evaluations shows that INIT is not repeated. A repeat would also put the
    // state back to 100 and make the loop see 101 again.
    EXPECT_EQ(lOpened, 1);
    Buffers lParameters = {Bytes(std::int32_t{0})};
    ASSERT_TRUE(lInstance.Term(lParameters));
    EXPECT_EQ(lClosed, 1);
}

TEST_F(GeneratedRuns, ASwitchCopiesTheMatchingCase) {
    core::Graph* lRoot = NewGraph("root");
    // Port 0 is the selector, port 1 the result and port 2 the default; the two AddCasePort calls
    // add ports 3 and 4 for the cases 1 and 7.
    auto* lSwitch = new core::SwitchOperator(Id("switch"), T("Int32"), T("Fn"), T("Float"), lRoot);
    lSwitch->AddCasePort(1);
    lSwitch->AddCasePort(7);
    // Each value port is exchanged for a plain Float input of the same name at the same position,
    // so the case order is kept. The name is copied before the port is removed, and begin() is
    // taken anew on each pass because the insertion changes the list. The Operator:: prefix picks
    // the base class versions of both calls.
    for (std::size_t i = 2; i < lSwitch->GetPorts().size(); ++i) {
        const std::string lName = lSwitch->GetPorts()[i]->GetName();
        const auto lNext = lSwitch->Operator::RemovePort(lSwitch->GetPorts().begin() + static_cast<std::ptrdiff_t>(i));
        lSwitch->Operator::InsertPort(lNext, new core::OperatorInputPort(lName.c_str(), T("Float")));
    }
    Link(lSwitch->GetPorts()[0], Input(lRoot, "selector", "Int32"));
    Link(lSwitch->GetPorts()[1], Output(lRoot, "picked", "Float"));
    const float kValues[] = {-1.0f, 10.0f, 70.0f}; // default, case 1, case 7
    // Port i takes kValues[i - 2], so the array needs one entry for the default and one for each
    // case port.
    for (std::size_t i = 2; i < lSwitch->GetPorts().size(); ++i)
        Link(lSwitch->GetPorts()[i], Constant(lRoot, "v" + std::to_string(i), "Float", Float(kValues[i - 2])));
    SolverTable lSolvers;
    Instance lInstance(Load(lRoot), lSolvers);
    // The selector 3 matches neither case and must pick the default, -1.
    for (const auto& [lSelector, lExpected] : {std::pair{1, 10.0f}, std::pair{7, 70.0f}, std::pair{3, -1.0f}}) {
        Buffers lParameters = {Bytes(std::int32_t{lSelector}), Bytes(0.0f)};
        Run(lInstance, lParameters);
        EXPECT_EQ(As<float>(lParameters[1]), lExpected) << lSelector;
    }
}

// The bind fixes scale to factor = 3 and leaves %t open. The eval operator then supplies argument
// = 5, so out is 15.
TEST_F(GeneratedRuns, ABoundFunctorIsCalledWithItsArgumentAndReturnsItsResult) {
    // scaler (scale, %t) -> result = scale * t
    core::Graph* lScaler = NewGraph("scaler");
    core::Data* lScale = Input(lScaler, "scale", "Float");
    core::Data* lT = Input(lScaler, "%t", "Float");
    core::Data* lProduct = Output(lScaler, "result", "Float");
    Call(lScaler, "multiply", "Multiply", {In("a", lScale), In("b", lT), Out("r", lProduct)});
    core::Graph* lRoot = NewGraph("root");
    core::Data* lFactor = Input(lRoot, "factor", "Float");
    core::Data* lArgument = Input(lRoot, "argument", "Float");
    core::Data* lOut = Output(lRoot, "out", "Float");
    core::Data* lReturned = Member(lRoot, "returned", "Float");
    core::BindOperator* lBind = Bind(lRoot, "a_bind", lScaler);
    // Without the call flag the bind just produces the functor; the call itself is left to the
    // eval operator below.
    lBind->SetCallFlag(false);
    // The bind's functor is of the type Fn: one parameter %t.
    lBind->GetPorts()[1]->DisconnectAll();
    lBind->ResetTargetFunctorPort(T("Fn"));
    core::Data* lFunctor = Datum(lRoot, "functor", "Fn");
    Link(lBind->GetPorts()[1], lFunctor);
    Connect(lBind, In("scale", lFactor));
    // This port gets no datum on purpose: its value arrives as the argument of the call.
    lBind->AppendPort(new core::OperatorInputPort("%t", T("Float")));
    // The callee writes its result into the result binding's datum, from which the call returns it.
    Connect(lBind, In("result", lReturned))->SetOptional(true);
    // Index 2 is the place of result both among the ports appended here and among the parameters
    // of scaler: scale, %t, result.
    lBind->SetResultBinding(2, core::TypePath::kRootPath);
    auto* lEval = new core::EvalFunctorOperator(Id("b_eval"), F("Fn"), T("Float"), lRoot);
    // The ports of the eval operator are the functor, the returned value and then the call's
    // arguments.
    Link(lEval->GetPorts()[0], lFunctor);
    Link(lEval->GetPorts()[1], lOut);
    Link(lEval->GetPorts()[2], lArgument);
    SolverTable lSolvers;
    lSolvers.Register("Multiply(*,*,*)",
                      [](JobCall& io_rCall) { io_rCall.Write(2, io_rCall.Read<float>(0) * io_rCall.Read<float>(1)); });
    for (const bool lPostBytecode : {true, false}) {
        Instance lInstance(Load(lRoot, lPostBytecode), lSolvers);
        Buffers lParameters = {Bytes(3.0f), Bytes(5.0f), Bytes(0.0f)};
        Run(lInstance, lParameters);
        EXPECT_EQ(As<float>(lParameters[2]), 15.0f);
    }
}

TEST_F(GeneratedRuns, ALongChainOfCallsRuns) {
    core::Graph* lCallee = NewGraph("increment");
    // A braced list is evaluated from left to right, so x is declared before y and the callee's
    // parameter order is fixed.
    Call(lCallee, "add_one", "AddOne", {In("x", Input(lCallee, "x", "Float")), Out("y", Output(lCallee, "y", "Float"))});
    core::Graph* lRoot = NewGraph("root");
    core::Data* lValue = Input(lRoot, "value", "Float");
    constexpr int kCalls = 2000;
    for (int i = 0; i < kCalls; ++i) {
        // The last call writes the root's output directly, and the earlier ones write a fresh
        // datum that the next call reads.
        core::Data* lNext = i + 1 == kCalls ? Output(lRoot, "result", "Float") : Datum(lRoot, "d", "Float");
        core::BindOperator* lBind = Bind(lRoot, "call" + std::to_string(i), lCallee);
        Connect(lBind, In("x", lValue));
        Connect(lBind, Out("y", lNext));
        lValue = lNext;
    }
    SolverTable lSolvers;
    lSolvers.Register("AddOne(*,*)", [](JobCall& io_rCall) { io_rCall.Write(1, io_rCall.Read<float>(0) + 1.0f); });
    Instance lInstance(Load(lRoot), lSolvers);
    Buffers lParameters = {Bytes(0.5f), Bytes(0.0f)};
    Run(lInstance, lParameters);
    // The 2000 additions give 2000.5. Each step is a multiple of one half and small enough for a
    // float to hold exactly, so the comparison needs no tolerance.
    EXPECT_EQ(As<float>(lParameters[1]), 0.5f + kCalls);
}

} // namespace
} // namespace quill::compiler::generatortest
