// The bytecode generator's functions, their order, and the INIT and TERM sections.
#include <gtest/gtest.h>

#include "vmbackend/generatorfixture.h"

namespace quill::compiler::generatortest {
namespace {

using Lines = std::vector<std::string>;

// Adds nothing to the fixture but the suite's name. gtest builds a new fixture object for each
// test, so graphs and generators do not carry over from one test to the next.
class GeneratorFunctions : public GeneratorFixture {};

// An operator kind no backend knows.
class StrangeOperator : public core::CRTTIHierarchyClass<StrangeOperator, core::Operator> {
public:
    static constexpr char kClassName[] = "generatortest::StrangeOperator";
    using CRTTIHierarchyClass::CRTTIHierarchyClass;
    StrangeOperator* Clone() const override { return new StrangeOperator(*this); }
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
};

// The smallest root: one call between an input and an output, with nothing init-only or term-only.
// It pins the registration order, which matters because a function's index is also its number.
TEST_F(GeneratorFunctions, RootGetsThreeFunctionsRegisteredTermEvaluateInit) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lIn = Input(lRoot, "in", "Float");
    core::Data* lOut = Output(lRoot, "out", "Float");
    Call(lRoot, "add", "Add", {In("a", lIn), Out("r", lOut)});
    ByteCodeGenerator& rGenerator = Generate(lRoot);

    const auto& rFunctions = rGenerator.GetFunctionRepository();
    ASSERT_EQ(rFunctions.GetNbItems(), 3u);
    // A root without callees gets TERM = 0, EVALUATE = 1 and INIT = 2. Functions of callees are
    // registered before these and push the three numbers up together.
    EXPECT_EQ(TagOf(rFunctions.GetItem(0)->GetName()), "root_TERM");
    EXPECT_EQ(TagOf(rFunctions.GetItem(1)->GetName()), "root_EVALUATE");
    EXPECT_EQ(TagOf(rFunctions.GetItem(2)->GetName()), "root_INIT");
    // Without sections no flag is declared and nothing clears it.
    EXPECT_EQ(Ops("root", "_INIT"), (Lines{"setstack", "return"}));
    EXPECT_EQ(Ops("root", "_TERM"), (Lines{"setstack", "return"}));
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "job Add(*,*)", "return"}));
    // Origins lists one name per instruction: the frame instructions setstack and return carry the
    // function's name, the job carries the name of its operator.
    EXPECT_EQ(Origins(Fn("root", "_EVALUATE")), (Lines{"root_EVALUATE", "add", "root_EVALUATE"}));
    // Add is the only job called, yet entry 0 of the job names is a placeholder.
    EXPECT_EQ(rGenerator.GetJobNames().GetName(0), "#NOFCT#()");
}

// The leaf is reached through the middle graph and directly, and the middle graph is bound twice.
// Each must still be generated once, before the graphs that bind it.
TEST_F(GeneratorFunctions, CalleesComeFirstAndOnceAndGetOnlyTheFunctionsTheyNeed) {
    core::Graph* lLeaf = NewGraph("leaf");
    Call(lLeaf, "work", "Work", {Out("r", Output(lLeaf, "r", "Float"))});
    core::Graph* lMiddle = NewGraph("middle");
    Bind(lMiddle, "callleaf", lLeaf);
    core::CallSolverOperator* lInit = Call(lMiddle, "setup", "Setup", {});
    // This one init-only call is what sets the middle graph apart from the leaf: it brings an INIT
    // function with it.
    lInit->SetInitOnly(true);
    core::Graph* lRoot = NewGraph("root");
    Bind(lRoot, "first", lMiddle);
    Bind(lRoot, "second", lMiddle);
    Bind(lRoot, "direct", lLeaf);
    ByteCodeGenerator& rGenerator = Generate(lRoot);

    Lines lNames;
    for (const Function* lFunction : rGenerator.GetFunctionRepository().GetItems())
        lNames.push_back(TagOf(lFunction->GetName()));
    // The leaf has no sections and gets EVALUATE alone, the middle graph gets EVALUATE and INIT,
    // and only the root gets all three.
    EXPECT_EQ(lNames, (Lines{"leaf_EVALUATE", "middle_EVALUATE", "middle_INIT", "root_TERM", "root_EVALUATE",
                             "root_INIT"}));
    Lines lClasses;
    for (const Class* lClass : rGenerator.GetClassRepository().GetItems())
        lClasses.push_back(TagOf(lClass->GetName()));
    EXPECT_EQ(lClasses, (Lines{"leaf", "middle", "root"}));
    // A function's number is its index: the class's memory names it EVirtual | index.
    Address lAddress;
    ClassOf("root").GetMemoryCompiler().GetAddress(lAddress, Id("root_INIT"), core::TypePath::kRootPath);
    // Counting from zero, the leaf takes 0, the middle graph 1 and 2, and the root 3 to 5, so
    // root_INIT is 5.
    EXPECT_EQ(lAddress, Address::Make(Address::EVirtual, 5));
}

