// Final code rewrite: job names to offsets, jump targets to displacements, merged moves.
#include "quillcompiler/backend/vmbackend/codefinalizer.h"

#include <algorithm>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/movemerging.h"
#include "quillcompiler/backend/vmbackend/vmexceptions.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

namespace {

struct JumpTarget {
    std::int64_t mNewPosition;
    const core::DataID* mFirstJump; // origin of a jump to it, for errors
    bool mReached = false;
};

// Old position -> new position of every instruction that a jump reaches, other than a jump's own
// next instruction.
using JumpTargets = std::map<std::int64_t, JumpTarget>;

std::int64_t NextPosition(const CInstructionTable::Instruction& in_instruction) {
    return static_cast<std::int64_t>(in_instruction.mPosition + in_instruction.mSize);
}

bool JumpsToNext(const CInstructionTable::Instruction& in_instruction) {
    return in_instruction.GetInfo().mGroup == InstructionGroup::Jump &&
           GetField(in_instruction.mRecord, FieldId::Target) == NextPosition(in_instruction);
}

JumpTargets CollectJumpTargets(CInstructionTable& io_rCode) {
    JumpTargets lTargets;
    for (const CInstructionTable::Instruction lInstruction : io_rCode) {
        if (lInstruction.GetInfo().mGroup != InstructionGroup::Jump || JumpsToNext(lInstruction))
            continue;
        const std::int64_t lTarget = GetField(lInstruction.mRecord, FieldId::Target);
        lTargets.try_emplace(lTarget, JumpTarget{lTarget, lInstruction.mOrigin});
    }
    return lTargets;
}

void AppendMerged(std::vector<PendingMove>& io_rPending, CInstructionTable& io_rCode) {
    MergeMoves(io_rPending);
    for (const PendingMove& lMove : io_rPending)
        io_rCode.Append(lMove.mOrigin, lMove.mRecord);
    io_rPending.clear();
}

CInstructionTable Rebuild(CInstructionTable& io_rCode, const JobNameOffsets& in_rJobNameOffsets,
                          JumpTargets& io_rTargets) {
    CInstructionTable lRebuilt;
    std::vector<PendingMove> lPending;
    const std::size_t lCount = io_rCode.GetInstructionCount();
    for (const CInstructionTable::Instruction lInstruction : io_rCode) {
        const InstructionInfo& lInfo = lInstruction.GetInfo();
        std::vector<std::uint8_t> lCopy(lInstruction.mRecord, lInstruction.mRecord + lInstruction.mSize);
        if (lInfo.mGroup == InstructionGroup::Job) {
            const auto lName = static_cast<std::uint32_t>(GetField(lCopy.data(), FieldId::JobName));
            const auto lOffset = in_rJobNameOffsets.find(lName);
            if (lOffset == in_rJobNameOffsets.end())
                throw InvalidInstruction();
            SetField(lCopy.data(), FieldId::JobName, lOffset->second);
        }
        const bool lDropped = JumpsToNext(lInstruction);
        const bool lMove = lInfo.mGroup == InstructionGroup::Move;
        const auto lTarget = io_rTargets.find(static_cast<std::int64_t>(lInstruction.mPosition));
        const bool lIsTarget = lTarget != io_rTargets.end();
        const bool lLast = lInstruction.mIndex + 1 == lCount;
        if (!lPending.empty() && ((!lMove && !lDropped) || lIsTarget || lLast))
            AppendMerged(lPending, lRebuilt);
        if (lIsTarget) {
            lTarget->second.mNewPosition = static_cast<std::int64_t>(lRebuilt.size());
            lTarget->second.mReached = true;
        }
        if (lMove)
            lPending.push_back(MakePendingMove(*lInstruction.mOrigin, lCopy.data()));
        else if (!lDropped)
            lRebuilt.Append(*lInstruction.mOrigin, lCopy);
    }
    if (!lPending.empty())
        AppendMerged(lPending, lRebuilt);
    return lRebuilt;
}

// A jump past the last instruction goes to the new end; any other target must start an
// instruction.
void CheckTargetsReached(JumpTargets& io_rTargets, std::size_t in_oldSize, std::size_t in_newSize) {
    for (auto& [lOld, lTarget] : io_rTargets) {
        if (lTarget.mReached)
            continue;
        if (lOld != static_cast<std::int64_t>(in_oldSize)) {
            throw InternalError("VM jump target is not the start of an instruction",
                                lTarget.mFirstJump != nullptr ? *lTarget.mFirstJump : core::DataID());
        }
        lTarget.mNewPosition = static_cast<std::int64_t>(in_newSize);
    }
}

void ResolveDisplacements(CInstructionTable& io_rCode, const JumpTargets& in_rTargets) {
    for (const CInstructionTable::Instruction lInstruction : io_rCode) {
        const InstructionInfo& lInfo = lInstruction.GetInfo();
        if (lInfo.mGroup != InstructionGroup::Jump)
            continue;
        const JumpTarget& lTarget = in_rTargets.at(GetField(lInstruction.mRecord, FieldId::Target));
        SetField(lInstruction.mRecord, FieldId::Target,
                 lTarget.mNewPosition - static_cast<std::int64_t>(lInstruction.mPosition));
        // The else branch of a jump is the next instruction.
        if (FindField(lInfo, FieldId::ElseTarget) != nullptr)
            SetField(lInstruction.mRecord, FieldId::ElseTarget, static_cast<std::int64_t>(lInstruction.mSize));
    }
}

} // namespace

void FinalizeFunctionCode(CInstructionTable& io_rCode, const JobNameOffsets& in_rJobNameOffsets) {
    if (io_rCode.IsView())
        throw std::logic_error("cannot finalise a view of VM code");
    JumpTargets lTargets = CollectJumpTargets(io_rCode);
    CInstructionTable lRebuilt = Rebuild(io_rCode, in_rJobNameOffsets, lTargets);
    CheckTargetsReached(lTargets, io_rCode.size(), lRebuilt.size());
    ResolveDisplacements(lRebuilt, lTargets);
    io_rCode = std::move(lRebuilt);
}

} // namespace quill::compiler::backend::vmbackend
