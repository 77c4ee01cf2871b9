// The type table: records made on first request, and types found by descriptor or UID.
#include "quillcompiler/core/values/typetable.h"

#include <stdexcept>

namespace quill::compiler::core {

namespace dm = quill::datamodel;

// Hands out the type records of a compile by descriptor, creating each at its first request and
// returning the same address from then on. FindOrInsert places a bare record in the map and
// GetRecord initialises it; during that step the record calls FindOrInsert again for its children.
TypeTable::TypeTable() = default;
TypeTable::~TypeTable() = default;

std::pair<TypeRecord*, bool> TypeTable::FindOrInsert(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor) {
    if (!in_rDescriptor.IsValid())
        return {nullptr, false};
    const auto [lPosition, lInserted] = mRecords.try_emplace(in_rDescriptor, in_rDescriptor);
    return {&lPosition->second, lInserted};
}

const TypeRecord* TypeTable::GetRecord(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor) {
    const auto [lRecord, lInserted] = FindOrInsert(in_rDescriptor);
    if (lRecord == nullptr)
        return &TypeRecord::GetEmptyRecord();
    // The record is already in the map when it is initialised, so a type that reaches itself finds
    // its own entry instead of inserting another.
    if (lInserted)
        lRecord->Initialise(*this);
    return lRecord;
}

Type TypeTable::GetType(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor) {
    return Type(this, GetRecord(in_rDescriptor));
}

Type TypeTable::GetTypeByUID(const char* in_pUID, const dm::ItemLibraryAccessor& in_rLibrary) {
    // Without a library the ID is built just to check the text: a malformed UID raises below,
    // while a well-formed one gives the undefined Type.
    const dm::ItemID lTypeID = in_rLibrary.IsValid() ? in_rLibrary.BuildItemID(in_pUID)
                                                      : dm::ItemID(dm::LibType::gType, in_pUID);
    if (!lTypeID.IsValid())
        throw std::runtime_error("typeID.IsValid()");
    if (!in_rLibrary.IsValid())
        return Type();
    const dm::UnspecifiedAccessor lModel = in_rLibrary.GetModel(lTypeID);
    if (!lModel.IsValid())
        return Type();
    return GetType(dm::LowLevelTypeDescriptorAccessor(lModel));
}

} // namespace quill::compiler::core
