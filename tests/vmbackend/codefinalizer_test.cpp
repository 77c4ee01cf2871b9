// Tests of finishing a function's code: dropped jumps, displacements, merged moves, job name offsets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/codefinalizer.h"
#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/vmexceptions.h"
#include "quillcompiler/exceptions.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::InternalError;
using quill::compiler::vmtest::NameOf;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;

// Builds small instruction tables by hand, runs FinalizeFunctionCode on them and reads the bytes
// back. Jump targets go in as byte positions in the unfinished code and come out as displacements
// from the jump itself, measured after instructions were dropped or merged. Each instruction is
// appended under a named origin, so a test can tell which ones survived. The positions written in
// the tests follow from the instruction sizes: 8 bytes for a setstack, 20 for a jump or switch
// case, 24 for a move, 56 for a job without arguments and 4 for a return.
Address T(std::uint32_t in_offset) { return Address::Make(Address::ETemporary, in_offset); }
Address S(std::uint32_t in_offset) { return Address::Make(Address::EStatic, in_offset); }
// The one-byte condition shared by the conditional jumps and the switch case.
const SDataReq kFlag = {Address::Make(Address::EStatic, 0), 1};

struct Line {
    std::size_t position;
    std::uint32_t opcode;
    std::string origin;
};

// Copies position, opcode and origin name out of the table, so the result does not depend on the
// table afterwards.
std::vector<Line> Lines(const CInstructionTable& in_rCode) {
    std::vector<Line> lLines;
    for (const CInstructionTable::ConstInstruction lInstruction : in_rCode)
        lLines.push_back({lInstruction.mPosition, lInstruction.GetOpcode(), NameOf(*lInstruction.mOrigin)});
    return lLines;
}

// Takes a byte position, not an instruction index. The pointer goes into the table's own bytes, so
// fetch it after finalising.
const std::uint8_t* At(const CInstructionTable& in_rCode, std::size_t in_position) {
    return in_rCode.Data() + in_position;
}

// setstack @0, a jump over the rest @8, a jump to the next instruction @28, a move @48, return @72.
CInstructionTable CodeWithJumpToNext(bool in_withJumpToNext) {
    CInstructionTable lCode;
    lCode.Append(Origin("setstack"), MakeSetStack(16));
    // Without the 20-byte conditional jump the return moves from 72 to 52, and the target has to
    // follow.
    const std::int32_t lReturn = in_withJumpToNext ? 72 : 52;
    lCode.Append(Origin("jump over"), MakeJump(lReturn));
    if (in_withJumpToNext)
        lCode.Append(Origin("jump to next"), MakeConditionalJump(VMOpcode::JumpIfTrue, 48, kFlag));
    lCode.Append(Origin("move"), MakeMove(T(0), T(8), 8));
    lCode.Append(Origin("return"), MakeReturn());
    return lCode;
}

TEST(FinalizeFunctionCode, JumpToTheNextInstructionDisappears) {
    CInstructionTable lCode = CodeWithJumpToNext(true);
    FinalizeFunctionCode(lCode, {});
    const std::vector<Line> lLines = Lines(lCode);
    ASSERT_EQ(lLines.size(), 4u);
    EXPECT_EQ(lLines[1].origin, "jump over");
    EXPECT_EQ(lLines[2].origin, "move");
    EXPECT_EQ(lLines[2].position, 28u);
    EXPECT_EQ(lLines[3].position, 52u);
    // 52 - 8 instead of 72 - 8: 20 bytes shorter; the else word is the jump's size.
    EXPECT_EQ(GetField(At(lCode, 8), FieldId::Target), 44);
    EXPECT_EQ(GetField(At(lCode, 8), FieldId::ElseTarget), 20);

    CInstructionTable lWithout = CodeWithJumpToNext(false);
    // Both variants must end up byte for byte the same, so the dropped jump leaves no trace.
    FinalizeFunctionCode(lWithout, {});
    EXPECT_EQ(std::vector<std::uint8_t>(lCode.Data(), lCode.Data() + lCode.size()),
              std::vector<std::uint8_t>(lWithout.Data(), lWithout.Data() + lWithout.size()));
}

TEST(FinalizeFunctionCode, BackwardAndConditionalDisplacements) {
    CInstructionTable lCode;
    lCode.Append(Origin("setstack"), MakeSetStack(0));                              // 0
    lCode.Append(Origin("loop"), MakeSetStack(0));                                  // 8
    lCode.Append(Origin("if"), MakeConditionalJump(VMOpcode::JumpIfFalse, 76, kFlag)); // 16
    lCode.Append(Origin("switch"), MakeSwitchCase(8, kFlag, 3));                   // 36
    lCode.Append(Origin("back"), MakeJump(8));                                      // 56
    lCode.Append(Origin("return"), MakeReturn());                                   // 76
    FinalizeFunctionCode(lCode, {});
    EXPECT_EQ(lCode.size(), 80u);
    // Displacements count from the start of the jump: 76 - 16 = 60 forwards, 8 - 36 = -28 and 8 -
    // 56 = -48 backwards. Nothing is dropped or merged here, so the positions beside the
    // instructions still hold afterwards.
    EXPECT_EQ(GetField(At(lCode, 16), FieldId::Target), 60);
    EXPECT_EQ(GetField(At(lCode, 16), FieldId::ElseTarget), 20);
    EXPECT_EQ(GetField(At(lCode, 36), FieldId::Target), -28);
    EXPECT_EQ(GetField(At(lCode, 56), FieldId::Target), -48);
    EXPECT_EQ(GetField(At(lCode, 56), FieldId::ElseTarget), 20);
}

