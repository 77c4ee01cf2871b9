// Tests of the bytecode optimiser: bound values merged per register, empty setstacks removed, jumps kept.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/postbytecodeoptimizer.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::EmptyErrorReporter;
using quill::compiler::OptimizationSettings;
using quill::compiler::TargetPlatform;
using quill::compiler::backend::FUNCTION_TYPE_EVALUATE;
using quill::compiler::core::DataID;
using quill::compiler::vmtest::NameOf;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;
using BoundValue = CInstructionTable::BoundValue;
using PreconditionEntry = CInstructionTable::PreconditionEntry;

// Shorthands for addresses in one register each: the argument is a byte offset, so S(40) lies 8
// bytes after S(32). Such distances are what a merge adds to the callee's reads.
Address S(std::uint32_t in_offset) { return Address::Make(Address::EStatic, in_offset); }
Address T(std::uint32_t in_offset) { return Address::Make(Address::ETemporary, in_offset); }
Address K(std::uint32_t in_offset) { return Address::Make(Address::EWeaklyConstant, in_offset); }
Address C(std::uint32_t in_offset) { return Address::Make(Address::EConstant, in_offset); }
// Takes the parameter's index, not its register number: P(1, 16) is byte 16 of the second
// parameter, the register a bind fills under kind kP1.
Address P(std::uint32_t in_parameter, std::uint32_t in_offset) {
    return Address::MakeParameter(in_parameter, in_offset);
}
// The number is the one Program::AddFunction assigned, so a test that binds Code(1) relies on its
// callee being the second function added.
Address Code(std::uint32_t in_function) { return Address::Make(Address::EVirtual, in_function); }
// Register numbers of the first three parameters, as bound value kinds and precondition entries
// hold them. The callee's code reaches the same registers through P(0, ...), P(1, ...) and P(2,
// ...).
constexpr std::uint8_t kP0 = 8, kP1 = 9, kP2 = 10;
// The one-byte condition shared by the conditional jumps and the switchcase; its value plays no
// part, since the tests look at records and never execute them.
const SDataReq kFlag = {S(0), 1};

// Classes built by hand; each function is declared in its class under EVirtual | its number.
class Program {
public:
    // The classes are held by unique_ptr, so they stay where they are while mOwned grows. The
    // returned reference and the raw pointer in mClasses depend on that.
    Class& AddClass(const std::string& in_name) {
        mOwned.push_back(std::make_unique<Class>(Origin(in_name), TargetPlatform(), 3));
        mClasses.AddItem(mOwned.back()->GetName(), mOwned.back().get());
        return *mOwned.back();
    }
    // Declared under the next function number unless in_declared is false.
    Function& AddFunction(Class& io_rClass, const std::string& in_name, bool in_declared = true) {
        // The class takes ownership of the function; the plain pointer kept here serves to declare
        // it and to hand out the reference, which is good as long as the Program lives.
        Function* lFunction =
            io_rClass.AddFunction(std::make_unique<Function>(Origin(in_name), FUNCTION_TYPE_EVALUATE));
        if (in_declared) {
            Address lAddress;
            io_rClass.GetMemoryCompiler().DeclareFunctionVirtual(lAddress, lFunction->GetName(), mNextFunction);
        }
        // Counts undeclared functions too. With g as 0 and root as 1, an undeclared h still uses
        // up number 2, so Code(2) names a function that its class cannot look up.
        ++mNextFunction;
        return *lFunction;
    }
    const ClassRepository& Classes() const { return mClasses; }
    // The bytes of every function, in class order.
    std::vector<std::vector<std::uint8_t>> Snapshot() const {
        std::vector<std::vector<std::uint8_t>> lBytes;
        for (const Class* lClass : mClasses.GetItems()) {
            for (const Function* lFunction : lClass->GetFunctions().GetItems()) {
                const CInstructionTable& lTable = lFunction->mInstructions;
                // Copies the bytes out of the table, so a snapshot taken before Optimize() keeps
                // the old state and can be compared with one taken afterwards.
                lBytes.emplace_back(lTable.Data(), lTable.Data() + lTable.size());
            }
        }
        return lBytes;
    }
    // Runs the optimiser; returns its number of passes.
    std::size_t Optimize() {
        EmptyErrorReporter lReporter;
        // The repository is passed as const, yet the functions behind its pointers are rewritten
        // in place. That is why tests can go on using their Function references to see the result.
        PostBytecodeOptimizer lOptimizer(OptimizationSettings(), Classes(), &lReporter);
        EXPECT_EQ(lOptimizer.Run(), 0);
        // The count includes the last pass, the one that finds no bind to reduce: a program with
        // nothing to merge gives 1, one round of merging gives 2.
        return lOptimizer.GetPassCount();
    }

private:
    // Declared before mClasses and therefore destroyed after it, so the repository's raw pointers
    // do not outlive the classes.
    std::vector<std::unique_ptr<Class>> mOwned;
    ClassRepository mClasses;
    std::uint32_t mNextFunction = 0;
};

