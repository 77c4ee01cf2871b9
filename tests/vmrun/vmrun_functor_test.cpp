// Tests of binds, rebinds, functors and functor calls: bound graphs run with the memory their binding gives.
#include <gtest/gtest.h>

#include "quillcompiler/backend/vmbackend/postbytecodeoptimizer.h"
#include "vmrun/vmrun_testsupport.h"

namespace {

using namespace quill::vmrun;
using namespace quill::vmrun::test;
using BoundValue = CInstructionTable::BoundValue;
using PreconditionEntry = CInstructionTable::PreconditionEntry;
using quill::compiler::EmptyErrorReporter;
using quill::compiler::OptimizationSettings;

// Binding keys of the callee's four parameters, which Callee declares at Address::EParamBase to
// EParamBase + 3. They share one key space with the other entries of a value list: key 0 carries
// the function to run, and Address::EStatic the block that serves as its static memory.
constexpr std::uint8_t kP0 = 8, kP1 = 9, kP2 = 10, kP3 = 11;

// The size the generator gives a binding table: 16 per precondition, 8 per port, 40.
constexpr std::uint32_t TableSize(std::uint32_t in_bindings, std::uint32_t in_preconditions = 0) {
    // in_bindings counts parameter registers, not entries of the value list: the function and
    // memory entries are left out, while a register that a call or a precondition fills still
    // counts. TableSize(4) is 8 * 9 + 40 = 112 bytes, TableSize(4, 1) is 128 and TableSize(1) is
    // 88.
    return 16 * in_preconditions + 8 * (5 + in_bindings) + 40;
}

// A graph bound by the root: its _EVALUATE computes p[2] = solver(p[0], p[1]) and counts its
// evaluations in p[3], the count kept in its static memory and started by its own INIT section.
struct Callee {
    // Adds a class of its own to the program, so the tests add the root class before they
    // construct a Callee. in_solver has to name a registered solver with two inputs and one
    // output, such as "add(*,*,*)".
    Callee(TestProgram& io_rProgram, const std::string& in_name, const std::string& in_solver) {
        Class& lClass = io_rProgram.AddClass(in_name, 4);
        const Address lA = io_rProgram.AddDatum(lClass, in_name + ".a", Address::EParamBase, 4);
        const Address lB = io_rProgram.AddDatum(lClass, in_name + ".b", Address::EParamBase + 1, 4);
        const Address lOut = io_rProgram.AddDatum(lClass, in_name + ".out", Address::EParamBase + 2, 4);
        const Address lCountOut = io_rProgram.AddDatum(lClass, in_name + ".count", Address::EParamBase + 3, 4);
        // Flag and counter are static data, so they live in the memory that the binding supplies
        // under Address::EStatic. The tests hand over 32 bytes, which covers these 1 + 4 bytes and
        // their alignment.
        const Address lFlag = io_rProgram.AddDatum(lClass, in_name + "__blockinitialized__", Address::EStatic, 1);
        const Address lCount = io_rProgram.AddDatum(lClass, in_name + ".counter", Address::EStatic, 4);
        const Address lZero = io_rProgram.AddConstant(lClass, in_name + ".zero", io_rProgram.Int32(0), 4);
        // Read before AddFunction, the item count is the index the new function is about to get.
        // Read afterwards it would be one too high, and Entry() would name another function.
        mIndex = static_cast<std::uint32_t>(io_rProgram.mFunctions.GetNbItems());
        Function& lEvaluate = io_rProgram.AddFunction(lClass, "_EVALUATE");
        Address lDeclared;
        lClass.GetMemoryCompiler().DeclareFunctionVirtual(lDeclared, lEvaluate.GetName(), mIndex);
        Code lCode(lEvaluate);
        // While the flag is false, the jump passes over the move that zeroes the counter. The
        // SetBool near the end clears the flag, so later evaluations on the same memory go on
        // counting. The 2 passed with in_solver is the index of lOut among the arguments;
        // increment gets no result index, as it updates its argument in place.
        lCode.AddJump(JumpIf(false, lFlag), "init end")
            .Add(MakeMove(lZero, lCount, 4))
            .Label("init end")
            .Add(Job(io_rProgram, "increment(*)", {{lCount, 4}}))
            .Add(Job(io_rProgram, in_solver, {{lA, 4}, {lB, 4}, {lOut, 4}}, 2))
            .Add(MakeMove(lCount, lCountOut, 4))
            .Add(SetBool(lFlag, false))
            .Add(MakeReturn());
        // Fills in the target of the jump above. It has to come after the label is placed; until
        // then the jump holds target 0.
        lCode.Close();
    }
    Address Entry() const { return Address::Make(Address::EVirtual, mIndex); }
    std::uint32_t mIndex = 0;
};

SolverTable Solvers() {
    // The callee's counter step needs increment on top of the arithmetic solvers. Argument 0 is
    // both its input and its output.
    SolverTable lSolvers = ArithmeticSolvers();
    lSolvers.Register("increment(*)", [](JobCall& io_rCall) { io_rCall.Write(0, io_rCall.Read<std::int32_t>(0) + 1); });
    return lSolvers;
}

InstructionRecord BindHead(VMOpcode in_opcode, SDataReq in_table, Address in_functor, ByteQuad in_registers,
                           Address in_result, std::uint32_t in_bindings, std::uint32_t in_preconditions = 0) {
    // Builds the fixed head of a Bind or Rebind. The values and preconditions follow through
    // Code::AddBind, and in_preconditions should equal the number of precondition entries passed
    // there.
    InstructionRecord lHead(in_opcode);
    // The first free parameter is one past the last register of the table: with 4 bindings it is 8
    // + 4 = 12, just after kP3 = 11.
    lHead.Set(FieldId::Target, in_table).Set(FieldId::BindPreconditionCount, in_preconditions)
        .Set(FieldId::FirstFreeParameter, 8 + in_bindings);
    // A null in_functor leaves the functor fields unset, so the instruction fills the table
    // without making a functor. Otherwise the functor takes this same table as its function, and
    // in_result names the address where the bound graph leaves its result.
    if (!in_functor.IsNull()) {
        lHead.Set(FieldId::Function, in_table)
            .Set(FieldId::Destination, in_functor)
            .Set(FieldId::ParameterRegisters, in_registers)
            .Set(FieldId::Result, in_result);
    }
    return lHead;
}

// The root binds the callee with its memory block, x and the constant 2 and calls it:
// y = x + 2, and count tells how often this instance of the callee ran.
TEST(VMRunFunctors, BoundGraphRunsWithTheInstanceMemoryOfItsBinding) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 3);
    const Callee lCallee(lProgram, "adder", "add(*,*,*)");
    const Address lX = lProgram.AddDatum(lRoot, "x", Address::EParamBase, 4);
    const Address lY = lProgram.AddDatum(lRoot, "y", Address::EParamBase + 1, 4);
    const Address lCount = lProgram.AddDatum(lRoot, "count", Address::EParamBase + 2, 4);
    // Static, because the callee's counter sits in this block and has to last from one Evaluate to
    // the next. The table, the functor and the sum can be temporary, since they are filled again
    // in each evaluation.
    const Address lMember = lProgram.AddDatum(lRoot, "adder memory", Address::EStatic, 32);
    const Address lTable = lProgram.AddDatum(lRoot, "bind<<binding table>>", Address::ETemporary, TableSize(4));
    const Address lFunctor = lProgram.AddDatum(lRoot, "functor", Address::ETemporary, 56);
    const Address lSum = lProgram.AddDatum(lRoot, "sum", Address::ETemporary, 4);
    const Address lTwo = lProgram.AddConstant(lRoot, "two", Float(lProgram, 2.0f), 4);
    // kP2 leads the callee's output into lSum, which the functor also names as its result; the
    // functor call copies it from there to y. kP3 goes straight to the root's own parameter, so
    // the count needs no copy.
    const BoundValue lValues[] = {{0, lCallee.Entry()}, {Address::EStatic, lMember}, {kP0, lX},
                                  {kP1, lTwo}, {kP2, lSum}, {kP3, lCount}};
    // The function has no jumps, so a temporary Code is enough and Close() is not needed.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .AddBind(BindHead(VMOpcode::Bind, {lTable, TableSize(4)}, lFunctor, kNoRegisters, lSum, 4), lValues)
        .Add(FunctorCall(lFunctor, {}, {lY, 4}))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    const SolverTable lSolvers = Solvers();
    // One instance serves the three runs, since the count lives in its memory. A new instance for
    // each run would start over and report 1 every time.
    Instance lInstance(lLoaded, lSolvers);
    for (std::int32_t lRun = 1; lRun <= 3; ++lRun) {
        // x is 0.5, 1.0 and 1.5, so y is 2.5, 3.0 and 3.5. Floats hold these values exactly, which
        // lets EXPECT_EQ compare them without a tolerance.
        Buffers lParameters = {Bytes(0.5f * static_cast<float>(lRun)), Bytes(0.0f), Bytes(std::int32_t{0})};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<float>(lParameters[1]), 0.5f * static_cast<float>(lRun) + 2.0f);
        EXPECT_EQ(As<std::int32_t>(lParameters[2]), lRun);
    }
}

