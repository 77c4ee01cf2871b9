// The bytecode generator's data: registers per kind, constants, lifespan jobs, temporaries.
#include <gtest/gtest.h>

#include "vmbackend/generatorfixture.h"

namespace quill::compiler::generatortest {
namespace {

using Lines = std::vector<std::string>;

// These tests build a small graph with the fixture's helpers, run the generator on it and read the
// result back in three places: the class's memory compiler, the decoded records of the laid-out
// function and that function's program database. Data are looked up by their graph names, records
// by their index in the function. Where a listing is checked, record 0 is the setstack, so the
// first job or call is record 1. Generation has to come before a lookup, because the registers,
// sizes and addresses checked here are its results.
class GeneratorData : public GeneratorFixture {};

// One graph holds a datum of each kind, so a single generation shows how kind decides the
// register. Only parameters have a register each; the other kinds share one per kind and are told
// apart inside it.
TEST_F(GeneratorData, EachKindOfDatumGetsItsRegister) {
    core::Graph* lCallee = NewGraph("callee");
    core::Graph* lRoot = NewGraph("root");
    // Three inputs nobody reads still take parameter numbers 0 to 2, which pushes the next input
    // to number 3. Parameters are numbered by declaration, not by use.
    for (int i = 0; i < 3; ++i)
        Input(lRoot, "unused" + std::to_string(i), "Float");
    core::Data* lParameter = Input(lRoot, "fourth", "Float");
    core::Data* lStatic = Member(lRoot, "static", "Float");
    core::Data* lWeak = Member(lRoot, "weak", "Float", true);
    core::Data* lTemporary = Datum(lRoot, "temporary", "Float");
    core::Data* lConstant = Constant(lRoot, "constant", "Int32", Int32(7));
    core::Data* lUnconnected = Datum(lRoot, "unconnected", "Float");
    // Binding the callee gives the call operator ports for the callee's instance blocks; ports 2,
    // 3 and 4 are looked up below.
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    Call(lRoot, "a_use", "Use", {In("p", lParameter), InOut("s", lStatic), InOut("k", lWeak), Out("t", lTemporary)});
    Call(lRoot, "b_read", "Read", {In("t", lTemporary), In("c", lConstant)});
    Generate(lRoot);

    const Class& rClass = ClassOf("root");
    EXPECT_EQ(RegisterOf(rClass, lParameter->GetName()), Address::EParamBase + 3);
    EXPECT_EQ(RegisterOf(rClass, lStatic->GetName()), Address::EStatic);
    EXPECT_EQ(RegisterOf(rClass, lWeak->GetName()), Address::EWeaklyConstant);
    EXPECT_EQ(RegisterOf(rClass, lTemporary->GetName()), Address::ETemporary);
    EXPECT_EQ(RegisterOf(rClass, lConstant->GetName()), Address::EConstant);
    // Nothing is declared for a datum nobody uses.
    EXPECT_FALSE(rClass.GetMemoryCompiler().HasName(lUnconnected->GetName()));
    // The callee has no memory of its own: its instance blocks take one byte each, in the
    // registers of their kinds.
    const MemoryCompiler& rMemory = rClass.GetMemoryCompiler();
    // Each pair is a port index of the bind operator and the register in which the datum connected
    // to that port must lie.
    const std::pair<std::size_t, std::uint32_t> kBlocks[] = {
        {2, Address::EStatic}, {3, Address::EWeaklyConstant}, {4, Address::EDebug}};
    for (const auto& [lPort, lRegister] : kBlocks) {
        const core::Data* lBlock = lBind->GetPorts()[lPort]->GetConnectedData();
        EXPECT_EQ(RegisterOf(rClass, lBlock->GetName()), lRegister) << lPort;
        // An empty callee register still yields a block of one byte, not of zero.
        EXPECT_EQ(rMemory.GetSize(rMemory.GetBlockOfName(lBlock->GetName())), 1u) << lPort;
    }
    // Registers of the laid-out functions: a static Float and flag-free, so four bytes only.
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // The three unread inputs count too: 3 + 1 = 4 parameters, of which the last, index 3, is the
    // Float checked next.
    EXPECT_EQ(rEvaluate.GetParameterCount(), 4u);
    EXPECT_EQ(rEvaluate.GetParameterSize(3), 4u);
}

// The caller reserves room for the callee's state, so the size of the caller's block has to follow
// from the callee's own layout.
TEST_F(GeneratorData, InstanceBlocksTakeTheCalleesRegisterSizes) {
    core::Graph* lCallee = NewGraph("callee");
    core::Data* lState = Member(lCallee, "state", "Vec2");
    // The call gives the state a user; a datum without one may not be declared at all.
    Call(lCallee, "step", "Step", {InOut("s", lState)});
    core::Graph* lRoot = NewGraph("root");
    core::BindOperator* lBind = Bind(lRoot, "call", lCallee);
    // Only the root is handed over, yet the bound callee is generated with it, as the lookups of
    // its function below show.
    Generate(lRoot);
    const MemoryCompiler& rMemory = ClassOf("root").GetMemoryCompiler();
    const core::Data* lMemberBlock = lBind->GetPorts()[2]->GetConnectedData();
    EXPECT_EQ(rMemory.GetSize(rMemory.GetBlockOfName(lMemberBlock->GetName())),
              Fn("callee", "_EVALUATE").GetRegisterSize(Address::EStatic));
    // The absolute size is checked as well, since two equal but wrong sizes would pass the
    // comparison above. A Vec2 is two Floats, 2 * 4 = 8 bytes.
    EXPECT_EQ(Fn("callee", "_EVALUATE").GetRegisterSize(Address::EStatic), 8u);
}

TEST_F(GeneratorData, ConstantsAreDeclaredOnceAndRecorded) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lConstant = Constant(lRoot, "seven", "Int32", Int32(7));
    Call(lRoot, "first", "Use", {In("c", lConstant)});
    Call(lRoot, "second", "Use", {In("c", lConstant)});
    Generate(lRoot);
    const MemoryCompiler& rMemory = ClassOf("root").GetMemoryCompiler();
    // Two calls read the constant, but the root block of the constant register has a single
    // sub-block, so the second use found the first declaration.
    EXPECT_EQ(rMemory.GetBlock(rMemory.GetRootBlock(Address::EConstant)).mSubBlocks.size(), 1u);
    const auto& rReferences = Fn("root", "_EVALUATE").GetProgramDatabase().GetConstantReferences();
    // This assertion ends the test when the entry is missing, before the lookup by key in the next
    // line can fail.
    ASSERT_EQ(rReferences.count(lConstant->GetName()), 1u);
    EXPECT_EQ(rReferences.at(lConstant->GetName()).size(), 1u);
    const auto lFirst = At(Fn("root", "_EVALUATE"), 1);
    const auto lSecond = At(Fn("root", "_EVALUATE"), 2);
    // Comparing the whole request covers address and size together: both calls read the same
    // bytes.
    EXPECT_EQ(GetDataReqField(lFirst.mRecord, FieldId::Argument0), GetDataReqField(lSecond.mRecord, FieldId::Argument0));
    EXPECT_EQ(GetDataReqField(lFirst.mRecord, FieldId::Argument0).mAddress.GetRegister(), Address::EConstant);
}

TEST_F(GeneratorData, AConstantOfSizeZeroCannotBeBinarized) {
    core::Graph* lRoot = NewGraph("root");
    // A reference is sized by its binary form, which a missing value does not have.
    core::Data* lConstant = Constant(lRoot, "empty", "FloatRef", core::DataValue());
    Call(lRoot, "use", "Use", {In("c", lConstant)});
    // A generator of its own is used because this run is expected to fail; the fixture's generator
    // is left out of it.
    ByteCodeGenerator lGenerator(TargetPlatform(), true, T("Bool"), &mFrontEnd, &mReporter);
    EXPECT_EQ(ErrorOf([&] { lGenerator.Generate(lRoot); }), "compiler: Could not binarize constant @empty");
}

// HasManaged has two managed members, m and w. The holder as a whole gets no constructor job; its
// parts are constructed before the first call that touches it and destroyed after the last one.
TEST_F(GeneratorData, LifespanJobsConstructAndDestroyEveryManagedPart) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lHolder = Datum(lRoot, "holder", "HasManaged");
    Call(lRoot, "fill", "Fill", {Out("h", lHolder)});
    Call(lRoot, "use", "Use", {In("h", lHolder)});
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    // The indices used below follow from this listing: 1 and 2 construct, 3 is Fill, 4 is Use, 5
    // and 6 destroy.
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "job ns::Managed::Managed(*)", "job ns::Managed::Managed(*)",
                                     "job Fill(*)", "job Use(*)", "job ns::Managed::~Managed(*)",
                                     "job ns::Managed::~Managed(*)", "return"}));
    // Lifespan jobs carry the name of the datum with a suffix, not that of the call they stand
    // next to, so they can be traced back to the holder.
    EXPECT_EQ(Origins(rEvaluate), (Lines{"root_EVALUATE", "holder_ctor", "holder_ctor", "fill", "use", "holder_dtor",
                                         "holder_dtor", "root_EVALUATE"}));
    // One job per member, at the member: m at offset 4, w after it.
    const SDataReq lWhole = GetDataReqField(At(rEvaluate, 3).mRecord, FieldId::Argument0);
    const SDataReq lM = GetDataReqField(At(rEvaluate, 1).mRecord, FieldId::Argument0);
    const SDataReq lW = GetDataReqField(At(rEvaluate, 2).mRecord, FieldId::Argument0);
    // Offsets are taken relative to the argument of Fill, which is the whole holder, so the test
    // does not depend on where the holder lies in temporary memory.
    EXPECT_EQ(lM.mAddress.GetOffset() - lWhole.mAddress.GetOffset(), 4u);
    EXPECT_EQ(lW.mAddress.GetOffset() - lM.mAddress.GetOffset(), 4u);
    EXPECT_EQ(lM.mSize, 4u);
    // The first destructor job works on m, which was also constructed first: destruction does not
    // run in reverse order here.
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 5).mRecord, FieldId::Argument0), lM);
}

