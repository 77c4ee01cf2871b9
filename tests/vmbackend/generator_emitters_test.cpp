// The bytecode generator's shapes of conditionals, serialised steps, blackboard access,
// references, copies and functor calls.
#include <gtest/gtest.h>

#include "quill/runtime/hash.h"
#include "vmbackend/generatorfixture.h"

namespace quill::compiler::generatortest {
namespace {

using Lines = std::vector<std::string>;

// Each test builds a graph around a few operators, generates it, compares the listing of
// operations and then decodes single fields by record index. Parameters are numbered in the order
// in which the inputs and outputs are created, also when that happens inside a Link call, so
// moving such a line changes the registers expected further down. Jumps are checked by comparing
// the target stored in one record with the position at which another record starts. Most
// expectations therefore depend on the listing checked before them: one more operation shifts the
// indices that follow.
class GeneratorEmitters : public GeneratorFixture {
protected:
    // Later phases turn branches into plain values: the port at the index gets the type.
    static void Retype(core::Operator* io_pOperator, std::size_t in_index, const core::Type& in_rType) {
        // The name is copied before the port is removed, because the new port has to carry it on.
        const std::string lName = io_pOperator->GetPorts()[in_index]->GetName();
        // The qualified calls go to the base class's versions, whatever the operator's own class
        // defines for changing its ports.
        const auto lNext = io_pOperator->Operator::RemovePort(io_pOperator->GetPorts().begin() + in_index);
        // Removal returns the position after the gap, and inserting there puts the new port at the
        // old index. The ports behind it keep their numbers.
        io_pOperator->Operator::InsertPort(lNext, new core::OperatorInputPort(lName.c_str(), in_rType));
    }
    // For a jump or a switchcase, the target is a position in the bytecode, not a record index, so
    // it is compared with PositionOf.
    static std::int64_t TargetOf(const Function& in_rFunction, std::size_t in_index) {
        return GetField(At(in_rFunction, in_index).mRecord, FieldId::Target);
    }
    // The cast gives both sides of the comparisons the same signed type.
    static std::int64_t PositionOf(const Function& in_rFunction, std::size_t in_index) {
        return static_cast<std::int64_t>(At(in_rFunction, in_index).mPosition);
    }
};

// The ports are condition, then, else and result, linked in that order, so they are also
// parameters 0 to 3. Plain branches need no call, only a choice between two moves.
TEST_F(GeneratorEmitters, AnIfOverPlainValuesCopiesOnlyTheTakenBranch) {
    core::Graph* lRoot = NewGraph("root");
    auto* lIf = new core::IfOperator(Id("if"), T("Bool"), T("Fn"), T("Float"), lRoot);
    // The retyping comes before the links, because it replaces the port object: a link made
    // earlier would belong to the removed port.
    Retype(lIf, 1, T("Float"));
    Retype(lIf, 2, T("Float"));
    Link(lIf->GetPorts()[0], Input(lRoot, "condition", "Bool"));
    Link(lIf->GetPorts()[1], Input(lRoot, "then", "Float"));
    Link(lIf->GetPorts()[2], Input(lRoot, "else", "Float"));
    Link(lIf->GetPorts()[3], Output(lRoot, "out", "Float"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "move", "jump", "move", "return"}));
    // A false condition skips the move and the jump of the first branch, records 2 and 3, and goes
    // on at the else move, record 4.
    EXPECT_EQ(TargetOf(rEvaluate, 1), PositionOf(rEvaluate, 4));
    // The taken first branch has to jump over the else move, or its result would be overwritten;
    // it lands on the return, record 5.
    EXPECT_EQ(TargetOf(rEvaluate, 3), PositionOf(rEvaluate, 5));
    EXPECT_EQ(GetAddressField(At(rEvaluate, 1).mRecord, FieldId::Flag).GetRegister(), Address::EParamBase);
    EXPECT_EQ(GetAddressField(At(rEvaluate, 2).mRecord, FieldId::In).GetRegister(), Address::EParamBase + 1);
    EXPECT_EQ(GetAddressField(At(rEvaluate, 4).mRecord, FieldId::In).GetRegister(), Address::EParamBase + 2);
    EXPECT_EQ(Origins(rEvaluate), (Lines{"root_EVALUATE", "if", "if", "if", "if", "root_EVALUATE"}));
}

// The branches keep their functor type here, so a branch is a call that produces a value, and only
// the call on the taken path is executed.
TEST_F(GeneratorEmitters, AnIfOverFunctorsCallsTheTakenBranch) {
    core::Graph* lRoot = NewGraph("root");
    auto* lIf = new core::IfOperator(Id("if"), T("Bool"), T("FnMakeManaged"), T("Managed"), lRoot);
    Link(lIf->GetPorts()[0], Input(lRoot, "condition", "Bool"));
    Link(lIf->GetPorts()[1], Input(lRoot, "then", "FnMakeManaged"));
    Link(lIf->GetPorts()[2], Input(lRoot, "else", "FnMakeManaged"));
    Link(lIf->GetPorts()[3], Output(lRoot, "out", "Managed"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // The result is user-assignable: each call goes to a temporary that is then assigned.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "functor call", "job ns::Managed::operator=(*,*)",
                                     "jump", "functor call", "job ns::Managed::operator=(*,*)", "return"}));
    // The assignment after a call has an origin of its own, the operator's name with a suffix,
    // while jumps and calls carry the plain name.
    EXPECT_EQ(Origins(rEvaluate), (Lines{"root_EVALUATE", "if", "if", "if_cpy", "if", "if", "if_cpy", "root_EVALUATE"}));
    const auto lCall = At(rEvaluate, 2);
    const SDataReq lResult = GetDataReqField(lCall.mRecord, FieldId::Result);
    // The call writes into temporary memory and not into the output, parameter 3. The output is
    // reached only by the assignment that follows.
    EXPECT_EQ(lResult.mAddress.GetRegister(), Address::ETemporary);
    EXPECT_EQ(lResult.mSize, 4u);
    EXPECT_EQ(GetAddressField(lCall.mRecord, FieldId::Functor).GetRegister(), Address::EParamBase + 1);
    // The assignment job takes its source first and its destination second: Argument0 is the
    // temporary the call has just filled, Argument1 is the output.
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 3).mRecord, FieldId::Argument0).mAddress, lResult.mAddress);
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 3).mRecord, FieldId::Argument1).mAddress.GetRegister(),
              Address::EParamBase + 3);
}

