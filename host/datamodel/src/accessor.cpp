// Accessors: validity, address-free ordering, and item accessors of a library's objects.
#include "quill/datamodel/accessor.h"

#include <utility>

#include "libraryitems.h"

namespace quill::datamodel {

namespace {

// Implements handles that hold a library pointer, an object kind, an index and an optional shared
// chain of node indices, but none of the object's data. Each answer is looked up in the library by
// kind and index when it is asked for, so an accessor can be made for anything and tested
// afterwards. The detail functions turn the library's "no item" index into accessors of kind None
// and derive longer or shorter chains as new objects. This constant lets GetChain return a
// reference where there is no chain.
const AccessorChain kEmptyChain;

// An accessor without a library counts as serial number 0, so two of them tie here instead of
// dereferencing null.
std::uint64_t SerialOf(const BaseAccessor& in_rAccessor) {
    return in_rAccessor.GetContext() != nullptr ? in_rAccessor.GetContext()->GetSerialNumber() : 0;
}

} // namespace

BaseAccessor::BaseAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_eKind, std::uint32_t in_index)
    : mLibrary(in_pLibrary), mKind(in_eKind), mIndex(in_index) {}

// An empty chain is stored as null, so "no chain" has one form and GetChain answers the empty
// constant for it.
BaseAccessor::BaseAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_eKind, std::uint32_t in_index,
                           std::shared_ptr<const AccessorChain> in_chain)
    : mLibrary(in_pLibrary), mKind(in_eKind), mIndex(in_index),
      mChain(in_chain && !in_chain->empty() ? std::move(in_chain) : nullptr) {}

const AccessorChain& BaseAccessor::GetChain() const { return mChain ? *mChain : kEmptyChain; }

// The index is looked up on each call; kind None fails even with a library set.
bool BaseAccessor::IsValid() const {
    if (mLibrary == nullptr)
        return false;
    const ItemLibrary::Impl& impl = mLibrary->GetImpl();
    switch (mKind) {
    case EObjectKind::Item: return impl.FindItem(mIndex) != nullptr;
    case EObjectKind::Node: return impl.FindNode(mIndex) != nullptr;
    case EObjectKind::Port: return impl.FindPort(mIndex) != nullptr;
    case EObjectKind::Connection: return impl.FindConnection(mIndex) != nullptr;
    case EObjectKind::None: break;
    }
    return false;
}

// Chains are compared by their nodes; one shared chain is equal to itself without a look.
bool operator==(const BaseAccessor& a, const BaseAccessor& b) {
    return a.GetObjectKind() == b.GetObjectKind() && a.GetObjectIndex() == b.GetObjectIndex() &&
           SerialOf(a) == SerialOf(b) && (a.GetSharedChain() == b.GetSharedChain() || a.GetChain() == b.GetChain());
}

// The order is kind, index, serial number, then chain: item 7 of library 2 sorts before item 8 of
// library 1.
bool operator<(const BaseAccessor& a, const BaseAccessor& b) {
    // The library's serial number is read only when kind and index tie.
    if (a.GetObjectKind() != b.GetObjectKind() || a.GetObjectIndex() != b.GetObjectIndex())
        return std::make_pair(a.GetObjectKind(), a.GetObjectIndex()) < std::make_pair(b.GetObjectKind(), b.GetObjectIndex());
    const std::uint64_t serialA = SerialOf(a);
    const std::uint64_t serialB = SerialOf(b);
    if (serialA != serialB)
        return serialA < serialB;
    // The pointer test answers false for one shared chain without comparing its nodes.
    return a.GetSharedChain() != b.GetSharedChain() && a.GetChain() < b.GetChain();
}

// Another kind of object leaves the library set but the kind None, so the result is invalid and
// GetItemID answers an empty ID.
ItemAccessor::ItemAccessor(const BaseAccessor& in_rOther) : BaseAccessor(in_rOther.GetContext(), EObjectKind::None, 0) {
    if (in_rOther.GetObjectKind() == EObjectKind::Item) {
        mKind = EObjectKind::Item;
        mIndex = in_rOther.GetObjectIndex();
        mChain = in_rOther.GetSharedChain();
    }
}

// The dereference relies on IsValid having found the item at this index.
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

// The "no item" index becomes kind None; the accessor still knows its library.
BaseAccessor MakeItemAccessor(const ItemLibrary* in_pLibrary, std::uint32_t in_index) {
    if (in_index == kNoItem)
        return BaseAccessor(in_pLibrary, EObjectKind::None, 0);
    return BaseAccessor(in_pLibrary, EObjectKind::Item, in_index);
}

BaseAccessor MakeAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_kind, std::uint32_t in_index,
                          std::shared_ptr<const AccessorChain> in_chain) {
    if (in_index == kNoItem)
        return BaseAccessor(in_pLibrary, EObjectKind::None, 0);
    return BaseAccessor(in_pLibrary, in_kind, in_index, std::move(in_chain));
}

// The given chain may be shared by other accessors, so it is copied, not appended to: {3, 8}
// extended by 5 gives a new {3, 8, 5}.
std::shared_ptr<const AccessorChain> Extend(const ItemLibrary* in_pLibrary, const std::shared_ptr<const AccessorChain>& in_chain,
                                            std::uint32_t in_node) {
    // A first node needs no new chain here: the library supplies the chain of one node.
    if ((!in_chain || in_chain->empty()) && in_pLibrary != nullptr)
        return in_pLibrary->GetImpl().GetSingleNodeChain(in_node);
    auto chain = std::make_shared<AccessorChain>();
    chain->reserve((in_chain ? in_chain->size() : 0) + 1);
    if (in_chain)
        chain->assign(in_chain->begin(), in_chain->end());
    chain->push_back(in_node);
    return chain;
}

// Removing the last node of {3, 8, 5} gives {3, 8}; a chain of one node or none gives null, the
// form the constructor uses for no chain.
std::shared_ptr<const AccessorChain> Shorten(const std::shared_ptr<const AccessorChain>& in_chain) {
    if (!in_chain || in_chain->size() <= 1)
        return nullptr;
    return std::make_shared<AccessorChain>(in_chain->begin(), in_chain->end() - 1);
}

} // namespace detail

} // namespace quill::datamodel
