// Tests of running programs: solver calls, INIT and TERM sections, branches, merged moves, blackboard.
#include <gtest/gtest.h>

#include "vmrun/vmrun_testsupport.h"

namespace {

using namespace quill::vmrun;
using namespace quill::vmrun::test;

// out = in + 1.5 through a solver and a temporary, evaluated twice.
TEST(VMRunExecution, SolverCallWritesItsResultThroughATemporary) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 2);
    const Address lIn = lProgram.AddDatum(lRoot, "in", Address::EParamBase, 4);
    const Address lOut = lProgram.AddDatum(lRoot, "out", Address::EParamBase + 1, 4);
    const Address lSum = lProgram.AddDatum(lRoot, "sum", Address::ETemporary, 4);
    const Address lStep = lProgram.AddConstant(lRoot, "step", Float(lProgram, 1.5f), 4);
    // The job writes sum, its third argument, and the move then carries sum to the parameter.
    // Swapping the two would copy the temporary before it is computed.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .Add(Job(lProgram, "add(*,*,*)", {{lIn, 4}, {lStep, 4}, {lSum, 4}}, 2))
        .Add(MakeMove(lSum, lOut, 4))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    const SolverTable lSolvers = ArithmeticSolvers();
    Instance lInstance(lLoaded, lSolvers);
    // The second value runs on the same instance, so nothing left over from the first may show.
    // The sums 3.5 and -5.75 are exact in binary floating point, which permits comparing with
    // EXPECT_EQ.
    for (const float lValue : {2.0f, -7.25f}) {
        Buffers lParameters = {Bytes(lValue), Bytes(0.0f)};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<float>(lParameters[1]), lValue + 1.5f);
        EXPECT_EQ(As<float>(lParameters[0]), lValue);
        // Three instructions were added above; the setstack in front of them was not written by
        // the test and counts as a step of its own.
        EXPECT_EQ(lResult.mSteps, 4u); // setstack, job, move, return
    }
    // No _INIT or _TERM: nothing to run.
    Buffers lNone;
    EXPECT_TRUE(lInstance.Init(lNone));
    EXPECT_TRUE(lInstance.Term(lNone));
}

// The shapes the generator gives sections: an INIT section guarded by the block-initialised flag
// in EVALUATE, which clears the flag at its end, and a TERM section that runs only once the flag
// is clear.
struct SectionProgram {
    // Builds and loads the program once; the tests then make as many instances from it as they
    // need. A failed load leaves mLoaded null, which the test has to check.
    SectionProgram() {
        Class& lRoot = mProgram.AddClass("root", 1);
        const Address lOut = mProgram.AddDatum(lRoot, "out", Address::EParamBase, 4);
        // One byte of static memory that no instruction ever sets to true. It reads as set in a
        // new instance because fresh memory is filled with a non-zero byte.
        const Address lFlag = mProgram.AddDatum(lRoot, "root__blockinitialized__", Address::EStatic, 1);
        const Address lCounter = mProgram.AddDatum(lRoot, "counter", Address::EStatic, 4);
        const Address lStart = mProgram.AddConstant(lRoot, "start", mProgram.Int32(100), 4);

        // The _INIT function merely returns, so calling Init leaves the flag and the counter as
        // they were; the start value is set in _EVALUATE.
        Code(mProgram.AddFunction(lRoot, "_INIT", FUNCTION_TYPE_INIT)).Add(MakeReturn());
        Code lEvaluate(mProgram.AddFunction(lRoot, "_EVALUATE"));
        // Jumps when the flag is false. In the first evaluation it is set, so the counter becomes
        // 100 and then 101; the flag is cleared before the return, and the second evaluation skips
        // the move and goes on to 102.
        lEvaluate.AddJump(JumpIf(false, lFlag), "init end")
            .Add(MakeMove(lStart, lCounter, 4))
            .Label("init end")
            .Add(Job(mProgram, "increment(*)", {{lCounter, 4}}))
            .Add(MakeMove(lCounter, lOut, 4))
            .Add(SetBool(lFlag, false))
            .Add(MakeReturn());
        lEvaluate.Close();
        Code lTerm(mProgram.AddFunction(lRoot, "_TERM", FUNCTION_TYPE_TERM));
        // Jumps while the flag is still set, so "finish(*)" runs only after an evaluation has
        // cleared it.
        lTerm.AddJump(JumpIf(true, lFlag), "term end")
            .Add(Job(mProgram, "finish(*)", {{lCounter, 4}}))
            .Label("term end")
            .Add(MakeReturn());
        lTerm.Close();

        // The counter is both input and output of the job: it is read and written back through
        // argument 0.
        mSolvers.Register("increment(*)", [](JobCall& io_rCall) {
            io_rCall.Write(0, io_rCall.Read<std::int32_t>(0) + 1);
        });
        // The lambda keeps a pointer to this object, so a copied or moved SectionProgram would
        // still report to the mFinished of the first one. The object must also outlive the
        // instances that run its solvers.
        mSolvers.Register("finish(*)", [this](JobCall& io_rCall) { mFinished.push_back(io_rCall.Read<std::int32_t>(0)); });
        mLoaded = BuildAndLoad(mProgram);
    }