// Functor parameters come from the call's arguments; a reinterpreted functor takes them in
// another order. sub(a, b) called as f(5, 3) and, swapped, as g(5, 3) = sub(3, 5).
TEST(VMRunFunctors, CallArgumentsFillTheFunctorParametersInTheirOrder) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 2);
    // Subtraction makes the argument order visible; with add, both calls would give 8.
    const Callee lCallee(lProgram, "subtract", "sub(*,*,*)");
    const Address lStraight = lProgram.AddDatum(lRoot, "straight", Address::EParamBase, 4);
    const Address lSwapped = lProgram.AddDatum(lRoot, "swapped", Address::EParamBase + 1, 4);
    const Address lMember = lProgram.AddDatum(lRoot, "member", Address::EStatic, 32);
    const Address lTable = lProgram.AddDatum(lRoot, "table", Address::ETemporary, TableSize(4));
    const Address lF = lProgram.AddDatum(lRoot, "f", Address::ETemporary, 56);
    const Address lG = lProgram.AddDatum(lRoot, "g", Address::ETemporary, 56);
    // Both functors leave their result here, because g is made from f and keeps its binding. Each
    // call has its own output, so the 2 is copied to straight before the second call overwrites
    // this value with -2.
    const Address lResult = lProgram.AddDatum(lRoot, "result", Address::ETemporary, 4);
    const Address lCount = lProgram.AddDatum(lRoot, "count", Address::ETemporary, 4);
    const Address lFive = lProgram.AddConstant(lRoot, "five", Float(lProgram, 5.0f), 4);
    const Address lThree = lProgram.AddConstant(lRoot, "three", Float(lProgram, 3.0f), 4);
    // The list has no entries for kP0 and kP1. Those are the registers named in the bind's head
    // below, and the arguments of each call fill them.
    const BoundValue lValues[] = {{0, lCallee.Entry()}, {Address::EStatic, lMember}, {kP2, lResult}, {kP3, lCount}};
    // f sends its first argument to a and its second to b; 255 marks the unused places. The
    // mapping {1, 0} swaps the two for g, so g(5, 3) puts 5 into b and 3 into a. f is the source
    // of the reinterpretation, so it has to be bound before g is made.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .AddBind(BindHead(VMOpcode::Bind, {lTable, TableSize(4)}, lF, ByteQuad{kP0, kP1, 255, 255}, lResult, 4), lValues)
        .Add(InstructionRecord(VMOpcode::ReinterpretFunctor)
                 .Set(FieldId::Source, lF)
                 .Set(FieldId::Destination, lG)
                 .Set(FieldId::ParameterMapping, ByteQuad{1, 0, 0xFF, 0xFF}))
        .Add(FunctorCall(lF, {lFive, lThree}, {lStraight, 4}))
        .Add(FunctorCall(lG, {lFive, lThree}, {lSwapped, 4}))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    const SolverTable lSolvers = Solvers();
    Instance lInstance(lLoaded, lSolvers);
    Buffers lParameters = {Bytes(0.0f), Bytes(0.0f)};
    const RunResult lRun = lInstance.Evaluate(lParameters);
    ASSERT_TRUE(lRun) << lRun.mError;
    EXPECT_EQ(As<float>(lParameters[0]), 2.0f);
    EXPECT_EQ(As<float>(lParameters[1]), -2.0f);
}