// The pass without cases covers the edge where there is nothing to test; the pass with two cases
// shows how the tests are chained.
TEST_F(GeneratorEmitters, ASwitchTestsEachCaseThenTakesTheDefault) {
    for (const int lCases : {0, 2}) {
        const std::string lName = "root" + std::to_string(lCases);
        core::Graph* lRoot = NewGraph(lName);
        auto* lSwitch = new core::SwitchOperator(Id("switch"), T("Int32"), T("Fn"), T("Float"), lRoot);
        // With two cases the values are 10 * 1 = 10 and 10 * 2 = 20.
        for (int i = 0; i < lCases; ++i)
            lSwitch->AddCasePort(10 * (i + 1));
        // Port 0 is the expression and port 1 the result. The branch values start at port 2 with
        // the default, followed by the cases, and all of them become plain Floats.
        for (std::size_t i = 2; i < lSwitch->GetPorts().size(); ++i)
            Retype(lSwitch, i, T("Float"));
        Link(lSwitch->GetPorts()[0], Input(lRoot, "expression", "Int32"));
        Link(lSwitch->GetPorts()[1], Output(lRoot, "out", "Float"));
        // The links follow port order, so port and parameter numbers agree: value2 is the default
        // at parameter 2, value3 and value4 are the cases at 3 and 4.
        for (std::size_t i = 2; i < lSwitch->GetPorts().size(); ++i)
            Link(lSwitch->GetPorts()[i], Input(lRoot, "value" + std::to_string(i), "Float"));
        Generate(lRoot);
        const Function& rEvaluate = Fn(lName, "_EVALUATE");
        // Without cases the default is copied unconditionally, with neither a test nor a jump.
        if (lCases == 0) {
            EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "move", "return"}));
            continue;
        }
        // A case takes three records, test, move and jump: 1 to 3 for the first and 4 to 6 for the
        // second. The default at 7 comes last and runs straight into the return, so it needs no
        // jump.
        EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "switchcase", "move", "jump", "switchcase", "move", "jump", "move",
                                         "return"}));
        // A case that does not match goes on with the next test; a match jumps to the end.
        EXPECT_EQ(TargetOf(rEvaluate, 1), PositionOf(rEvaluate, 4));
        // The last test has no further case to go to, so a mismatch there leads to the default.
        EXPECT_EQ(TargetOf(rEvaluate, 4), PositionOf(rEvaluate, 7));
        EXPECT_EQ(TargetOf(rEvaluate, 3), PositionOf(rEvaluate, 8));
        EXPECT_EQ(TargetOf(rEvaluate, 6), PositionOf(rEvaluate, 8));
        EXPECT_EQ(GetField(At(rEvaluate, 1).mRecord, FieldId::CaseValue), 10);
        EXPECT_EQ(GetField(At(rEvaluate, 4).mRecord, FieldId::CaseValue), 20);
        // The record holds the size of the expression along with its address; an Int32 takes four
        // bytes.
        EXPECT_EQ(GetDataReqField(At(rEvaluate, 1).mRecord, FieldId::Expression).mSize, 4u);
        // Case i copies port 3 + i, parameter 2 + i; the default copies port 2.
        EXPECT_EQ(GetAddressField(At(rEvaluate, 2).mRecord, FieldId::In).GetRegister(), Address::EParamBase + 3);
        EXPECT_EQ(GetAddressField(At(rEvaluate, 7).mRecord, FieldId::In).GetRegister(), Address::EParamBase + 2);
    }
}