    TestProgram mProgram;
    SolverTable mSolvers;
    // The counter values that "finish(*)" has seen, one for each TERM section that ran, gathered
    // from all instances that use these solvers.
    std::vector<std::int32_t> mFinished;
    std::shared_ptr<const Program> mLoaded;
};

TEST(VMRunExecution, InitSectionRunsOnTheFirstEvaluationOnlyAndTermAfterOne) {
    SectionProgram lSections;
    ASSERT_NE(lSections.mLoaded, nullptr);
    Instance lInstance(lSections.mLoaded, lSections.mSolvers);
    Buffers lParameters = {Bytes(std::int32_t{0})};
    ASSERT_TRUE(lInstance.Init(lParameters));
    // The start value 100 is moved in once, then each evaluation adds 1. A repeated INIT section
    // would give 101 each time.
    for (const std::int32_t lExpected : {101, 102, 103}) {
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<std::int32_t>(lParameters[0]), lExpected);
    }
    ASSERT_TRUE(lInstance.Term(lParameters));
    EXPECT_EQ(lSections.mFinished, (std::vector<std::int32_t>{103}));

    // An instance that never evaluated skips the TERM section; a second instance starts afresh.
    Instance lUnused(lSections.mLoaded, lSections.mSolvers);
    ASSERT_TRUE(lUnused.Term(lParameters));
    EXPECT_EQ(lSections.mFinished.size(), 1u);
    // Starting at 101 again, and not at 104, shows that static memory belongs to the instance and
    // not to the loaded program.
    Instance lSecond(lSections.mLoaded, lSections.mSolvers);
    ASSERT_TRUE(lSecond.Evaluate(lParameters));
    EXPECT_EQ(As<std::int32_t>(lParameters[0]), 101);
}

