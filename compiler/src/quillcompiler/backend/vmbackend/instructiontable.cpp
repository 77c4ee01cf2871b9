// CInstructionTable: bounds-checked walking, editing and serialising of a function's records.
#include "quillcompiler/backend/vmbackend/instructiontable.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionswap.h"

namespace quill::compiler::backend::vmbackend {

namespace {

[[noreturn]] void ThrowRunsPastEnd(std::size_t in_position, std::size_t in_size) {
    throw std::out_of_range("VM instruction at byte " + std::to_string(in_position) +
                            " runs past the end of the code (" + std::to_string(in_size) + " bytes)");
}

} // namespace

CInstructionTable::CInstructionTable(std::uint8_t* io_pCode, std::size_t in_size, bool in_unswap)
    : mView(io_pCode), mViewSize(in_size), mIsView(true) {
    if (io_pCode == nullptr && in_size != 0)
        throw std::invalid_argument("a VM code view of " + std::to_string(in_size) + " bytes needs its bytes");
    if (!in_unswap)
        return;
    // Check the whole code in its stored order first, so that a malformed view is left untouched.
    for (std::size_t lPosition = 0; lPosition < in_size;) {
        const auto lSize = ProbeInstructionSize(io_pCode + lPosition, in_size - lPosition, StoredOrder::Swapped);
        if (!lSize)
            ThrowRunsPastEnd(lPosition, in_size);
        lPosition += *lSize;
    }
    for (std::size_t lPosition = 0; lPosition < in_size;) {
        UnswapInstructionBytes(io_pCode + lPosition);
        lPosition += GetInstructionSize(io_pCode + lPosition);
    }
}

std::size_t CInstructionTable::CheckedSizeAt(std::size_t in_position) const {
    const std::size_t lSize = size();
    if (in_position >= lSize)
        return 0;
    const auto lRecordSize = ProbeInstructionSize(Data() + in_position, lSize - in_position);
    if (!lRecordSize)
        ThrowRunsPastEnd(in_position, lSize);
    return *lRecordSize;
}

void CInstructionTable::RequireOwnedBytes(const char* in_pOperation) const {
    if (IsView())
        throw std::logic_error(std::string("cannot ") + in_pOperation + " a view of VM code");
}

std::size_t CInstructionTable::CompleteRecordSize(std::span<const std::uint8_t> in_record) {
    const auto lSize = ProbeInstructionSize(in_record.data(), in_record.size());
    if (!lSize) {
        throw std::invalid_argument("VM instruction record of " + std::to_string(in_record.size()) +
                                    " bytes is incomplete");
    }
    return *lSize;
}

std::size_t CInstructionTable::GetInstructionCount() const {
    if (!IsView())
        return mOrigins.size();
    std::size_t lCount = 0;
    for (auto lIt = begin(); lIt != end(); ++lIt)
        ++lCount;
    return lCount;
}

void CInstructionTable::Append(const core::DataID& in_rOrigin, std::span<const std::uint8_t> in_record) {
    RequireOwnedBytes("append to");
    const std::size_t lSize = CompleteRecordSize(in_record);
    mBytes.insert(mBytes.end(), in_record.begin(), in_record.begin() + static_cast<std::ptrdiff_t>(lSize));
    mOrigins.push_back(in_rOrigin);
}

void CInstructionTable::Append(const core::DataID& in_rOrigin, const InstructionRecord& in_record) {
    Append(in_rOrigin, in_record.GetBytes());
}

void CInstructionTable::AppendBind(const core::DataID& in_rOrigin, std::span<const std::uint8_t> in_head,
                                   std::span<const BoundValue> in_values,
                                   std::span<const PreconditionEntry> in_preconditions) {
    RequireOwnedBytes("append to");
    if (in_head.size() < kBindHeadSize)
        throw std::invalid_argument("VM bind head of " + std::to_string(in_head.size()) + " bytes is incomplete");
    const InstructionInfo& lInfo = GetRecordInfo(in_head.data());
    if (lInfo.mGroup != InstructionGroup::Bind)
        throw std::invalid_argument(std::string("VM instruction ") + lInfo.mMnemonic + " is not a bind");
    if (in_values.size() > kMaxBindValues || in_preconditions.size() > kMaxBindPreconditions) {
        throw std::length_error("VM bind with " + std::to_string(in_values.size()) + " values and " +
                                std::to_string(in_preconditions.size()) + " preconditions");
    }
    const BindCounts lCounts{static_cast<std::uint32_t>(in_values.size()),
                             static_cast<std::uint32_t>(in_preconditions.size())};
    std::vector<std::uint8_t> lRecord(lInfo.mSize.For(lCounts), kBindFillByte);
    std::copy_n(in_head.begin(), kBindHeadSize, lRecord.begin());
    std::uint8_t* lBytes = lRecord.data();
    lBytes[kBindValueCountOffset] = static_cast<std::uint8_t>(lCounts.mValues);
    StoreU16(lBytes + kBindPreconditionCountOffset, static_cast<std::uint16_t>(lCounts.mPreconditions));
    for (std::size_t i = 0; i < in_values.size(); ++i) {
        SetAddressField(lBytes, FieldId::BoundValue, in_values[i].mAddress, i);
        SetField(lBytes, FieldId::BoundValueKind, in_values[i].mKind, i);
    }
    for (std::size_t j = 0; j < in_preconditions.size(); ++j) {
        SetAddressField(lBytes, FieldId::PreconditionFunctor, in_preconditions[j].mFunctor, j);
        SetByteQuadField(lBytes, FieldId::PreconditionParameters, in_preconditions[j].mParameterRegisters, j);
        SetField(lBytes, FieldId::PreconditionId, in_preconditions[j].mId, j);
    }
    mBytes.insert(mBytes.end(), lRecord.begin(), lRecord.end());
    mOrigins.push_back(in_rOrigin);
}

void CInstructionTable::Prepend(const core::DataID& in_rOrigin, std::span<const std::uint8_t> in_record) {
    RequireOwnedBytes("prepend to");
    const std::size_t lSize = CompleteRecordSize(in_record);
    mBytes.insert(mBytes.begin(), in_record.begin(), in_record.begin() + static_cast<std::ptrdiff_t>(lSize));
    mOrigins.insert(mOrigins.begin(), in_rOrigin);
}

bool CInstructionTable::Remove(std::size_t in_position) {
    RequireOwnedBytes("remove from");
    for (auto lIt = begin(); lIt != end(); ++lIt) {
        const Instruction lInstruction = *lIt;
        if (lInstruction.mPosition > in_position)
            return false;
        if (lInstruction.mPosition == in_position) {
            const auto lFirst = mBytes.begin() + static_cast<std::ptrdiff_t>(in_position);
            mBytes.erase(lFirst, lFirst + static_cast<std::ptrdiff_t>(lInstruction.mSize));
            mOrigins.erase(mOrigins.begin() + static_cast<std::ptrdiff_t>(lInstruction.mIndex));
            return true;
        }
    }
    return false;
}

void CInstructionTable::Serialize(std::span<std::uint8_t> out_destination, bool in_swap) const {
    if (out_destination.size() < size()) {
        throw std::invalid_argument("VM code of " + std::to_string(size()) + " bytes does not fit in " +
                                    std::to_string(out_destination.size()) + " bytes");
    }
    if (!in_swap) {
        std::copy_n(Data(), size(), out_destination.begin());
        return;
    }
    for (const ConstInstruction lInstruction : *this) {
        std::uint8_t* lCopy = out_destination.data() + lInstruction.mPosition;
        std::copy_n(lInstruction.mRecord, lInstruction.mSize, lCopy);
        SwapInstructionBytes(lCopy);
    }
}

std::size_t CInstructionTable::ShrinkBindTable(CInstructionTable& io_rTable, std::uint8_t* in_pBindRecord,
                                               std::size_t in_first, std::size_t in_count) {
    io_rTable.RequireOwnedBytes("shrink a bind of");
    const std::uint8_t* lData = io_rTable.mBytes.data();
    const bool lInside = in_pBindRecord >= lData && in_pBindRecord < lData + io_rTable.mBytes.size();
    const std::size_t lPosition = lInside ? static_cast<std::size_t>(in_pBindRecord - lData) : 0;
    bool lIsBind = false;
    if (lInside) {
        for (auto lIt = io_rTable.begin(); lIt != io_rTable.end() && (*lIt).mPosition <= lPosition; ++lIt) {
            const Instruction lInstruction = *lIt;
            lIsBind = lInstruction.mPosition == lPosition && lInstruction.GetInfo().mGroup == InstructionGroup::Bind;
        }
    }
    if (!lIsBind)
        throw std::invalid_argument("no VM bind starts at the given record of the table");
    const BindCounts lCounts = GetBindCounts(in_pBindRecord);
    if (in_first > lCounts.mValues || in_count > lCounts.mValues - in_first) {
        throw std::invalid_argument("VM bind has " + std::to_string(lCounts.mValues) + " values, cannot remove " +
                                    std::to_string(in_count) + " from index " + std::to_string(in_first));
    }
    if (in_count == 0)
        return 0;
    const InstructionInfo& lInfo = GetRecordInfo(in_pBindRecord);
    const InstructionField& lValues = *FindField(lInfo, FieldId::BoundValue);
    const InstructionField& lKinds = *FindField(lInfo, FieldId::BoundValueKind);
    const auto lErase = [&](const InstructionField& in_rField) {
        const auto lFirst = io_rTable.mBytes.begin() +
                            static_cast<std::ptrdiff_t>(lPosition + in_rField.GetOffset(lCounts, in_first));
        io_rTable.mBytes.erase(lFirst, lFirst + static_cast<std::ptrdiff_t>(in_count * in_rField.mStride));
    };
    // The kinds lie after the values: erase them first, while the values' offsets still hold.
    lErase(lKinds);
    lErase(lValues);
    io_rTable.mBytes[lPosition + kBindValueCountOffset] = static_cast<std::uint8_t>(lCounts.mValues - in_count);
    return in_count * (lValues.mStride + lKinds.mStride);
}

} // namespace quill::compiler::backend::vmbackend
