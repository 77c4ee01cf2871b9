// The bytecode generator's binds: bound values, preconditions, binding tables and their sections.
#include <gtest/gtest.h>

#include "vmbackend/generatorfixture.h"

namespace quill::compiler::generatortest {
namespace {

using Lines = std::vector<std::string>;

// Builds small graphs with bind operators, generates bytecode for them and checks the
// instructions, origins and record fields that come out. A bind fills a table with bound values,
// and the kind of a value names the register it supplies in the callee: 0 for the code, 3, 4 and 5
// for debug, static and weakly-constant memory, and 8 upwards for the bindings in port order. A
// table that outlives one evaluation is filled in two steps: a guarded bind for the fixed values
// and a rebind for the changing ones. Most tests call Generate and read the functions back with Fn
// and At, while the error tests run a generator of their own inside ErrorOf.
class GeneratorBinds : public GeneratorFixture {
protected:
    // A binding port of the bind over the datum, appended after the existing ones.
    core::OperatorPort* Binding(core::BindOperator* io_pBind, const std::string& in_name, core::Data* in_pData,
                                bool in_bInput = true) {
        // The port is returned so that a test can change it further, for example make it optional.
        return Connect(io_pBind, {in_bInput ? Use::In : Use::Out, in_name, in_pData});
    }
    // A binding port without connection.
    static core::OperatorPort* OpenBinding(core::BindOperator* io_pBind, const std::string& in_name,
                                           const core::Type& in_rType) {
        // An open binding has a name and a type but no datum. It supplies no bound value, yet it
        // still takes up a parameter register, so the functor's caller can fill it.
        auto* lPort = new core::OperatorInputPort(in_name.c_str(), in_rType);
        io_pBind->AppendPort(lPort);
        return lPort;
    }
    // A bind of nothing whose functor datum has the functor type.
    core::BindOperator* FunctorBind(core::Graph* in_pGraph, const std::string& in_name, const std::string& in_type,
                                    core::Data* in_pFunctor = nullptr) {
        auto* lBind = new core::BindOperator(Id(in_name), T(in_type), in_pGraph);
        // Port 1 is the functor port. Port 0, which would name the bound graph, stays unlinked,
        // and that makes it a bind of nothing.
        Link(lBind->GetPorts()[1], in_pFunctor != nullptr ? in_pFunctor : Datum(in_pGraph, in_name + "_f", in_type));
        return lBind;
    }
    // A callee with static, weakly-constant and debug memory, and one Float parameter.
    core::Graph* RichCallee() {
        // Each kind of memory has its source here: the member state is static, the member table is
        // weakly constant, and the solver call brings the debug record. A bind of this graph
        // therefore has to bind all three instance blocks.
        core::Graph* lCallee = NewGraph("callee");
        core::Data* lIn = Input(lCallee, "x", "Float");
        core::Data* lState = Member(lCallee, "state", "Float");
        core::Data* lTable = Member(lCallee, "table", "Float", true);
        Call(lCallee, "step", "Step", {In("x", lIn), InOut("s", lState), InOut("k", lTable),
                                       Out("r", Datum(lCallee, "r", "Float"))});
        return lCallee;
    }
    // Reads the kinds in record order. The record has a variable number of bound values, so the
    // count comes from the record itself.
    static std::vector<std::uint8_t> Kinds(const CInstructionTable::ConstInstruction& in_rBind) {
        std::vector<std::uint8_t> lKinds;
        for (std::uint32_t i = 0; i < GetBindCounts(in_rBind.mRecord).mValues; ++i)
            lKinds.push_back(static_cast<std::uint8_t>(GetField(in_rBind.mRecord, FieldId::BoundValueKind, i)));
        return lKinds;
    }
};

TEST_F(GeneratorBinds, BoundValuesAreTheCodeTheInstanceBlocksAndTheBindingsInKindOrder) {
    core::Graph* lCallee = RichCallee();
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    Binding(lBind, "x", Input(lRoot, "in", "Float"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // A bind from the fixture also calls its functor, hence the functor call; clearing the call
    // flag leaves it out.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "bind", "functor call", "return"}));
    const auto lRecord = At(rEvaluate, 1);
    EXPECT_EQ(Kinds(lRecord), (std::vector<std::uint8_t>{0, 3, 4, 5, 8}));
    // The callee is function 0 of the program, so its code address is virtual 0.
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::BoundValue, 0), Address::Make(Address::EVirtual, 0));
    // The addresses lie in the caller's own blocks: the callee's instance memory is part of the
    // caller's memory of the same kind.
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::BoundValue, 1).GetRegister(), Address::EDebug);
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::BoundValue, 2).GetRegister(), Address::EStatic);
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::BoundValue, 3).GetRegister(), Address::EWeaklyConstant);
    // The bound value is the address of the root's first parameter, which is passed on to the
    // callee.
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::BoundValue, 4), Address::MakeParameter(0, 0));
    // The table is a temporary that lives as long as the functor; the bind's record embeds the
    // functor, since its table is a temporary.
    const SDataReq lTable = GetDataReqField(lRecord.mRecord, FieldId::Target);
    EXPECT_EQ(lTable.mAddress.GetRegister(), Address::ETemporary);
    // Every port takes 8 bytes here, as there is no precondition, and 40 bytes come on top.
    EXPECT_EQ(lTable.mSize, 8u * lBind->GetPorts().size() + 40u);
    EXPECT_EQ(GetDataReqField(lRecord.mRecord, FieldId::Function), lTable);
    // One binding occupies register 8, so 9 is the first one free.
    EXPECT_EQ(GetField(lRecord.mRecord, FieldId::FirstFreeParameter), 9);
    EXPECT_EQ(Origins(rEvaluate), (Lines{"root_EVALUATE", "call", "call_call", "root_EVALUATE"}));
    // The caller's database took over the callee's debug records, moved to the debug block.
    EXPECT_EQ(rEvaluate.GetProgramDatabase().GetSolverCallDebugAddresses().size(), 1u);
}

