// Range-checked reads and writes of a VM record's fields through its opcode's layout.
#include "quillcompiler/backend/vmbackend/instructionfields.h"

#include <limits>
#include <stdexcept>
#include <string>

namespace quill::compiler::backend::vmbackend {

namespace {

enum class Access { Integer, Address, DataReq, ByteQuad };

bool Suits(FieldType in_type, Access in_access) {
    switch (in_access) {
    case Access::Integer:
        return !IsAddressFieldType(in_type) && in_type != FieldType::ParameterRegisters &&
               in_type != FieldType::ParameterMapping;
    case Access::Address:
        return IsAddressFieldType(in_type);
    case Access::DataReq:
        return in_type == FieldType::DataReq;
    case Access::ByteQuad:
        return in_type == FieldType::ParameterRegisters || in_type == FieldType::ParameterMapping;
    }
    return false;
}

struct Located {
    std::size_t mOffset;
    FieldType mType;
};

Located Locate(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index, Access in_access) {
    const InstructionInfo& lInfo = GetRecordInfo(in_pRecord);
    const InstructionField* lField = in_id == FieldId::Padding ? nullptr : FindField(lInfo, in_id);
    if (lField == nullptr) {
        throw std::invalid_argument(std::string("VM instruction ") + lInfo.mMnemonic + " has no field " +
                                    GetFieldName(in_id));
    }
    if (!Suits(lField->mType, in_access)) {
        throw std::invalid_argument(std::string("field ") + GetFieldName(in_id) + " of VM instruction " +
                                    lInfo.mMnemonic + " is not accessed this way");
    }
    const BindCounts lCounts = GetBindCounts(in_pRecord);
    if (in_index >= lField->GetCount(lCounts)) {
        throw std::out_of_range(std::string("VM instruction ") + lInfo.mMnemonic + " has no element " +
                                std::to_string(in_index) + " of field " + GetFieldName(in_id));
    }
    return {lField->GetOffset(lCounts, in_index), lField->mType};
}

template <class TValue>
void CheckRange(std::int64_t in_value, FieldId in_id) {
    if (in_value < std::numeric_limits<TValue>::min() || in_value > std::numeric_limits<TValue>::max()) {
        throw std::out_of_range(std::string("value ") + std::to_string(in_value) + " does not fit field " +
                                GetFieldName(in_id));
    }
}

} // namespace

std::int64_t GetField(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index) {
    const Located lField = Locate(in_pRecord, in_id, in_index, Access::Integer);
    const std::uint8_t* lBytes = in_pRecord + lField.mOffset;
    switch (lField.mType) {
    case FieldType::U8:
        return lBytes[0];
    case FieldType::I8:
        return static_cast<std::int8_t>(lBytes[0]);
    case FieldType::U16:
        return LoadU16(lBytes);
    case FieldType::I16:
        return static_cast<std::int16_t>(LoadU16(lBytes));
    case FieldType::U32:
        return LoadU32(lBytes);
    default: // I32, Jump
        return static_cast<std::int32_t>(LoadU32(lBytes));
    }
}

void SetField(std::uint8_t* io_pRecord, FieldId in_id, std::int64_t in_value, std::size_t in_index) {
    const Located lField = Locate(io_pRecord, in_id, in_index, Access::Integer);
    std::uint8_t* lBytes = io_pRecord + lField.mOffset;
    switch (lField.mType) {
    case FieldType::U8:
        CheckRange<std::uint8_t>(in_value, in_id);
        lBytes[0] = static_cast<std::uint8_t>(in_value);
        break;
    case FieldType::I8:
        CheckRange<std::int8_t>(in_value, in_id);
        lBytes[0] = static_cast<std::uint8_t>(in_value);
        break;
    case FieldType::U16:
        CheckRange<std::uint16_t>(in_value, in_id);
        StoreU16(lBytes, static_cast<std::uint16_t>(in_value));
        break;
    case FieldType::I16:
        CheckRange<std::int16_t>(in_value, in_id);
        StoreU16(lBytes, static_cast<std::uint16_t>(in_value));
        break;
    case FieldType::U32:
        CheckRange<std::uint32_t>(in_value, in_id);
        StoreU32(lBytes, static_cast<std::uint32_t>(in_value));
        break;
    default: // I32, Jump
        CheckRange<std::int32_t>(in_value, in_id);
        StoreU32(lBytes, static_cast<std::uint32_t>(in_value));
        break;
    }
}

quillvm::Address GetAddressField(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index) {
    return quillvm::Address(LoadU32(in_pRecord + Locate(in_pRecord, in_id, in_index, Access::Address).mOffset));
}

void SetAddressField(std::uint8_t* io_pRecord, FieldId in_id, quillvm::Address in_address, std::size_t in_index) {
    StoreU32(io_pRecord + Locate(io_pRecord, in_id, in_index, Access::Address).mOffset, in_address.GetValue());
}

quillvm::SDataReq GetDataReqField(const std::uint8_t* in_pRecord, FieldId in_id) {
    const std::uint8_t* lBytes = in_pRecord + Locate(in_pRecord, in_id, 0, Access::DataReq).mOffset;
    return {quillvm::Address(LoadU32(lBytes)), LoadU32(lBytes + 4)};
}

void SetDataReqField(std::uint8_t* io_pRecord, FieldId in_id, quillvm::SDataReq in_dataReq) {
    std::uint8_t* lBytes = io_pRecord + Locate(io_pRecord, in_id, 0, Access::DataReq).mOffset;
    StoreU32(lBytes, in_dataReq.mAddress.GetValue());
    StoreU32(lBytes + 4, in_dataReq.mSize);
}

ByteQuad GetByteQuadField(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index) {
    const std::uint8_t* lBytes = in_pRecord + Locate(in_pRecord, in_id, in_index, Access::ByteQuad).mOffset;
    return {lBytes[0], lBytes[1], lBytes[2], lBytes[3]};
}

void SetByteQuadField(std::uint8_t* io_pRecord, FieldId in_id, const ByteQuad& in_bytes, std::size_t in_index) {
    std::uint8_t* lBytes = io_pRecord + Locate(io_pRecord, in_id, in_index, Access::ByteQuad).mOffset;
    std::memcpy(lBytes, in_bytes.data(), in_bytes.size());
}

InstructionRecord::InstructionRecord(VMOpcode in_opcode) : InstructionRecord(ToU32(in_opcode)) {}

InstructionRecord::InstructionRecord(std::uint32_t in_opcode) {
    GetKnownInstructionInfo(in_opcode);
    StoreU32(mBytes.data(), in_opcode);
}

InstructionRecord& InstructionRecord::Set(FieldId in_id, std::int64_t in_value) {
    SetField(mBytes.data(), in_id, in_value);
    return *this;
}

InstructionRecord& InstructionRecord::Set(FieldId in_id, quillvm::Address in_address) {
    SetAddressField(mBytes.data(), in_id, in_address);
    return *this;
}

InstructionRecord& InstructionRecord::Set(FieldId in_id, quillvm::SDataReq in_dataReq) {
    SetDataReqField(mBytes.data(), in_id, in_dataReq);
    return *this;
}

InstructionRecord& InstructionRecord::Set(FieldId in_id, const ByteQuad& in_bytes) {
    SetByteQuadField(mBytes.data(), in_id, in_bytes);
    return *this;
}

InstructionRecord MakeJob(std::uint32_t in_jobName, std::span<const quillvm::SDataReq> in_arguments,
                          quillvm::Address in_debugResult, std::optional<std::uint16_t> in_resultPort) {
    if (in_arguments.size() > quillvm::JobInstruction::kMaxArguments) {
        throw std::invalid_argument("a VM job takes at most " + std::to_string(quillvm::JobInstruction::kMaxArguments) +
                                    " arguments, not " + std::to_string(in_arguments.size()));
    }
    static constexpr FieldId kArguments[] = {FieldId::Argument0, FieldId::Argument1, FieldId::Argument2,
                                             FieldId::Argument3};
    static_assert(std::size(kArguments) == quillvm::JobInstruction::kMaxArguments);
    InstructionRecord lRecord(ToU32(VMOpcode::Job0) + static_cast<std::uint32_t>(in_arguments.size()));
    for (std::size_t i = 0; i < in_arguments.size(); ++i)
        lRecord.Set(kArguments[i], in_arguments[i]);
    lRecord.Set(FieldId::Debug, in_debugResult)
        .Set(FieldId::JobName, std::int64_t{in_jobName})
        .Set(FieldId::ResultPort, std::int64_t{in_resultPort.value_or(kNoResultPort)});
    return lRecord;
}

InstructionRecord MakeMove(quillvm::Address in_in, quillvm::Address in_out, std::uint32_t in_size) {
    InstructionRecord lRecord(VMOpcode::Move);
    lRecord.Set(FieldId::In, in_in).Set(FieldId::Out, in_out).Set(FieldId::ElementSize, std::int64_t{in_size});
    return lRecord;
}

InstructionRecord MakeJump(std::int32_t in_target) {
    InstructionRecord lRecord(VMOpcode::Jump);
    lRecord.Set(FieldId::Target, std::int64_t{in_target});
    return lRecord;
}

InstructionRecord MakeConditionalJump(VMOpcode in_opcode, std::int32_t in_target, quillvm::SDataReq in_flag) {
    if (in_opcode != VMOpcode::JumpIfTrue && in_opcode != VMOpcode::JumpIfFalse)
        throw std::invalid_argument("not a conditional VM jump: " + std::to_string(ToU32(in_opcode)));
    InstructionRecord lRecord(in_opcode);
    lRecord.Set(FieldId::Target, std::int64_t{in_target}).Set(FieldId::Flag, in_flag);
    return lRecord;
}

InstructionRecord MakeSwitchCase(std::int32_t in_elseTarget, quillvm::SDataReq in_expression,
                                 std::uint32_t in_caseValue) {
    InstructionRecord lRecord(VMOpcode::SwitchCase);
    lRecord.Set(FieldId::Target, std::int64_t{in_elseTarget})
        .Set(FieldId::Expression, in_expression)
        .Set(FieldId::CaseValue, std::int64_t{in_caseValue});
    return lRecord;
}

InstructionRecord MakeSetStack(std::uint32_t in_size) {
    InstructionRecord lRecord(VMOpcode::SetStack);
    lRecord.Set(FieldId::StackSize, std::int64_t{in_size});
    return lRecord;
}

InstructionRecord MakeReturn() { return InstructionRecord(VMOpcode::Return); }

} // namespace quill::compiler::backend::vmbackend
