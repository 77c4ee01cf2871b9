// Database: built-in types, checked type definitions, and value creation.
#include "rho4/database.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

#include "rho4/datamodelmgr.h"
#include "rho4/exceptions.h"
#include "rho4/uids.h"
#include "rho4/values.h"
#include "valuefactory.h"

namespace rho4 {

namespace {

// Instance numbers start at 1, so 0 never names a database.
std::uint32_t gLastInstanceNumber = 0;

struct BuiltinType {
    const DbObjectId* mId;
    const char* mName;
    ETypeKind mKind;
};

const BuiltinType kBuiltinTypes[] = {
    {&UID_BoolType, "Bool", ETypeKind::Bool},       {&UID_Int8Type, "Int8", ETypeKind::Int8},
    {&UID_UInt8Type, "UInt8", ETypeKind::UInt8},    {&UID_Int16Type, "Int16", ETypeKind::Int16},
    {&UID_UInt16Type, "UInt16", ETypeKind::UInt16}, {&UID_Int32Type, "Int32", ETypeKind::Int32},
    {&UID_UInt32Type, "UInt32", ETypeKind::UInt32}, {&UID_Int64Type, "Int64", ETypeKind::Int64},
    {&UID_UInt64Type, "UInt64", ETypeKind::UInt64}, {&UID_FloatType, "Float", ETypeKind::Float},
    {&UID_DoubleType, "Double", ETypeKind::Double}, {&UID_StringType, "String", ETypeKind::String},
};

void CheckNames(const std::vector<std::string_view>& names, const std::string& typeName, const char* what) {
    std::set<std::string_view> seen;
    for (std::string_view name : names) {
        if (name.empty())
            throw DataModelEx::InvalidDefinition("type '" + typeName + "': a " + what + " has an empty name");
        if (!seen.insert(name).second)
            throw DataModelEx::InvalidDefinition("type '" + typeName + "': " + what + " '" + std::string(name) +
                                                 "' is defined twice");
    }
}

} // namespace

Database::Database(IDataModelMgr& owner) : mOwner(owner), mInstanceNumber(++gLastInstanceNumber) {
    for (const BuiltinType& builtin : kBuiltinTypes)
        Register(new ITypeAsset(*builtin.mId, builtin.mName, builtin.mKind));
}

Database::~Database() = default;

RHOPtr<ITypeAsset> Database::FindType(const DbObjectId& id) const {
    if (!id.IsValid())
        return nullptr;
    const auto found = mSlots.find(id);
    return found == mSlots.end() ? nullptr : mTypes[found->second];
}

RHOPtr<ITypeAsset> Database::GetType(const DbObjectId& id) const {
    RHOPtr<ITypeAsset> type = FindType(id);
    if (!type)
        throw DataModelEx::UnknownObject("no type has the id '" + id.GetStr() + "'");
    return type;
}

RHOPtr<ITypeAsset> Database::GetTypeAt(std::size_t cacheIndex) const {
    if (cacheIndex >= mTypes.size())
        throw DataModelEx::IndexOutOfRange("type slot " + std::to_string(cacheIndex) + " is past the " +
                                           std::to_string(mTypes.size()) + " types");
    return mTypes[cacheIndex];
}

bool Database::Contains(const ITypeAsset& type) const noexcept {
    return type.mInstanceNumber == mInstanceNumber && type.mCacheIndex < mTypes.size() &&
           mTypes[type.mCacheIndex].Get() == &type;
}

void Database::CheckNewId(const DbObjectId& id) const {
    if (!id.IsValid() || id == DbObjectId(0, 0, 0, 0))
        throw DataModelEx::InvalidDefinition("a type needs a valid, non-zero id");
    if (mSlots.count(id) != 0)
        throw DataModelEx::InvalidDefinition("a type with the id '" + id.GetStr() + "' exists already");
}

void Database::CheckOwnType(const RHOPtr<ITypeAsset>& type, const char* what) const {
    if (!type)
        throw DataModelEx::InvalidDefinition(std::string(what) + " is missing");
    if (!Contains(*type))
        throw DataModelEx::InvalidDefinition(std::string(what) + " '" + type->GetName() +
                                             "' belongs to another database");
}

RHOPtr<ITypeAsset> Database::Register(ITypeAsset* type) {
    RHOPtr<ITypeAsset> held(type);
    type->mCacheIndex = static_cast<std::uint32_t>(mTypes.size());
    type->mInstanceNumber = mInstanceNumber;
    mSlots.emplace(type->mId, mTypes.size());
    mTypes.push_back(held);
    return held;
}

RHOPtr<ITypeAsset> Database::DefineEnumType(const DbObjectId& id, std::string name, std::vector<EnumValue> values) {
    CheckNewId(id);
    std::vector<std::string_view> names;
    for (const EnumValue& value : values)
        names.push_back(value.mName);
    CheckNames(names, name, "named value");
    RHOPtr<ITypeAsset> type(new ITypeAsset(id, std::move(name), ETypeKind::Enum));
    type->mEnumValues = std::move(values);
    return Register(type.Get());
}

RHOPtr<ITypeAsset> Database::DefineClassType(const DbObjectId& id, std::string name,
                                             std::vector<AttributeDef> attributes) {
    CheckNewId(id);
    std::vector<std::string_view> names;
    std::uint32_t depth = 1;
    for (const AttributeDef& attribute : attributes) {
        CheckOwnType(attribute.mType, "the type of an attribute");
        names.push_back(attribute.mName);
        depth = std::max(depth, attribute.mType->mNestingDepth + 1);
    }
    CheckNames(names, name, "attribute");
    if (depth > ITypeAsset::kMaxNestingDepth)
        throw DataModelEx::InvalidDefinition("type '" + name + "' nests types too deeply");
    RHOPtr<ITypeAsset> type(new ITypeAsset(id, std::move(name), ETypeKind::Class));
    type->mNestingDepth = depth;
    for (AttributeDef& attribute : attributes)
        type->mAttributes.emplace_back(
            new IAttrType(std::move(attribute.mName), type->mAttributes.size(), std::move(attribute.mType)));
    return Register(type.Get());
}

RHOPtr<ITypeAsset> Database::DefineStaticArrayType(const DbObjectId& id, std::string name,
                                                   const RHOPtr<ITypeAsset>& elementType, std::uint64_t count) {
    CheckNewId(id);
    CheckOwnType(elementType, "the element type");
    if (elementType->mNestingDepth + 1 > ITypeAsset::kMaxNestingDepth)
        throw DataModelEx::InvalidDefinition("type '" + name + "' nests types too deeply");
    RHOPtr<ITypeAsset> type(new ITypeAsset(id, std::move(name), ETypeKind::StaticArray));
    type->mNestingDepth = elementType->mNestingDepth + 1;
    type->mElementType = elementType;
    type->mElementCount = count;
    return Register(type.Get());
}

RHOPtr<ITypeAsset> Database::DefineArrayType(const DbObjectId& id, std::string name,
                                             const RHOPtr<ITypeAsset>& elementType) {
    CheckNewId(id);
    CheckOwnType(elementType, "the element type");
    if (elementType->mNestingDepth + 1 > ITypeAsset::kMaxNestingDepth)
        throw DataModelEx::InvalidDefinition("type '" + name + "' nests types too deeply");
    RHOPtr<ITypeAsset> type(new ITypeAsset(id, std::move(name), ETypeKind::DynamicArray));
    type->mNestingDepth = elementType->mNestingDepth + 1;
    type->mElementType = elementType;
    return Register(type.Get());
}

RHOPtr<IValue> Database::CreateValue(const ITypeAsset& type) const {
    if (!Contains(type))
        throw DataModelEx::InvalidValueType("type '" + type.GetName() + "' belongs to another database");
    return detail::MakeDefaultValue(mTypes[type.mCacheIndex], RHOPtr<IDataModelMgr>(&mOwner));
}

RHOPtr<IValue> Database::CreateValue(const DbObjectId& id) const { return CreateValue(*GetType(id)); }

} // namespace rho4