// Appends a bind of 40 bytes plus 5 for each value and 9 for each precondition. The jump targets
// written as numbers in the tests are built on these sizes: a code address and two parameters make
// 55 bytes.
void AppendBind(Function& io_rFunction, const std::string& in_origin, std::vector<BoundValue> in_values,
                std::vector<PreconditionEntry> in_preconditions = {}, VMOpcode in_opcode = VMOpcode::Bind) {
    InstructionRecord lHead(in_opcode);
    lHead.Set(FieldId::Target, SDataReq{S(512), 56})
        .Set(FieldId::Function, SDataReq{S(512), 56})
        .Set(FieldId::Destination, S(600))
        .Set(FieldId::ParameterRegisters, ByteQuad{255, 255, 255, 255})
        .Set(FieldId::FirstFreeParameter, 8 + static_cast<std::int64_t>(in_values.size()));
    io_rFunction.mInstructions.AppendBind(Origin(in_origin), lHead.GetBytes(), in_values, in_preconditions);
}

void Append(Function& io_rFunction, const std::string& in_origin, const InstructionRecord& in_record) {
    io_rFunction.mInstructions.Append(Origin(in_origin), in_record);
}

// The value and kind of every bound value of the bind at in_position.
std::vector<BoundValue> BoundValues(const Function& in_rFunction, std::size_t in_position) {
    // in_position must be the start of a bind, since the number of values is read from the record
    // found there; any other position would have foreign bytes read as counts.
    const std::uint8_t* lRecord = in_rFunction.mInstructions.Data() + in_position;
    std::vector<BoundValue> lValues;
    for (std::size_t i = 0; i < GetBindCounts(lRecord).mValues; ++i) {
        lValues.push_back({static_cast<std::uint8_t>(GetField(lRecord, FieldId::BoundValueKind, i)),
                           GetAddressField(lRecord, FieldId::BoundValue, i)});
    }
    return lValues;
}

// "kind:address" of each value, for readable comparisons.
std::string Describe(const std::vector<BoundValue>& in_rValues) {
    std::string lText;
    for (const BoundValue& lValue : in_rValues) {
        // The longest entry is a space, three digits of kind, a colon and eight hex digits, 13
        // characters and the terminator, so nothing is cut off.
        char lEntry[32];
        std::snprintf(lEntry, sizeof lEntry, "%s%u:%08x", lText.empty() ? "" : " ", unsigned{lValue.mKind},
                      lValue.mAddress.GetValue());
        lText += lEntry;
    }
    return lText;
}

// Finds an instruction by the name it was appended with and answers its byte position in the
// function. Names must be unique within a function, as the first match wins. A missing name fails
// the test but does not stop it: the caller carries on with position 0.
std::size_t PositionOf(const Function& in_rFunction, const std::string& in_origin) {
    for (const CInstructionTable::ConstInstruction lInstruction : in_rFunction.mInstructions) {
        if (NameOf(*lInstruction.mOrigin) == in_origin)
            return lInstruction.mPosition;
    }
    ADD_FAILURE() << "no instruction " << in_origin;
    return 0;
}

// The pointer leads into the table's own bytes, so fetch it after the optimiser has run and not
// across a change of the table.
const std::uint8_t* RecordOf(const Function& in_rFunction, const std::string& in_origin) {
    return in_rFunction.mInstructions.Data() + PositionOf(in_rFunction, in_origin);
}