// The input has the same managed type that gets lifespan jobs as part of a temporary. As a
// parameter it exists before the function starts and after it returns, so the listing has nothing
// around Use.
TEST_F(GeneratorData, ParametersAreNeitherConstructedNorDestroyed) {
    core::Graph* lRoot = NewGraph("root");
    Call(lRoot, "use", "Use", {In("m", Input(lRoot, "managed", "Managed"))});
    Generate(lRoot);
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "job Use(*)", "return"}));
}

// The first value lives from record 1 to record 2 and the second from record 3 to record 4. They
// never exist together, so 8 bytes serve both where separate places would take 16.
TEST_F(GeneratorData, TemporariesShareBytesWhenTheirLifetimesDoNotOverlap) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lFirst = Datum(lRoot, "a_first", "Vec2");
    core::Data* lSecond = Datum(lRoot, "b_second", "Vec2");
    // A static token puts the calls in order.
    core::Data* lToken = Member(lRoot, "token", "Int32");
    Call(lRoot, "a_make", "Make", {Out("r", lFirst), InOut("o", lToken)});
    // This is the last reader of the first value; its bytes are free from here on.
    Call(lRoot, "b_use", "Use", {In("a", lFirst), InOut("o", lToken)});
    Call(lRoot, "c_make", "Make", {Out("r", lSecond), InOut("o", lToken)});
    Call(lRoot, "d_use", "Use", {In("a", lSecond), InOut("o", lToken)});
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(GetDataReqField(At(rEvaluate, 1).mRecord, FieldId::Argument0),
              GetDataReqField(At(rEvaluate, 3).mRecord, FieldId::Argument0));
    // One Vec2 of temporaries, the size the setstack asks for.
    EXPECT_EQ(rEvaluate.GetRegisterSize(Address::ETemporary), 8u);
    EXPECT_EQ(GetField(At(rEvaluate, 0).mRecord, FieldId::StackSize), 8);
}