// The state links the two calls: the init-only one writes it and the plain one reads it, so the
// section must come first in EVALUATE.
TEST_F(GeneratorFunctions, InitOnlyOperatorsRunInAGuardedSectionOfEvaluate) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lState = Member(lRoot, "state", "Float");
    core::CallSolverOperator* lSetup = Call(lRoot, "setup", "Setup", {Out("s", lState)});
    lSetup->SetInitOnly(true);
    Call(lRoot, "step", "Step", {In("s", lState), Out("r", Output(lRoot, "out", "Float"))});
    Generate(lRoot);

    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "job Setup(*)", "job Step(*,*)", "setbool",
                                     "return"}));
    // The guard jumps over the section when the flag is clear, to the first instruction after it.
    const auto lGuard = At(rEvaluate, 1);
    // At counts instructions as Ops does, so index 3 is the Step job. Targets are compared with
    // that instruction's position, not with its index.
    EXPECT_EQ(GetField(lGuard.mRecord, FieldId::Target), static_cast<std::int64_t>(At(rEvaluate, 3).mPosition));
    EXPECT_EQ(GetField(lGuard.mRecord, FieldId::ElseTarget), 0);
    const Address lFlag = GetAddressField(lGuard.mRecord, FieldId::Flag);
    // The flag has to be static because it must outlive a call: each evaluation reads what the
    // previous one left there.
    EXPECT_EQ(lFlag.GetRegister(), Address::EStatic);
    EXPECT_EQ(GetDataReqField(lGuard.mRecord, FieldId::Flag).mSize, 1u);
    // EVALUATE ends by clearing the flag.
    const auto lClear = At(rEvaluate, 4);
    // The store must hit the very address that the guard reads, otherwise Setup would run again on
    // the next evaluation.
    EXPECT_EQ(GetAddressField(lClear.mRecord, FieldId::Target), lFlag);
    EXPECT_EQ(GetField(lClear.mRecord, FieldId::BoolValue), 0);
    // The class memory holds the flag under the name of the function plus a suffix, here found
    // through the EVALUATE function.
    EXPECT_EQ(RegisterOf(ClassOf("root"), Id("root_EVALUATE__blockinitialized__")), Address::EStatic);
    // The INIT function itself stays empty.
    EXPECT_EQ(Ops("root", "_INIT"), (Lines{"setstack", "return"}));
}

// Nothing plain follows the init-only call, so the section is still open when the walk ends.
TEST_F(GeneratorFunctions, AnInitSectionAtTheEndOfTheWalkHoldsTheFlagStore) {
    core::Graph* lRoot = NewGraph("root");
    Call(lRoot, "setup", "Setup", {})->SetInitOnly(true);
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "job Setup()", "setbool", "return"}));
    // Index 4 is the return, so the jump also skips setbool. Nothing is lost: the jump is taken
    // only when the flag is already clear.
    EXPECT_EQ(GetField(At(rEvaluate, 1).mRecord, FieldId::Target), static_cast<std::int64_t>(At(rEvaluate, 4).mPosition));
}

TEST_F(GeneratorFunctions, TermOnlyOperatorsWaitAndRunInAGuardedSectionOfTerm) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lState = Member(lRoot, "state", "Float");
    // The state decides when this call is ready: it reads what the plain step writes. Created
    // first, it still has to wait for the step.
    Call(lRoot, "finish", "Finish", {In("s", lState)})->SetTermOnly(true);
    Call(lRoot, "step", "Step", {Out("s", lState)});
    Generate(lRoot);

    const Function& rTerm = Fn("root", "_TERM");
    EXPECT_EQ(Ops(rTerm), (Lines{"setstack", "jump if true", "job Finish(*)", "return"}));
    // The TERM section runs only when the flag is clear: an evaluation ran.
    EXPECT_EQ(GetField(At(rTerm, 1).mRecord, FieldId::Target), static_cast<std::int64_t>(At(rTerm, 3).mPosition));
    EXPECT_EQ(Origins(rTerm), (Lines{"root_TERM", "root_TERM", "finish", "root_TERM"}));
    // No init-only call exists, so EVALUATE has no guard. It must still clear the flag, because
    // TERM reads it.
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "job Step(*)", "setbool", "return"}));
}

TEST_F(GeneratorFunctions, TermOnlyOperatorsWaitUntilNothingElseIsReady) {
    core::Graph* lRoot = NewGraph("root");
    // "a_finish" sorts first, but waits for every plain operator ready with it.
    Call(lRoot, "a_finish", "Finish", {})->SetTermOnly(true);
    // No data links the three calls, so all of them are ready at the start and only the
    // generator's own rule decides their order.
    Call(lRoot, "b_step", "Step", {});
    Call(lRoot, "c_step", "Step", {});
    Generate(lRoot);
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "job Step()", "job Step()", "setbool", "return"}));
    EXPECT_EQ(Ops("root", "_TERM"), (Lines{"setstack", "jump if true", "job Finish()", "return"}));
}

