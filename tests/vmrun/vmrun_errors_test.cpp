// Tests of bad programs: each is refused when loaded or stops its run with a clear error.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "quillcompiler/backend/crc32.h"

#include "vmrun/vmrun_testsupport.h"

namespace {

using namespace quill::vmrun;
using namespace quill::vmrun::test;
using BoundValue = CInstructionTable::BoundValue;

// The root's _EVALUATE as the case writes it; the root has one 4-byte parameter p[0].
struct RunCase {
    const char* mName;
    // Appends the bad instructions to the root's code. The test itself adds the return and closes
    // the code afterwards, so a case leaves both out.
    std::function<void(TestProgram&, Class&, Code&)> mWrite;
    // A part of the expected RunResult::mError, matched as a substring, so a case need not know
    // the code position that precedes it.
    const char* mError;
};

// Declares the data the cases work on. Constructing it adds five data to the root class, so a case
// makes one object and takes the addresses it needs from it, even where it uses a single one.
struct RootData {
    RootData(TestProgram& io_rProgram, Class& io_rRoot)
        : mParameter(io_rProgram.AddDatum(io_rRoot, "p", Address::EParamBase, 4)),
          mSecondParameter(io_rProgram.AddDatum(io_rRoot, "q", Address::EParamBase + 1, 4)),
          mTemporary(io_rProgram.AddDatum(io_rRoot, "t", Address::ETemporary, 64)),
          mStatic(io_rProgram.AddDatum(io_rRoot, "s", Address::EStatic, 160)),
          mConstant(io_rProgram.AddConstant(io_rRoot, "c", io_rProgram.Int32(5), 4)) {}
    // Members are initialised in the order of this declaration, whatever the initialiser list
    // says, so it also fixes the order in which the data are added to the class.
    Address mParameter, mSecondParameter, mTemporary, mStatic, mConstant;
};

TEST(VMRunErrors, BadProgramsStopWithAClearError) {
    const RunCase lCases[] = {
        {"unknown job",
         [](TestProgram& p, Class& r, Code& c) { c.Add(Job(p, "missing(*)", {{RootData(p, r).mParameter, 4}})); },
         "no stub solver is registered for the job \"missing(*)\""},
        {"failing solver",
         [](TestProgram& p, Class& r, Code& c) { c.Add(Job(p, "throws(*)", {{RootData(p, r).mParameter, 4}})); },
         "the stub solver of \"throws(*)\" failed: broken"},
        {"job writing a constant",
         [](TestProgram& p, Class& r, Code& c) { c.Add(Job(p, "writes(*)", {{RootData(p, r).mConstant, 4}})); },
         "wrote into its constant argument 0"},
        {"access past a register",
         [](TestProgram& p, Class& r, Code& c) {
             const RootData d(p, r);
             // The source p[0] is a 4-byte buffer at run time, so reading 8 bytes passes its end.
             // The 64-byte temporary has room for them, which leaves the read as the sole error.
             c.Add(MakeMove(d.mParameter, d.mTemporary, 8));
         },
         "runs past the 4 bytes of the parameter"},
        {"unmapped parameter register",
         [](TestProgram& p, Class& r, Code& c) {
             const RootData d(p, r);
             // Evaluate gets one buffer, which becomes p[0]. The datum q lives in register p[1],
             // which the class declares but this run gives no memory.
             c.Add(MakeMove(d.mSecondParameter, d.mTemporary, 4));
         },
         "register p[1] of p[1]+0 is not mapped"},
        {"write into the program",
         [](TestProgram& p, Class& r, Code& c) {
             const RootData d(p, r);
             // MakeMove takes the source first, then the destination, so here the constant is what
             // would be written.
             c.Add(MakeMove(d.mParameter, d.mConstant, 4));
         },
         "write into the program"},
        {"call of a datum that holds no functor",
         [](TestProgram& p, Class& r, Code& c) { c.Add(FunctorCall(RootData(p, r).mTemporary, {})); },
         "holds no functor"},
        {"rebind without a bind",
         [](TestProgram& p, Class& r, Code& c) {
             const RootData d(p, r);
             InstructionRecord lHead(VMOpcode::Rebind);
             // Target names 64 bytes of temporary memory in which no earlier instruction has built
             // a binding table.
             lHead.Set(FieldId::Target, SDataReq{d.mTemporary, 64});
             c.AddBind(lHead, {});
         },
         "rebind of a binding table that no bind has made"},
        {"binding table overwritten before the call",
         [](TestProgram& p, Class& r, Code& c) {
             const RootData d(p, r);
             const BoundValue lValues[] = {{0, Address::Make(Address::EVirtual, 0)}};
             InstructionRecord lHead(VMOpcode::Bind);
             // The table takes the first 48 bytes of the temporary, while the functor goes to
             // static memory. Keeping them apart lets the move below damage the table and leave
             // the functor whole.
             lHead.Set(FieldId::Target, SDataReq{d.mTemporary, 48})
                 .Set(FieldId::Function, SDataReq{d.mTemporary, 48})
                 .Set(FieldId::Destination, d.mStatic)
                 .Set(FieldId::ParameterRegisters, kNoRegisters);
             // The order matters: the move lands between bind and call and writes 4 bytes over the
             // start of the table. The bind succeeds, and the call reports the damage.
             c.AddBind(lHead, lValues).Add(MakeMove(d.mConstant, d.mTemporary, 4)).Add(FunctorCall(d.mStatic, {}));
         },
         "the memory of the binding table was overwritten"},
        {"call of a controller's functor",
         [](TestProgram& p, Class& r, Code& c) {
             const RootData d(p, r);
             InstructionRecord lHead(VMOpcode::Rebind);
             // With ControllerFlag set the rebind passes without an earlier bind, unlike the case
             // above. The run stops at the call of the functor it leaves at byte 64 of the static
             // datum.
             lHead.Set(FieldId::Target, SDataReq{d.mStatic, 8})
                 .Set(FieldId::ControllerFlag, 1)
                 .Set(FieldId::Function, SDataReq{d.mStatic, 8})
                 .Set(FieldId::Destination, d.mStatic + 64)
                 .Set(FieldId::ParameterRegisters, kNoRegisters);
             c.AddBind(lHead, {}).Add(FunctorCall(d.mStatic + 64, {}));
         },
         "calling a functor of a controller is not modelled"},
        {"endless loop",
         [](TestProgram&, Class&, Code& c) { c.Label("again").AddJump(Jump(), "again"); },
         "the step limit of 1000 instructions is reached"},
        {"endless recursion",
         [](TestProgram& p, Class& r, Code& c) {
             // The root binds itself with its own static memory and calls the functor.
             const RootData d(p, r);
             // The second pair binds the static register to s, so each nested run of the root
             // finds the same static memory and can build its table there again.
             const BoundValue lValues[] = {{0, Address::Make(Address::EVirtual, 0)}, {Address::EStatic, d.mStatic}};
             InstructionRecord lHead(VMOpcode::Bind);
             // Within the 160 bytes of s the table takes bytes 64 to 111 and the functor starts at
             // 120, so the two do not overlap.
             lHead.Set(FieldId::Target, SDataReq{d.mStatic + 64, 48})
                 .Set(FieldId::Function, SDataReq{d.mStatic + 64, 48})
                 .Set(FieldId::Destination, d.mStatic + 120)
                 .Set(FieldId::ParameterRegisters, kNoRegisters);
             c.AddBind(lHead, lValues).Add(FunctorCall(d.mStatic + 120, {}));
         },
         "the call depth limit of 50 is reached"},
        {"instruction the compiler never makes",
         [](TestProgram& p, Class& r, Code& c) {
             c.Add(InstructionRecord(VMOpcode::Dirty).Set(FieldId::Target, RootData(p, r).mStatic));
         },
         "(dirty): the instruction is not modelled"},
    };
    for (const RunCase& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TestProgram lProgram;
        Class& lRoot = lProgram.AddClass("root", 2);
        Code lCode(lProgram.AddFunction(lRoot, "_EVALUATE"));
        lCase.mWrite(lProgram, lRoot, lCode);
        lCode.Add(MakeReturn());
        lCode.Close();
        const auto lLoaded = BuildAndLoad(lProgram);
        // These programs must load, because their errors belong to the run; a null program here
        // would mean that the case had tested the loader instead.
        ASSERT_NE(lLoaded, nullptr);

        SolverTable lSolvers;
        // The text of the exception must come back in the run's error, as "failed: broken", and
        // the exception must not leave Evaluate.
        lSolvers.Register("throws(*)", [](JobCall&) { throw std::runtime_error("broken"); });
        // Argument 0 is the constant c in the case that uses this job. The value has the
        // argument's 4 bytes, so the target of the write is the sole objection.
        lSolvers.Register("writes(*)", [](JobCall& io_rCall) { io_rCall.Write(0, std::int32_t{6}); });
        Options lOptions;
        // Low limits end the endless cases quickly. A level of the recursion takes about three
        // steps (setstack, bind, call), so 50 levels need some 150 steps and the depth limit is
        // met well before 1000.
        lOptions.mMaxSteps = 1000;
        lOptions.mMaxCallDepth = 50;
        Instance lInstance(lLoaded, lSolvers, lOptions);
        Buffers lParameters = {Bytes(std::int32_t{1})};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        EXPECT_FALSE(lResult);
        EXPECT_NE(lResult.mError.find(lCase.mError), std::string::npos) << lResult.mError;
        // Searching backwards from position 0 can match at the very start alone, so this checks
        // that the message begins with the code position.
        EXPECT_EQ(lResult.mError.rfind("at c+0x", 0), 0u) << lResult.mError;
        // The instance stays usable: the parameters came back and a second run fails alike.
        EXPECT_EQ(lParameters.size(), 1u);
        EXPECT_FALSE(lInstance.Evaluate(lParameters));
    }
}

TEST(VMRunErrors, DamagedBinariesAreRefusedWhenLoaded) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 1);
    const Address lConstant = lProgram.AddConstant(lRoot, "c", lProgram.Int32(5), 4);
    const Address lParameter = lProgram.AddDatum(lRoot, "p", Address::EParamBase, 4);
    Code(lProgram.AddFunction(lRoot, "_EVALUATE")).Add(MakeMove(lConstant, lParameter, 4)).Add(MakeReturn());
    const std::vector<std::uint8_t> lGood = BuildBytes(lProgram);
    // Offsets in the cases count from here, past the text header and the container header. The
    // program's own header follows: 76 bytes, or 19 words.
    const std::size_t lProgramStart = lProgram.mHeaderEnd + TestProgram::kContainerHeaderSize;

    struct DamageCase {
        const char* mName;
        // Edits a copy of the good bytes in place and may also shorten or replace it.
        std::function<void(std::vector<std::uint8_t>&)> mDamage;
        const char* mError;
    };
    // Header word 1 is the number of bytes behind the 76-byte header, so "cut short" ends one byte
    // before the payload does. "header only" keeps 40 of the 76 bytes. "entry outside the code"
    // rewrites word 18 at byte 4 * 18 = 72, the last word of the header.
    const DamageCase lCases[] = {
        {"not a binary", [](std::vector<std::uint8_t>& b) { b.assign({'n', 'o'}); }, "text header cannot be read"},
        {"cut short",
         [&](std::vector<std::uint8_t>& b) { b.resize(lProgramStart + 76 + HeaderWord(b.data() + lProgramStart, 1) - 1); },
         "runs past the payload"},
        {"header only", [&](std::vector<std::uint8_t>& b) { b.resize(lProgramStart + 40); }, "too few"},
        {"byte order mark", [&](std::vector<std::uint8_t>& b) { b[lProgramStart] = 7; }, "not the byte-order mark"},
        {"constant changed", [&](std::vector<std::uint8_t>& b) { b[lProgramStart + 76] ^= 1; }, "constant checksum"},
        {"code changed", [&](std::vector<std::uint8_t>& b) { b[lProgramStart + 100] ^= 1; }, "code checksum"},
        {"entry outside the code",
         [&](std::vector<std::uint8_t>& b) { StoreU32(b.data() + lProgramStart + 4 * 18, 100000); },
         "the _EVALUATE entry"},
    };
    for (const DamageCase& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        std::vector<std::uint8_t> lBytes = lGood;
        lCase.mDamage(lBytes);
        std::string lError;
        EXPECT_EQ(Program::Load(lBytes.data(), lBytes.size(), lError), nullptr);
        EXPECT_NE(lError.find(lCase.mError), std::string::npos) << lError;
    }
    std::string lError;
    // The undamaged bytes must load, or the refusals above would prove nothing about the damage.
    ASSERT_NE(Program::Load(lGood.data(), lGood.size(), lError), nullptr) << lError;
    EXPECT_EQ(Program::Load(nullptr, 0, lError), nullptr);

    // A fill byte of 0 would leave every block-initialised flag clear.
    Options lOptions;
    // A flag counts as set while fresh memory holds a non-zero fill. The constructor throws rather
    // than start an instance whose guarded INIT sections would be skipped.
    lOptions.mFillByte = 0;
    const SolverTable lSolvers;
    EXPECT_THROW(Instance(Program::Load(lGood.data(), lGood.size(), lError), lSolvers, lOptions), std::invalid_argument);
}