// A switch over an Int32 with two cases and a default, then an If on a Bool: the shapes of the
// Switch and If emitters.
TEST(VMRunExecution, SwitchCasesAndConditionalJumpsChooseOneBranch) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 3);
    const Address lSelector = lProgram.AddDatum(lRoot, "selector", Address::EParamBase, 4);
    const Address lNegate = lProgram.AddDatum(lRoot, "negate", Address::EParamBase + 1, 1);
    const Address lOut = lProgram.AddDatum(lRoot, "out", Address::EParamBase + 2, 4);
    const Address lChosen = lProgram.AddDatum(lRoot, "chosen", Address::ETemporary, 4);
    const Address lTen = lProgram.AddConstant(lRoot, "ten", Float(lProgram, 10.0f), 4);
    const Address lTwenty = lProgram.AddConstant(lRoot, "twenty", Float(lProgram, 20.0f), 4);
    const Address lThirty = lProgram.AddConstant(lRoot, "thirty", Float(lProgram, 30.0f), 4);
    const Address lZero = lProgram.AddConstant(lRoot, "zero", Float(lProgram, 0.0f), 4);
    Code lCode(lProgram.AddFunction(lRoot, "_EVALUATE"));
    // A switch case falls through when the selector equals its value and jumps when it differs.
    // Selector 1 fails the test for 0, goes to "case 1", matches there and takes 20; selector 2
    // fails both and reaches "default". Each branch but the last needs a jump to "switch end", or
    // it would run into the next comparison.
    lCode.AddJump(MakeSwitchCase(0, {lSelector, 4}, 0), "case 1")
        .Add(MakeMove(lTen, lChosen, 4))
        .AddJump(Jump(), "switch end")
        .Label("case 1")
        .AddJump(MakeSwitchCase(0, {lSelector, 4}, 1), "default")
        .Add(MakeMove(lTwenty, lChosen, 4))
        .AddJump(Jump(), "switch end")
        .Label("default")
        .Add(MakeMove(lThirty, lChosen, 4))
        .Label("switch end")
        .AddJump(JumpIf(false, lNegate), "else")
        .Add(Job(lProgram, "sub(*,*,*)", {{lZero, 4}, {lChosen, 4}, {lOut, 4}}, 2))
        .AddJump(Jump(), "if end")
        .Label("else")
        .Add(MakeMove(lChosen, lOut, 4))
        .Label("if end")
        .Add(MakeReturn());
    // Jumps name labels that are placed further down, so the code is closed once the last
    // instruction is in and before the program is built.
    lCode.Close();
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    struct Case {
        std::int32_t mSelector;
        bool mNegate;
        float mExpected;
    };
    // The values -1, 2 and 7 have no case and take the default. With {7, true} the default picks
    // 30 and the If then computes 0 - 30 = -30.
    const Case lCases[] = {{0, false, 10.0f}, {1, false, 20.0f}, {2, false, 30.0f},
                           {-1, false, 30.0f}, {1, true, -20.0f}, {7, true, -30.0f}};
    const SolverTable lSolvers = ArithmeticSolvers();
    Instance lInstance(lLoaded, lSolvers);
    for (const Case& lCase : lCases) {
        // One buffer for each parameter, in register order and of the declared size; the Bool is
        // therefore passed as a single byte.
        Buffers lParameters = {Bytes(lCase.mSelector), Bytes(std::uint8_t{lCase.mNegate}), Bytes(0.0f)};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        ASSERT_TRUE(lResult) << lResult.mError;
        EXPECT_EQ(As<float>(lParameters[2]), lCase.mExpected) << lCase.mSelector << " " << lCase.mNegate;
    }
}

// Runs of word moves become one wide move and one strided move when the code is finalised.
TEST(VMRunExecution, MergedAndStridedMovesCopyWhatTheirMovesWould) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 2);
    const Address lIn = lProgram.AddDatum(lRoot, "in", Address::EParamBase, 64);
    const Address lOut = lProgram.AddDatum(lRoot, "out", Address::EParamBase + 1, 32);
    // The reference is kept to look at the instructions again after the build, when the moves have
    // been merged.
    Function& lEvaluate = lProgram.AddFunction(lRoot, "_EVALUATE");
    Code lCode(lEvaluate);
    // The four moves cover bytes 0 to 15 of both buffers without a gap. The shuffled order checks
    // that merging does not depend on the words coming in sequence.
    for (const int lWord : {2, 0, 3, 1}) // a 16-byte block, word by word in any order
        lCode.Add(MakeMove(lIn + 4 * lWord, lOut + 4 * lWord, 4));
    // The sources are bytes 12, 28, 44 and 60, the destinations 16, 20, 24 and 28. The last move
    // ends exactly at the end of both buffers, so a stride or count that is too large would run
    // past them.
    for (int lElement = 0; lElement < 4; ++lElement) // every fourth word: strides 16 and 4
        lCode.Add(MakeMove(lIn + 16 * lElement + 12, lOut + 16 + 4 * lElement, 4));
    lCode.Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);

    // Read after BuildAndLoad, since the eight moves added above are merged when the code is
    // finalised.
    std::vector<std::uint32_t> lOpcodes;
    for (const auto& lInstruction : lEvaluate.mInstructions)
        lOpcodes.push_back(lInstruction.GetOpcode());
    EXPECT_EQ(lOpcodes, (std::vector<std::uint32_t>{30, 7, 10, 6})); // setstack, move 16, move4_s, return

    // Each input byte holds its own index, so a wrong byte in the output tells where it was read
    // from.
    std::vector<std::uint8_t> lInput(64);
    for (std::size_t i = 0; i < lInput.size(); ++i)
        lInput[i] = static_cast<std::uint8_t>(i);
    // The output starts as 0xFF, a value the input does not contain (its bytes end at 63), so a
    // byte that was not copied is noticed.
    Buffers lParameters = {lInput, std::vector<std::uint8_t>(32, 0xFF)};
    const SolverTable lSolvers;
    Instance lInstance(lLoaded, lSolvers);
    const RunResult lResult = lInstance.Evaluate(lParameters);
    ASSERT_TRUE(lResult) << lResult.mError;
    std::vector<std::uint8_t> lExpected(32);
    for (std::size_t i = 0; i < 16; ++i)
        lExpected[i] = static_cast<std::uint8_t>(i);
    // Worked out from the single moves, not from the merged ones: element 1 fills output bytes 20
    // to 23 with the values 28 to 31.
    for (std::size_t lElement = 0; lElement < 4; ++lElement) {
        for (std::size_t b = 0; b < 4; ++b)
            lExpected[16 + 4 * lElement + b] = static_cast<std::uint8_t>(16 * lElement + 12 + b);
    }
    EXPECT_EQ(lParameters[1], lExpected);
}

