// The front end's DataID: validity, ordering and postfix extension.
#include "quillcompiler/frontenddataid.h"

#include <stdexcept>

namespace quill::compiler::dmfrontend {

DataID::DataID() : mDataIDTypeTag(FrontEnd) {}

DataID::DataID(const quill::datamodel::LibRef& in_rLibRef, const core::sharedstring& in_rPostfix)
    : mLibRef(in_rLibRef), mPostfix(in_rPostfix), mDataIDTypeTag(FrontEnd) {
    if (!IsValid()) throw std::runtime_error("IsValid()");
}

DataID::DataID(const DataID& in_rOther) = default;

DataID& DataID::operator=(const DataID& in_rOther) {
    mPostfix = in_rOther.mPostfix;
    mDataIDTypeTag = in_rOther.mDataIDTypeTag;
    mLibRef = in_rOther.mLibRef;
    return *this;
}

DataID::~DataID() = default;

bool DataID::IsValid() const { return mLibRef.GetRefCount() > 0; }

int DataID::Compare(const DataID& in_rOther) const {
    if (mDataIDTypeTag != in_rOther.mDataIDTypeTag) return mDataIDTypeTag != 0 ? 1 : -1;
    const int lLibRefOrder = quill::datamodel::LibRef::Compare(mLibRef, in_rOther.mLibRef);
    if (lLibRefOrder != 0) return lLibRefOrder;
    return mPostfix.compare(in_rOther.mPostfix);
}

DataID DataID::operator+(const core::sharedstring& in_rText) const {
    DataID lResult(*this);
    // A non-empty postfix gets its own copy before the text is appended; an empty one is replaced
    // by a share of the text.
    lResult.mPostfix += in_rText;
    return lResult;
}

} // namespace quill::compiler::dmfrontend