// The target of a reference must outlive its own last reader, because later calls can still reach
// it through the reference. Ending its lifetime at the initref would let c_other take the same
// bytes and overwrite it.
TEST_F(GeneratorData, AReferenceKeepsItsTargetAliveUntilTheReferenceIsDone) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lValue = Datum(lRoot, "a_value", "Vec2");
    core::Data* lReference = Datum(lRoot, "b_reference", "FloatRef");
    core::Data* lOther = Datum(lRoot, "c_other", "Vec2");
    Call(lRoot, "a_make", "Make", {Out("r", lValue)});
    auto* lGet = new core::GetReferenceOperator(Id("b_get"), T("Float"), T("FloatRef"), lRoot);
    // The path selects the x member of the Vec2, so the reference points into the value rather
    // than at a Float datum.
    Link(lGet->GetPorts()[0], lValue, "x");
    Link(lGet->GetPorts()[1], lReference);
    // c_other is made after the value's only reader, while the reference still needs the value.
    Call(lRoot, "c_make", "Make", {In("r", lReference), Out("o", lOther)});
    // Reading the reference and the other value in one call keeps both alive to the end, which
    // makes their lifetimes overlap.
    Call(lRoot, "d_use", "Use", {In("r", lReference), In("o", lOther)});
    Generate(lRoot);
    const Function& rEvaluate = Fn("root", "_EVALUATE");
    EXPECT_EQ(Ops(rEvaluate), (Lines{"setstack", "job Make(*)", "initref", "job Make(*,*)", "job Use(*,*)", "return"}));
    const SDataReq lValueBytes = GetDataReqField(At(rEvaluate, 1).mRecord, FieldId::Argument0);
    // The output is the second port of c_make, hence Argument1.
    const SDataReq lOtherBytes = GetDataReqField(At(rEvaluate, 3).mRecord, FieldId::Argument1);
    EXPECT_NE(lValueBytes.mAddress, lOtherBytes.mAddress);
    // The x member lies at offset 0, so the target equals the address of the whole value.
    EXPECT_EQ(GetAddressField(At(rEvaluate, 2).mRecord, FieldId::Target), lValueBytes.mAddress);
}

