#pragma once

#include <cstdint>

#include "quill/datamodel/itemid.h"

namespace quill::datamodel {

class ItemLibrary;

// What an accessor designates inside its library. Later kinds (nodes, ports, connections) extend
// this list.
enum class EObjectKind : std::uint8_t {
    None = 0,
    Item = 1, // an item of the library: a type, a solver, a compound, a global constant
};

// A reference to one object of an item library: the library it lives in (its context) and the
// object. Accessors are values; copying one copies the reference. Ordered and compared by
// (object kind, object index, library serial number), never by addresses.
class BaseAccessor {
public:
    BaseAccessor() = default;
    BaseAccessor(const ItemLibrary* in_pLibrary, EObjectKind in_eKind, std::uint32_t in_index);

    // Designates an existing object of a library.
    bool IsValid() const;
    // The library the accessor reads from; null for an empty accessor.
    const ItemLibrary* GetContext() const { return mLibrary; }
    EObjectKind GetObjectKind() const { return mKind; }
    std::uint32_t GetObjectIndex() const { return mIndex; }

    friend bool operator==(const BaseAccessor& a, const BaseAccessor& b);
    friend bool operator<(const BaseAccessor& a, const BaseAccessor& b);

protected:
    const ItemLibrary* mLibrary = nullptr;
    EObjectKind mKind = EObjectKind::None;
    std::uint32_t mIndex = 0;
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
    explicit ItemAccessor(const BaseAccessor& in_rOther);

    ItemID GetItemID() const;
};

} // namespace quill::datamodel