// An operator without steps still has to give its result a value, which it does with a single
// setbool.
TEST_F(GeneratorEmitters, SerializedStepsAreCalledInTurnAndNoStepsStoreTrue) {
    core::Graph* lRoot = NewGraph("root");
    // With a step count of 0 the operator's result port is the only one linked.
    auto* lNone = new core::SerializeExecuteOperator(Id("none"), T("Bool"), T("Job"), 0, lRoot);
    Link(lNone->GetPorts()[0], Output(lRoot, "done", "Bool"));
    // Its result is parameter 1, after the output of the first operator; the two steps are
    // parameters 2 and 3.
    auto* lTwo = new core::SerializeExecuteOperator(Id("two"), T("Bool"), T("Job"), 2, lRoot);
    Link(lTwo->GetPorts()[0], Output(lRoot, "both", "Bool"));
    Link(lTwo->GetPorts()[1], Input(lRoot, "first", "Job"));
    Link(lTwo->GetPorts()[2], Input(lRoot, "second", "Job"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "setbool", "functor call", "functor call", "return"}));
    EXPECT_EQ(GetField(At(rEvaluate, 1).mRecord, FieldId::BoolValue), 1);
    // The stored true goes to parameter 0, the output of the operator without steps.
    EXPECT_EQ(GetAddressField(At(rEvaluate, 1).mRecord, FieldId::Target).GetRegister(), Address::EParamBase);
    // The functor registers show the order: the step at port 1 is called before the step at port
    // 2.
    EXPECT_EQ(GetAddressField(At(rEvaluate, 2).mRecord, FieldId::Functor).GetRegister(), Address::EParamBase + 2);
    EXPECT_EQ(GetAddressField(At(rEvaluate, 3).mRecord, FieldId::Functor).GetRegister(), Address::EParamBase + 3);
    // The step's result is written directly to the operator's output, without a temporary in
    // between.
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 2).mRecord, FieldId::Result).mAddress.GetRegister(),
              Address::EParamBase + 1);
}