// In these tables a target is a byte position counted from the function's start, so it can be
// compared directly with PositionOf().
std::int64_t TargetOf(const Function& in_rFunction, const std::string& in_origin) {
    return GetField(RecordOf(in_rFunction, in_origin), FieldId::Target);
}

std::vector<std::string> Origins(const Function& in_rFunction) {
    std::vector<std::string> lOrigins;
    for (const DataID& lOrigin : in_rFunction.mInstructions.GetOrigins())
        lOrigins.push_back(NameOf(lOrigin));
    return lOrigins;
}

// The source address of every move of a function, in order.
std::vector<Address> MoveSources(const Function& in_rFunction) {
    std::vector<Address> lSources;
    for (const CInstructionTable::ConstInstruction lInstruction : in_rFunction.mInstructions) {
        if (lInstruction.GetOpcode() == ToU32(VMOpcode::Move))
            lSources.push_back(GetAddressField(lInstruction.mRecord, FieldId::In));
    }
    return lSources;
}

// A graph g whose _EVALUATE function (number 0) reads its three parameters and its static memory,
// bound by one bind of the root's _EVALUATE function (number 1). g's class comes first, as the
// generator registers callees first.
class BoundCallee : public ::testing::Test {
protected:
    // The two AddFunction calls give the callee number 0 and the caller number 1, which is why the
    // fixture's binds name Code(0).
    BoundCallee()
        : mCalleeClass(mProgram.AddClass("g")), mCallee(mProgram.AddFunction(mCalleeClass, "g_EVALUATE")),
          mCallerClass(mProgram.AddClass("root")), mCaller(mProgram.AddFunction(mCallerClass, "root_EVALUATE")) {}

    // The callee reads p0 + 0, p1 + 16, p2 + 0 and s + 4.
    void BuildCallee() {
        // Starts from an empty table, because a test may call Build() again after Optimize() has
        // already rewritten the callee's moves.
        mCallee.mInstructions = CInstructionTable();
        Append(mCallee, "setstack", MakeSetStack(16));
        Append(mCallee, "read p0", MakeMove(P(0, 0), T(0), 4));
        Append(mCallee, "read p1", MakeMove(P(1, 16), T(4), 4));
        Append(mCallee, "read p2", MakeMove(P(2, 0), T(8), 4));
        // The fixture's tests bind no value to the static register, so this read has to come out
        // as S(4) whatever happens to the parameters.
        Append(mCallee, "read s", MakeMove(S(4), T(12), 4));
        Append(mCallee, "return", MakeReturn());
    }

    // The callee, and the caller: setstack, a conditional jump to its return, the bind, a
    // switchcase to the jump after it, a jump back to the bind, return.
    void Build(std::uint32_t in_setStackSize, std::vector<BoundValue> in_values,
               std::vector<PreconditionEntry> in_preconditions = {}, VMOpcode in_opcode = VMOpcode::Bind) {
        BuildCallee();
        mCaller.mInstructions = CInstructionTable();
        Append(mCaller, "setstack", MakeSetStack(in_setStackSize));
        // Must be computed before the vectors are moved into AppendBind below. With four values
        // and no precondition it is 60, so the switchcase starts at 28 + 60 = 88, the jump back at
        // 108 and the return at 128.
        const std::size_t lBindSize = 40 + 5 * in_values.size() + 9 * in_preconditions.size();
        // The bind follows a setstack of 8 bytes and a conditional jump of 20. A change to what
        // precedes it must change this position too.
        constexpr std::int32_t kBind = 28;
        const auto lJumpBack = static_cast<std::int32_t>(kBind + lBindSize + 20);
        Append(mCaller, "to return", MakeConditionalJump(VMOpcode::JumpIfFalse, lJumpBack + 20, kFlag));
        AppendBind(mCaller, "bind", std::move(in_values), std::move(in_preconditions), in_opcode);
        Append(mCaller, "to jump back", MakeSwitchCase(lJumpBack, kFlag, 3));
        Append(mCaller, "to bind", MakeJump(kBind));
        Append(mCaller, "return", MakeReturn());
    }

