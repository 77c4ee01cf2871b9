// CInstructionTable: one function's encoded VM records with their origins, or a view of a binary's.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionset.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::backend::vmbackend {

class InstructionRecord;

// The instructions of one function: encoded records back to back, each with the graph element it
// was generated for (its origin). A table can instead be a view of records owned elsewhere (the
// code of a binary); a view has no origins and cannot be changed in size.
//
// Walking the records checks each one against the end of the code: a record that runs past it
// throws std::out_of_range, so a malformed view is never read out of bounds.
class CInstructionTable {
public:
    // A bound value of a bind: the parameter register that receives it (0 = a code address).
    struct BoundValue {
        std::uint8_t mKind = 0;
        quillvm::Address mAddress;
    };
    struct PreconditionEntry {
        std::uint8_t mId = 0;
        quillvm::Address mFunctor;
        std::array<std::uint8_t, 4> mParameterRegisters{};
    };

    // One record as iteration yields it.
    template <class TByte>
    struct BasicInstruction {
        TByte* mRecord;
        std::size_t mSize;
        std::size_t mPosition;      // byte offset in the table
        std::size_t mIndex;         // instruction counter
        const core::DataID* mOrigin; // null in a view

        std::uint32_t GetOpcode() const { return vmbackend::GetOpcode(mRecord); }
        const InstructionInfo& GetInfo() const { return GetInstructionInfo(GetOpcode()); }
        std::span<TByte> GetBytes() const { return {mRecord, mSize}; }
    };
    using Instruction = BasicInstruction<std::uint8_t>;
    using ConstInstruction = BasicInstruction<const std::uint8_t>;

    template <bool kConst>
    class BasicIterator {
    public:
        using Table = std::conditional_t<kConst, const CInstructionTable, CInstructionTable>;
        using Byte = std::conditional_t<kConst, const std::uint8_t, std::uint8_t>;
        using value_type = BasicInstruction<Byte>;
        using difference_type = std::ptrdiff_t;

        BasicIterator() = default;
        BasicIterator(Table* in_pTable, std::size_t in_position, std::size_t in_index)
            : mTable(in_pTable), mPosition(in_position), mIndex(in_index),
              mSize(in_pTable->CheckedSizeAt(in_position)) {}

        value_type operator*() const {
            return {mTable->Data() + mPosition, mSize, mPosition, mIndex,
                    mTable->IsView() ? nullptr : &mTable->mOrigins[mIndex]};
        }
        BasicIterator& operator++() {
            mPosition += mSize;
            ++mIndex;
            mSize = mTable->CheckedSizeAt(mPosition);
            return *this;
        }
        BasicIterator operator++(int) {
            BasicIterator lBefore = *this;
            ++*this;
            return lBefore;
        }
        bool operator==(const BasicIterator& in_rOther) const {
            return mTable == in_rOther.mTable && mPosition == in_rOther.mPosition;
        }

    private:
        Table* mTable = nullptr;
        std::size_t mPosition = 0;
        std::size_t mIndex = 0;
        std::size_t mSize = 0;
    };
    using iterator = BasicIterator<false>;
    using const_iterator = BasicIterator<true>;

    CInstructionTable() = default;
    // A view of in_size bytes of records. With in_unswap every record is first converted in place
    // from big-endian order; a record running past the end throws before anything is converted.
    CInstructionTable(std::uint8_t* io_pCode, std::size_t in_size, bool in_unswap);

    // Copies the record (in_record must hold all of it; std::invalid_argument otherwise).
    void Append(const core::DataID& in_rOrigin, std::span<const std::uint8_t> in_record);
    void Append(const core::DataID& in_rOrigin, const InstructionRecord& in_record);
    // A bind or rebind: the first 36 bytes from in_head, then a, the fill byte 0xDE, b and the
    // table. Throws std::invalid_argument for another opcode or a head shorter than 36 bytes and
    // std::length_error for more than 255 values or 65535 preconditions.
    void AppendBind(const core::DataID& in_rOrigin, std::span<const std::uint8_t> in_head,
                    std::span<const BoundValue> in_values, std::span<const PreconditionEntry> in_preconditions);
    // Before the first instruction; positions of the others move by the record's size.
    void Prepend(const core::DataID& in_rOrigin, std::span<const std::uint8_t> in_record);
    // Removes the instruction that starts at the byte position; false, and no change, when none
    // starts there.
    bool Remove(std::size_t in_position);

    // Copies every record to the destination (at least size() bytes; std::invalid_argument
    // otherwise), converted to big-endian order with in_swap.
    void Serialize(std::span<std::uint8_t> out_destination, bool in_swap) const;

    // Removes in_count bound values, from index in_first on, from the bind or rebind record that
    // starts at in_pBindRecord in the table, moving the rest of the code down; returns the bytes
    // removed (5 per value). Throws std::invalid_argument when the pointer is not a bind of the
    // table or the range exceeds its values.
    static std::size_t ShrinkBindTable(CInstructionTable& io_rTable, std::uint8_t* in_pBindRecord, std::size_t in_first,
                                       std::size_t in_count);

    iterator begin() { return {this, 0, 0}; }
    iterator end() { return EndIterator<false>(*this); }
    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return EndIterator<true>(*this); }

    // Bytes of all records (of the view in a view).
    std::size_t size() const { return IsView() ? mViewSize : mBytes.size(); }
    bool empty() const { return size() == 0; }
    bool IsView() const { return mIsView; }
    // The number of instructions, counted by walking the records in a view.
    std::size_t GetInstructionCount() const;

    std::uint8_t* Data() { return IsView() ? mView : mBytes.data(); }
    const std::uint8_t* Data() const { return IsView() ? mView : mBytes.data(); }
    const std::vector<core::DataID>& GetOrigins() const { return mOrigins; }

private:
    template <bool kConst, class TTable>
    static BasicIterator<kConst> EndIterator(TTable& in_rTable) {
        BasicIterator<kConst> lEnd(&in_rTable, in_rTable.size(), 0);
        return lEnd;
    }

    // The size of the record at a position; 0 at the end. Throws std::out_of_range when the
    // record runs past the end.
    std::size_t CheckedSizeAt(std::size_t in_position) const;
    void RequireOwnedBytes(const char* in_pOperation) const;
    // The size of a complete record in in_record.
    static std::size_t CompleteRecordSize(std::span<const std::uint8_t> in_record);

    std::vector<core::DataID> mOrigins;
    std::vector<std::uint8_t> mBytes;
    std::uint8_t* mView = nullptr;
    std::size_t mViewSize = 0;
    bool mIsView = false;
};

} // namespace quill::compiler::backend::vmbackend