// The bytecode holds no entry name, only its hash, so a getdata and a setdata for the same entry
// agree only if both hash the name alike.
TEST_F(GeneratorEmitters, BlackboardAccessHashesTheEntryName) {
    core::Graph* lRoot = NewGraph("root");
    auto* lGet = new core::GetDataOperator(Id("get"), "Speed", T("Float"), lRoot);
    Link(lGet->GetPorts()[0], Output(lRoot, "speed", "Float"));
    // The fallback is a constant and takes no parameter number. The outputs and the input are
    // therefore numbered speed 0, written 1 and value 2.
    Link(lGet->GetPorts()[1], Constant(lRoot, "fallback", "Float", Float(1.5f)));
    auto* lSet = new core::SetDataOperator(Id("set"), "Speed", T("Float"), T("Bool"), lRoot);
    Link(lSet->GetPorts()[0], Output(lRoot, "written", "Bool"));
    Link(lSet->GetPorts()[1], Input(lRoot, "value", "Float"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "getdata", "setdata", "return"}));
    const auto lGetData = At(rEvaluate, 1);
    const auto lSetData = At(rEvaluate, 2);
    // The expected key is computed with the runtime's own hash function; 5 is the length of the
    // name.
    const std::int64_t lKey = Utils::hashString("Speed", 5, false);
    EXPECT_EQ(GetField(lGetData.mRecord, FieldId::NameHash), lKey);
    EXPECT_EQ(GetField(lSetData.mRecord, FieldId::NameHash), lKey);
    // Neither operator is linked to a blackboard, which the records express by a null address.
    EXPECT_TRUE(GetAddressField(lGetData.mRecord, FieldId::Blackboard).IsNull());
    EXPECT_TRUE(GetAddressField(lSetData.mRecord, FieldId::Blackboard).IsNull());
    // A getdata stores address and size of its result, since the entry can have any type; the
    // Float takes four bytes.
    EXPECT_EQ(GetDataReqField(lGetData.mRecord, FieldId::Result), (SDataReq{Address::MakeParameter(0, 0), 4}));
    EXPECT_EQ(GetAddressField(lGetData.mRecord, FieldId::Default).GetRegister(), Address::EConstant);
    EXPECT_EQ(GetDataReqField(lSetData.mRecord, FieldId::Input), (SDataReq{Address::MakeParameter(2, 0), 4}));
    // The result of a setdata is stored as an address alone, unlike its input, which also has a
    // size.
    EXPECT_EQ(GetAddressField(lSetData.mRecord, FieldId::Result), Address::MakeParameter(1, 0));
    // Debug copies of the result and of the input.
    EXPECT_EQ(GetAddressField(lGetData.mRecord, FieldId::Debug).GetRegister(), Address::EDebug);
    EXPECT_EQ(GetAddressField(lSetData.mRecord, FieldId::Debug).GetRegister(), Address::EDebug);
    // A getdata is a solver call for the database; a setdata is not.
    EXPECT_EQ(rEvaluate.GetProgramDatabase().GetSolverCalls().size(), 1u);
}

