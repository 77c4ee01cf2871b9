#pragma once

// The items of an item library and the library's storage (internal to the data model).

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quill/datamodel/itemid.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/platforms.h"
#include "quill/datamodel/typedescriptor.h"
#include "rho4/datamodelmgr.h"
#include "rho4/typeasset.h"

namespace quill::datamodel::detail {

inline constexpr std::uint32_t kNoItem = UINT32_MAX;
// One layout slot per platform code 0 to 21; slot 0 also answers unknown codes.
inline constexpr std::size_t kLayoutSlots = kLastPlatformCode + 1;
// Deepest nesting of types by value (a struct in a struct in an array ...), as the value database.
inline constexpr std::uint32_t kMaxTypeNesting = rho4::ITypeAsset::kMaxNestingDepth;
// Largest element count of a static array: every element is an object of its value.
inline constexpr std::uint64_t kMaxStaticArrayCount = std::uint64_t{1} << 24;
// Sizes are 32-bit signed.
inline constexpr std::uint64_t kMaxTypeSize = (std::uint64_t{1} << 31) - 1;

struct Layout {
    std::int32_t mSize = 0;
    std::int32_t mAlignment = 1;

    friend bool operator==(const Layout&, const Layout&) = default;
};

// Any item of a library.
struct Item {
    virtual ~Item() = default;

    std::uint32_t mIndex = kNoItem;
    ItemID mID;
    // The UID text; its address is the item's identity for the compiler.
    std::string mUIDText;
    std::string mName;
    // "Folder/Sub", empty for none.
    std::string mFolder;
};

// What a type item is; it decides the descriptor kind, the layout rule and whether it has values.
enum class ETypeForm : std::uint8_t {
    Number,    // a built-in number or Bool
    String,    // the built-in String
    Opaque,    // a simple type, laid out from its members unless sized
    Enum,
    Struct,
    StaticArray,
    DynamicArray,
    Reference,
    Functor,
    SIMDContainer,
    Ambiguous,
    Contradiction,
};

struct NamedType {
    std::string mName;
    std::uint32_t mType = kNoItem;
};

struct SIMDContainerView {
    std::string mContainerName;
    std::string mShortName;
    std::uint32_t mElement = kNoItem;
    std::uint32_t mIterator = kNoItem;
    std::uint32_t mValue = kNoItem;
    bool mWholeValueAccess = false;
    bool mSingleton = false;
};

// Constructor, destructor, other, assignment.
using LifespanView = std::array<std::uint32_t, 4>;
inline constexpr LifespanView kNoLifespan = {kNoItem, kNoItem, kNoItem, kNoItem};

struct TypeItem : Item {
    ETypeForm mForm = ETypeForm::Opaque;
    // Number and String: the value database's built-in type.
    rho4::DbObjectId mBuiltinAsset;
    // Struct and Opaque members, in declaration order.
    std::vector<NamedType> mMembers;
    std::vector<rho4::EnumValue> mEnumValues;
    // StaticArray and DynamicArray.
    std::uint32_t mElement = kNoItem;
    std::uint64_t mCount = 0;
    // Reference.
    std::uint32_t mReferenced = kNoItem;
    // Functor.
    std::uint32_t mReturnType = kNoItem;
    std::vector<NamedType> mParameters;
    // SIMDContainer.
    SIMDContainerView mContainer;
    LifespanView mLifespan = kNoLifespan;
    // Direct IsA parents.
    std::vector<std::uint32_t> mParents;
    std::string mQualifiedName;
    std::string mUnqualifiedName;
    std::uint32_t mCategory = 0;
    // Given layouts by platform code; code 0 stands for every platform without its own.
    std::map<std::uint32_t, Layout> mLayoutOverrides;

    // Filled by FinishType.
    ETypeDescriptorKind mKind = ETypeDescriptorKind_Ambiguous;
    std::array<Layout, kLayoutSlots> mLayouts{};
    std::uint32_t mNesting = 1;
    // The value database's type of the values; null for a type without values.
    rho4::RHOPtr<rho4::ITypeAsset> mAsset;
};

} // namespace quill::datamodel::detail

namespace quill::datamodel {

class ItemLibrary::Impl {
public:
    Impl();

    std::uint64_t GetSerialNumber() const { return mSerialNumber; }
    rho4::IDataModelMgr& GetManager() const { return *mManager; }
    const rho4::RHOPtr<rho4::IDataModelMgr>& GetManagerPtr() const { return mManager; }

    std::size_t GetItemCount() const { return mItems.size(); }
    const detail::Item* FindItem(std::uint32_t in_index) const;
    const detail::TypeItem* FindType(std::uint32_t in_index) const;
    // The item of that kind and UID; null when there is none.
    const detail::Item* FindItem(const ItemID& in_rID) const;
    const detail::Item* FindItemByUID(const ItemID::UID& in_rUID) const;
    std::uint32_t FindTypeIndex(std::string_view in_name) const;
    const detail::TypeItem& GetType(std::uint32_t in_index) const { return *FindType(in_index); }
    detail::TypeItem& GetMutableType(std::uint32_t in_index);

    // Appends an item (its index is set); its UID and, for a type, its name must be free.
    std::uint32_t AddItem(std::unique_ptr<detail::Item> in_item);

    // Find-or-create of derived types keyed by the canonical text of the request.
    std::uint32_t FindDerived(const std::string& in_request) const;
    void AddDerived(const std::string& in_request, std::uint32_t in_index);

private:
    std::uint64_t mSerialNumber;
    rho4::RHOPtr<rho4::IDataModelMgr> mManager;
    std::vector<std::unique_ptr<detail::Item>> mItems;
    std::map<ItemID::UID, std::uint32_t> mByUID;
    std::map<std::string, std::uint32_t, std::less<>> mTypesByName;
    std::map<std::string, std::uint32_t> mDerived;
};

namespace detail {

struct LibraryFactory {
    // A library holding the built-in types.
    static std::unique_ptr<ItemLibrary> Create();
};

// The type an accessor designates in its library; null when it designates no type item.
const TypeItem* DesignatedType(const BaseAccessor& in_rAccessor);
// An accessor of item in_index of a library (invalid for kNoItem).
BaseAccessor MakeItemAccessor(const ItemLibrary* in_pLibrary, std::uint32_t in_index);

} // namespace detail

} // namespace quill::datamodel