// getdata reads the entry of its key or its default; setdata stores; the debug fields get
// copies. Keys are the hashes of the names.
TEST(VMRunExecution, BlackboardReadsAndWritesAreKeyedByTheNameHash) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 2);
    const Address lIn = lProgram.AddDatum(lRoot, "in", Address::EParamBase, 4);
    const Address lOut = lProgram.AddDatum(lRoot, "out", Address::EParamBase + 1, 4);
    const Address lDebugRead = lProgram.AddDatum(lRoot, "read__debug__result__", Address::EDebug, 4);
    const Address lDebugWritten = lProgram.AddDatum(lRoot, "write__debug__input__", Address::EDebug, 4);
    const Address lDefault = lProgram.AddConstant(lRoot, "default", Float(lProgram, 1.0f), 4);
    // The read stands before the write of the same key, so an evaluation returns what was stored
    // before it began. Reversing them would return the input at once and the default would never
    // be seen.
    Code(lProgram.AddFunction(lRoot, "_EVALUATE"))
        .Add(InstructionRecord(VMOpcode::GetData)
                 .Set(FieldId::NameHash, Hash("Gain"))
                 .Set(FieldId::Result, SDataReq{lOut, 4})
                 .Set(FieldId::Default, lDefault)
                 .Set(FieldId::Debug, lDebugRead))
        .Add(InstructionRecord(VMOpcode::SetData)
                 .Set(FieldId::NameHash, Hash("Gain"))
                 .Set(FieldId::Input, SDataReq{lIn, 4})
                 .Set(FieldId::Debug, lDebugWritten))
        .Add(MakeReturn());
    const auto lLoaded = BuildAndLoad(lProgram);
    ASSERT_NE(lLoaded, nullptr);
    const SolverTable lSolvers;
    Instance lInstance(lLoaded, lSolvers);

    Buffers lParameters = {Bytes(2.5f), Bytes(0.0f)};
    ASSERT_TRUE(lInstance.Evaluate(lParameters));
    EXPECT_EQ(As<float>(lParameters[1]), 1.0f); // no entry yet: the default
    EXPECT_EQ(lInstance.GetBlackboardEntry("Gain"), Bytes(2.5f));
    EXPECT_EQ(lInstance.GetBlackboard().count(Hash("Gain")), 1u);

    lParameters[0] = Bytes(4.0f);
    ASSERT_TRUE(lInstance.Evaluate(lParameters));
    EXPECT_EQ(As<float>(lParameters[1]), 2.5f); // what the last evaluation stored
    EXPECT_EQ(lInstance.GetBlackboardEntry("Gain"), Bytes(4.0f));
    // Copied into a vector because As reads from one.
    const std::vector<std::uint8_t> lDebug(lInstance.GetDebug().begin(), lInstance.GetDebug().end());
    // The two debug data in declaration order, each aligned to 16.
    ASSERT_EQ(lDebug.size(), 20u);
    // The debug data hold the values of the second evaluation: 2.5 was read, then 4.0 was written.
    // The first datum takes 4 bytes and the second starts at 16, hence the 20 bytes in total.
    EXPECT_EQ(As<float>(lDebug, 0), 2.5f);
    EXPECT_EQ(As<float>(lDebug, 16), 4.0f);

    // The host's entry is read; one of another size is an error.
    lInstance.SetBlackboardEntry("Gain", Bytes(-3.0f));
    ASSERT_TRUE(lInstance.Evaluate(lParameters));
    EXPECT_EQ(As<float>(lParameters[1]), -3.0f);
    // The literal 2.0 is a double, so the entry has 8 bytes, while getdata has a 4-byte result.
    // The size is compared, and the run fails instead of copying a part.
    lInstance.SetBlackboardEntry("Gain", Bytes(2.0));
    const RunResult lResult = lInstance.Evaluate(lParameters);
    EXPECT_FALSE(lResult);
    EXPECT_NE(lResult.mError.find("holds 8 bytes, getdata reads 4"), std::string::npos) << lResult.mError;
}

} // namespace