// A bind whose table must outlive the evaluation: its fixed part is bound once, inside the INIT
// section, into weakly-constant memory; each evaluation rebinds the values that change.
TEST(VMRunFunctors, PrebindOnceAndRebindEachEvaluation) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 3);
    const Callee lCallee(lProgram, "adder", "add(*,*,*)");
    const Address lX = lProgram.AddDatum(lRoot, "x", Address::EParamBase, 4);
    const Address lY = lProgram.AddDatum(lRoot, "y", Address::EParamBase + 1, 4);
    const Address lCount = lProgram.AddDatum(lRoot, "count", Address::EParamBase + 2, 4);
    const Address lFlag = lProgram.AddDatum(lRoot, "root__blockinitialized__", Address::EStatic, 1);
    const Address lMember = lProgram.AddDatum(lRoot, "adder memory", Address::EStatic, 32);
    // The fixed entries are written in the first evaluation alone, so a temporary table would not
    // keep them for the second and third.
    const Address lTable = lProgram.AddDatum(lRoot, "table", Address::EWeaklyConstant, TableSize(4));
    const Address lFunctor = lProgram.AddDatum(lRoot, "functor", Address::EWeaklyConstant, 56);
    const Address lSum = lProgram.AddDatum(lRoot, "sum", Address::ETemporary, 4);
    const Address lOffset = lProgram.AddConstant(lRoot, "offset", Float(lProgram, 10.0f), 4);
    // Function, memory and offset have the same addresses in every run, while x and count lie in
    // buffers that the caller passes anew. Together the two lists hold the same six keys that a
    // single bind would get.
    const BoundValue lFixed[] = {{0, lCallee.Entry()}, {Address::EStatic, lMember}, {kP1, lOffset}};
    const BoundValue lChanging[] = {{kP0, lX}, {kP2, lSum}, {kP3, lCount}};
    Code lCode(lProgram.AddFunction(lRoot, "_EVALUATE"));
    // Both heads describe the whole table of 4 parameters although each list has three entries:
    // size and first free register belong to the table, not to the entries being written. The bind
    // makes no functor. The rebind does, and it follows the label, so it runs in each evaluation
    // and, in the first, after the fixed entries are in place.
    lCode.AddJump(JumpIf(false, lFlag), "init end")
        .AddBind(BindHead(VMOpcode::Bind, {lTable, TableSize(4)}, Address(), kNoRegisters, Address(), 4), lFixed)
        .Label("init end")
        .AddBind(BindHead(VMOpcode::Rebind, {lTable, TableSize(4)}, lFunctor, kNoRegisters, lSum, 4), lChanging)
        .Add(FunctorCall(lFunctor, {}, {lY, 4}))
        .Add(SetBool(lFlag, false))
        .Add(MakeReturn());
    lCode.Close();
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    const SolverTable lSolvers = Solvers();
    Instance lInstance(lLoaded, lSolvers);
    // x is 1, 2 and 3, so y is 11, 12 and 13. Runs 2 and 3 skip the bind, so they get the right
    // sum and count only if the table has kept the function, the memory and the offset.
    for (std::int32_t lRun = 1; lRun <= 3; ++lRun) {
        Buffers lParameters = {Bytes(static_cast<float>(lRun)), Bytes(0.0f), Bytes(std::int32_t{0})};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<float>(lParameters[1]), static_cast<float>(lRun) + 10.0f);
        EXPECT_EQ(As<std::int32_t>(lParameters[2]), lRun);
    }
}