    // Every jump still reaches the instruction it reached before.
    void ExpectCallerJumpsConsistent() {
        EXPECT_EQ(TargetOf(mCaller, "to return"), PositionOf(mCaller, "return"));
        EXPECT_EQ(TargetOf(mCaller, "to jump back"), PositionOf(mCaller, "to bind"));
        EXPECT_EQ(TargetOf(mCaller, "to bind"), PositionOf(mCaller, "bind"));
        // The else target is 0 when the jump is built, and moving code must not adjust it as if it
        // were a position.
        EXPECT_EQ(GetField(RecordOf(mCaller, "to return"), FieldId::ElseTarget), 0);
    }

    // Members are initialised in the order of their declaration: mProgram has to exist before the
    // references taken from it, and mCallee has to come before mCaller to receive number 0.
    Program mProgram;
    Class& mCalleeClass;
    Function& mCallee;
    Class& mCallerClass;
    Function& mCaller;
};

// The three values lie in static memory at 32, 40 and 36, so p0 with the smallest offset stays and
// the other two are dropped. A read of p1 + 16 becomes p0 + (40 - 32) + 16 = p0 + 24, and p2 + 0
// becomes p0 + 4. Bind and rebind must behave alike.
TEST_F(BoundCallee, StaticValuesMergeIntoTheFirstParameterRegister) {
    for (const VMOpcode lOpcode : {VMOpcode::Bind, VMOpcode::Rebind}) {
        SCOPED_TRACE(ToU32(lOpcode));
        Build(32, {{0, Code(0)}, {kP0, S(32)}, {kP1, S(40)}, {kP2, S(36)}}, {}, lOpcode);
        const std::size_t lSizeBefore = mCaller.mInstructions.size();
        const std::int64_t lReturnTarget = TargetOf(mCaller, "to return");
        const std::int64_t lSwitchTarget = TargetOf(mCaller, "to jump back");

        // The first pass merges; the second finds a single parameter left in the bind and ends the
        // run.
        EXPECT_EQ(mProgram.Optimize(), 2u);

        EXPECT_EQ(Describe(BoundValues(mCaller, 28)), Describe({{0, Code(0)}, {kP0, S(32)}}));
        // Two dropped values of 5 bytes each. Targets behind the bind move by the same 10 bytes,
        // the return from 128 to 118, while the bind itself stays at 28.
        EXPECT_EQ(mCaller.mInstructions.size(), lSizeBefore - 10);
        EXPECT_EQ(TargetOf(mCaller, "to return"), lReturnTarget - 10);
        EXPECT_EQ(TargetOf(mCaller, "to jump back"), lSwitchTarget - 10);
        EXPECT_EQ(TargetOf(mCaller, "to bind"), 28);
        ExpectCallerJumpsConsistent();
        EXPECT_EQ(MoveSources(mCallee), (std::vector<Address>{P(0, 0), P(0, 24), P(0, 4), S(4)}));
    }
}

// One bind with the values expected to remain and the addresses the callee must read from
// afterwards. A parameter that the bind does not fill keeps its address in mCalleeSources.
struct MergeCase {
    const char* mName;
    std::vector<BoundValue> mValues;
    std::vector<BoundValue> mRemaining;
    std::vector<Address> mCalleeSources; // of the moves reading p0, p1, p2 and s:4
};

