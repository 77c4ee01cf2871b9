// Byte swapping of VM records field by field, in either direction.
#include "quillcompiler/backend/vmbackend/instructionswap.h"

#include "quillcompiler/backend/vmbackend/instructionset.h"

namespace quill::compiler::backend::vmbackend {

namespace {

void SwapWordAt(std::uint8_t* io_pBytes) { StoreU32(io_pBytes, __builtin_bswap32(LoadU32(io_pBytes))); }
void SwapHalfAt(std::uint8_t* io_pBytes) { StoreU16(io_pBytes, __builtin_bswap16(LoadU16(io_pBytes))); }

void SwapElement(std::uint8_t* io_pBytes, FieldType in_type) {
    switch (GetFieldWidth(in_type)) {
    case 2:
        SwapHalfAt(io_pBytes);
        break;
    case 4:
        SwapWordAt(io_pBytes);
        break;
    case 8:
        SwapWordAt(io_pBytes);
        SwapWordAt(io_pBytes + 4);
        break;
    default:
        break;
    }
}

bool IsCountField(const InstructionField& in_rField) {
    return in_rField.mId == FieldId::BoundValueCount || in_rField.mId == FieldId::PreconditionEntryCount;
}

enum class Counts { Include, Only, Exclude };

// in_counts gives the element counts of the repeated fields; they must be read in host order.
void SwapFields(std::uint8_t* io_pRecord, const InstructionInfo& in_rInfo, BindCounts in_counts, Counts in_which) {
    for (const InstructionField& lField : in_rInfo.mFields) {
        if (!lField.mSwapped)
            continue;
        const bool lCount = IsCountField(lField);
        if ((in_which == Counts::Only && !lCount) || (in_which == Counts::Exclude && lCount))
            continue;
        for (std::size_t k = 0; k < lField.GetCount(in_counts); ++k)
            SwapElement(io_pRecord + lField.GetOffset(in_counts, k), lField.mType);
    }
}

} // namespace

void SwapInstructionBytes(std::uint8_t* io_pRecord) {
    const InstructionInfo& lInfo = GetRecordInfo(io_pRecord);
    SwapFields(io_pRecord, lInfo, GetBindCounts(io_pRecord), Counts::Include);
    SwapWordAt(io_pRecord);
}

void UnswapInstructionBytes(std::uint8_t* io_pRecord) {
    SwapWordAt(io_pRecord);
    const InstructionInfo& lInfo = GetRecordInfo(io_pRecord);
    SwapFields(io_pRecord, lInfo, BindCounts{}, Counts::Only);
    SwapFields(io_pRecord, lInfo, GetBindCounts(io_pRecord), Counts::Exclude);
}

} // namespace quill::compiler::backend::vmbackend