// A precondition functor runs before the bound graph and fills one of its bindings: the producer
// writes 5 into the consumer's a, which the consumer adds to b = 1.
TEST(VMRunFunctors, PreconditionsRunFirstWithTheRegistersTheyName) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 1);
    const Callee lConsumer(lProgram, "consumer", "add(*,*,*)");
    // The producer has no static data, so its binding needs no memory entry, just the function.
    Class& lProducerClass = lProgram.AddClass("producer", 1);
    const Address lProduced = lProgram.AddDatum(lProducerClass, "producer.v", Address::EParamBase, 4);
    const Address lFive = lProgram.AddConstant(lProducerClass, "producer.five", Float(lProgram, 5.0f), 4);
    // The consumer's function was added first, so this index is 1 and the root's _EVALUATE becomes
    // 2. As in Callee, the count has to be read before AddFunction.
    const auto lProducerIndex = static_cast<std::uint32_t>(lProgram.mFunctions.GetNbItems());
    Code(lProgram.AddFunction(lProducerClass, "_EVALUATE")).Add(MakeMove(lFive, lProduced, 4)).Add(MakeReturn());

    const Address lY = lProgram.AddDatum(lRoot, "y", Address::EParamBase, 4);
    const Address lMember = lProgram.AddDatum(lRoot, "member", Address::EStatic, 32);
    // No instruction of the root writes this datum. Its value arrives from the producer while the
    // functor call runs.
    const Address lPulled = lProgram.AddDatum(lRoot, "pulled", Address::ETemporary, 4);
    const Address lSum = lProgram.AddDatum(lRoot, "sum", Address::ETemporary, 4);
    const Address lCount = lProgram.AddDatum(lRoot, "count", Address::ETemporary, 4);
    const Address lProducerTable = lProgram.AddDatum(lRoot, "producer table", Address::ETemporary, TableSize(1));
    const Address lProducerFunctor = lProgram.AddDatum(lRoot, "producer functor", Address::ETemporary, 56);
    const Address lTable = lProgram.AddDatum(lRoot, "table", Address::ETemporary, TableSize(4, 1));
    const Address lFunctor = lProgram.AddDatum(lRoot, "functor", Address::ETemporary, 56);
    const Address lOne = lProgram.AddConstant(lRoot, "one", Float(lProgram, 1.0f), 4);
    const BoundValue lProducerValues[] = {{0, Address::Make(Address::EVirtual, lProducerIndex)}};
    const BoundValue lValues[] = {{0, lConsumer.Entry()}, {Address::EStatic, lMember}, {kP0, lPulled},
                                  {kP1, lOne}, {kP2, lSum}, {kP3, lCount}};
    // The producer's functor leaves kP0 of its own table open. The precondition fills it with what
    // the consumer's table binds to kP0, the address of lPulled, so the producer's v and the
    // consumer's a are the same four bytes.
    const PreconditionEntry lPreconditions[] = {{0, lProducerFunctor, {kP0, 255, 255, 255}}};
    // The producer is bound first, because the second bind names its functor as a precondition and
    // that functor has to exist when the consumer is called. It has no result address: the 5
    // leaves through its parameter. The consumer then computes 5 + 1 = 6.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .AddBind(BindHead(VMOpcode::Bind, {lProducerTable, TableSize(1)}, lProducerFunctor,
                          ByteQuad{kP0, 255, 255, 255}, Address(), 1),
                 lProducerValues)
        .AddBind(BindHead(VMOpcode::Bind, {lTable, TableSize(4, 1)}, lFunctor, kNoRegisters, lSum, 4, 1), lValues,
                 lPreconditions)
        .Add(FunctorCall(lFunctor, {}, {lY, 4}))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    const SolverTable lSolvers = Solvers();
    Instance lInstance(lLoaded, lSolvers);
    Buffers lParameters = {Bytes(0.0f)};
    const RunResult lResult = lInstance.Evaluate(lParameters);
    ASSERT_TRUE(lResult) << lResult.mError;
    EXPECT_EQ(As<float>(lParameters[0]), 6.0f);
}