// Temporary memory does not outlast the evaluation, so a reference handed out through an output
// may not point into it. The generator reacts by changing the graph's datum itself and generating
// again.
TEST_F(GeneratorData, AReferenceLeavingTheGraphMovesItsTargetOutOfTemporaryMemory) {
    core::Graph* lRoot = NewGraph("root");
    core::Data* lValue = Datum(lRoot, "value", "Float");
    core::Data* lReference = Datum(lRoot, "reference", "FloatRef");
    core::Data* lOut = Output(lRoot, "out", "FloatRef");
    Call(lRoot, "a_make", "Make", {Out("r", lValue)});
    auto* lGet = new core::GetReferenceOperator(Id("b_get"), T("Float"), T("FloatRef"), lRoot);
    Link(lGet->GetPorts()[0], lValue);
    Link(lGet->GetPorts()[1], lReference);
    // This copy is what lets the reference escape: it goes from a temporary to an output of the
    // graph.
    Copy(lRoot, "c_copy", lReference, lOut);
    Generate(lRoot);
    // The second attempt kept the value as weakly-constant member data.
    EXPECT_TRUE(lValue->IsMemberData());
    EXPECT_TRUE(lValue->IsWeaklyConstant());
    EXPECT_EQ(RegisterOf(ClassOf("root"), lValue->GetName()), Address::EWeaklyConstant);
    // Only the target has to survive. The reference itself is copied to the output and can stay
    // temporary.
    EXPECT_EQ(RegisterOf(ClassOf("root"), lReference->GetName()), Address::ETemporary);
    // Only the last attempt's functions are registered.
    EXPECT_EQ(mGenerator->GetFunctionRepository().GetNbItems(), 3u);
    EXPECT_EQ(Ops("root", "_EVALUATE"), (Lines{"setstack", "job Make(*)", "initref", "move", "return"}));
}

