// The post-bytecode tasks: jump fixing, called-function updates and bind parameter reduction.
#include "quillcompiler/backend/vmbackend/postbytecodetasks.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionoperands.h"
#include "quillcompiler/backend/vmbackend/instructiontable.h"
#include "quillcompiler/backend/vmbackend/vmclass.h"
#include "quillcompiler/backend/vmbackend/vmexceptions.h"
#include "quillcompiler/backend/vmbackend/vmfunction.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::backend::vmbackend {

using quillvm::Address;

namespace {

std::uint8_t* RecordAt(Function& io_rFunction, std::size_t in_offset) {
    return io_rFunction.mInstructions.Data() + in_offset;
}

std::uint8_t* VisitedRecord(const InstructionReference& in_rInstruction) {
    return RecordAt(*in_rInstruction.mFunction, in_rInstruction.mOffset);
}

bool HasElseTarget(const InstructionInfo& in_rInfo) { return FindField(in_rInfo, FieldId::ElseTarget) != nullptr; }

// The registers that a bind fills in the called function: its debug, static and weakly-constant
// memory and its parameter registers.
bool IsFilledRegister(std::uint32_t in_kind) {
    return in_kind == Address::EDebug || in_kind == Address::EStatic || in_kind == Address::EWeaklyConstant ||
           (in_kind >= Address::EParamBase && in_kind != quillvm::kUnusedParameterRegister);
}

// Registers whose layout is final, so that distances between addresses in them hold in the
// program. Constants are still placed one by one by the binary builder, functions are linked.
bool IsLaidOutDataRegister(std::uint32_t in_register) {
    return in_register == Address::EDebug || in_register == Address::EStatic ||
           in_register == Address::EWeaklyConstant || in_register == Address::ETemporary ||
           in_register >= Address::EParamBase;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// FixJmpInstructionsTask

FixJmpInstructionsTask::FunctionPositions& FixJmpInstructionsTask::Positions(
    const InstructionReference& in_rInstruction) {
    FunctionPositions& lPositions = mFunctions[in_rInstruction.mFunctionOrdinal];
    lPositions.mFunction = in_rInstruction.mFunction;
    return lPositions;
}

void FixJmpInstructionsTask::visit(const InstructionReference& in_rInstruction) {
    const std::uint8_t* lRecord = VisitedRecord(in_rInstruction);
    const InstructionInfo& lInfo = GetRecordInfo(lRecord);
    if (lInfo.mGroup != InstructionGroup::Jump)
        return;
    std::vector<std::int64_t>& lTargets = Positions(in_rInstruction).mTargets;
    lTargets.push_back(GetField(lRecord, FieldId::Target));
    if (HasElseTarget(lInfo))
        lTargets.push_back(GetField(lRecord, FieldId::ElseTarget));
}

void FixJmpInstructionsTask::apply() {
    for (auto& lEntry : mFunctions) {
        auto& lPositions = lEntry.second;
        Function& lFunction = *lPositions.mFunction;
        std::size_t lNext = 0;
        const auto lTake = [&]() {
            if (lNext == lPositions.mTargets.size())
                throw InternalError("VM jumps changed during post-bytecode optimisation", lFunction.GetName());
            return lPositions.mTargets[lNext++];
        };
        for (const CInstructionTable::Instruction lInstruction : lFunction.mInstructions) {
            const InstructionInfo& lInfo = lInstruction.GetInfo();
            if (lInfo.mGroup != InstructionGroup::Jump)
                continue;
            SetField(lInstruction.mRecord, FieldId::Target, lTake());
            if (HasElseTarget(lInfo))
                SetField(lInstruction.mRecord, FieldId::ElseTarget, lTake());
        }
        if (lNext != lPositions.mTargets.size())
            throw InternalError("VM jumps changed during post-bytecode optimisation", lFunction.GetName());
    }
}

void FixJmpInstructionsTask::reset() {
    Task::reset();
    mFunctions.clear();
}

void FixJmpInstructionsTask::BytesRemoved(const InstructionReference& in_rInstruction, std::size_t in_count) {
    const std::size_t lOffset = CurrentOffset(in_rInstruction);
    FunctionPositions& lPositions = Positions(in_rInstruction);
    for (std::int64_t& lTarget : lPositions.mTargets) {
        if (lTarget > static_cast<std::int64_t>(lOffset))
            lTarget -= static_cast<std::int64_t>(in_count);
    }
    lPositions.mRemovals.push_back({lOffset, in_count});
}

std::size_t FixJmpInstructionsTask::CurrentOffset(const InstructionReference& in_rInstruction) const {
    std::size_t lOffset = in_rInstruction.mOffset;
    const auto lPositions = mFunctions.find(in_rInstruction.mFunctionOrdinal);
    if (lPositions == mFunctions.end())
        return lOffset;
    for (const Removal& lRemoval : lPositions->second.mRemovals) {
        if (lOffset > lRemoval.mOffset)
            lOffset -= lRemoval.mCount;
    }
    return lOffset;
}

// ---------------------------------------------------------------------------------------------
// UpdateCalledFunctionsTask

void UpdateCalledFunctionsTask::visit(const InstructionReference& in_rInstruction) {
    Function* lFunction = in_rInstruction.mFunction;
    if (lFunction == mLastVisited)
        return;
    mLastVisited = lFunction;
    Address lAddress;
    try {
        in_rInstruction.mClass->GetMemoryCompiler().GetAddress(lAddress, lFunction->GetName(),
                                                               core::TypePath::kRootPath);
    } catch (const NoIdFound&) {
        return;
    }
    const auto [lIt, lInserted] = mFunctions.emplace(lAddress.GetValue(), lFunction);
    if (!lInserted && lIt->second != lFunction)
        throw InternalError("Two VM functions have the same address", lFunction->GetName());
}

void UpdateCalledFunctionsTask::apply() {
    for (const auto& lRelocation : mRelocations) {
        const auto& lTable = lRelocation.second;
        Function* lFunction = FindFunction(lRelocation.first);
        if (lFunction == nullptr)
            throw InternalError("A relocated VM function is unknown", core::DataID());
        for (const CInstructionTable::Instruction lInstruction : lFunction->mInstructions) {
            ForEachAddressOperand(lInstruction.mRecord, OperandScope::All, [&](const AddressOperand& in_operand) {
                const Address lAddress = in_operand.Get();
                const auto lEntry = lTable.find(lAddress.GetRegister());
                if (lEntry == lTable.end())
                    return;
                const Address lMoved = Address::Make(lEntry->second.GetRegister(), lAddress.GetOffset());
                in_operand.Set(AddOffset(lMoved, lEntry->second.GetOffset()));
            });
        }
    }
}

void UpdateCalledFunctionsTask::reset() {
    Task::reset();
    mFunctions.clear();
    mRelocations.clear();
    mLastVisited = nullptr;
}

Function* UpdateCalledFunctionsTask::FindFunction(std::uint32_t in_functionAddress) const {
    const auto lIt = mFunctions.find(in_functionAddress);
    return lIt == mFunctions.end() ? nullptr : lIt->second;
}

void UpdateCalledFunctionsTask::AddRelocation(std::uint32_t in_functionAddress, std::uint32_t in_from,
                                              Address in_to) {
    const auto [lIt, lInserted] = mRelocations[in_functionAddress].emplace(in_from, in_to);
    if (!lInserted && lIt->second != in_to)
        throw InternalError("A VM register is relocated twice", core::DataID());
    SetModified();
}

// ---------------------------------------------------------------------------------------------
// BindParameterReductionTask

BindParameterReductionTask::BindParameterReductionTask(FixJmpInstructionsTask& io_rFixJumps,
                                                       UpdateCalledFunctionsTask& io_rCalledFunctions)
    : mFixJumps(io_rFixJumps), mCalledFunctions(io_rCalledFunctions) {}

void BindParameterReductionTask::visit(const InstructionReference& in_rInstruction) {
    const std::uint8_t* lRecord = VisitedRecord(in_rInstruction);
    ForEachOperandLocation(lRecord, OperandScope::All, [&](const OperandLocation& in_location) {
        const Address lAddress(LoadU32(lRecord + in_location.mOffset));
        if (lAddress.GetRegister() != Address::EVirtual)
            return;
        const auto [lIt, lInserted] = mBoundMoreThanOnce.try_emplace(lAddress.GetValue(), false);
        if (!lInserted)
            lIt->second = true;
    });
    if (GetRecordInfo(lRecord).mGroup != InstructionGroup::Bind || GetBindCounts(lRecord).mValues == 0)
        return;
    const Address lFirst = GetAddressField(lRecord, FieldId::BoundValue, 0);
    if (GetField(lRecord, FieldId::BoundValueKind, 0) == 0 && !lFirst.IsNull())
        mFirstBinds.try_emplace(lFirst.GetValue(), in_rInstruction);
}

void BindParameterReductionTask::apply() {
    std::vector<std::pair<std::uint32_t, InstructionReference>> lBinds;
    for (const auto& [lFunctionAddress, lBind] : mFirstBinds) {
        const auto lUses = mBoundMoreThanOnce.find(lFunctionAddress);
        const bool lOnce = lUses != mBoundMoreThanOnce.end() && !lUses->second;
        if (lOnce && mCalledFunctions.FindFunction(lFunctionAddress) != nullptr)
            lBinds.emplace_back(lFunctionAddress, lBind);
    }
    // Per function from the last bind to the first: shrinking a bind moves only what follows it.
    std::sort(lBinds.begin(), lBinds.end(), [](const auto& in_rLeft, const auto& in_rRight) {
        return std::make_tuple(in_rLeft.second.mFunctionOrdinal, in_rRight.second.mOffset) <
               std::make_tuple(in_rRight.second.mFunctionOrdinal, in_rLeft.second.mOffset);
    });
    bool lReduced = false;
    for (const auto& [lFunctionAddress, lBind] : lBinds)
        lReduced = Reduce(lFunctionAddress, lBind) || lReduced;
    if (lReduced)
        SetModified();
}

bool BindParameterReductionTask::Reduce(std::uint32_t in_functionAddress, const InstructionReference& in_rBind) {
    Function& lFunction = *in_rBind.mFunction;
    const std::size_t lOffset = mFixJumps.CurrentOffset(in_rBind);
    std::uint8_t* lRecord = RecordAt(lFunction, lOffset);
    const BindCounts lCounts = GetBindCounts(lRecord);

    std::set<std::uint32_t> lPreconditionRegisters;
    for (std::size_t j = 0; j < lCounts.mPreconditions; ++j) {
        for (std::uint8_t lRegister : GetByteQuadField(lRecord, FieldId::PreconditionParameters, j)) {
            if (lRegister < quillvm::kUnusedParameterRegister)
                lPreconditionRegisters.insert(lRegister);
        }
    }

    std::vector<std::uint32_t> lKinds(lCounts.mValues);
    std::vector<Address> lValues(lCounts.mValues);
    std::set<std::uint32_t> lDistinctKinds;
    for (std::size_t i = 0; i < lCounts.mValues; ++i) {
        lKinds[i] = static_cast<std::uint32_t>(GetField(lRecord, FieldId::BoundValueKind, i));
        lValues[i] = GetAddressField(lRecord, FieldId::BoundValue, i);
        // Two values for one register: the called function's registers cannot be told apart.
        if (!lDistinctKinds.insert(lKinds[i]).second)
            return false;
    }

    // Value register -> the indices of the values in it, in index order.
    std::map<std::uint32_t, std::vector<std::size_t>> lGroups;
    for (std::size_t i = 0; i < lCounts.mValues; ++i) {
        if (IsFilledRegister(lKinds[i]) && lPreconditionRegisters.count(lKinds[i]) == 0 &&
            IsLaidOutDataRegister(lValues[i].GetRegister()))
            lGroups[lValues[i].GetRegister()].push_back(i);
    }

    std::vector<std::size_t> lRemoved;
    for (const auto& [lRegister, lMembers] : lGroups) {
        if (lMembers.size() < 2)
            continue;
        std::size_t lBase = lMembers.front();
        for (std::size_t k : lMembers) {
            if (lValues[k].GetOffset() < lValues[lBase].GetOffset())
                lBase = k;
        }
        for (std::size_t k : lMembers) {
            if (k != lBase) {
                const std::uint32_t lDistance = lValues[k].GetOffset() - lValues[lBase].GetOffset();
                mCalledFunctions.AddRelocation(in_functionAddress, lKinds[k], Address::Make(lKinds[lBase], lDistance));
            }
        }
        const std::size_t lSlot = lMembers.front();
        SetAddressField(lRecord, FieldId::BoundValue, lValues[lBase], lSlot);
        SetField(lRecord, FieldId::BoundValueKind, lKinds[lBase], lSlot);
        lRemoved.insert(lRemoved.end(), lMembers.begin() + 1, lMembers.end());
    }
    if (lRemoved.empty())
        return false;

    std::sort(lRemoved.rbegin(), lRemoved.rend());
    std::size_t lBytes = 0;
    for (std::size_t lIndex : lRemoved)
        lBytes += CInstructionTable::ShrinkBindTable(lFunction.mInstructions, RecordAt(lFunction, lOffset), lIndex, 1);
    mFixJumps.BytesRemoved(in_rBind, lBytes);
    return true;
}

void BindParameterReductionTask::reset() {
    Task::reset();
    mFirstBinds.clear();
    mBoundMoreThanOnce.clear();
}

// ---------------------------------------------------------------------------------------------
// RemoveEmptySetStackTask

RemoveEmptySetStackTask::RemoveEmptySetStackTask(FixJmpInstructionsTask& io_rFixJumps) : mFixJumps(io_rFixJumps) {}

void RemoveEmptySetStackTask::visit(const InstructionReference& in_rInstruction) {
    const std::uint8_t* lRecord = VisitedRecord(in_rInstruction);
    if (GetOpcode(lRecord) == ToU32(VMOpcode::SetStack) && GetField(lRecord, FieldId::StackSize) == 0)
        mSetStacks.push_back(in_rInstruction);
}

void RemoveEmptySetStackTask::apply() {
    for (const InstructionReference& lSetStack : mSetStacks) {
        Function& lFunction = *lSetStack.mFunction;
        const std::size_t lOffset = mFixJumps.CurrentOffset(lSetStack);
        if (lOffset >= lFunction.mInstructions.size() ||
            GetOpcode(RecordAt(lFunction, lOffset)) != ToU32(VMOpcode::SetStack))
            throw InternalError("An empty VM setstack moved during post-bytecode optimisation", lFunction.GetName());
        const std::uint8_t* lRecord = RecordAt(lFunction, lOffset);
        mFixJumps.BytesRemoved(lSetStack, GetInstructionSize(lRecord));
        if (!lFunction.mInstructions.Remove(lOffset))
            throw InternalError("An empty VM setstack could not be removed", lFunction.GetName());
    }
}

void RemoveEmptySetStackTask::reset() {
    Task::reset();
    mSetStacks.clear();
}

} // namespace quill::compiler::backend::vmbackend