// A functor bound to nothing does nothing when called; a bind without an embedded functor gets
// its functor from a functor instruction, and a call-flagged bind calls it right away.
TEST(VMRunFunctors, FunctorOfNothingAndSeparateFunctorInstruction) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 1);
    const Callee lCallee(lProgram, "adder", "add(*,*,*)");
    const Address lCount = lProgram.AddDatum(lRoot, "count", Address::EParamBase, 4);
    const Address lMember = lProgram.AddDatum(lRoot, "member", Address::EStatic, 32);
    const Address lTable = lProgram.AddDatum(lRoot, "table", Address::ETemporary, TableSize(4));
    const Address lFunctor = lProgram.AddDatum(lRoot, "functor", Address::ETemporary, 56);
    const Address lNothing = lProgram.AddDatum(lRoot, "nothing", Address::ETemporary, 56);
    const Address lSum = lProgram.AddDatum(lRoot, "sum", Address::ETemporary, 4);
    const Address lOne = lProgram.AddConstant(lRoot, "one", Float(lProgram, 1.0f), 4);
    // kP0 and kP1 may share one constant, since the callee just reads them. The sum is not checked
    // here; the count is what tells how often the callee ran.
    const BoundValue lValues[] = {{0, lCallee.Entry()}, {Address::EStatic, lMember}, {kP0, lOne},
                                  {kP1, lOne}, {kP2, lSum}, {kP3, lCount}};
    // An empty request as the function gives the functor of nothing, and calling it must neither
    // fail nor reach the callee. The bind then fills the table without a functor, and the functor
    // instruction makes one from that table before the two calls use it.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .Add(FunctorRecord({}, lNothing, kNoRegisters))
        .Add(FunctorCall(lNothing, {}, {lSum, 4}))
        .AddBind(BindHead(VMOpcode::Bind, {lTable, TableSize(4)}, Address(), kNoRegisters, Address(), 4), lValues)
        .Add(FunctorRecord({lTable, TableSize(4)}, lFunctor, kNoRegisters, lSum))
        .Add(FunctorCall(lFunctor, {}))
        .Add(FunctorCall(lFunctor, {}))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);
    const SolverTable lSolvers = Solvers();
    Instance lInstance(lLoaded, lSolvers);
    Buffers lParameters = {Bytes(std::int32_t{0})};
    const RunResult lResult = lInstance.Evaluate(lParameters);
    ASSERT_TRUE(lResult) << lResult.mError;
    // Two calls within one evaluation share the callee's memory: the first zeroes the counter and
    // leaves 1, the second skips the reset and leaves 2.
    EXPECT_EQ(As<std::int32_t>(lParameters[0]), 2);
}

