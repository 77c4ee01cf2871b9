// The VM instruction table's consistency checks, field names, and record size rules.
#include "quillcompiler/backend/vmbackend/instructionset.h"

#include <stdexcept>
#include <string>

namespace quill::compiler::backend::vmbackend {

namespace {

// Checks of the table's own consistency, run by the compiler.
constexpr bool FieldsFitAndDoNotOverlap(const InstructionInfo& in_rInfo, BindCounts in_counts) {
    constexpr std::size_t kLargest = kBindFixedSize + 5 * 3 + 9 * 3;
    std::array<bool, kLargest> lUsed{};
    const std::size_t lSize = in_rInfo.mSize.For(in_counts);
    if (lSize > kLargest)
        return false;
    for (std::size_t i = 0; i < kOpcodeSize; ++i)
        lUsed[i] = true;
    for (const InstructionField& lField : in_rInfo.mFields) {
        for (std::size_t k = 0; k < lField.GetCount(in_counts); ++k) {
            const std::size_t lOffset = lField.GetOffset(in_counts, k);
            const std::size_t lWidth = GetFieldWidth(lField.mType);
            if (lOffset + lWidth > lSize)
                return false;
            for (std::size_t i = lOffset; i < lOffset + lWidth; ++i) {
                if (lUsed[i])
                    return false;
                lUsed[i] = true;
            }
        }
    }
    return true;
}

constexpr bool VisitOrderCoversTheAddressFields(const InstructionInfo& in_rInfo) {
    std::array<int, 32> lVisits{};
    if (in_rInfo.mFields.size() > lVisits.size())
        return false;
    for (std::uint8_t lIndex : in_rInfo.mVisitOrder) {
        if (lIndex >= in_rInfo.mFields.size() || !IsAddressFieldType(in_rInfo.mFields[lIndex].mType))
            return false;
        ++lVisits[lIndex];
    }
    for (std::size_t i = 0; i < in_rInfo.mFields.size(); ++i) {
        if (lVisits[i] != (IsAddressFieldType(in_rInfo.mFields[i].mType) ? 1 : 0))
            return false;
    }
    return true;
}

constexpr bool SwapRulesAreSound(const InstructionInfo& in_rInfo) {
    for (const InstructionField& lField : in_rInfo.mFields) {
        const bool lSingleBytes = lField.mType == FieldType::U8 || lField.mType == FieldType::I8 ||
                                  lField.mType == FieldType::ParameterRegisters ||
                                  lField.mType == FieldType::ParameterMapping;
        if (lField.mSwapped && lSingleBytes)
            return false;
        if ((lField.mEmbeddedFunctor || lField.mRepeat != FieldRepeat::Once) &&
            in_rInfo.mGroup != InstructionGroup::Bind)
            return false;
    }
    return true;
}

constexpr bool BindCountsWhereTheSizeRuleReadsThem(const InstructionInfo& in_rInfo) {
    if ((in_rInfo.mGroup == InstructionGroup::Bind) == in_rInfo.mSize.IsFixed())
        return false;
    if (in_rInfo.mGroup != InstructionGroup::Bind)
        return true;
    const std::size_t lValues = FindFieldIndex(in_rInfo, FieldId::BoundValueCount);
    const std::size_t lPreconditions = FindFieldIndex(in_rInfo, FieldId::PreconditionEntryCount);
    if (lValues == kNoField || lPreconditions == kNoField)
        return false;
    const InstructionField& lValueCount = in_rInfo.mFields[lValues];
    const InstructionField& lPreconditionCount = in_rInfo.mFields[lPreconditions];
    return lValueCount.mType == FieldType::U8 && lValueCount.mOffset.For({}) == kBindValueCountOffset &&
           lPreconditionCount.mType == FieldType::U16 &&
           lPreconditionCount.mOffset.For({}) == kBindPreconditionCountOffset &&
           in_rInfo.mSize.For({}) == kBindFixedSize;
}

constexpr bool JumpsHaveTheirTargetAtOffsetFour(const InstructionInfo& in_rInfo) {
    const std::size_t lTarget = FindFieldIndex(in_rInfo, FieldId::Target);
    const bool lHasJumpTarget = lTarget != kNoField && in_rInfo.mFields[lTarget].mType == FieldType::Jump;
    if (lHasJumpTarget != (in_rInfo.mGroup == InstructionGroup::Jump))
        return false;
    return !lHasJumpTarget || in_rInfo.mFields[lTarget].mOffset.For({}) == 4;
}

constexpr bool InstructionSetIsConsistent() {
    std::size_t lLargestFixed = 0;
    for (std::uint32_t lOpcode = 0; lOpcode < kOpcodeCount; ++lOpcode) {
        const InstructionInfo& lInfo = instructiontable::kInstructionSet[lOpcode];
        if (lInfo.mOpcode != lOpcode || !lInfo.mValid)
            return false;
        for (BindCounts lCounts : {BindCounts{0, 0}, BindCounts{1, 1}, BindCounts{3, 2}, BindCounts{2, 3}}) {
            if (!FieldsFitAndDoNotOverlap(lInfo, lCounts))
                return false;
        }
        if (!VisitOrderCoversTheAddressFields(lInfo) || !SwapRulesAreSound(lInfo) ||
            !BindCountsWhereTheSizeRuleReadsThem(lInfo) || !JumpsHaveTheirTargetAtOffsetFour(lInfo))
            return false;
        if (lInfo.mGroup == InstructionGroup::Job && lInfo.mJobArguments > quillvm::JobInstruction::kMaxArguments)
            return false;
        if (lInfo.mSize.IsFixed() && lInfo.mSize.mBase > lLargestFixed)
            lLargestFixed = lInfo.mSize.mBase;
    }
    return lLargestFixed == kMaxFixedInstructionSize;
}

static_assert(InstructionSetIsConsistent());
static_assert(instructiontable::kInvalidInstruction.mSize.For({}) == kOpcodeSize);

std::uint32_t SwapWord(std::uint32_t in_value) { return __builtin_bswap32(in_value); }
std::uint16_t SwapHalf(std::uint16_t in_value) { return __builtin_bswap16(in_value); }

} // namespace

const char* GetFieldName(FieldId in_id) {
    switch (in_id) {
    case FieldId::Padding: return "padding";
    case FieldId::Argument0: return "argument 0";
    case FieldId::Argument1: return "argument 1";
    case FieldId::Argument2: return "argument 2";
    case FieldId::Argument3: return "argument 3";
    case FieldId::ReservedArgument: return "reserved argument";
    case FieldId::Debug: return "debug";
    case FieldId::JobName: return "job name";
    case FieldId::ResultPort: return "result port";
    case FieldId::In: return "in";
    case FieldId::Out: return "out";
    case FieldId::ElementSize: return "size";
    case FieldId::SourceStride: return "source stride";
    case FieldId::DestinationStride: return "destination stride";
    case FieldId::ElementCount: return "count";
    case FieldId::Target: return "target";
    case FieldId::OffsetSource: return "offset source";
    case FieldId::ElseTarget: return "else target";
    case FieldId::Flag: return "flag";
    case FieldId::Expression: return "expression";
    case FieldId::CaseValue: return "case value";
    case FieldId::SyncFirst: return "first sync word";
    case FieldId::SyncSecond: return "second sync word";
    case FieldId::BoolValue: return "value";
    case FieldId::Reference: return "reference";
    case FieldId::Function: return "function";
    case FieldId::Destination: return "destination";
    case FieldId::ParameterRegisters: return "parameter registers";
    case FieldId::Result: return "result";
    case FieldId::Source: return "source";
    case FieldId::ParameterMapping: return "parameter mapping";
    case FieldId::Functor: return "functor";
    case FieldId::NameHash: return "name hash";
    case FieldId::Blackboard: return "blackboard";
    case FieldId::Default: return "default";
    case FieldId::Input: return "input value";
    case FieldId::BindPreconditionCount: return "precondition count";
    case FieldId::FirstFreeParameter: return "first free parameter register";
    case FieldId::ControllerFlag: return "controller flag";
    case FieldId::BoundValueCount: return "bound value count";
    case FieldId::BindFill: return "fill";
    case FieldId::PreconditionEntryCount: return "precondition entry count";
    case FieldId::BoundValue: return "bound value";
    case FieldId::BoundValueKind: return "bound value kind";
    case FieldId::PreconditionFunctor: return "precondition functor";
    case FieldId::PreconditionParameters: return "precondition parameter registers";
    case FieldId::PreconditionId: return "precondition id";
    case FieldId::Block: return "block";
    case FieldId::MarkState: return "state";
    case FieldId::StackSize: return "stack size";
    }
    return "unknown field";
}

const InstructionInfo& GetKnownInstructionInfo(std::uint32_t in_opcode) {
    if (!IsKnownOpcode(in_opcode))
        throw std::invalid_argument("unknown VM opcode " + std::to_string(in_opcode));
    return GetInstructionInfo(in_opcode);
}

BindCounts GetBindCounts(const std::uint8_t* in_pRecord) {
    if (GetRecordInfo(in_pRecord).mGroup != InstructionGroup::Bind)
        return {};
    return {in_pRecord[kBindValueCountOffset], LoadU16(in_pRecord + kBindPreconditionCountOffset)};
}

std::size_t GetInstructionSize(const std::uint8_t* in_pRecord) {
    return GetRecordInfo(in_pRecord).mSize.For(GetBindCounts(in_pRecord));
}

std::optional<std::size_t> ProbeInstructionSize(const std::uint8_t* in_pRecord, std::size_t in_available,
                                                StoredOrder in_order) {
    if (in_available < kOpcodeSize)
        return std::nullopt;
    const bool lSwapped = in_order == StoredOrder::Swapped;
    const std::uint32_t lOpcode = lSwapped ? SwapWord(LoadU32(in_pRecord)) : LoadU32(in_pRecord);
    const InstructionInfo& lInfo = GetInstructionInfo(lOpcode);
    BindCounts lCounts;
    if (lInfo.mGroup == InstructionGroup::Bind) {
        if (in_available < kBindFixedSize)
            return std::nullopt;
        const std::uint16_t lPreconditions = LoadU16(in_pRecord + kBindPreconditionCountOffset);
        lCounts = {in_pRecord[kBindValueCountOffset], lSwapped ? SwapHalf(lPreconditions) : lPreconditions};
    }
    const std::size_t lSize = lInfo.mSize.For(lCounts);
    if (lSize > in_available)
        return std::nullopt;
    return lSize;
}

} // namespace quill::compiler::backend::vmbackend