TEST_F(GeneratorFunctions, WhileAnInitSectionIsOpenOnlyInitOnlyOperatorsJoin) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lFirst = Member(lRoot, "first", "Float");
    core::Data* lSecond = Member(lRoot, "second", "Float");
    Call(lRoot, "a_init", "InitA", {Out("r", lFirst)})->SetInitOnly(true);
    // Ready from the start with a_init; must not run only on the first evaluation.
    Call(lRoot, "b_plain", "Plain", {});
    // Ready once a_init is done, while b_plain still waits.
    Call(lRoot, "c_init", "InitC", {In("a", lFirst), Out("r", lSecond)})->SetInitOnly(true);
    // The walk opens the section with a_init, whose result makes c_init ready. That one joins
    // ahead of the waiting b_plain, and only then does the section close.
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "job InitA(*)", "job InitC(*,*)", "job Plain()",
                                     "setbool", "return"}));
    // Index 4 is the Plain job: later evaluations skip both init jobs and run Plain and the flag
    // store.
    EXPECT_EQ(GetField(At(rEvaluate, 1).mRecord, FieldId::Target), static_cast<std::int64_t>(At(rEvaluate, 4).mPosition));
}

TEST_F(GeneratorFunctions, InitSectionsWithNothingBetweenShareOneGuard) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lFirst = Member(lRoot, "first", "Float");
    core::Data* lSecond = Member(lRoot, "second", "Float");
    Call(lRoot, "a_init", "InitA", {Out("r", lFirst)})->SetInitOnly(true);
    // Only a term-only operator is ready after a_init; its code goes to TERM, so the INIT section
    // of EVALUATE closes and the next one continues it.
    Call(lRoot, "b_term", "Term", {In("a", lFirst), Out("r", lSecond)})->SetTermOnly(true);
    // Reading the second member makes this call wait for b_term, so the section cannot simply stay
    // open from a_init to here.
    Call(lRoot, "c_init", "InitC", {In("a", lSecond)})->SetInitOnly(true);
    Generate(lRoot);
    // A section of its own for InitC would show as a second jump between the two init jobs.
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "jump if false", "job InitA(*)", "job InitC(*)",
                                               "setbool", "return"}));
    EXPECT_EQ(Ops("root", "_TERM"), (Lines{"setstack", "jump if true", "job Term(*,*)", "return"}));
}

// The three operators share no data and form one batch. Their names sort in the reverse of the
// expected order, so sorting by name alone would fail here.
TEST_F(GeneratorFunctions, ABatchRunsBindsThenOtherOperatorsThenCopies) {
    core::Graph* lCallee = NewGraph("callee");
    core::Graph* lRoot = NewGraph("root");
    core::Data* lFrom = Input(lRoot, "from", "Float");
    core::Data* lTo = Output(lRoot, "to", "Float");
    Copy(lRoot, "a_copy", lFrom, lTo);
    Call(lRoot, "b_call", "Work", {});
    Bind(lRoot, "c_bind", lCallee);
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // The bind yields two instructions, the second under the bind's name with _call added, and
    // both precede the other operators.
    EXPECT_EQ(Origins(rEvaluate), (Lines{"root_EVALUATE", "c_bind", "c_bind_call", "b_call", "a_copy",
                                         "root_EVALUATE"}));
}

TEST_F(GeneratorFunctions, MultithreadedBatchesAreSeparatedBySyncs) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lA = Datum(lRoot, "a", "Float");
    core::Data* lB = Datum(lRoot, "b", "Float");
    Call(lRoot, "first", "First", {Out("r", lA)});
    Call(lRoot, "second", "Second", {Out("r", lB)});
    // Reading both results makes this call depend on both earlier ones, which do not depend on
    // each other.
    Call(lRoot, "third", "Third", {In("a", lA), In("b", lB)});
    TargetPlatform lPlatform;
    // The sync is expected with this setting on; the other tests run batches one after the other
    // without any.
    lPlatform.SetMultithreaded(true);
    Generate(lRoot, lPlatform);
    // The first two run in one batch; the third waits for both behind a sync.
    EXPECT_EQ(Ops("root", "_EVALUATE"),
              (Lines{"setstack", "job First(*)", "job Second(*)", "sync", "job Third(*,*)", "return"}));
    const auto lSync = At(Fn("root", "_EVALUATE"), 3);
    EXPECT_EQ(GetField(lSync.mRecord, FieldId::SyncFirst), 0);
    EXPECT_EQ(GetField(lSync.mRecord, FieldId::SyncSecond), 1);
}

TEST_F(GeneratorFunctions, AnOperatorWithoutEmitterIsAnInternalFault) {
    core::Graph* lRoot = NewGraph("root");
    // The constructor receives the graph, and that is how the generator finds the operator, so no
    // pointer is kept here.
    new StrangeOperator(Id("strange"), lRoot);
    ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
    // ErrorOf runs the lambda and hands back the error as text. An operator of unknown kind must
    // stop the generation and not be skipped silently.
    EXPECT_EQ(ErrorOf([&] { lGenerator.Generate(lRoot); }),
              "runtime: \"Unknown operator\" == \"a good thing\"");
}

} // namespace
} // namespace quill::compiler::generatortest
