// Type assets and attributes: kind names, enum and attribute lookups, per-platform layouts.
#include "rho4/typeasset.h"

#include <bit>
#include <utility>

#include "rho4/exceptions.h"

namespace rho4 {

const char* ToString(ETypeKind kind) noexcept {
    switch (kind) {
    case ETypeKind::Bool: return "Bool";
    case ETypeKind::Int8: return "Int8";
    case ETypeKind::UInt8: return "UInt8";
    case ETypeKind::Int16: return "Int16";
    case ETypeKind::UInt16: return "UInt16";
    case ETypeKind::Int32: return "Int32";
    case ETypeKind::UInt32: return "UInt32";
    case ETypeKind::Int64: return "Int64";
    case ETypeKind::UInt64: return "UInt64";
    case ETypeKind::Float: return "Float";
    case ETypeKind::Double: return "Double";
    case ETypeKind::Enum: return "Enum";
    case ETypeKind::String: return "String";
    case ETypeKind::Class: return "Class";
    case ETypeKind::StaticArray: return "StaticArray";
    case ETypeKind::DynamicArray: return "DynamicArray";
    }
    return "?";
}

IAttrType::IAttrType(std::string name, std::size_t index, RHOPtr<ITypeAsset> type)
    : mName(std::move(name)), mIndex(index), mType(std::move(type)) {}

IAttrType::~IAttrType() = default;

RHOPtr<ITypeAsset> IAttrType::GetTypeAsset() const noexcept { return mType; }

ITypeAsset::ITypeAsset(const DbObjectId& id, std::string name, ETypeKind kind)
    : mId(id), mName(std::move(name)), mKind(kind) {}

ITypeAsset::~ITypeAsset() = default;

bool ITypeAsset::IsNumeric() const noexcept { return mKind <= ETypeKind::Double; }

const EnumValue* ITypeAsset::FindEnumValue(std::string_view name) const noexcept {
    for (const EnumValue& value : mEnumValues)
        if (value.mName == name)
            return &value;
    return nullptr;
}

RHOPtr<IAttrType> ITypeAsset::GetAttribute(std::size_t index) const {
    if (index >= mAttributes.size())
        throw DataModelEx::IndexOutOfRange("attribute " + std::to_string(index) + " of type '" + mName +
                                           "' is past its " + std::to_string(mAttributes.size()) +
                                           " attributes");
    return mAttributes[index];
}

std::optional<std::size_t> ITypeAsset::FindAttributeIndex(std::string_view name) const noexcept {
    for (std::size_t i = 0; i < mAttributes.size(); ++i)
        if (mAttributes[i]->GetName() == name)
            return i;
    return std::nullopt;
}

void ITypeAsset::SetPlatformLayout(std::uint32_t platformCode, TypeLayout layout) {
    if (!std::has_single_bit(layout.mAlignment))
        throw DataModelEx::InvalidDefinition("layout override of type '" + mName +
                                             "': the alignment must be a power of two");
    if (layout.mSize % layout.mAlignment != 0)
        throw DataModelEx::InvalidDefinition("layout override of type '" + mName +
                                             "': the size must be a multiple of the alignment");
    mPlatformLayouts[platformCode] = layout;
}

void ITypeAsset::RemovePlatformLayout(std::uint32_t platformCode) noexcept {
    mPlatformLayouts.erase(platformCode);
}

std::optional<TypeLayout> ITypeAsset::FindPlatformLayout(std::uint32_t platformCode) const noexcept {
    const auto found = mPlatformLayouts.find(platformCode);
    if (found == mPlatformLayouts.end())
        return std::nullopt;
    return found->second;
}

} // namespace rho4