// The post-bytecode optimiser folds bound values of one register into one parameter register
// and moves the callee's accesses; the program computes the same.
TEST(VMRunFunctors, PostBytecodeOptimisationKeepsTheResult) {
    // Each round builds a program of its own, because the optimiser works on the classes of
    // lProgram in place. Both rounds expect the same numbers.
    for (const bool lOptimise : {false, true}) {
        SCOPED_TRACE(lOptimise);
        TestProgram lProgram;
        Class& lRoot = lProgram.AddClass("root", 3);
        const Callee lCallee(lProgram, "adder", "add(*,*,*)");
        const Address lX = lProgram.AddDatum(lRoot, "x", Address::EParamBase, 4);
        const Address lY = lProgram.AddDatum(lRoot, "y", Address::EParamBase + 1, 4);
        const Address lCount = lProgram.AddDatum(lRoot, "count", Address::EParamBase + 2, 4);
        const Address lMember = lProgram.AddDatum(lRoot, "member", Address::EStatic, 32);
        // a and b are bound at offsets 0 and 4 of this one block, which gives the optimiser two
        // neighbouring values in one register to fold. Bound directly, x and three would lie in
        // different registers, one a parameter and one a constant.
        const Address lPair = lProgram.AddDatum(lRoot, "pair", Address::EStatic, 8);
        const Address lTable = lProgram.AddDatum(lRoot, "table", Address::ETemporary, TableSize(4));
        const Address lFunctor = lProgram.AddDatum(lRoot, "functor", Address::ETemporary, 56);
        const Address lSum = lProgram.AddDatum(lRoot, "sum", Address::ETemporary, 4);
        const Address lThree = lProgram.AddConstant(lRoot, "three", Float(lProgram, 3.0f), 4);
        const BoundValue lValues[] = {{0, lCallee.Entry()}, {Address::EStatic, lMember}, {kP0, lPair},
                                      {kP1, lPair + 4}, {kP2, lSum}, {kP3, lCount}};
        // The two moves fill the pair before the call, so the callee adds 4 + 3 = 7.
        Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
            .Add(MakeMove(lX, lPair, 4))
            .Add(MakeMove(lThree, lPair + 4, 4))
            .AddBind(BindHead(VMOpcode::Bind, {lTable, TableSize(4)}, lFunctor, kNoRegisters, lSum, 4), lValues)
            .Add(FunctorCall(lFunctor, {}, {lY, 4}))
            .Add(MakeReturn());
        if (lOptimise) {
            // Addresses are resolved before the optimiser runs, since folding depends on the
            // register and offset at which the bound values lie.
            lProgram.ResolveMemory();
            EmptyErrorReporter lReporter;
            PostBytecodeOptimizer lOptimizer(OptimizationSettings(), lProgram.mClasses, &lReporter);
            lOptimizer.Run();
            // Without this check, an optimiser that left the code alone would pass the comparisons
            // below as well.
            ASSERT_GT(lOptimizer.GetPassCount(), 1u); // something was folded
        }
        const auto lLoaded = BuildAndLoad(lProgram);
        ASSERT_NE(lLoaded, nullptr);
        const SolverTable lSolvers = Solvers();
        Instance lInstance(lLoaded, lSolvers);
        Buffers lParameters = {Bytes(4.0f), Bytes(0.0f), Bytes(std::int32_t{0})};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<float>(lParameters[1]), 7.0f);
        EXPECT_EQ(As<std::int32_t>(lParameters[2]), 1);
    }
}

