// Stand-in item library: ItemLibraryAccessor, the compiler's handle for lookups, names and values.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/itemid.h"
#include "quill/datamodel/libref.h"
#include "quill/datamodel/simplevalue.h"
#include "quill/datamodel/typedescriptor.h"
#include "rho4/datamodelmgr.h"
#include "rho4/values.h"

namespace quill::datamodel {

// One item library: its items (types, solvers, compounds, proxies, constants and the built-in
// functions), their values in a data-model manager of the value database, and the types derived
// on request (functor, struct and static array types). Made by LibraryBuilder or the file
// loader; not copyable.
class ItemLibrary;

// The compiler's handle on an item library. Cheap to copy; does not own the library.
class ItemLibraryAccessor {
public:
    ItemLibraryAccessor() = default;
    explicit ItemLibraryAccessor(ItemLibrary* in_pLibrary) : mLibrary(in_pLibrary) {}
    // The library that holds the accessor's object (its context).
    explicit ItemLibraryAccessor(const BaseAccessor& in_rOther);

    bool IsValid() const { return mLibrary != nullptr; }
    ItemLibrary* GetLibrary() const { return mLibrary; }

    // The item of an identity; an invalid accessor when the library has no such item. The kinds
    // QuillType::gCompound and gCompoundInterface find any function item of that UID.
    UnspecifiedAccessor GetModel(const ItemID& in_rItem) const;
    // The identity of the item with that UID text; invalid when the library has none.
    ItemID GetItemID(const char* in_pUIDText) const;
    // The identity of the item with that UID text: its kind when the library has it, otherwise
    // LibType::gType; invalid for a text that is not a UID.
    ItemID BuildItemID(const char* in_pUIDText) const;
    // The item's name; with in_fullPath its folder path in front ("Folder/Sub/Name"). The text names
    // a qualifier the caller accepts (such as "compound_specialization"); items of this library
    // carry none, so it does not change the name.
    bool GetItemName(const BaseAccessor& in_rItem, std::string& out_rName, bool in_fullPath,
                     const char* in_pText) const;
    bool GetItemName(const ItemID& in_rItem, std::string& out_rName, bool in_fullPath, const char* in_pText) const;
    // Every item of a kind, in the library's order.
    std::vector<ItemAccessor> GetTOC(ItemType in_kind) const;

    // The C++ include files and paths of an item and of every compound it uses through its
    // nodes, in text order.
    std::set<std::string> GetCppIncludeFiles(const ItemID& in_rItem) const;
    std::set<std::string> GetCppIncludePaths(const ItemID& in_rItem) const;

    // The item references from the root down to an item or node: one element per node of the
    // chain (the compound holding it and its id), then the object (an item with local id 0, a node
    // with the compound and its id). With a valid in_rRelativeTo whose chain starts the
    // accessor's chain, the reference is relative to it (its chain left out). With in_strict, an
    // accessor not inside in_rRelativeTo gives the empty reference; otherwise the absolute one.
    // Ports and connections give the empty reference.
    LibRef GetLibRefFromAccessor(const BaseAccessor& in_rAccessor, const BaseAccessor& in_rRelativeTo,
                                 bool in_strict) const;
    // The object of a reference made from the root; invalid when it leads nowhere.
    UnspecifiedAccessor GetAccessorFromLibRef(const LibRef& in_rRef) const;
    // The object of a reference made within a function: its first element is that function's
    // item, and the answer carries the function's chain in front of its own.
    UnspecifiedAccessor GetAccessorFromLibRef(const LibRef& in_rRef, const BaseAccessor& in_rWithin) const;

    // Fills the value's internal value from its typed scalar when it has none; true when it has
    // one afterwards.
    bool ResolveValue(CSimpleValue& io_rValue) const;

    // The default value of a type, null for a type without values (functors, containers,
    // references, dynamic array pointers, ambiguous and contradicting types).
    rho4::RHOPtr<rho4::IValue> GetTypeValue(const LowLevelTypeDescriptorAccessor& in_rType) const;
    // The data-model manager that owns the library's values.
    rho4::RHOPtr<rho4::IDataModelMgr> GetDataModelMgr() const;

    // Find-or-create of derived types: an equal request answers the same identity, with a UID
    // derived from the request alone. An invalid identity when the request cannot be met.
    ItemID QueryFunctorTypeID(const ItemID& in_rReturnType,
                              const std::vector<std::pair<std::string, ItemID>>& in_rParameters) const;
    ItemID QueryStructTypeID(const std::string& in_rName,
                             const std::vector<std::pair<std::string, ItemID>>& in_rMembers) const;
    ItemID QueryStaticArrayTypeID(const ItemID& in_rElementType, std::uint64_t in_count) const;

    friend bool operator==(const ItemLibraryAccessor&, const ItemLibraryAccessor&) = default;

private:
    ItemLibrary* mLibrary = nullptr;
};

namespace detail {
struct LibraryFactory;
}

// An item library as built by LibraryBuilder or the file loader. Items never move once added; the
// library changes afterwards only by the find-or-create queries of derived types.
class ItemLibrary {
public:
    class Impl;

    ~ItemLibrary();
    ItemLibrary(const ItemLibrary&) = delete;
    ItemLibrary& operator=(const ItemLibrary&) = delete;

    // Unique in the process, counted from 1; orders accessors of different libraries.
    std::uint64_t GetSerialNumber() const;
    // The compiler's handle on this library.
    ItemLibraryAccessor GetAccessor();
    // Items of every kind, built-in and derived types included.
    std::size_t GetItemCount() const;
    // The type of that name (the name alone, without its folder); invalid when there is none.
    ItemID FindTypeID(std::string_view in_name) const;

    // The library's own sources read the items through it.
    Impl& GetImpl() const { return *mImpl; }

private:
    friend struct detail::LibraryFactory;
    ItemLibrary();

    std::unique_ptr<Impl> mImpl;
};

// Reads the UID text of an item.
struct ItemIDUnlock {
    // The item's UID text; the same pointer for every call about one item of one library, so
    // pointer equality is identity. Null when the library has no such item.
    static const char* GetItemIDUID(const ItemLibraryAccessor& in_rLibrary, const ItemID& in_rItem);
};

} // namespace quill::datamodel