TEST(FinalizeFunctionCode, MovesBetweenOtherInstructionsAreMerged) {
    CInstructionTable lCode;
    lCode.Append(Origin("setstack"), MakeSetStack(0));
    // The three moves are appended out of address order but cover bytes 0 to 16 without a gap on
    // both sides. They become one 16-byte move that starts at the lowest address and therefore
    // carries the origin of b, not of a.
    lCode.Append(Origin("a"), MakeMove(S(4), T(4), 4));
    lCode.Append(Origin("b"), MakeMove(S(0), T(0), 4));
    lCode.Append(Origin("c"), MakeMove(S(8), T(8), 8));
    lCode.Append(Origin("return"), MakeReturn());
    FinalizeFunctionCode(lCode, {});
    const std::vector<Line> lLines = Lines(lCode);
    ASSERT_EQ(lLines.size(), 3u);
    EXPECT_EQ(lLines[1].opcode, 7u);
    EXPECT_EQ(lLines[1].origin, "b");
    EXPECT_EQ(GetAddressField(At(lCode, 8), FieldId::In), S(0));
    EXPECT_EQ(GetField(At(lCode, 8), FieldId::ElementSize), 16);
}

TEST(FinalizeFunctionCode, MoveThatIsAJumpTargetStartsANewRun) {
    CInstructionTable lCode;
    lCode.Append(Origin("a"), MakeMove(T(0), T(100), 4));                               // 0
    lCode.Append(Origin("b"), MakeMove(T(4), T(104), 4));                               // 24
    // The loop jumps back to b alone. If a and b were merged, no instruction would start at b any
    // more, and the jump could only repeat a as well.
    lCode.Append(Origin("loop"), MakeConditionalJump(VMOpcode::JumpIfTrue, 24, kFlag)); // 48
    lCode.Append(Origin("return"), MakeReturn());                                       // 68
    FinalizeFunctionCode(lCode, {});
    const std::vector<Line> lLines = Lines(lCode);
    ASSERT_EQ(lLines.size(), 4u) << "a and b would otherwise be one 8-byte move";
    EXPECT_EQ(lLines[0].opcode, 8u);
    EXPECT_EQ(lLines[1].opcode, 8u);
    EXPECT_EQ(lLines[1].origin, "b");
    EXPECT_EQ(GetField(At(lCode, 48), FieldId::Target), -24);
}

TEST(FinalizeFunctionCode, JobNamesBecomeNameOffsets) {
    CInstructionTable lCode;
    lCode.Append(Origin("noop job"), MakeJob(0, {}, Address(), std::nullopt));
    lCode.Append(Origin("job"), MakeJob(2, {}, Address(), std::nullopt));
    lCode.Append(Origin("return"), MakeReturn());
    // The map leads from a job name's number to its offset: the job built with 2 gets 17. The
    // second job is read at 56, right behind the first.
    FinalizeFunctionCode(lCode, {{0, 0}, {1, 10}, {2, 17}});
    EXPECT_EQ(GetField(At(lCode, 0), FieldId::JobName), 0);
    EXPECT_EQ(GetField(At(lCode, 56), FieldId::JobName), 17);
}

TEST(FinalizeFunctionCode, MissingJobNameThrowsAndLeavesTheCode) {
    CInstructionTable lCode;
    lCode.Append(Origin("move"), MakeMove(T(0), T(8), 8));
    lCode.Append(Origin("job"), MakeJob(3, {}, Address(), std::nullopt));
    lCode.Append(Origin("return"), MakeReturn());
    // The job's number 3 has no entry in the map. The bytes are copied beforehand to show that a
    // failed call leaves the table unchanged.
    const std::vector<std::uint8_t> lBefore(lCode.Data(), lCode.Data() + lCode.size());
    EXPECT_THROW(FinalizeFunctionCode(lCode, {{0, 0}, {1, 10}}), InvalidInstruction);
    EXPECT_EQ(std::vector<std::uint8_t>(lCode.Data(), lCode.Data() + lCode.size()), lBefore);
}

TEST(FinalizeFunctionCode, JumpTargetsOutsideInstructionStarts) {
    // To the end of the function: the new end.
    CInstructionTable lToEnd;
    // The code is 20 + 20 + 4 + 4 = 48 bytes long, so target 48 is the position just past the last
    // return. Dropping the second jump shortens it to 28, and the exit must lead there.
    lToEnd.Append(Origin("exit"), MakeJump(48));
    lToEnd.Append(Origin("skip"), MakeJump(40)); // to the next instruction
    lToEnd.Append(Origin("return"), MakeReturn());
    lToEnd.Append(Origin("return"), MakeReturn());
    FinalizeFunctionCode(lToEnd, {});
    EXPECT_EQ(lToEnd.size(), 28u);
    EXPECT_EQ(GetField(At(lToEnd, 0), FieldId::Target), 28);

    // Into the middle of an instruction.
    CInstructionTable lInside;
    // The move covers bytes 20 to 44, so position 30 is not the start of an instruction and has no
    // new position to map to.
    lInside.Append(Origin("bad"), MakeJump(30));
    lInside.Append(Origin("move"), MakeMove(T(0), T(8), 8));
    lInside.Append(Origin("return"), MakeReturn());
    EXPECT_THROW(FinalizeFunctionCode(lInside, {}), InternalError);
}

} // namespace