TEST_F(GeneratorBinds, ACalleeWithoutMemoryBindsOnlyItsCodeAndTheConnectedBindings) {
    core::Graph* lCallee = NewGraph("callee");
    Input(lCallee, "a", "Float");
    Input(lCallee, "b", "Float");
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    // The open binding a gives no bound value but keeps register 8. The connected binding b
    // therefore arrives in register 9, and that is the only parameter kind listed.
    OpenBinding(lBind, "a", T("Float"));
    Binding(lBind, "b", Input(lRoot, "in", "Float"));
    Generate(lRoot);
    EXPECT_EQ(Kinds(At(Fn("root", "_EVALUATE"), 1)), (std::vector<std::uint8_t>{0, 9}));
}

TEST_F(GeneratorBinds, NothingBoundGivesAFunctorWithoutFunction) {
    core::Graph* lRoot = NewGraph("root");
    // The functor goes to an output of the root, its parameter 0, which is the destination checked
    // below.
    core::BindOperator* lBind = FunctorBind(lRoot, "empty", "Fn", Output(lRoot, "f", "Fn"));
    // A parameter of the functor, supplied by its caller into the open binding of its name.
    OpenBinding(lBind, "%t", T("Float"));
    // The index counts the bindings alone, so 0 is the open binding just added, not the first port
    // of the operator.
    lBind->SetResultBinding(0, core::TypePath::kRootPath);
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // With no value to bind there is no table to fill, and a plain functor instruction takes the
    // place of the bind.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "functor", "return"}));
    const auto lRecord = At(rEvaluate, 1);
    EXPECT_EQ(GetDataReqField(lRecord.mRecord, FieldId::Function), SDataReq{});
    // Filled like a bound functor: its datum and its parameter registers.
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::Destination), Address::MakeParameter(0, 0));
    // One byte per functor parameter gives the register it goes to; 255 marks an unused place. The
    // single parameter of Fn goes to the first binding, register 8.
    EXPECT_EQ(GetByteQuadField(lRecord.mRecord, FieldId::ParameterRegisters), (ByteQuad{8, 255, 255, 255}));
    EXPECT_EQ(Origins(rEvaluate)[1], "empty");
}

