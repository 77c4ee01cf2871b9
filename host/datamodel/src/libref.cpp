// LibRef: copy-on-write element access, ordering and the serialised text form.
#include "quill/datamodel/libref.h"

#include <stdexcept>

namespace quill::datamodel {

// Holds a path of elements in a vector that copies of the object can share. Push and Pop reach it
// through MakeUnique, which detaches this object first, while Compare and Serialize read it
// through GetRef without copying.
const LibRef::Element& LibRef::GetRef(std::size_t i) const {
    if (i >= GetRefCount()) throw std::out_of_range("LibRef::GetRef: index past the innermost reference");
    return (*mElements)[i];
}

// Creates the vector if there is none yet, and clones it only when another owner holds it, so a
// sole owner edits in place.
LibRef::Elements& LibRef::MakeUnique() {
    if (!mElements)
        mElements = std::make_shared<Elements>();
    else if (mElements.use_count() > 1)
        mElements = std::make_shared<Elements>(*mElements);
    return *mElements;
}

void LibRef::Push(const Element& element) { MakeUnique().push_back(element); }

void LibRef::Pop() {
    if (IsEmpty()) return;
    MakeUnique().pop_back();
}

int LibRef::Compare(const LibRef& a, const LibRef& b) {
    // Covers two null pointers as well as a shared vector.
    if (a.mElements == b.mElements) return 0;
    const std::size_t countA = a.GetRefCount();
    const std::size_t countB = b.GetRefCount();
    for (std::size_t i = 0; i < countA && i < countB; ++i) {
        const auto order = a.GetRef(i) <=> b.GetRef(i);
        if (order != 0) return order < 0 ? -1 : 1;
    }
    // With an equal prefix the shorter path sorts first.
    if (countA == countB) return 0;
    return countA < countB ? -1 : 1;
}

std::string LibRef::Serialize() const {
    static const char kDigits[] = "0123456789ABCDEF";
    const std::size_t count = GetRefCount();
    if (count == 0) return {};
    // One element of type 1 and local ID 5 gives L1_1_, its UID in hex, then _5_.
    std::string text = "L" + std::to_string(count);
    for (std::size_t i = 0; i < count; ++i) {
        const Element& element = GetRef(i);
        text += '_';
        text += std::to_string(element.mItemID.GetType());
        text += '_';
        for (std::uint8_t byte : element.mItemID.GetUID()) {
            text += kDigits[byte >> 4];
            text += kDigits[byte & 0xF];
        }
        text += '_';
        text += std::to_string(element.mLocalID);
    }
    text += '_';
    return text;
}

} // namespace quill::datamodel