// Values are grouped by the register they point into, and the smallest offset of a group becomes
// its base. In the first case p1 at S(32) is the base although p0 comes first, so the callee reads
// p0 + 0 as p1 + (40 - 32) = p1 + 8. The remaining value takes the first slot of its group, behind
// the code address.
TEST(PostBytecodeOptimizer, MergesValuesPerRegisterAroundTheSmallestOffset) {
    const MergeCase kCases[] = {
        {"base in a later slot",
         {{0, Code(0)}, {kP0, S(40)}, {kP1, S(32)}},
         {{0, Code(0)}, {kP1, S(32)}},
         {P(1, 8), P(1, 0), P(2, 0), S(4)}},
        {"two registers, one group each",
         {{0, Code(0)}, {kP0, S(32)}, {kP1, T(16)}, {kP2, T(8)}},
         {{0, Code(0)}, {kP0, S(32)}, {kP2, T(8)}},
         {P(0, 0), P(2, 8), P(2, 0), S(4)}},
        {"equal offsets keep the first",
         {{0, Code(0)}, {kP0, K(8)}, {kP1, K(8)}},
         {{0, Code(0)}, {kP0, K(8)}},
         {P(0, 0), P(0, 0), P(2, 0), S(4)}},
        {"the callee's static memory joins its parameters",
         {{0, Code(0)}, {Address::EStatic, S(32)}, {kP0, S(48)}},
         {{0, Code(0)}, {Address::EStatic, S(32)}},
         {S(16), P(1, 0), P(2, 0), S(4)}},
        {"values in the caller's parameter register",
         {{0, Code(0)}, {kP0, P(1, 4)}, {kP1, P(1, 0)}},
         {{0, Code(0)}, {kP1, P(1, 0)}},
         {P(1, 4), P(1, 0), P(2, 0), S(4)}},
    };
    for (const MergeCase& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        Program lProgram;
        Class& lCalleeClass = lProgram.AddClass("g");
        Function& lCallee = lProgram.AddFunction(lCalleeClass, "g_EVALUATE");
        Append(lCallee, "read p0", MakeMove(P(0, 0), T(0), 4));
        Append(lCallee, "read p1", MakeMove(P(1, 0), T(4), 4));
        Append(lCallee, "read p2", MakeMove(P(2, 0), T(8), 4));
        Append(lCallee, "read s", MakeMove(S(4), T(12), 4));
        Function& lCaller = lProgram.AddFunction(lProgram.AddClass("root"), "root_EVALUATE");
        // The caller has no setstack here, so its bind starts at position 0, where BoundValues()
        // looks for it.
        AppendBind(lCaller, "bind", lCase.mValues);

        lProgram.Optimize();

        EXPECT_EQ(Describe(BoundValues(lCaller, 0)), Describe(lCase.mRemaining));
        EXPECT_EQ(MoveSources(lCallee), lCase.mCalleeSources);
    }
}

// The precondition names register kP1, so that value must survive although it shares static memory
// with p0. Only p2 is folded in: its read becomes p0 + (36 - 32) = p0 + 4, and the read of p1 + 16
// stays as it is.
TEST_F(BoundCallee, PreconditionRegistersStayBound) {
    const PreconditionEntry lPrecondition{5, S(96), {kP1, 255, 255, 255}};
    Build(32, {{0, Code(0)}, {kP0, S(32)}, {kP1, S(40)}, {kP2, S(36)}}, {lPrecondition});

    mProgram.Optimize();

    EXPECT_EQ(Describe(BoundValues(mCaller, 28)), Describe({{0, Code(0)}, {kP0, S(32)}, {kP1, S(40)}}));
    const std::uint8_t* lBind = RecordOf(mCaller, "bind");
    // Three values and one precondition remain, 64 bytes. The precondition entries lie behind the
    // values, so dropping a value must carry them along intact, as the next checks confirm.
    EXPECT_EQ(GetInstructionSize(lBind), 40u + 15u + 9u);
    EXPECT_EQ(GetAddressField(lBind, FieldId::PreconditionFunctor, 0), S(96));
    EXPECT_EQ(GetByteQuadField(lBind, FieldId::PreconditionParameters, 0), (ByteQuad{kP1, 255, 255, 255}));
    EXPECT_EQ(GetField(lBind, FieldId::PreconditionId, 0), 5);
    EXPECT_EQ(MoveSources(mCallee), (std::vector<Address>{P(0, 0), P(1, 16), P(0, 4), S(4)}));
    ExpectCallerJumpsConsistent();
}

// Two kinds of shrinking meet in one function: the empty setstack of 8 bytes at the front and one
// bound value of 5 bytes further on. Jumps over both must lose 13 bytes, jumps over the setstack
// alone 8.
TEST_F(BoundCallee, EmptySetStackGoesWithTheReducedBindInOnePass) {
    Build(0, {{0, Code(0)}, {kP0, S(32)}, {kP1, S(40)}});
    const std::int64_t lReturnTarget = TargetOf(mCaller, "to return");

    mProgram.Optimize();

    EXPECT_EQ(Origins(mCaller), (std::vector<std::string>{"to return", "bind", "to jump back", "to bind", "return"}));
    EXPECT_EQ(TargetOf(mCaller, "to return"), lReturnTarget - 5 - 8);
    EXPECT_EQ(TargetOf(mCaller, "to bind"), 20);
    ExpectCallerJumpsConsistent();
    // The callee's setstack reserves 16 bytes and therefore stays.
    EXPECT_EQ(GetOpcode(RecordOf(mCallee, "setstack")), ToU32(VMOpcode::SetStack));
}

