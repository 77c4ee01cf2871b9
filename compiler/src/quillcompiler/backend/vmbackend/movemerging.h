// Replaces a run of VM moves by fewer moves with the same effect.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionset.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::backend::vmbackend {

// All four move forms share one record size.
constexpr std::size_t kMoveInstructionSize = GetInstructionInfo(VMOpcode::Move).mSize.mBase;
static_assert(GetInstructionInfo(VMOpcode::Move4).mSize.mBase == kMoveInstructionSize &&
              GetInstructionInfo(VMOpcode::MoveStrided).mSize.mBase == kMoveInstructionSize &&
              GetInstructionInfo(VMOpcode::Move4Strided).mSize.mBase == kMoveInstructionSize);

using MoveRecord = std::array<std::uint8_t, kMoveInstructionSize>;

// A move waiting to be merged, with the graph element it was generated for.
struct PendingMove {
    core::DataID mOrigin;
    MoveRecord mRecord{};
};

// Copies a record of one of the four move forms; throws std::invalid_argument for another opcode.
PendingMove MakePendingMove(const core::DataID& in_rOrigin, const std::uint8_t* in_pRecord);

// Replaces a run of moves by fewer moves with the same effect, in execution order: independent
// moves are grouped, copies of adjacent ranges joined into one move, and moves at constant
// distances turned into strided moves (move, move4, move_s, move4_s). Each result carries the
// origin of the first move it covers. A strided move given as input counts as its element moves.
void MergeMoves(std::vector<PendingMove>& io_rMoves);

} // namespace quill::compiler::backend::vmbackend
