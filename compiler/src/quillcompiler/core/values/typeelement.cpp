// Construction and ordering of type elements.
#include "quillcompiler/core/values/typeelement.h"

#include <utility>

namespace quill::compiler::core {

namespace {

int CompareIndices(std::uint64_t in_uLeft, std::uint64_t in_uRight) {
    return in_uLeft < in_uRight ? -1 : (in_uRight < in_uLeft ? 1 : 0);
}

} // namespace

TypeElement::TypeElement(EElementType in_eElementType, std::string in_name, std::uint64_t in_uIndex,
                         std::uint64_t in_uNamePosition, const TypeRecord* in_pOwner, const TypeRecord* in_pType)
    : mElementType(in_eElementType), mName(std::move(in_name)), mIndex(in_uIndex),
      mNamePosition(in_uNamePosition), mOwner(in_pOwner), mType(in_pType) {}

int TypeElement::Compare(const TypeElement& in_rOther) const {
    if (this == &in_rOther)
        return 0;
    if (mOwner != in_rOther.mOwner)
        return CompareIndices(mIndex, in_rOther.mIndex);
    if (mElementType != in_rOther.mElementType)
        return mElementType == ArrayIndex ? -1 : 1;
    if (mElementType == StructMember) {
        const int lResult = mName.compare(in_rOther.mName);
        return lResult < 0 ? -1 : (lResult > 0 ? 1 : 0);
    }
    return CompareIndices(mIndex, in_rOther.mIndex);
}

} // namespace quill::compiler::core