// Binds that must be left exactly as they are.
struct UnchangedCase {
    const char* mName;
    std::vector<BoundValue> mValues;
    // Adds whatever else the case needs after the bind and the jump, so the positions of those two
    // do not depend on it.
    std::function<void(Program&, Function& io_rCaller)> mExtra;
};

TEST(PostBytecodeOptimizer, LeavesBindsAloneThatCannotBeMerged) {
    const auto kNothing = [](Program&, Function&) {};
    // These values would be merged if they stood alone. The cases that use them therefore show
    // that the extra instruction or the second bind is what prevents it: a callee reached in more
    // than one way cannot have its reads rewritten for one bind.
    const std::vector<BoundValue> kMergeable = {{0, Code(0)}, {kP0, S(32)}, {kP1, S(40)}};
    const UnchangedCase kCases[] = {
        {"values in different registers", {{0, Code(0)}, {kP0, S(32)}, {kP1, T(0)}, {kP2, K(8)}}, kNothing},
        {"constants are placed one by one later", {{0, Code(0)}, {kP0, C(16)}, {kP1, C(24)}}, kNothing},
        {"two values for one register", {{0, Code(0)}, {kP0, S(32)}, {kP0, S(40)}}, kNothing},
        {"no code address first", {{kP0, S(32)}, {kP1, S(40)}}, kNothing},
        {"no code to call", {{0, Address()}, {kP0, S(32)}, {kP1, S(40)}}, kNothing},
        {"functor bound by two binds", kMergeable,
         [&](Program&, Function& io_rCaller) { AppendBind(io_rCaller, "second bind", kMergeable); }},
        {"functor bound in two classes", kMergeable,
         [&](Program& io_rProgram, Function&) {
             Function& lOther = io_rProgram.AddFunction(io_rProgram.AddClass("other"), "other_EVALUATE");
             AppendBind(lOther, "other bind", kMergeable, {}, VMOpcode::Rebind);
         }},
        {"code address used by another instruction", kMergeable,
         [](Program&, Function& io_rCaller) {
             InstructionRecord lFunctor(VMOpcode::Functor);
             lFunctor.Set(FieldId::Function, SDataReq{Code(0), 0}).Set(FieldId::Destination, S(64));
             Append(io_rCaller, "functor", lFunctor);
         }},
        {"callee unknown to its class", {{0, Code(2)}, {kP0, S(32)}, {kP1, S(40)}},
         [](Program& io_rProgram, Function&) {
             Function& lUnknown = io_rProgram.AddFunction(io_rProgram.AddClass("h"), "h_EVALUATE", false);
             Append(lUnknown, "read p1", MakeMove(P(1, 0), T(0), 4));
         }},
    };
    for (const UnchangedCase& lCase : kCases) {
        SCOPED_TRACE(lCase.mName);
        Program lProgram;
        Function& lCallee = lProgram.AddFunction(lProgram.AddClass("g"), "g_EVALUATE");
        // Neither setstack in this test is empty, so none is removed and any difference in the
        // snapshots would come from a bind.
        Append(lCallee, "setstack", MakeSetStack(16));
        Append(lCallee, "read p1", MakeMove(P(1, 0), T(0), 4));
        Function& lCaller = lProgram.AddFunction(lProgram.AddClass("root"), "root_EVALUATE");
        Append(lCaller, "setstack", MakeSetStack(8));
        AppendBind(lCaller, "bind", lCase.mValues);
        // The bind starts at 8, right behind the setstack, so the jump leads back to it.
        Append(lCaller, "jump", MakeJump(8));
        lCase.mExtra(lProgram, lCaller);
        const auto lBefore = lProgram.Snapshot();

        EXPECT_EQ(lProgram.Optimize(), 1u);

        EXPECT_EQ(lProgram.Snapshot(), lBefore);
    }
}