// References and dynamic arrays made by initref and initarray reach solvers as locations.
TEST(VMRunFunctors, ReferencesAndArraysReachSolvers) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 3);
    const Address lValues = lProgram.AddDatum(lRoot, "values", Address::EParamBase, 16);
    const Address lTotal = lProgram.AddDatum(lRoot, "total", Address::EParamBase + 1, 4);
    const Address lPicked = lProgram.AddDatum(lRoot, "picked", Address::EParamBase + 2, 4);
    // The jobs receive the 12-byte arrays and the 8-byte reference themselves, not the elements,
    // so the solvers have to dereference them before reading.
    const Address lArray = lProgram.AddDatum(lRoot, "array", Address::ETemporary, 12);
    const Address lEmpty = lProgram.AddDatum(lRoot, "empty", Address::ETemporary, 12);
    const Address lReference = lProgram.AddDatum(lRoot, "reference", Address::ETemporary, 8);
    // The first array covers the four floats of values. The second InitArray sets neither source
    // nor count, which makes an empty array. The reference points 8 bytes into values, past two
    // floats, at the third one, 4.0.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .Add(InstructionRecord(VMOpcode::InitArray)
                 .Set(FieldId::Target, lArray)
                 .Set(FieldId::OffsetSource, lValues)
                 .Set(FieldId::ElementCount, 4))
        .Add(InstructionRecord(VMOpcode::InitArray).Set(FieldId::Target, lEmpty))
        .Add(InstructionRecord(VMOpcode::InitRef).Set(FieldId::Reference, lReference).Set(FieldId::Target, lValues + 8))
        .Add(Job(lProgram, "total(*,*,*)", {{lArray, 12}, {lEmpty, 12}, {lTotal, 4}}, 2))
        .Add(Job(lProgram, "pick(*,*)", {{lReference, 8}, {lPicked, 4}}, 1))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);
    SolverTable lSolvers;
    lSolvers.Register("total(*,*,*)", [](JobCall& io_rCall) {
        float lSum = 0;
        for (const std::size_t lArgument : {0u, 1u}) {
            // The span holds bytes, so the loop moves 4 at a time: i is 0, 4, 8 and 12 for the
            // filled array. The empty array should give an empty span and add nothing, which
            // leaves 1 + 2 + 4 + 8 = 15.
            const std::span<std::uint8_t> lElements = io_rCall.DereferenceArray(lArgument, 4);
            for (std::size_t i = 0; i < lElements.size(); i += 4) {
                float lElement;
                // Copying the bytes works at any alignment, which reading them through a float
                // pointer would not.
                std::memcpy(&lElement, lElements.data() + i, 4);
                lSum += lElement;
            }
        }
        io_rCall.Write(2, lSum);
    });
    lSolvers.Register("pick(*,*)", [](JobCall& io_rCall) {
        float lValue;
        std::memcpy(&lValue, io_rCall.DereferenceReference(0, 4).data(), 4);
        io_rCall.Write(1, lValue);
    });
    Instance lInstance(lLoaded, lSolvers);
    // The four floats are laid back to back in one buffer of 16 bytes, the size declared for
    // values.
    std::vector<std::uint8_t> lInput;
    for (const float lValue : {1.0f, 2.0f, 4.0f, 8.0f}) {
        const std::vector<std::uint8_t> lBytes = Bytes(lValue);
        lInput.insert(lInput.end(), lBytes.begin(), lBytes.end());
    }
    Buffers lParameters = {lInput, Bytes(0.0f), Bytes(0.0f)};
    const RunResult lResult = lInstance.Evaluate(lParameters);
    ASSERT_TRUE(lResult) << lResult.mError;
    EXPECT_EQ(As<float>(lParameters[1]), 15.0f);
    EXPECT_EQ(As<float>(lParameters[2]), 4.0f);
}

