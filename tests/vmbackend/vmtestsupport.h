// Helpers of the VM backend tests: origins named by text, and instruction records with random operands.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionset.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::vmtest {

using backend::vmbackend::BindCounts;
using backend::vmbackend::GetInstructionInfo;
using backend::vmbackend::kBindPreconditionCountOffset;
using backend::vmbackend::kBindValueCountOffset;
using backend::vmbackend::StoreU16;
using backend::vmbackend::StoreU32;

inline core::DataID Origin(const std::string& in_name) { return core::DataID(core::sharedstring(in_name)); }

inline std::string NameOf(const core::DataID& in_rID) { return in_rID.GetPostfix().c_str(); }

// A host-order record of the opcode whose bytes after the opcode (and the bind counts) are random.
inline std::vector<std::uint8_t> RandomRecord(std::mt19937& io_rRandom, std::uint32_t in_opcode,
                                              BindCounts in_counts = {}) {
    const std::size_t lSize = GetInstructionInfo(in_opcode).mSize.For(in_counts);
    std::vector<std::uint8_t> lRecord(lSize);
    std::uniform_int_distribution<int> lByte(0, 255);
    for (std::uint8_t& lValue : lRecord)
        lValue = static_cast<std::uint8_t>(lByte(io_rRandom));
    StoreU32(lRecord.data(), in_opcode);
    if (GetInstructionInfo(in_opcode).mGroup == backend::vmbackend::InstructionGroup::Bind) {
        lRecord[kBindValueCountOffset] = static_cast<std::uint8_t>(in_counts.mValues);
        StoreU16(lRecord.data() + kBindPreconditionCountOffset, static_cast<std::uint16_t>(in_counts.mPreconditions));
    }
    return lRecord;
}

} // namespace quill::compiler::vmtest
