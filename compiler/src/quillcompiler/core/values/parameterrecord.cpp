// Reference counting of parameter records and their handles.
#include "quillcompiler/core/values/parameterrecord.h"

#include <string>

namespace quill::compiler::core {

// Keeps a heap-allocated record alive by counting its holders: creation starts the count at one,
// the handle adopts that reference without adding another, and the drop that reaches zero deletes
// the record.
ParameterRecord::ParameterRecord(const sharedstring& in_rName, const Type& in_rType)
    : mName(static_cast<const std::string&>(in_rName)), mType(in_rType), mCount(1) {}

ParameterRecord::~ParameterRecord() = default;

void ParameterRecord::Release() {
    if (--mCount == 0)
        delete this;
}

ParameterRecordRef::ParameterRecordRef(const ParameterRecordRef& in_rOther) : mRecord(in_rOther.mRecord) {
    if (mRecord != nullptr)
        mRecord->AddRef();
}

ParameterRecordRef& ParameterRecordRef::operator=(const ParameterRecordRef& in_rOther) {
    // Adding before releasing keeps self-assignment valid: a count of 1 goes to 2 and back to 1,
    // whereas releasing first would delete the record about to be stored.
    if (in_rOther.mRecord != nullptr)
        in_rOther.mRecord->AddRef();
    if (mRecord != nullptr)
        mRecord->Release();
    mRecord = in_rOther.mRecord;
    return *this;
}

ParameterRecordRef::~ParameterRecordRef() {
    if (mRecord != nullptr)
        mRecord->Release();
}

ParameterRecordRef MakeParameterRecord(const sharedstring& in_rName, const Type& in_rType) {
    return ParameterRecordRef(new ParameterRecord(in_rName, in_rType));
}

} // namespace quill::compiler::core
