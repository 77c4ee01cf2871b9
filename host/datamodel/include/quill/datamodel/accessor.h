// Stand-in item library: accessors, the library-independent references to its objects.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "quill/datamodel/itemid.h"

namespace quill::datamodel {

class ItemLibrary;

// What an accessor designates inside its library.
enum class EObjectKind : std::uint8_t {
    None = 0,
    Item = 1,       // an item of the library: a type, a solver, a compound, a global constant
    Node = 2,       // a node of a compound
    Port = 3,       // a port of a function or node, or a member port of one
    Connection = 4, // a connection of a compound
};

// The nodes, outermost first, through which an object is seen: empty for an object of the item
// compiled at the root; a function seen through node n carries the chain of n followed by n.
// Nodes are numbered by the library (its node table), so chains compare without addresses.
using AccessorChain = std::vector<std::uint32_t>;

// A reference to one object of an item library: the library it lives in (its context), the
// object and the chain of nodes it is seen through. Accessors are values; copying one copies the
// reference. Ordered and compared by (object kind, object index, library serial number, chain),
// never by addresses.
class BaseAccessor {
public:
    BaseAccessor() = default;
    BaseAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_eKind, std::uint32_t in_index);
    BaseAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_eKind, std::uint32_t in_index,
                 std::shared_ptr<const AccessorChain> in_chain);

    // Designates an existing object of a library.
    bool IsValid() const;
    // The library the accessor reads from; null for an empty accessor.
    const ItemLibrary* GetContext() const { return mLibrary; }
    EObjectKind GetObjectKind() const { return mKind; }
    std::uint32_t GetObjectIndex() const { return mIndex; }
    // The nodes the object is seen through, outermost first.
    const AccessorChain& GetChain() const;
    const std::shared_ptr<const AccessorChain>& GetSharedChain() const { return mChain; }
    // Points the accessor at another library's object of the same kind and index (or at nothing
    // for null); the chain is kept.
    void ResetContext(const ItemLibrary* in_pLibrary) { mLibrary = in_pLibrary; }
    // Accessors read their library directly; kept for callers that refresh before each query.
    void RefreshInterfacePointer() const {}

    friend bool operator==(const BaseAccessor& a, const BaseAccessor& b);
    friend bool operator<(const BaseAccessor& a, const BaseAccessor& b);

protected:
    const ItemLibrary* mLibrary = nullptr;
    EObjectKind mKind = EObjectKind::None;
    std::uint32_t mIndex = 0;
    // Null for the empty chain.
    std::shared_ptr<const AccessorChain> mChain;
};

// An accessor whose kind is not known yet; typed accessors are made from it.
class UnspecifiedAccessor : public BaseAccessor {
public:
    using BaseAccessor::BaseAccessor;
    UnspecifiedAccessor() = default;
    explicit UnspecifiedAccessor(const BaseAccessor& in_rOther) : BaseAccessor(in_rOther) {}
};

// An accessor of a library item (valid only when it designates an item).
class ItemAccessor : public BaseAccessor {
public:
    ItemAccessor() = default;
    // On the other accessor's context; valid when that one designates an item.
    // Keeps the other accessor's chain.
    explicit ItemAccessor(const BaseAccessor& in_rOther);

    ItemID GetItemID() const;
};

} // namespace quill::datamodel
