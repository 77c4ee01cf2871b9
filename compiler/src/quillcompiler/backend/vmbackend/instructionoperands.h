// Visiting and rewriting the address operands of a VM record in the table's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "quillcompiler/backend/vmbackend/instructionset.h"

// The address operands of a record, in the instruction table's visiting order.
namespace quill::compiler::backend::vmbackend {

enum class OperandScope : std::uint8_t {
    All,
    // Function-reference relocation: a bind's embedded functor record is left out.
    FunctionReferences,
};

struct OperandLocation {
    std::size_t mOffset; // of the address word within the record
    FieldId mField;
    std::size_t mIndex; // element of a repeated field
    bool mIsDataReq;    // the address word of an SDataReq; its size follows
};

// Calls in_rVisit (OperandLocation) for each address operand of a complete host-order record.
template <class TVisit>
void ForEachOperandLocation(const std::uint8_t* in_pRecord, OperandScope in_scope, TVisit&& in_rVisit) {
    const InstructionInfo& lInfo = GetRecordInfo(in_pRecord);
    const BindCounts lCounts = GetBindCounts(in_pRecord);
    for (std::uint8_t lFieldIndex : lInfo.mVisitOrder) {
        const InstructionField& lField = lInfo.mFields[lFieldIndex];
        if (in_scope == OperandScope::FunctionReferences && lField.mEmbeddedFunctor)
            continue;
        for (std::size_t k = 0; k < lField.GetCount(lCounts); ++k) {
            in_rVisit(OperandLocation{lField.GetOffset(lCounts, k), lField.mId, k, lField.mType == FieldType::DataReq});
        }
    }
}

// One address operand inside a record.
class AddressOperand {
public:
    AddressOperand(std::uint8_t* io_pRecord, const OperandLocation& in_location)
        : mWord(io_pRecord + in_location.mOffset), mLocation(in_location) {}

    const OperandLocation& GetLocation() const { return mLocation; }
    bool IsDataReq() const { return mLocation.mIsDataReq; }

    quillvm::Address Get() const { return quillvm::Address(LoadU32(mWord)); }
    void Set(quillvm::Address in_address) const { StoreU32(mWord, in_address.GetValue()); }

    // The whole SDataReq; only for an operand that IsDataReq.
    quillvm::SDataReq GetDataReq() const { return {Get(), LoadU32(mWord + 4)}; }
    void SetDataReq(quillvm::SDataReq in_dataReq) const {
        Set(in_dataReq.mAddress);
        StoreU32(mWord + 4, in_dataReq.mSize);
    }

private:
    std::uint8_t* mWord;
    OperandLocation mLocation;
};

// Calls in_rVisit (AddressOperand&) for each address operand of a complete host-order record.
template <class TVisit>
void ForEachAddressOperand(std::uint8_t* io_pRecord, OperandScope in_scope, TVisit&& in_rVisit) {
    ForEachOperandLocation(io_pRecord, in_scope, [&](const OperandLocation& in_location) {
        AddressOperand lOperand(io_pRecord, in_location);
        in_rVisit(lOperand);
    });
}

// Replaces every address operand a by in_rMap (a).
template <class TMap>
void RemapInstructionAddresses(std::uint8_t* io_pRecord, TMap&& in_rMap) {
    ForEachAddressOperand(io_pRecord, OperandScope::All,
                          [&](const AddressOperand& in_operand) { in_operand.Set(in_rMap(in_operand.Get())); });
}

} // namespace quill::compiler::backend::vmbackend