TEST_F(GeneratorBinds, FunctorParametersFindTheirBindingsByNameAmongTheBindingsOnly) {
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = FunctorBind(lRoot, "bind", "Fn");
    // This binding comes first and takes register 8, so the functor's parameter, found by its
    // name, must get 9. A search by position, or one that counted the fixed ports too, would give
    // another number.
    Binding(lBind, "%other", Input(lRoot, "other", "Float"));
    OpenBinding(lBind, "%t", T("Float"));
    Generate(lRoot);
    const auto lRecord = At(Fn("root", "_EVALUATE"), 1);
    // The code entry is bound although there is no callee; only the connected binding follows it.
    EXPECT_EQ(Kinds(lRecord), (std::vector<std::uint8_t>{0, 8}));
    EXPECT_EQ(GetByteQuadField(lRecord.mRecord, FieldId::ParameterRegisters), (ByteQuad{9, 255, 255, 255}));
}

TEST_F(GeneratorBinds, AResultBindingIsBoundOnlyWhenTheCalleeUsesItsParameter) {
    for (const bool lUsed : {true, false}) {
        // Both rounds run in the same fixture, and the suffix keeps their graph names apart for
        // the lookup by name.
        const std::string lSuffix = lUsed ? "used" : "unused";
        // Without a parameter for it, the callee does not write the result.
        core::Graph* lCallee = NewGraph("callee" + lSuffix);
        // The solver call writes the output, which makes the result a parameter of the callee. It
        // also brings a debug record, which is why kind 3 appears beside 8 in the used case.
        if (lUsed)
            Call(lCallee, "make", "Make", {Out("r", Output(lCallee, "result", "Vec2"))});
        core::Graph* lRoot = NewGraph("root" + lSuffix);
        core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
        // The functor's result reaches the datum through its result reference; the binding reads.
        Binding(lBind, "result", Datum(lRoot, "value", "Vec2"))->SetOptional(true);
        // The path selects y, which lies 4 bytes into the Vec2.
        lBind->SetResultBinding(0, T("Vec2").ParsePath("y"));
        Generate(lRoot);
        const auto lRecord = At(Fn("root" + lSuffix, "_EVALUATE"), 1);
        EXPECT_EQ(Kinds(lRecord), lUsed ? (std::vector<std::uint8_t>{0, 3, 8}) : (std::vector<std::uint8_t>{0}))
            << lSuffix;
        // The result reference points at the result path of the result binding's datum.
        const Address lResultReference = GetAddressField(lRecord.mRecord, FieldId::Result);
        // The reference is present in both rounds, even when the callee has no parameter for the
        // result. An offset that leaves 4 when divided by 8 shows that it points at y and not at
        // the start of the datum.
        EXPECT_EQ(lResultReference.GetRegister(), Address::ETemporary) << lSuffix;
        EXPECT_EQ(lResultReference.GetOffset() % 8, 4u) << lSuffix;
    }
}

TEST_F(GeneratorBinds, PreconditionsListTheirFunctorsAndParameterRegisters) {
    core::Graph* lRoot = NewGraph("root");
    // The two preconditions differ in their functor types: Fn takes one parameter and Job takes
    // none.
    core::Data* lCheck = Input(lRoot, "check", "Fn");
    core::Data* lAlways = Input(lRoot, "always", "Job");
    core::BindOperator* lBind = FunctorBind(lRoot, "bind", "Job");
    lBind->AddPreconditionPort(lCheck);
    lBind->AddPreconditionPort(lAlways);
    OpenBinding(lBind, "%t", T("Float"));
    Generate(lRoot);
    const auto lRecord = At(Fn("root", "_EVALUATE"), 1);
    const BindCounts lCounts = GetBindCounts(lRecord.mRecord);
    ASSERT_EQ(lCounts.mPreconditions, 2u);
    EXPECT_EQ(GetField(lRecord.mRecord, FieldId::BindPreconditionCount), 2);
    EXPECT_EQ(GetAddressField(lRecord.mRecord, FieldId::PreconditionFunctor, 0), Address::MakeParameter(0, 0));
    // The parameter of the first precondition is found in the open binding, register 8. The second
    // has no parameters, so all four places stay 255.
    EXPECT_EQ(GetByteQuadField(lRecord.mRecord, FieldId::PreconditionParameters, 0), (ByteQuad{8, 255, 255, 255}));
    EXPECT_EQ(GetByteQuadField(lRecord.mRecord, FieldId::PreconditionParameters, 1), (ByteQuad{255, 255, 255, 255}));
    EXPECT_EQ(GetField(lRecord.mRecord, FieldId::PreconditionId, 1), 1);
    // The table holds 16 bytes per precondition and 8 per other port.
    EXPECT_EQ(GetDataReqField(lRecord.mRecord, FieldId::Target).mSize, 16u * 2 + 8u * (8 - 2) + 40);
    // A precondition functor's parameter must be one of the bindings.
    core::Graph* lBad = NewGraph("bad");
    core::BindOperator* lBadBind = FunctorBind(lBad, "bind", "Job");
    // No binding is added for the functor's parameter, so looking it up by name finds nothing.
    lBadBind->AddPreconditionPort(Input(lBad, "check", "Fn"));
    ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
    // ErrorOf puts the kind of the exception before its message, so the test also fixes which kind
    // is thrown.
    EXPECT_EQ(ErrorOf([&] { lGenerator.Generate(lBad); }),
              "runtime: operatorPortIt != in_pBindOp->GetPorts().end()");
}