// Positions before the run: setstack 0, move 8, jump 32, conditional jump 52, return 72. Without
// the first 8 bytes the targets 8 and 72 become 0 and 64.
TEST(PostBytecodeOptimizer, RemovesEmptySetStacksAndKeepsJumpsOnTheirInstructions) {
    Program lProgram;
    Class& lClass = lProgram.AddClass("g");
    Function& lEmpty = lProgram.AddFunction(lClass, "g_INIT");
    Append(lEmpty, "setstack", MakeSetStack(0));
    Append(lEmpty, "move", MakeMove(S(0), S(8), 4));
    Append(lEmpty, "to move", MakeJump(8));
    Append(lEmpty, "to return", MakeConditionalJump(VMOpcode::JumpIfTrue, 72, kFlag));
    Append(lEmpty, "return", MakeReturn());
    Function& lSized = lProgram.AddFunction(lClass, "g_EVALUATE");
    Append(lSized, "setstack", MakeSetStack(24));
    Append(lSized, "to return", MakeJump(28));
    Append(lSized, "return", MakeReturn());
    // Index 1 is the second function added to the class, the one whose setstack is not empty.
    const std::vector<std::uint8_t> lSizedBefore = lProgram.Snapshot()[1];

    // Removing a setstack alone does not call for another pass, as it leaves the values of the
    // binds untouched.
    EXPECT_EQ(lProgram.Optimize(), 1u);

    EXPECT_EQ(Origins(lEmpty), (std::vector<std::string>{"move", "to move", "to return", "return"}));
    EXPECT_EQ(TargetOf(lEmpty, "to move"), 0);
    EXPECT_EQ(TargetOf(lEmpty, "to return"), 64);
    EXPECT_EQ(TargetOf(lEmpty, "to return"), PositionOf(lEmpty, "return"));
    EXPECT_EQ(lEmpty.mInstructions.GetOrigins().size(), 4u);
    EXPECT_EQ(lProgram.Snapshot()[1], lSizedBefore);
}

TEST(PostBytecodeOptimizer, ProgramWithoutBindsOrEmptySetStacksIsUnchangedAfterOnePass) {
    Program lProgram;
    Function& lFunction = lProgram.AddFunction(lProgram.AddClass("g"), "g_EVALUATE");
    Append(lFunction, "setstack", MakeSetStack(16));
    Append(lFunction, "jump", MakeJump(28));
    Append(lFunction, "return", MakeReturn());
    const auto lBefore = lProgram.Snapshot();

    EXPECT_EQ(lProgram.Optimize(), 1u);
    EXPECT_EQ(lProgram.Snapshot(), lBefore);
    // With no classes at all there is still one pass, which finds nothing to do.
    EXPECT_EQ(Program().Optimize(), 1u);
}

// root binds g with two static values; g binds h with its own two parameters. Only after g is
// rewritten do the values of g's bind share a register, so h is merged in the second pass.
TEST(PostBytecodeOptimizer, ReachesAFixedPointThatASecondRunKeeps) {
    Program lProgram;
    Function& lH = lProgram.AddFunction(lProgram.AddClass("h"), "h_EVALUATE");
    Append(lH, "setstack", MakeSetStack(0));
    Append(lH, "read p0", MakeMove(P(0, 0), T(0), 4));
    Append(lH, "read p1", MakeMove(P(1, 0), T(4), 4));
    Function& lG = lProgram.AddFunction(lProgram.AddClass("g"), "g_EVALUATE");
    Append(lG, "setstack", MakeSetStack(0));
    AppendBind(lG, "bind h", {{0, Code(0)}, {kP0, P(0, 0)}, {kP1, P(1, 0)}});
    // Setstack, bind and jump take 8 + 55 + 20 = 83 bytes, so this reaches the return.
    Append(lG, "to return", MakeJump(8 + 55 + 20));
    Append(lG, "return", MakeReturn());
    Function& lRoot = lProgram.AddFunction(lProgram.AddClass("root"), "root_EVALUATE");
    Append(lRoot, "setstack", MakeSetStack(16));
    AppendBind(lRoot, "bind g", {{0, Code(1)}, {kP0, S(32)}, {kP1, S(40)}});

    // Pass one folds p1 of g into p0 + 8, pass two does the same for h, and pass three finds
    // nothing more.
    EXPECT_EQ(lProgram.Optimize(), 3u);

    // The root keeps its setstack of 16 bytes, so its bind is still at 8; g has lost its empty
    // one, which puts its bind at 0.
    EXPECT_EQ(Describe(BoundValues(lRoot, 8)), Describe({{0, Code(1)}, {kP0, S(32)}}));
    EXPECT_EQ(Describe(BoundValues(lG, 0)), Describe({{0, Code(0)}, {kP0, P(0, 0)}}));
    // The distance 40 - 32 = 8 from the root's bind has travelled through g: its second value
    // became p0 + 8, and that is 8 bytes behind the first value h receives.
    EXPECT_EQ(MoveSources(lH), (std::vector<Address>{P(0, 0), P(0, 8)}));
    EXPECT_EQ(Origins(lG), (std::vector<std::string>{"bind h", "to return", "return"}));
    EXPECT_EQ(TargetOf(lG, "to return"), PositionOf(lG, "return"));

    const auto lFixed = lProgram.Snapshot();
    EXPECT_EQ(lProgram.Optimize(), 1u);
    EXPECT_EQ(lProgram.Snapshot(), lFixed);
}

