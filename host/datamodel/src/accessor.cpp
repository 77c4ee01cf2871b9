#include "quill/datamodel/accessor.h"

#include <tuple>

#include "libraryitems.h"

namespace quill::datamodel {

namespace {

std::uint64_t SerialOf(const BaseAccessor& in_rAccessor) {
    return in_rAccessor.GetContext() != nullptr ? in_rAccessor.GetContext()->GetSerialNumber() : 0;
}

auto Key(const BaseAccessor& in_rAccessor) {
    return std::make_tuple(in_rAccessor.GetObjectKind(), in_rAccessor.GetObjectIndex(), SerialOf(in_rAccessor));
}

} // namespace

BaseAccessor::BaseAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_eKind, std::uint32_t in_index)
    : mLibrary(in_pLibrary), mKind(in_eKind), mIndex(in_index) {}

bool BaseAccessor::IsValid() const {
    return mLibrary != nullptr && mKind == EObjectKind::Item && mLibrary->GetImpl().FindItem(mIndex) != nullptr;
}

bool operator==(const BaseAccessor& a, const BaseAccessor& b) { return Key(a) == Key(b); }

bool operator<(const BaseAccessor& a, const BaseAccessor& b) { return Key(a) < Key(b); }

ItemAccessor::ItemAccessor(const BaseAccessor& in_rOther)
    : BaseAccessor(in_rOther.GetContext(), EObjectKind::None, 0) {
    if (in_rOther.GetObjectKind() == EObjectKind::Item) {
        mKind = EObjectKind::Item;
        mIndex = in_rOther.GetObjectIndex();
    }
}

ItemID ItemAccessor::GetItemID() const {
    if (!IsValid())
        return {};
    return mLibrary->GetImpl().FindItem(mIndex)->mID;
}

namespace detail {

const TypeItem* DesignatedType(const BaseAccessor& in_rAccessor) {
    if (in_rAccessor.GetContext() == nullptr || in_rAccessor.GetObjectKind() != EObjectKind::Item)
        return nullptr;
    return in_rAccessor.GetContext()->GetImpl().FindType(in_rAccessor.GetObjectIndex());
}

BaseAccessor MakeItemAccessor(const ItemLibrary* in_pLibrary, std::uint32_t in_index) {
    if (in_index == kNoItem)
        return BaseAccessor(in_pLibrary, EObjectKind::None, 0);
    return BaseAccessor(in_pLibrary, EObjectKind::Item, in_index);
}

} // namespace detail

} // namespace quill::datamodel