TEST_F(GeneratorBinds, AWeaklyConstantTableIsBoundOnceInAnInitSectionAndRebound) {
    core::Graph* lCallee = RichCallee();
    core::Graph* lRoot = NewGraph("root");
    core::Data* lTemporary = Datum(lRoot, "temporary", "Float");
    // The bound value is computed by a job, so it can differ between evaluations and belongs to
    // the part that is rebound.
    Call(lRoot, "a_make", "Make", {Out("r", lTemporary)});
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    // Without the call flag the functor is only made, and no functor call follows.
    lBind->SetCallFlag(false);
    Binding(lBind, "x", lTemporary);
    // The generator flag asks for a table in weakly-constant memory, which keeps its contents
    // between evaluations.
    lBind->SetGeneratorFlag(true);
    // The functor datum is static: the functor record itself does not change.
    FunctorOf(lBind)->SetMemberData(true);
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // The bind sits behind the guard and fills in the fixed values once; the rebind after it runs
    // in each evaluation. The setbool closes the function and is also reached when the guard skips
    // the bind.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "job Make(*)", "jump if false", "bind", "rebind", "setbool",
                                     "return"}));
    EXPECT_EQ(Origins(rEvaluate), (Lines{"root_EVALUATE", "a_make", "root_EVALUATE", "call_prebind", "call",
                                         "root_EVALUATE", "root_EVALUATE"}));
    const auto lPrebind = At(rEvaluate, 3);
    const auto lRebind = At(rEvaluate, 4);
    // Together the two instructions bind the same five kinds as a single bind would, with none in
    // both.
    EXPECT_EQ(Kinds(lPrebind), (std::vector<std::uint8_t>{0, 3, 4, 5}));
    EXPECT_EQ(Kinds(lRebind), (std::vector<std::uint8_t>{8}));
    EXPECT_EQ(GetDataReqField(lPrebind.mRecord, FieldId::Target).mAddress.GetRegister(), Address::EWeaklyConstant);
    // The first bind writes the functor together with its table. The rebind has an empty function
    // field, because the functor record is already in place and does not change.
    EXPECT_EQ(GetDataReqField(lPrebind.mRecord, FieldId::Function), GetDataReqField(lPrebind.mRecord, FieldId::Target));
    EXPECT_EQ(GetDataReqField(lRebind.mRecord, FieldId::Function), SDataReq{});
    // The guard of the section skips to the rebind.
    EXPECT_EQ(GetField(At(rEvaluate, 2).mRecord, FieldId::Target), static_cast<std::int64_t>(lRebind.mPosition));
}

TEST_F(GeneratorBinds, AWeaklyConstantTableWithOnlyChangingValuesIsAPlainBind) {
    core::Graph* lRoot = NewGraph("root");
    // The functor datum is a member, so it is static like the one in the test before.
    core::BindOperator* lBind = FunctorBind(lRoot, "bind", "Job", Member(lRoot, "f", "Job"));
    Binding(lBind, "%v", Input(lRoot, "v", "Float"));
    lBind->SetGeneratorFlag(true);
    Generate(lRoot);
    // A code address of nothing is static too: it is bound once; the parameter rebound.
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "bind", "rebind", "setbool", "return"}));
    // The fixed part consists of the code entry alone, and the only binding is left to the rebind.
    EXPECT_EQ(Kinds(At(rEvaluate, 2)), (std::vector<std::uint8_t>{0}));
    EXPECT_EQ(Kinds(At(rEvaluate, 3)), (std::vector<std::uint8_t>{8}));
}

