// Stand-in value database: Database, owning the type assets and making their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rho4/dbobjectid.h"
#include "rho4/refcounted.h"
#include "rho4/typeasset.h"

namespace rho4 {

class IDataModelMgr;
class IValue;

// A member of a class type to define.
struct AttributeDef {
    std::string mName;
    RHOPtr<ITypeAsset> mType;
};

// The type database of one data-model manager: owns the type assets, each in its own slot, and
// makes values of them. Made by the manager (CreateDataModelMgr); it registers the built-in types
// (UID_BoolType ... UID_StringType, named "Bool", "Int8", "UInt8", "Int16", "UInt16", "Int32",
// "UInt32", "Int64", "UInt64", "Float", "Double", "String") in that order in slots 0 to 11.
//
// Definitions take a valid, not all-zero id that no type of this database has yet, and member or
// element types of this database; anything else is DataModelEx::InvalidDefinition.
class Database {
public:
    // Largest number of value objects (every member and element counts) one value may have.
    static constexpr std::uint64_t kMaxValueObjects = std::uint64_t{1} << 24;

    explicit Database(IDataModelMgr& owner);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Number of this database instance, unique in the process.
    std::uint32_t GetInstanceNumber() const noexcept { return mInstanceNumber; }
    IDataModelMgr& GetDataModelMgr() const noexcept { return mOwner; }

    // Null when no type has the id.
    RHOPtr<ITypeAsset> FindType(const DbObjectId& id) const;
    // DataModelEx::UnknownObject when no type has the id.
    RHOPtr<ITypeAsset> GetType(const DbObjectId& id) const;
    std::size_t GetTypeCount() const noexcept { return mTypes.size(); }
    // The type in a slot; DataModelEx::IndexOutOfRange past the end.
    RHOPtr<ITypeAsset> GetTypeAt(std::size_t cacheIndex) const;
    // True when the type is one of this database's.
    bool Contains(const ITypeAsset& type) const noexcept;

    // Named values must be non-empty and distinct; integers may repeat.
    RHOPtr<ITypeAsset> DefineEnumType(const DbObjectId& id, std::string name,
                                      std::vector<EnumValue> values);
    // Attribute names must be non-empty and distinct; no attributes is an empty class.
    RHOPtr<ITypeAsset> DefineClassType(const DbObjectId& id, std::string name,
                                       std::vector<AttributeDef> attributes);
    RHOPtr<ITypeAsset> DefineStaticArrayType(const DbObjectId& id, std::string name,
                                             const RHOPtr<ITypeAsset>& elementType, std::uint64_t count);
    RHOPtr<ITypeAsset> DefineArrayType(const DbObjectId& id, std::string name,
                                       const RHOPtr<ITypeAsset>& elementType);

    // A new value of the type with its default: 0, false, the empty string, the enum integer 0,
    // default attributes and elements, an empty dynamic array. DataModelEx::InvalidValueType for
    // a type of another database; DataModelEx::InvalidArgument for a value of more than
    // kMaxValueObjects objects.
    RHOPtr<IValue> CreateValue(const ITypeAsset& type) const;
    // DataModelEx::UnknownObject when no type has the id.
    RHOPtr<IValue> CreateValue(const DbObjectId& id) const;

private:
    RHOPtr<ITypeAsset> Register(ITypeAsset* type);
    void CheckNewId(const DbObjectId& id) const;
    void CheckOwnType(const RHOPtr<ITypeAsset>& type, const char* what) const;

    IDataModelMgr& mOwner;
    std::uint32_t mInstanceNumber;
    std::vector<RHOPtr<ITypeAsset>> mTypes;
    std::map<DbObjectId, std::size_t> mSlots;
};

} // namespace rho4