// The type of the reference decides the operation: Floats gives an initarray with an element
// count, FloatRef an initref with a target. Parameters are array 0, view 1, value 2, ref 3,
// nothing 4 and nowhere 5.
TEST_F(GeneratorEmitters, ReferencesAndArraysStartEmptyOrPointAtTheirData) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lArray = Input(lRoot, "array", "Float4");
    auto* lArrayRef = new core::GetReferenceOperator(Id("a_arrayref"), T("Float4"), T("Floats"), lRoot);
    Link(lArrayRef->GetPorts()[0], lArray);
    Link(lArrayRef->GetPorts()[1], Output(lRoot, "view", "Floats"));
    auto* lRef = new core::GetReferenceOperator(Id("b_ref"), T("Float"), T("FloatRef"), lRoot);
    Link(lRef->GetPorts()[0], Input(lRoot, "value", "Float"));
    Link(lRef->GetPorts()[1], Output(lRoot, "ref", "FloatRef"));
    auto* lNullArray = new core::InitReferenceOperator(Id("c_nullarray"), T("Floats"), lRoot);
    Link(lNullArray->GetPorts()[0], Output(lRoot, "nothing", "Floats"));
    auto* lNullRef = new core::InitReferenceOperator(Id("d_nullref"), T("FloatRef"), lRoot);
    Link(lNullRef->GetPorts()[0], Output(lRoot, "nowhere", "FloatRef"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // Nothing connects the four operators with each other; the expected order is that of their
    // prefixes, a to d.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "initarray", "initref", "initarray", "initref", "return"}));
    // The count comes from the array type behind the reference: Float4 has four elements.
    EXPECT_EQ(GetField(At(rEvaluate, 1).mRecord, FieldId::ElementCount), 4);
    EXPECT_EQ(GetAddressField(At(rEvaluate, 1).mRecord, FieldId::OffsetSource), Address::MakeParameter(0, 0));
    EXPECT_EQ(GetAddressField(At(rEvaluate, 2).mRecord, FieldId::Target), Address::MakeParameter(2, 0));
    // A default-constructed address is the null address. An empty array has it as its source
    // together with a count of 0, so there is nothing to index.
    EXPECT_EQ(GetAddressField(At(rEvaluate, 3).mRecord, FieldId::OffsetSource), Address());
    EXPECT_EQ(GetField(At(rEvaluate, 3).mRecord, FieldId::ElementCount), 0);
    EXPECT_EQ(GetAddressField(At(rEvaluate, 4).mRecord, FieldId::Target), Address());
    // Even a null reference needs a place to be written to: here the output nowhere, the sixth
    // parameter.
    EXPECT_EQ(GetAddressField(At(rEvaluate, 4).mRecord, FieldId::Reference), Address::MakeParameter(5, 0));
}

// The type decides how a copy is made: a Vec2 is moved as bytes in one operation, a Managed goes
// through its assignment operator.
TEST_F(GeneratorEmitters, CopiesMoveBytesOrAssignAndNeverTruncate) {
    core::Graph* lRoot = NewGraph("root");
    // C++ leaves open which of the two arguments, input or output, is created first, so the
    // parameter numbers of this graph are not fixed and are not checked.
    Copy(lRoot, "a_plain", Input(lRoot, "from", "Vec2"), Output(lRoot, "to", "Vec2"));
    Copy(lRoot, "b_managed", Input(lRoot, "m", "Managed"), Output(lRoot, "n", "Managed"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "move", "job ns::Managed::operator=(*,*)", "return"}));
    // One move covers the whole Vec2, 8 bytes, rather than one move per member.
    EXPECT_EQ(GetField(At(rEvaluate, 1).mRecord, FieldId::ElementSize), 8);

    core::Graph* lBad = NewGraph("bad");
    auto* lCopy = new core::CopyOperator(Id("copy"), T("Vec2"), lBad);
    // The operator's type is Vec2 on both sides, but the path narrows the source to x. That leaves
    // 4 bytes to fill an output of 8.
    Link(lCopy->GetPorts()[0], Input(lBad, "from", "Vec2"), "x");
    Link(lCopy->GetPorts()[1], Output(lBad, "to", "Vec2"));
    ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
    // The size check throws while the code is being generated, so no move with the wrong size is
    // produced.
    EXPECT_EQ(ErrorOf([&] { lGenerator.Generate(lBad); }), "runtime: input.mSize == output.mSize");
}