TEST_F(GeneratorBinds, AFunctorLeavingTheGraphGetsAWeaklyConstantTable) {
    core::Graph* lRoot = NewGraph("root");
    // The functor is written to an output and is read after the function has returned. A table in
    // temporary memory would be gone by then.
    core::BindOperator* lBind = FunctorBind(lRoot, "bind", "Job", Output(lRoot, "f", "Job"));
    Binding(lBind, "%v", Input(lRoot, "v", "Float"));
    Generate(lRoot);
    // The first attempt found the table in temporary memory behind the functor read outside.
    EXPECT_TRUE(lBind->IsGeneratorFlagSet());
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "jump if false", "bind", "rebind", "setbool", "return"}));
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 2).mRecord, FieldId::Target).mAddress.GetRegister(),
              Address::EWeaklyConstant);
}

TEST_F(GeneratorBinds, APrebindOfATermOnlyBindKeepsTheTermSectionOpen) {
    core::Graph* lCallee = RichCallee();
    // The term-only call gives the callee a TERM function, without which the term-only bind below
    // would be refused.
    Call(lCallee, "finish", "Finish", {})->SetTermOnly(true);
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    Binding(lBind, "x", Input(lRoot, "in", "Float"));
    lBind->SetGeneratorFlag(true);
    lBind->SetTermOnly(true);
    // This call is not tied to TERM, so EVALUATE has work of its own ahead of the guarded bind.
    Call(lRoot, "step", "Step", {});
    Generate(lRoot);
    // The fixed part goes to an INIT section of EVALUATE; the rebind and the call stay in the
    // TERM section, which closes after them.
    EXPECT_EQ(Ops("root", "_EVALUATE"),
              (Lines{"setstack", "job Step()", "jump if false", "bind", "setbool", "return"}));
    const Function& rTerm = Fn("root", "_TERM");
    // The guard has the opposite sense of the one in EVALUATE and jumps straight to the return,
    // past both the rebind and the call.
    EXPECT_EQ(Ops(rTerm), (Lines{"setstack", "jump if true", "rebind", "functor call", "return"}));
    EXPECT_EQ(GetField(At(rTerm, 1).mRecord, FieldId::Target), static_cast<std::int64_t>(At(rTerm, 4).mPosition));
    // The code bound is the callee's TERM function.
    EXPECT_EQ(GetAddressField(At(Fn("root", "_EVALUATE"), 3).mRecord, FieldId::BoundValue, 0),
              Address::Make(Address::EVirtual, 0));
    // Virtual 0 is the first function in the repository, and its name shows that TERM was bound
    // and not EVALUATE.
    EXPECT_EQ(TagOf(mGenerator->GetFunctionRepository().GetItem(0)->GetName()), "callee_TERM");
}

TEST_F(GeneratorBinds, APrebindInsideAnInitSectionStaysInIt) {
    core::Graph* lCallee = RichCallee();
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    Binding(lBind, "x", Input(lRoot, "in", "Float"));
    lBind->SetGeneratorFlag(true);
    // The whole operator belongs to the INIT section, so its fixed part needs no section of its
    // own: there is one guard and one setbool, with bind, rebind and call between them.
    lBind->SetInitOnly(true);
    Generate(lRoot);
    EXPECT_EQ(Ops("root", "_EVALUATE"),
              (Lines{"setstack", "jump if false", "bind", "rebind", "functor call", "setbool", "return"}));
}