// The same graph is generated with the switch on and off, and the expectations are written in
// terms of the switch.
TEST_F(GeneratorData, DebugCopiesOfResultsOnlyWithTheDebugSwitch) {
    for (const bool lDebug : {true, false}) {
        core::Graph* lRoot = NewGraph(lDebug ? "debug" : "plain");
        core::Data* lResult = Output(lRoot, "result", "Float");
        core::CallSolverOperator* lCall = Call(lRoot, "make", "Make", {In("a", Input(lRoot, "a", "Float")),
                                                                      Out("r", lResult)});
        lCall->SetWatchTag(42);
        Call(lRoot, "sink", "Sink", {In("a", Input(lRoot, "b", "Float"))});
        // The switch is a constructor argument, so each pass puts a new generator in the fixture's
        // place.
        mGenerator = std::make_unique<ByteCodeGenerator>(TargetPlatform(), lDebug, T("Bool"), &mFrontEnd, &mReporter);
        mGenerator->Generate(lRoot);
        const std::string lGraph = lDebug ? "debug" : "plain";
        const Function& rEvaluate = Fn(lGraph, "_EVALUATE");
        const auto lJob = At(rEvaluate, 1);
        // Port 0 is the input a and port 1 the output r, so the result port is 1 with or without
        // the debug copy.
        EXPECT_EQ(GetField(lJob.mRecord, FieldId::ResultPort), 1);
        // The copy's name is made of the call's name, the port's name r and a fixed suffix.
        const core::DataID lCopy = lCall->GetName() + core::sharedstring("r__debug__result__");
        EXPECT_EQ(ClassOf(lGraph).GetMemoryCompiler().HasName(lCopy), lDebug);
        const Address lDebugAddress = GetAddressField(lJob.mRecord, FieldId::Debug);
        EXPECT_EQ(lDebugAddress.IsNull(), !lDebug);
        if (lDebug) {
            EXPECT_EQ(lDebugAddress.GetRegister(), Address::EDebug);
        }
        // A call whose ports are all inputs has no result port and no debug copy.
        const auto lSink = At(rEvaluate, 2);
        // Index 0 is a real port, so the absence of a result needs a value outside the usable
        // range.
        EXPECT_EQ(GetField(lSink.mRecord, FieldId::ResultPort), 0xFFFF);
        EXPECT_TRUE(GetAddressField(lSink.mRecord, FieldId::Debug).IsNull());
        // The database knows both calls, the watched one by its tag.
        const VMProgramDatabase& rDatabase = rEvaluate.GetProgramDatabase();
        EXPECT_EQ(rDatabase.GetSolverCalls().size(), 2u);
        ASSERT_EQ(rDatabase.GetWatchTags().count(42), 1u);
        EXPECT_EQ(rDatabase.GetWatchTags().at(42).mDataID, lCall->GetName());
        // Of the two calls only the one with a result can add an address, and only with the switch
        // on.
        EXPECT_EQ(rDatabase.GetSolverCallDebugAddresses().size(), lDebug ? 1u : 0u);
    }
}

TEST_F(GeneratorData, RequiredModulesAreRecordedPerFunction) {
    core::Graph* lRoot = NewGraph("root");
    Call(lRoot, "a", "A", {}, "quillmath");
    Call(lRoot, "b", "B", {}, "quillphysics");
    Call(lRoot, "c", "C", {}, "quillmath");
    Generate(lRoot);
    // Three calls name two modules; the set keeps quillmath once.
    EXPECT_EQ(Fn("root", "_EVALUATE").mRequiredModules, (std::set<std::string>{"quillmath", "quillphysics"}));
}

} // namespace
} // namespace quill::compiler::generatortest