// A controller bind: each evaluation rebinds the controller's inputs and outputs into the
// controller datum, makes the functor and has the controller solved; the stub reads and writes
// through the bindings.
TEST(VMRunFunctors, ControllerRebindReachesTheControllerSolver) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 2);
    const Address lWeight = lProgram.AddDatum(lRoot, "weight", Address::EParamBase, 4);
    const Address lPose = lProgram.AddDatum(lRoot, "pose", Address::EParamBase + 1, 4);
    // The rebind writes into this 8-byte datum instead of a table sized by TableSize, and the same
    // datum is then the argument of the solve job.
    const Address lController = lProgram.AddDatum(lRoot, "controller", Address::EStatic, 8);
    const Address lFunctor = lProgram.AddDatum(lRoot, "functor", Address::EStatic, 56);
    // There are no function or memory entries, because a solver does the controller's work and no
    // bound graph runs. The solver sees kP0 as binding 0 and kP1 as binding 1.
    const BoundValue lValues[] = {{kP0, lWeight}, {kP1, lPose}};
    InstructionRecord lHead = BindHead(VMOpcode::Rebind, {lController, 8}, lFunctor, kNoRegisters, Address(), 2);
    // BindHead has no argument for this flag, so it is set on the finished head, before AddBind
    // takes the head's bytes.
    lHead.Set(FieldId::ControllerFlag, 1);
    // The rebind has to come before the job: the solver finds weight and pose through the bindings
    // it writes.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .AddBind(lHead, lValues)
        .Add(Job(lProgram, "QuillEvaluateController_Solve(*)", {{lController, 8}}))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);
    SolverTable lSolvers;
    lSolvers.Register("QuillEvaluateController_Solve(*)", [](JobCall& io_rCall) {
        float lWeightValue;
        std::memcpy(&lWeightValue, io_rCall.GetControllerBinding(0, 0, 4).data(), 4);
        const float lPoseValue = 3.0f * lWeightValue;
        std::memcpy(io_rCall.GetControllerBinding(0, 1, 4).data(), &lPoseValue, 4);
        // Two values are bound, so index 2 is the first one out of range and asking for it must
        // throw.
        EXPECT_THROW(io_rCall.GetControllerBinding(0, 2, 4), std::runtime_error);
    });
    Instance lInstance(lLoaded, lSolvers);
    // The parameter buffers are new in each round, so the second evaluation depends on its own
    // rebind to reach them. A weight of 0.5 gives a pose of 1.5, and 2.0 gives 6.0.
    for (const float lWeightValue : {0.5f, 2.0f}) {
        Buffers lParameters = {Bytes(lWeightValue), Bytes(0.0f)};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<float>(lParameters[1]), 3.0f * lWeightValue);
    }
}

} // namespace