TEST_F(GeneratorBinds, ACalleeWithoutTheFunctionOfTheCurrentKindIsAnInternalError) {
    core::Graph* lCallee = RichCallee();
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    Binding(lBind, "x", Input(lRoot, "in", "Float"));
    // The callee has no term-only operator and so no TERM function, but a term-only bind asks for
    // exactly that one.
    lBind->SetTermOnly(true);
    ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
    EXPECT_EQ(ErrorOf([&] { lGenerator.Generate(lRoot); }),
              "internal: The bound graph has no Term function @call");
    // Without instance blocks the bind finds it out itself.
    core::Graph* lBare = NewGraph("bare");
    // Built by hand instead of with the fixture's Bind, so the three memory ports stay unlinked.
    // The missing function must then be noticed while binding the code, and the message must be
    // the same.
    auto* lBareBind = new core::BindOperator(Id("bare_call"), T("Job"), lBare);
    Link(lBareBind->GetPorts()[0], new core::ExternalDataReference(Id("callee_ref"), lCallee, lBare));
    Link(lBareBind->GetPorts()[1], Datum(lBare, "f", "Job"));
    lBareBind->SetTermOnly(true);
    ByteCodeGenerator lBareGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
    EXPECT_EQ(ErrorOf([&] { lBareGenerator.Generate(lBare); }), "internal: The bound graph has no Term function @bare_call");
}

TEST_F(GeneratorBinds, AControllerBindTargetsTheControllerAndSolvesIt) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lController = Member(lRoot, "controller", "Vec2");
    auto* lBind = new core::BindOperator(Id("controller_bind"), T("Job"), lRoot);
    lBind->SetControllerFlag(true);
    // Port 0 takes the controller's datum itself where an ordinary bind has a reference to a
    // graph.
    Link(lBind->GetPorts()[0], lController);
    Link(lBind->GetPorts()[1], Datum(lRoot, "f", "Job"));
    Binding(lBind, "%v", Input(lRoot, "v", "Float"));
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // No table is made and nothing is bound once: a single rebind writes the changing value, and a
    // job then solves the controller.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "rebind", "job QuillEvaluateController_Solve(*)", "return"}));
    const auto lRebind = At(rEvaluate, 1);
    // The target is the controller's own 8 bytes in static memory, the size of a Vec2.
    EXPECT_EQ(GetDataReqField(lRebind.mRecord, FieldId::Target).mSize, 8u);
    EXPECT_EQ(GetDataReqField(lRebind.mRecord, FieldId::Target).mAddress.GetRegister(), Address::EStatic);
    EXPECT_EQ(GetField(lRebind.mRecord, FieldId::ControllerFlag), 1);
    // There is no code entry, as a controller bind has no callee.
    EXPECT_EQ(Kinds(lRebind), (std::vector<std::uint8_t>{8}));
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 2).mRecord, FieldId::Argument0).mSize, 8u);
    EXPECT_EQ(Origins(rEvaluate)[2], "controller_bindrebindsolve");
}

