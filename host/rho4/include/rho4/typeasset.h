// Stand-in value database: type assets, their attributes, enum values and per-platform layouts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rho4/dbobjectid.h"
#include "rho4/refcounted.h"

namespace rho4 {

class Database;
class ITypeAsset;

enum class ETypeKind : std::uint8_t {
    Bool,
    Int8,
    UInt8,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Float,
    Double,
    Enum,
    String,
    Class,
    StaticArray,
    DynamicArray,
};

// "Bool", "Int8", ..., "DynamicArray".
const char* ToString(ETypeKind kind) noexcept;

// Size and alignment of a type on one platform, in bytes.
struct TypeLayout {
    std::uint64_t mSize = 0;
    std::uint64_t mAlignment = 1;

    friend bool operator==(const TypeLayout&, const TypeLayout&) = default;
};

// A named value of an enum type.
struct EnumValue {
    std::string mName;
    std::int32_t mValue = 0;

    friend bool operator==(const EnumValue&, const EnumValue&) = default;
};

// Where a type lives in its database: its slot (cache index), the number of the database
// instance and the type's id. Every value of one type in one database has this handle.
struct TypeHandle {
    std::uint32_t mCacheIndex = 0;
    std::uint32_t mInstanceNumber = 0;
    DbObjectId mObjectId;

    friend bool operator==(const TypeHandle&, const TypeHandle&) = default;
};

// An attribute (member) of a class type: its name, position and type.
class IAttrType : public RefCounted {
public:
    IAttrType(const IAttrType&) = delete;
    IAttrType& operator=(const IAttrType&) = delete;

    const std::string& GetName() const noexcept { return mName; }
    std::size_t GetIndex() const noexcept { return mIndex; }
    RHOPtr<ITypeAsset> GetTypeAsset() const noexcept;

private:
    friend class Database;
    IAttrType(std::string name, std::size_t index, RHOPtr<ITypeAsset> type);
    ~IAttrType() override;

    std::string mName;
    std::size_t mIndex;
    RHOPtr<ITypeAsset> mType;
};

// A value type of a database. Made only by its Database; immutable except for the per-platform
// layout overrides.
class ITypeAsset : public RefCounted {
public:
    // Deepest nesting of types (a class in a class in an array ...) a database accepts.
    static constexpr std::uint32_t kMaxNestingDepth = 128;

    ITypeAsset(const ITypeAsset&) = delete;
    ITypeAsset& operator=(const ITypeAsset&) = delete;

    const DbObjectId& GetDbObjectId() const noexcept { return mId; }
    const std::string& GetName() const noexcept { return mName; }
    ETypeKind GetKind() const noexcept { return mKind; }
    TypeHandle GetHandle() const noexcept { return TypeHandle{mCacheIndex, mInstanceNumber, mId}; }
    // Bool, the integers, float and double.
    bool IsNumeric() const noexcept;
    // 1 for a type without element or member types, else 1 + the deepest of those.
    std::uint32_t GetNestingDepth() const noexcept { return mNestingDepth; }

    // Enum types: the named values in definition order (empty for other kinds).
    const std::vector<EnumValue>& GetEnumValues() const noexcept { return mEnumValues; }
    const EnumValue* FindEnumValue(std::string_view name) const noexcept;

    // Class types: the attributes in order (none for other kinds).
    std::size_t GetAttributeCount() const noexcept { return mAttributes.size(); }
    // DataModelEx::IndexOutOfRange past the end.
    RHOPtr<IAttrType> GetAttribute(std::size_t index) const;
    std::optional<std::size_t> FindAttributeIndex(std::string_view name) const noexcept;

    // Static and dynamic arrays: the element type (null for other kinds).
    RHOPtr<ITypeAsset> GetElementType() const noexcept { return mElementType; }
    // Static arrays: the element count (0 for other kinds).
    std::uint64_t GetElementCount() const noexcept { return mElementCount; }

    // Layout that replaces the computed one on the platform with this code. The alignment must
    // be a power of two and the size a multiple of it (DataModelEx::InvalidDefinition).
    void SetPlatformLayout(std::uint32_t platformCode, TypeLayout layout);
    void RemovePlatformLayout(std::uint32_t platformCode) noexcept;
    std::optional<TypeLayout> FindPlatformLayout(std::uint32_t platformCode) const noexcept;

private:
    friend class Database;
    ITypeAsset(const DbObjectId& id, std::string name, ETypeKind kind);
    ~ITypeAsset() override;

    DbObjectId mId;
    std::string mName;
    ETypeKind mKind;
    std::uint32_t mCacheIndex = 0;
    std::uint32_t mInstanceNumber = 0;
    std::uint32_t mNestingDepth = 1;
    std::vector<EnumValue> mEnumValues;
    std::vector<RHOPtr<IAttrType>> mAttributes;
    RHOPtr<ITypeAsset> mElementType;
    std::uint64_t mElementCount = 0;
    std::map<std::uint32_t, TypeLayout> mPlatformLayouts;
};

} // namespace rho4