// The ports are functor, result and then the arguments, which makes the arguments t and u
// parameters 2 and 3.
TEST_F(GeneratorEmitters, FunctorEvaluationPassesItsArgumentsAndIsRecorded) {
    core::Graph* lRoot = NewGraph("root");
    auto* lEval = new core::EvalFunctorOperator(Id("eval"), F("Fn2"), T("Float"), lRoot);
    Link(lEval->GetPorts()[0], Input(lRoot, "functor", "Fn2"));
    Link(lEval->GetPorts()[1], Output(lRoot, "result", "Float"));
    Link(lEval->GetPorts()[2], Input(lRoot, "t", "Float"));
    Link(lEval->GetPorts()[3], Input(lRoot, "u", "Float"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "functor call", "return"}));
    const auto lCall = At(rEvaluate, 1);
    EXPECT_EQ(GetAddressField(lCall.mRecord, FieldId::Argument0), Address::MakeParameter(2, 0));
    EXPECT_EQ(GetAddressField(lCall.mRecord, FieldId::Argument1), Address::MakeParameter(3, 0));
    // The functor takes two arguments, so the third argument slot of the record stays null.
    EXPECT_EQ(GetAddressField(lCall.mRecord, FieldId::Argument2), Address());
    EXPECT_EQ(GetDataReqField(lCall.mRecord, FieldId::Result), (SDataReq{Address::MakeParameter(1, 0), 4}));
    const auto& rCalls = rEvaluate.GetProgramDatabase().GetFunctionCalls();
    ASSERT_EQ(rCalls.count(lEval->GetName()), 1u);
    // The recorded address is not the start of the call but the first byte after its record, where
    // execution goes on once the functor returns.
    EXPECT_EQ(rCalls.at(lEval->GetName()).mAddress,
              Address::Make(Address::EConstant, static_cast<std::uint32_t>(lCall.mPosition + lCall.mSize)));
}

// The mapping has four entries, and 255 marks an entry without a counterpart. The first graph
// shows the case without any match, the second the case where all names match.
TEST_F(GeneratorEmitters, AReinterpretedFunctorMapsParametersByName) {
    core::Graph* lRoot = NewGraph("root");
    auto* lReinterpret =
        new core::ReinterpretFunctorOperator(Id("reinterpret"), F("Fn2"), F("Fn4"), T("FloatRef"), lRoot);
    Link(lReinterpret->GetPorts()[0], Output(lRoot, "out", "Fn4"));
    Link(lReinterpret->GetPorts()[1], Input(lRoot, "in", "Fn2"));
    Generate(lRoot);
    const auto lRecord = At(Fn("root", "_EVALUATE"), 1);
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::Source), Address::MakeParameter(1, 0));
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::Destination), Address::MakeParameter(0, 0));
    // The result port is not linked in this graph, which is allowed and leaves a null address in
    // the record.
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::Result), Address());
    // Fn4 (a, b, c, d) from Fn2 (t, u): no name matches.
    EXPECT_EQ(GetByteQuadField(lRecord.mRecord, FieldId::ParameterMapping), (ByteQuad{255, 255, 255, 255}));

    core::Graph* lSame = NewGraph("same");
    // Source and destination have the same functor type here, so each name is found at its own
    // index.
    auto* lSwap = new core::ReinterpretFunctorOperator(Id("swap"), F("Fn2"), F("Fn2"), T("FloatRef"), lSame);
    Link(lSwap->GetPorts()[0], Output(lSame, "out", "Fn2"));
    Link(lSwap->GetPorts()[1], Input(lSame, "in", "Fn2"));
    // The optional result port is linked this time, to an input of reference type that becomes
    // parameter 2.
    Link(lSwap->GetPorts()[2], Input(lSame, "result", "FloatRef"));
    Generate(lSame);
    const auto lSwapped = At(Fn("same", "_EVALUATE"), 1);
    // t is found at index 0 and u at index 1. Fn2 has no third or fourth parameter, so the last
    // two entries stay 255.
    EXPECT_EQ(GetByteQuadField(lSwapped.mRecord, FieldId::ParameterMapping), (ByteQuad{0, 1, 255, 255}));
    EXPECT_EQ(GetAddressField(lSwapped.mRecord, FieldId::Result), Address::MakeParameter(2, 0));
}

} // namespace
} // namespace quill::compiler::generatortest