// Random damage anywhere in a program never crashes the loader or the interpreter.
TEST(VMRunErrors, RandomlyDamagedProgramsNeverCrash) {
    TestProgram lProgram;
    Class& lRoot = lProgram.AddClass("root", 1);
    const Address lParameter = lProgram.AddDatum(lRoot, "p", Address::EParamBase, 4);
    const Address lTemporary = lProgram.AddDatum(lRoot, "t", Address::ETemporary, 64);
    const Address lConstant = lProgram.AddConstant(lRoot, "c", lProgram.Int32(3), 4);
    Code lCode(lProgram.AddFunction(lRoot, "_EVALUATE"));
    // The runs below pass 9 as the parameter, so in intact code the switch case matches and
    // control falls into the move instead of jumping to "skip".
    lCode.Label("top")
        .AddJump(MakeSwitchCase(0, {lParameter, 4}, 9), "skip")
        .Add(MakeMove(lConstant, lTemporary, 4))
        .Label("skip")
        .Add(FunctorRecord({lTemporary + 8, 48}, lTemporary + 8, kNoRegisters))
        .Add(Job(lProgram, "noop(*)", {{lTemporary, 4}}))
        .Add(MakeReturn());
    lCode.Close();
    const std::vector<std::uint8_t> lGood = BuildBytes(lProgram);
    const std::size_t lProgramStart = lProgram.mHeaderEnd + TestProgram::kContainerHeaderSize;
    // Header words 3 and 4 are the start and end of the code, as offsets from lProgramStart.
    const std::uint32_t lCodeStart = HeaderWord(lGood.data() + lProgramStart, 3);
    const std::uint32_t lCodeEnd = HeaderWord(lGood.data() + lProgramStart, 4);

    SolverTable lSolvers;
    lSolvers.Register("noop(*)", [](JobCall&) {});
    // A fixed seed repeats the same damage in each test run, so a failure can be reproduced.
    std::mt19937 lRandom(7);
    for (int lTry = 0; lTry < 2000; ++lTry) {
        std::vector<std::uint8_t> lBytes = lGood;
        const std::size_t lAt = lProgramStart + lCodeStart + lRandom() % (lCodeEnd - lCodeStart);
        lBytes[lAt] = static_cast<std::uint8_t>(lRandom());
        // The drawn byte can equal the old one. Such a copy is undamaged and would load, which the
        // assertion below forbids.
        if (lBytes[lAt] == lGood[lAt])
            continue;
        std::string lError;
        auto lLoaded = Program::Load(lBytes.data(), lBytes.size(), lError);
        ASSERT_EQ(lLoaded, nullptr); // the checksum notices
        // Past the checksum: the same damage with the checksum made to fit.
        std::uint8_t* lHeader = lBytes.data() + lProgramStart;
        // The checksum at byte 48 of the header covers the bytes from the start of the code to the
        // end of the payload, not to lCodeEnd, so the new one has to span the same range.
        const std::uint32_t lNamesEnd = 76 + HeaderWord(lHeader, 1);
        StoreU32(lHeader + 48, quill::compiler::backend::Crc32(quill::compiler::backend::Crc32Table,
                                                              lHeader + lCodeStart, lNamesEnd - lCodeStart));
        lLoaded = Program::Load(lBytes.data(), lBytes.size(), lError);
        // A refusal by a later check of the loader is a good outcome too; the programs that still
        // load go on to a run.
        if (lLoaded == nullptr)
            continue;
        Options lOptions;
        // Damage can turn a jump into a loop, and the small limit ends it soon.
        lOptions.mMaxSteps = 200;
        Instance lInstance(lLoaded, lSolvers, lOptions);
        Buffers lParameters = {Bytes(std::int32_t{9})};
        const RunResult lResult = lInstance.Evaluate(lParameters);
        // Damage may leave a program that still runs well, so success is accepted; a failed run
        // has to say why.
        EXPECT_TRUE(lResult.mOk || !lResult.mError.empty());
    }
}

} // namespace
