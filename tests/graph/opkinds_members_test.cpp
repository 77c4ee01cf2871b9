// Tests of the members of the operator kinds: construction checks, cases, arguments and signatures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "opkindsfixture.h"
#include "quillcompiler/core/graph/solverdescription.h"

namespace {

using namespace opkindstest;
using coretypetest::RuntimeErrorText;

// Checks what operators refuse, keep, copy and spell out, on the graph that the fixture supplies
// through G(). Operators are created directly in that graph, which then holds them, so originals
// are not deleted here; clones belong to no graph and sit in unique_ptr. The first two tests form
// a pair: arguments that must throw without touching the graph, then arguments that just satisfy
// the same conditions. Later tests change or clone an operator and read it back through its ports
// and getters. The last two follow the solver text, whose letters before the "@" decide which
// ports a signature leaves out.
class OperatorKindMembers : public OpKindsFixture {};

// Each row breaks one constructor condition and expects the text of that condition as the error.
// The checks have to run before the operator enters the graph or takes an instance number, or a
// throwing constructor would leave a trace behind.
TEST_F(OperatorKindMembers, RefusedConstructionLeavesGraphUnchanged) {
    Graph* const g = G();
    MakeData("a", "Float");
    MakeData("b", "Int32");
    const FunctorType lFn = T("Fn").GetAsFunctor();
    // A functor returning Base does not fit a result of type Derived. It is still a functor, so
    // its rows reach the second half of lFunctorText, while the rows that pass Float fail in the
    // first half.
    const Type lReturnsBase = T("Base").MakeFunctorTypeNoParameters().GetType();
    const std::string lPointerText = "in_rPointerType.IsADynamicArrayPointer() || in_rPointerType.IsAReference()";
    const std::string lArrayText = "!in_rPointerType.IsADynamicArrayPointer() || in_rDataType.IsAStaticArray()";
    const std::string lFunctorText = "in_rValueFunctorType.IsAFunctor() && "
                                     "in_rValueFunctorType.GetAsFunctor().GetReturnType().IsA( in_rResultType )";
    const std::string lReinterpretText = "in_rInputFunctorType.IsDefined() && in_rOutputFunctorType.IsDefined()";
    // The lambdas delay each construction until the loop runs it inside RuntimeErrorText; built in
    // the table itself, the first throw would end the test. They capture by reference, so the
    // locals above must outlive the table.
    const std::vector<std::pair<std::function<void()>, std::string>> lCases = {
        {[&] { new EvalFunctorOperator(Id("e"), FunctorType(), T("Float"), g); }, "in_rFunctorType.IsDefined()"},
        {[&] { new ShareLocalParameterOperator(Id("s"), FunctorType(), T("Float"), g); },
         "in_rFunctorType.IsDefined()"},
        {[&] { new ReinterpretFunctorOperator(Id("r"), lFn, FunctorType(), T("FloatRef"), g); }, lReinterpretText},
        {[&] { new ReinterpretFunctorOperator(Id("r"), FunctorType(), lFn, T("FloatRef"), g); }, lReinterpretText},
        {[&] { new GetReferenceOperator(Id("g"), T("Float"), T("Float"), g); }, lPointerText},
        {[&] { new GetReferenceOperator(Id("g"), T("Float"), T("Floats"), g); }, lArrayText},
        // The pointer check comes first.
        {[&] { new GetReferenceOperator(Id("g"), T("Float"), T("Vec2"), g); }, lPointerText},
        {[&] { new InitReferenceOperator(Id("i"), T("Vec2"), g); }, lPointerText},
        {[&] { new IfOperator(Id("if"), T("Bool"), T("Float"), T("Float"), g); }, lFunctorText},
        {[&] { new IfOperator(Id("if"), T("Bool"), lReturnsBase, T("Derived"), g); }, lFunctorText},
        {[&] { new SwitchOperator(Id("sw"), T("Int32"), T("Float"), T("Float"), g); }, lFunctorText},
        {[&] { new SwitchOperator(Id("sw"), T("Int32"), lReturnsBase, T("Derived"), g); }, lFunctorText},
        {[&] { new GetResourceOperator(Id("res"), ParameterRecordRef(), g); }, "in_rResource.Get() != nullptr"},
    };
    // Taken once, after a and b exist, and compared after each case, so a leftover datum is
    // reported at the row that caused it.
    const std::vector<std::string> lBefore = DataNames(*G());
    for (const auto& [lMake, lText] : lCases) {
        SCOPED_TRACE(lText);
        EXPECT_EQ(RuntimeErrorText(lMake), lText);
        EXPECT_EQ(DataNames(*G()), lBefore);
    }
    // No instance number was taken either: the next datum follows the first two.
    EXPECT_EQ(static_cast<const std::string&>(MakeData("c", "Float")->GetName().GetCompositePostfix()), "c_3");
}

TEST_F(OperatorKindMembers, AcceptedConstructions) {
    // A value functor returning a kind of the result type, a dynamic array pointer over a static array.
    const Type lReturnsDerived = T("Derived").MakeFunctorTypeNoParameters().GetType();
    const Operator* const lIf = new IfOperator(Id("if"), T("Bool"), lReturnsDerived, T("Base"), G());
    const Operator* const lSwitch = new SwitchOperator(Id("sw"), T("Int32"), lReturnsDerived, T("Base"), G());
    // The conditions look only at the kinds of the two types: a dynamic array pointer needs a
    // static array as data. They do not compare the element types.
    const Operator* const lArray = new GetReferenceOperator(Id("g"), T("WithFnPair"), T("Floats"), G());
    const Operator* const lInit = new InitReferenceOperator(Id("i"), T("FloatRef"), G());
    EXPECT_EQ(lIf->GetPorts().size(), 4u);
    EXPECT_EQ(lSwitch->GetPorts().size(), 3u);
    EXPECT_EQ(lArray->GetPorts().size(), 2u);
    EXPECT_EQ(lInit->GetPorts().size(), 1u);
    // Operators count as data of the graph, their ports do not: four constructions give 4,
    // although they have 4 + 3 + 2 + 1 = 10 ports.
    EXPECT_EQ(G()->GetContainedData().size(), 4u);
}

// Case ports follow the three fixed ports in the order they were added, not sorted by value, and a
// value can be added only once.
TEST_F(OperatorKindMembers, SwitchCases) {
    const Type lF0 = T("Float").MakeFunctorTypeNoParameters().GetType();
    auto* const lSwitch = new SwitchOperator(Id("sw"), T("Int32"), lF0, T("Float"), G());
    EXPECT_TRUE(lSwitch->AddCasePort(5));
    EXPECT_TRUE(lSwitch->AddCasePort(2));
    // The repeated 5 is refused and adds no port, so the list below has case_5 once.
    EXPECT_FALSE(lSwitch->AddCasePort(5));
    EXPECT_TRUE(lSwitch->AddCasePort(-3));
    EXPECT_EQ(PortTexts(*lSwitch), (std::vector<std::string>{"expression In", "output Out", "default In", "case_5 In",
                                                            "case_2 In", "case_-3 In"}));
    ASSERT_EQ(lSwitch->GetCaseCount(), 3u);
    // Cases are counted from the first case port: case 0 is port 3, case 2 is port 5. Index 3 is
    // therefore past the end here, although the operator has six ports.
    EXPECT_EQ(lSwitch->GetCaseValue(0), 5);
    EXPECT_EQ(lSwitch->GetCaseValue(1), 2);
    EXPECT_EQ(lSwitch->GetCaseValue(2), -3);
    EXPECT_THROW(lSwitch->GetCaseValue(3), std::out_of_range);
    for (std::size_t k = 0; k < lSwitch->GetCaseCount(); ++k)
        EXPECT_TRUE(lSwitch->GetPorts()[SwitchOperator::kFirstCaseIndex + k]->GetType() == lF0);

    const std::unique_ptr<SwitchOperator> lClone(lSwitch->Clone());
    ASSERT_EQ(lClone->GetCaseCount(), 3u);
    EXPECT_EQ(lClone->GetCaseValue(2), -3);
    // The clone must know its case values as well as its ports; without them it would accept a
    // second case_2.
    EXPECT_FALSE(lClone->AddCasePort(2));
    EXPECT_EQ(PortNames(*lClone), PortNames(*lSwitch));
}

// The functor port's type lists the arguments, so removing one means replacing that port with one
// of a shorter functor type. The connection has to move to the new port, and the other arguments
// keep their ports and data.
TEST_F(OperatorKindMembers, RemoveArgumentReplacesFunctorPort) {
    const FunctorType lFxy = Functor("Float", {{"x", "Float"}, {"y", "Int32"}});
    auto* const lEval = new EvalFunctorOperator(Id("eval"), lFxy, T("Float"), G());
    Data* const lFunctor = MakeData("fn", "Float");
    Data* const lOutput = MakeData("out", "Float");
    Data* const lX = MakeData("x", "Float");
    Data* const lY = MakeData("y", "Int32");
    Link(lEval->GetPorts()[0], lFunctor);
    Link(lEval->GetPorts()[1], lOutput);
    Link(lEval->GetArgumentPort(0), lX);
    Link(lEval->GetArgumentPort(1), lY);
    // Argument ports carry a "%" before the parameter name and are counted after the two fixed
    // ports, so argument 1 is port 3.
    EXPECT_EQ(lEval->GetArgumentPort(1)->GetName(), "%y");
    EXPECT_THROW(lEval->GetArgumentPort(2), std::out_of_range);

    // Names no argument port has change nothing, the fixed ports' names included.
    OperatorPort* const lOldFunctorPort = lEval->GetPorts()[0];
    // "x" lacks the "%" and so matches no argument. "functor" and "output" do name ports, but
    // fixed ones, which must not be removable this way.
    for (const char* lName : {"%z", "x", "functor", "output"}) {
        lEval->RemoveArgument(lName);
        EXPECT_EQ(PortNames(*lEval), (std::vector<std::string>{"functor", "output", "%x", "%y"})) << lName;
        EXPECT_EQ(lEval->GetPorts()[0], lOldFunctorPort);
    }

    lEval->RemoveArgument("%x");
    EXPECT_EQ(PortTexts(*lEval), (std::vector<std::string>{"functor In", "output Out", "%y In"}));
    // The port is a new object, so a pointer taken before RemoveArgument no longer refers to the
    // operator's functor port and must be fetched again.
    OperatorPort* const lNewFunctorPort = lEval->GetPorts()[0];
    EXPECT_NE(lNewFunctorPort, lOldFunctorPort);
    const FunctorType lNewFunctor = lNewFunctorPort->GetType().GetAsFunctor();
    ASSERT_TRUE(lNewFunctor.IsValid());
    ASSERT_EQ(lNewFunctor.GetParameterCount(), 1u);
    EXPECT_EQ(lNewFunctor.GetParameterName(0), "%y");
    EXPECT_TRUE(lNewFunctor.GetParameterType(0) == T("Int32"));
    EXPECT_TRUE(lNewFunctor.GetReturnType() == T("Float"));
    // The functor datum's one connection now leads to the new port; the argument's is gone.
    EXPECT_EQ(Connectors(lFunctor), "eval.functor@*");
    EXPECT_EQ(lNewFunctorPort->GetConnectedData(), lFunctor);
    EXPECT_EQ(Connectors(lX), "");
    EXPECT_EQ(Connectors(lY), "eval.%y@*");
    // With %x gone, %y moves from argument 1 to argument 0, still connected to the same datum.
    EXPECT_EQ(lEval->GetArgumentPort(0)->GetConnectedData(), lY);
    EXPECT_EQ(lEval->GetPorts()[1]->GetConnectedData(), lOutput);
    EXPECT_TRUE(lEval->IsComplete());
}

// Follows the record's reference count: lRecord holds 1, the operator makes it 2, and a clone
// makes it 3. Deleting the clone gives 2 again and clearing the graph gives 1, so both give back
// what they took.
TEST_F(OperatorKindMembers, ResourceReference) {
    const ParameterRecordRef lRecord = MakeParameterRecord("%speed", T("Float"));
    auto* const lFetch = new GetResourceOperator(Id("res"), lRecord, G());
    EXPECT_EQ(lRecord->GetRefCount(), 2u);
    EXPECT_EQ(lFetch->GetResource().Get(), lRecord.Get());
    EXPECT_EQ(lFetch->GetFunctionName(), "getlocalparamname");
    EXPECT_EQ(lFetch->GetRequiredModule(), "");
    EXPECT_TRUE(lFetch->GetPorts()[0]->GetType() == T("Float"));
    {
        const std::unique_ptr<GetResourceOperator> lClone(lFetch->Clone());
        EXPECT_EQ(lRecord->GetRefCount(), 3u);
        EXPECT_EQ(lClone->GetResource().Get(), lRecord.Get());
    }
    EXPECT_EQ(lRecord->GetRefCount(), 2u);
    G()->Clear();
    EXPECT_EQ(lRecord->GetRefCount(), 1u);
}

// Gives the operators values that a clone could lose, then runs the same checks on original and
// copy. A failure on both points to the constructor, a failure on the copy alone to Clone().
TEST_F(OperatorKindMembers, CopiedMembers) {
    const SIMDContainerType lCloud = T("FloatCloud").GetAsSIMDContainer();
    // The three flags are, in order, deterministic, writes external and required.
    auto* const lSolver = new CallSolverOperator(Id("s"), false, true, true, "ce@fn", "kestrelcore", G());
    // No argument names the scope change. It shows in the types: from Float to FloatCloud is
    // Coarsen, from FloatCloud to Float is Refine.
    auto* const lCoarsen = new SIMDScopeConverter(Id("c"), lCloud, T("Float"), T("FloatCloud"), true, true, false, G());
    auto* const lRefine = new SIMDScopeConverter(Id("r"), lCloud, T("FloatCloud"), T("Float"), false, false, true, G());
    auto* const lGet = new GetDataOperator(Id("g"), "speed", T("Float"), G());
    auto* const lSet = new SetDataOperator(Id("st"), "level", T("Float"), T("Bool"), G());
    auto* const lSerial = new SerializeExecuteOperator(Id("se"), T("Job"), T("DefaultExecute"), 3, G());

    const std::unique_ptr<CallSolverOperator> lSolverCopy(lSolver->Clone());
    const std::unique_ptr<SIMDScopeConverter> lCoarsenCopy(lCoarsen->Clone());
    const std::unique_ptr<SIMDScopeConverter> lRefineCopy(lRefine->Clone());
    const std::unique_ptr<GetDataOperator> lGetCopy(lGet->Clone());
    const std::unique_ptr<SetDataOperator> lSetCopy(lSet->Clone());
    const std::unique_ptr<SerializeExecuteOperator> lSerialCopy(lSerial->Clone());
    for (const CallSolverOperator* lOp : {lSolver, lSolverCopy.get()}) {
        EXPECT_EQ(lOp->GetFunctionName(), "ce@fn");
        EXPECT_EQ(lOp->GetRequiredModule(), "kestrelcore");
        EXPECT_FALSE(lOp->IsDeterministic());
        EXPECT_TRUE(lOp->WritesExternal());
        EXPECT_TRUE(lOp->IsRequired());
    }
    for (const SIMDScopeConverter* lOp : {lCoarsen, lCoarsenCopy.get()}) {
        EXPECT_EQ(lOp->GetScopeChange(), EContainerScopeChange_Coarsen);
        EXPECT_TRUE(lOp->GetContainerType().GetType() == T("FloatCloud"));
        EXPECT_TRUE(lOp->IsFirst());
        EXPECT_TRUE(lOp->NeedsTemporaryContainer());
        EXPECT_FALSE(lOp->IsMatch());
        EXPECT_FALSE(lOp->WritesElements());
    }
    for (const SIMDScopeConverter* lOp : {lRefine, lRefineCopy.get()}) {
        EXPECT_EQ(lOp->GetScopeChange(), EContainerScopeChange_Refine);
        EXPECT_FALSE(lOp->NeedsTemporaryContainer());
        EXPECT_TRUE(lOp->IsMatch());
        EXPECT_TRUE(lOp->WritesElements());
    }
    EXPECT_EQ(lGetCopy->GetKey(), "speed");
    EXPECT_EQ(lSetCopy->GetKey(), "level");
    EXPECT_EQ(lSerialCopy->GetStepCount(), 3u);
    // The step ports are rebuilt from the count: 3 gives step_0 to step_2 after the output.
    EXPECT_EQ(PortNames(*lSerialCopy), (std::vector<std::string>{"output", "step_0", "step_1", "step_2"}));
}

// Zero and negative counts both mean no steps. The count read back is unsigned, so a -2 kept as it
// is would show up as a huge number.
TEST_F(OperatorKindMembers, SerializeExecuteStepCounts) {
    for (const std::int64_t lCount : {0, -2}) {
        auto* const lSerial = new SerializeExecuteOperator(Id("se"), T("Job"), T("DefaultExecute"), lCount, G());
        EXPECT_EQ(PortNames(*lSerial), std::vector<std::string>{"output"}) << lCount;
        EXPECT_EQ(lSerial->GetStepCount(), 0u) << lCount;
    }
}

// A signature writes one "*" for each port it counts. The full form keeps the letters and leaves
// out ports with a special role; the short form has the bare name and counts every port.
TEST_F(OperatorKindMembers, SolverSignatures) {
    struct Case {
        const char* mText;
        // Number of ports to add before the signatures are read.
        int mPorts;
        const char* mFull;
        const char* mShort;
    };
    // Traced for "cp1@obj" with 3 ports: port 1 is the result and one more is the object, so 3 - 2
    // = 1 star is left. In "cp0@obj" the result and the object are the same port, which is taken
    // off once: 2 - 1 = 1.
    const Case lCases[] = {
        {"fn", 2, "fn(*,*)", "fn(*,*)"},
        // The result port is not an argument.
        {"p0@fn", 3, "p0@fn(*,*)", "fn(*,*,*)"},
        // A member call's object port (not static, not the result) is not either.
        {"cp1@obj", 3, "cp1@obj(*)", "obj(*,*,*)"},
        {"csp0@stat", 2, "csp0@stat(*)", "stat(*,*)"},
        {"cp0@obj", 2, "cp0@obj(*)", "obj(*,*)"},
        // The execute flag port, unless it is the result port as well.
        {"e@run", 2, "e@run(*)", "run(*,*)"},
        {"ep2@run", 3, "ep2@run(*,*)", "run(*,*,*)"},
        {"@none", 0, "@none()", "none()"},
        // More ports left out than there are gives the empty list.
        {"cep0@x", 1, "cep0@x()", "x(*)"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mText);
        auto* const lSolver = new CallSolverOperator(Id("s"), true, false, false, lCase.mText, "", G());
        // The ports share one name and type, since only their number matters: a Float port is
        // written as "*" too.
        for (int i = 0; i < lCase.mPorts; ++i)
            lSolver->AddPort(new OperatorInputPort("a", T("Float")));
        EXPECT_EQ(lSolver->GetSignature(true), lCase.mFull);
        EXPECT_EQ(lSolver->GetSignature(false), lCase.mShort);
    }
    // Creating the operator with a "p" that has no number succeeds; the error comes when a
    // signature is asked for, even the short one that does not show the result port.
    auto* const lBad = new CallSolverOperator(Id("s"), true, false, false, "p@fn", "", G());
    EXPECT_THROW(lBad->GetSignature(false), std::out_of_range);
}

TEST_F(OperatorKindMembers, SolverDescriptionText) {
    const SolverDescription lResult = ParseSolverDescription("p2@name");
    EXPECT_EQ(lResult.mName, "name");
    EXPECT_EQ(lResult.mResultPort, 2);
    EXPECT_FALSE(lResult.mMemberCall || lResult.mStatic || lResult.mAccessExpression || lResult.mExecuteFlag ||
                 lResult.mNoResultAssign || lResult.mIndirect);

    // Without an "@" there are no flags: the whole text is the name, "c" and "p2" included, and -1
    // stands for no result port.
    const SolverDescription lBare = ParseSolverDescription("cp2name");
    EXPECT_EQ(lBare.mName, "cp2name");
    EXPECT_EQ(lBare.mResultPort, -1);
    EXPECT_FALSE(lBare.mMemberCall);

    // Every flag, letters it does not know, and a name with a second "@".
    const SolverDescription lAll = ParseSolverDescription("ixfetsp7qc@a@b");
    EXPECT_EQ(lAll.mName, "a@b");
    EXPECT_EQ(lAll.mResultPort, 7);
    EXPECT_TRUE(lAll.mMemberCall && lAll.mStatic && lAll.mAccessExpression && lAll.mExecuteFlag &&
                lAll.mNoResultAssign && lAll.mIndirect);

    std::string lText;
    // Writing uses one fixed order with the result port last, whatever order was read, and the
    // skipped letters are gone. Parsing and writing therefore need not give back the same text.
    EXPECT_EQ(MakeRuntimeFunctionName(lAll, lText), "cstefip7@a@b");
    EXPECT_EQ(MakeRuntimeFunctionName(SolverDescription{"::getElement", true, false, true}, lText), "ct@::getElement");
    // The "@" is written even with no flags, so a name that contains an "@" itself is not cut when
    // parsed again.
    EXPECT_EQ(MakeRuntimeFunctionName(SolverDescription{"plain"}, lText), "@plain");
    const SolverDescription lRoundTrip = ParseSolverDescription(MakeRuntimeFunctionName(lResult, lText));
    EXPECT_EQ(lRoundTrip.mName, "name");
    EXPECT_EQ(lRoundTrip.mResultPort, 2);

    // A "p" before the "@" needs a number, so "p@fn" and "pz@fn" throw. "cp" has no "@" and is
    // simply a name.
    for (const char* lBad : {"p@fn", "cp", "pz@fn"})
        if (std::string(lBad).find('@') != std::string::npos)
            EXPECT_THROW(ParseSolverDescription(lBad), std::out_of_range) << lBad;
        else
            EXPECT_EQ(ParseSolverDescription(lBad).mName, lBad);
}

} // namespace