// Two reduced binds in one function: the later one shrinks first, so the earlier one is still
// where it was visited, and every jump follows both.
TEST(PostBytecodeOptimizer, ReducesSeveralBindsOfOneFunction) {
    Program lProgram;
    Class& lCallees = lProgram.AddClass("callees");
    // Both callees share a class and are added first, so a is number 0 and b is number 1.
    Function& lA = lProgram.AddFunction(lCallees, "a_EVALUATE");
    Append(lA, "read p1", MakeMove(P(1, 0), T(0), 4));
    Function& lB = lProgram.AddFunction(lCallees, "b_EVALUATE");
    Append(lB, "read p2", MakeMove(P(2, 0), T(0), 4));
    Function& lRoot = lProgram.AddFunction(lProgram.AddClass("root"), "root_EVALUATE");
    // setstack @0, to b @8, bind a @28 (55 bytes), to return @83, bind b @103 (60 bytes), return @163.
    Append(lRoot, "setstack", MakeSetStack(0));
    Append(lRoot, "to b", MakeConditionalJump(VMOpcode::JumpIfTrue, 103, kFlag));
    AppendBind(lRoot, "bind a", {{0, Code(0)}, {kP0, T(16)}, {kP1, T(24)}});
    Append(lRoot, "to return", MakeJump(163));
    AppendBind(lRoot, "bind b", {{0, Code(1)}, {kP0, K(0)}, {kP1, K(4)}, {kP2, K(12)}});
    Append(lRoot, "return", MakeReturn());

    lProgram.Optimize();

    EXPECT_EQ(Origins(lRoot), (std::vector<std::string>{"to b", "bind a", "to return", "bind b", "return"}));
    EXPECT_EQ(Describe(BoundValues(lRoot, PositionOf(lRoot, "bind a"))), Describe({{0, Code(0)}, {kP0, T(16)}}));
    EXPECT_EQ(Describe(BoundValues(lRoot, PositionOf(lRoot, "bind b"))), Describe({{0, Code(1)}, {kP0, K(0)}}));
    EXPECT_EQ(TargetOf(lRoot, "to b"), PositionOf(lRoot, "bind b"));
    EXPECT_EQ(TargetOf(lRoot, "to return"), PositionOf(lRoot, "return"));
    // The empty setstack takes away 8 bytes, bind a one value and bind b two, which leaves the
    // return at 140.
    EXPECT_EQ(PositionOf(lRoot, "return"), 163u - 8 - 5 - 10);
    // Each callee is shifted by its own bind: a reads at 24 - 16 = 8, b at 12 - 0 = 12.
    EXPECT_EQ(MoveSources(lA), (std::vector<Address>{P(0, 8)}));
    EXPECT_EQ(MoveSources(lB), (std::vector<Address>{P(0, 12)}));
}

// A null class is refused by the constructor, so no run is needed to see the exception.
TEST(PostBytecodeOptimizer, RejectsNullClasses) {
    EmptyErrorReporter lReporter;
    ClassRepository lNull;
    lNull.AddItem(Origin("none"), nullptr);
    EXPECT_THROW(PostBytecodeOptimizer(OptimizationSettings(), lNull, &lReporter), std::invalid_argument);
}

} // namespace