// Limits a user can reach: each accepted at its bound and refused past it.
TEST_F(GeneratorBinds, LimitsAreUserErrorsNamingTheOperator) {
    // One limit: mBuild fills a graph for a given count, which must be accepted at mBound and give
    // mError at mBound + 1. The operator under test is named op, because the messages end in its
    // name.
    struct Case {
        const char* mName;
        std::function<void(core::Graph*, std::uint64_t)> mBuild;
        std::uint64_t mBound;
        std::string mError;
    };
    const std::vector<Case> kCases = {
        {"bindings",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             // With 246 bindings the registers 8 to 253 are in use. They all read the same datum,
             // since only the number of ports counts here.
             core::BindOperator* lBind = FunctorBind(in_pGraph, "op", "Job");
             core::Data* lValue = Input(in_pGraph, "v", "Float");
             for (std::uint64_t i = 0; i < in_count; ++i)
                 Binding(lBind, "%b" + std::to_string(i), lValue);
         },
         246, "compiler: Too many parameters in function call. @op"},
        {"preconditions",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             core::BindOperator* lBind = FunctorBind(in_pGraph, "op", "Job");
             for (std::uint64_t i = 0; i < in_count; ++i)
                 lBind->AddPreconditionPort(Datum(in_pGraph, "c" + std::to_string(i), "Job"));
         },
         255, "compiler: Too many preconditions for function call. @op"},
        {"bound functor parameters",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             // The count only selects the functor type. The bound functor's parameters have no
             // bindings here, and with four of them that is accepted.
             FunctorBind(in_pGraph, "op", in_count == 4 ? "Fn4" : "Fn5");
         },
         4, "compiler: A functor takes at most 4 parameters; this one has 5. @op"},
        {"precondition functor parameters",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             core::BindOperator* lBind = FunctorBind(in_pGraph, "op", "Job");
             lBind->AddPreconditionPort(Input(in_pGraph, "c", in_count == 4 ? "Fn4" : "Fn5"));
             // Unlike the bound functor, a precondition's parameters must be found among the
             // bindings. All five names are opened for both counts, so Fn5 can fail only at the
             // limit and not at a missing name.
             for (const char* lName : {"%a", "%b", "%c", "%d", "%e"})
                 OpenBinding(lBind, lName, T("Float"));
         },
         4, "compiler: A functor takes at most 4 parameters; this one has 5. @op"},
        {"functor call arguments",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             auto* lEval = new core::EvalFunctorOperator(Id("op"), F(in_count == 4 ? "Fn4" : "Fn5"), T("Float"),
                                                         in_pGraph);
             Link(lEval->GetPorts()[0], Input(in_pGraph, "f", in_count == 4 ? "Fn4" : "Fn5"));
             // The arguments start at port 2; port 0 is the functor, and port 1 stays unlinked.
             for (std::size_t i = 2; i < lEval->GetPorts().size(); ++i)
                 Link(lEval->GetPorts()[i], Input(in_pGraph, "a" + std::to_string(i), "Float"));
         },
         4, "compiler: A functor call passes at most 4 arguments; this one has 5. @op"},
        {"reinterpreted functor parameters",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             const char* lType = in_count == 4 ? "Fn4" : "Fn5";
             // Source and target have the same type, so nothing but the number of parameters can
             // be refused.
             auto* lReinterpret = new core::ReinterpretFunctorOperator(Id("op"), F(lType), F(lType), T("FloatRef"),
                                                                       in_pGraph);
             Link(lReinterpret->GetPorts()[0], Output(in_pGraph, "out", lType));
             Link(lReinterpret->GetPorts()[1], Input(in_pGraph, "in", lType));
         },
         4, "compiler: A functor takes at most 4 parameters; this one has 5. @op"},
        {"solver ports",
         [&](core::Graph* in_pGraph, std::uint64_t in_count) {
             std::vector<Use> lUses;
             for (std::uint64_t i = 0; i < in_count; ++i)
                 lUses.push_back(In("p" + std::to_string(i), Input(in_pGraph, "v" + std::to_string(i), "Float")));
             Call(in_pGraph, "op", "Solve", lUses);
         },
         4, "compiler: A solver call passes at most 4 arguments; this one has 5. @op"},
    };
    for (const Case& rCase : kCases) {
        // Each count gets a graph and a generator of its own, so a refused graph cannot influence
        // the next one.
        for (const std::uint64_t lCount : {rCase.mBound, rCase.mBound + 1}) {
            core::Graph* lRoot = NewGraph(std::string(rCase.mName) + std::to_string(lCount));
            rCase.mBuild(lRoot, lCount);
            ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
            EXPECT_EQ(ErrorOf([&] { lGenerator.Generate(lRoot); }), lCount == rCase.mBound ? "<none>" : rCase.mError)
                << rCase.mName << " " << lCount;
        }
    }
}

TEST_F(GeneratorBinds, ASolverOfFourPortsTakesFourArgumentsAndOneOfNoneNone) {
    core::Graph* lRoot = NewGraph("root");
    std::vector<Use> lUses;
    for (int i = 0; i < 4; ++i)
        lUses.push_back(In("p" + std::to_string(i), Input(lRoot, "v" + std::to_string(i), "Float")));
    Call(lRoot, "four", "Four", lUses);
    Call(lRoot, "none", "None", {});
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // The number of ports chooses the opcode, Job4 for four and Job0 for none.
    EXPECT_EQ(At(rEvaluate, 1).GetOpcode(), ToU32(VMOpcode::Job4));
    // The last argument is the root's fourth input, parameter 3, with the 4 bytes of a Float.
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 1).mRecord, FieldId::Argument3), (SDataReq{Address::MakeParameter(3, 0), 4}));
    EXPECT_EQ(At(rEvaluate, 2).GetOpcode(), ToU32(VMOpcode::Job0));
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 2).mRecord, FieldId::Argument0), SDataReq{});
}

} // namespace
} // namespace quill::compiler::generatortest
