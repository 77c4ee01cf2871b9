// Access to a VM record's fields by id, and InstructionRecord for building records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "quillcompiler/backend/vmbackend/instructionset.h"

// Reading and writing the fields of a record by id, through its opcode's layout in the instruction
// table. The record must be complete (a bind with its whole table). Every accessor throws
// std::invalid_argument when the opcode has no such field or the field's type does not suit the
// call, and std::out_of_range for an element index past the record's count or a value the field
// cannot hold.
namespace quill::compiler::backend::vmbackend {

using ByteQuad = std::array<std::uint8_t, 4>;

// Integer and jump fields; unsigned fields read zero-extended, signed ones sign-extended.
std::int64_t GetField(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index = 0);
void SetField(std::uint8_t* io_pRecord, FieldId in_id, std::int64_t in_value, std::size_t in_index = 0);

// An address field, or the address word of an SDataReq field.
quillvm::Address GetAddressField(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index = 0);
void SetAddressField(std::uint8_t* io_pRecord, FieldId in_id, quillvm::Address in_address, std::size_t in_index = 0);

quillvm::SDataReq GetDataReqField(const std::uint8_t* in_pRecord, FieldId in_id);
void SetDataReqField(std::uint8_t* io_pRecord, FieldId in_id, quillvm::SDataReq in_dataReq);

// Parameter-register bytes and parameter mappings.
ByteQuad GetByteQuadField(const std::uint8_t* in_pRecord, FieldId in_id, std::size_t in_index = 0);
void SetByteQuadField(std::uint8_t* io_pRecord, FieldId in_id, const ByteQuad& in_bytes, std::size_t in_index = 0);

// A fixed-size record being built: zeroed, with its opcode written. For bind and rebind it holds
// the 40-byte head with a = b = 0; the table is added by CInstructionTable::AppendBind.
class InstructionRecord {
public:
    // Throws std::invalid_argument for an unknown opcode.
    explicit InstructionRecord(VMOpcode in_opcode);
    explicit InstructionRecord(std::uint32_t in_opcode);

    InstructionRecord& Set(FieldId in_id, std::int64_t in_value);
    InstructionRecord& Set(FieldId in_id, quillvm::Address in_address);
    InstructionRecord& Set(FieldId in_id, quillvm::SDataReq in_dataReq);
    InstructionRecord& Set(FieldId in_id, const ByteQuad& in_bytes);

    std::uint32_t GetOpcode() const { return vmbackend::GetOpcode(mBytes.data()); }
    std::uint8_t* GetData() { return mBytes.data(); }
    const std::uint8_t* GetData() const { return mBytes.data(); }
    std::size_t GetSize() const { return GetInstructionSize(mBytes.data()); }
    std::span<const std::uint8_t> GetBytes() const { return {mBytes.data(), GetSize()}; }

private:
    std::array<std::uint8_t, kMaxFixedInstructionSize> mBytes{};
};

// Builders of the records whose encoding has rules beyond their fields.

// A job with arguments.size() arguments (opcode 1 + that count): the argument pairs beyond the
// count and the reserved pair are zero, the result port is 0xFFFF when there is none. Throws
// std::invalid_argument for more than JobInstruction::kMaxArguments arguments.
InstructionRecord MakeJob(std::uint32_t in_jobName, std::span<const quillvm::SDataReq> in_arguments,
                          quillvm::Address in_debugResult, std::optional<std::uint16_t> in_resultPort);
constexpr std::uint16_t kNoResultPort = 0xFFFF;

// A plain move (opcode 7).
InstructionRecord MakeMove(quillvm::Address in_in, quillvm::Address in_out, std::uint32_t in_size);

// jump (12) to a target; jump if true / false (13, 14) also take the flag.
InstructionRecord MakeJump(std::int32_t in_target);
InstructionRecord MakeConditionalJump(VMOpcode in_opcode, std::int32_t in_target, quillvm::SDataReq in_flag);
InstructionRecord MakeSwitchCase(std::int32_t in_elseTarget, quillvm::SDataReq in_expression,
                                 std::uint32_t in_caseValue);

InstructionRecord MakeSetStack(std::uint32_t in_size);
InstructionRecord MakeReturn();

} // namespace quill::compiler::backend::vmbackend