namespace {

// A program for a big-endian target runs alike: its code is read in host order, its data stay in
// the target's order (the switch reads its value so), so the outputs are the same bytes reversed.
TEST(VMRunExecution, BigEndianProgramsRunLikeLittleEndianOnes) {
    // Filled in loop order: first the two selectors on the little-endian platform, then the same
    // two on the big-endian one. The checks at the end rely on these positions.
    std::vector<std::vector<std::uint8_t>> lOutputs;
    for (const std::uint32_t lPlatform : {2u, 6u}) { // Win64, PS3_PPU
        TestProgram lProgram(lPlatform);
        Class& lRoot = lProgram.AddClass("root", 2);
        const Address lSelector = lProgram.AddDatum(lRoot, "selector", Address::EParamBase, 4);
        const Address lOut = lProgram.AddDatum(lRoot, "out", Address::EParamBase + 1, 4);
        const Address lTen = lProgram.AddConstant(lRoot, "ten", lProgram.Int32(10), 4);
        const Address lTwenty = lProgram.AddConstant(lRoot, "twenty", lProgram.Int32(20), 4);
        Code lCode(lProgram.AddFunction(lRoot, "_EVALUATE"));
        // 258 is 0x00000102, whose bytes reversed give 0x02010000. A switch that read the selector
        // in the wrong order would miss this case and take "other".
        lCode.AddJump(MakeSwitchCase(0, {lSelector, 4}, 258), "other")
            .Add(MakeMove(lTen, lOut, 4))
            .AddJump(Jump(), "end")
            .Label("other")
            .Add(MakeMove(lTwenty, lOut, 4))
            .Label("end")
            .Add(MakeReturn());
        lCode.Close();
        const auto lLoaded = BuildAndLoad(lProgram);
        ASSERT_NE(lLoaded, nullptr);
        EXPECT_EQ(lLoaded->IsBigEndian(), lPlatform == 6);
        const SolverTable lSolvers;
        Instance lInstance(lLoaded, lSolvers);
        for (const std::uint32_t lSelectorValue : {258u, 3u}) {
            // The instance gets the parameter as raw bytes, so the test itself has to put the
            // selector into the target's order.
            const std::uint32_t lStored = lPlatform == 6 ? __builtin_bswap32(lSelectorValue) : lSelectorValue;
            Buffers lParameters = {Bytes(lStored), Bytes(std::uint32_t{0})};
            const RunResult lResult = lInstance.Evaluate(lParameters);
            ASSERT_TRUE(lResult) << lResult.mError;
            lOutputs.push_back(lParameters[1]);
        }
    }
    ASSERT_EQ(lOutputs.size(), 4u);
    // As reads in the order of the host, which is little-endian here, so the outputs of the
    // big-endian program appear byte-swapped. Selector 258 matches and gives 10; selector 3 goes
    // to "other" and gives 20.
    EXPECT_EQ(As<std::uint32_t>(lOutputs[0]), 10u);
    EXPECT_EQ(As<std::uint32_t>(lOutputs[1]), 20u);
    EXPECT_EQ(As<std::uint32_t>(lOutputs[2]), __builtin_bswap32(10u));
    EXPECT_EQ(As<std::uint32_t>(lOutputs[3]), __builtin_bswap32(20u));
}

} // namespace
