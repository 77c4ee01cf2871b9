// Completing a type: its descriptor kind, nesting, per-platform layouts and value-database type.
#include "typelayout.h"

#include <algorithm>
#include <optional>

#include "rho4/database.h"
#include "rho4/exceptions.h"
#include "texts.h"

namespace quill::datamodel::detail {

namespace {

ETypeDescriptorKind KindOf(ETypeForm in_form) {
    switch (in_form) {
    case ETypeForm::Struct: return ETypeDescriptorKind_Struct;
    case ETypeForm::StaticArray: return ETypeDescriptorKind_StaticArray;
    case ETypeForm::DynamicArray: return ETypeDescriptorKind_DynamicArrayPointer;
    case ETypeForm::Ambiguous: return ETypeDescriptorKind_Ambiguous;
    case ETypeForm::Contradiction: return ETypeDescriptorKind_Contradiction;
    default: return ETypeDescriptorKind_Simple;
    }
}

Layout NumberLayout(const rho4::ITypeAsset& in_rAsset) {
    switch (in_rAsset.GetKind()) {
    case rho4::ETypeKind::Int16:
    case rho4::ETypeKind::UInt16: return {2, 2};
    case rho4::ETypeKind::Int32:
    case rho4::ETypeKind::UInt32:
    case rho4::ETypeKind::Float: return {4, 4};
    case rho4::ETypeKind::Int64:
    case rho4::ETypeKind::UInt64:
    case rho4::ETypeKind::Double: return {8, 8};
    default: return {1, 1};
    }
}

std::uint64_t AlignUp(std::uint64_t in_offset, std::uint64_t in_alignment) {
    return (in_offset + in_alignment - 1) / in_alignment * in_alignment;
}

// The layout by the C rules and the bytes the members or elements take (the size before the
// final rounding); none when the size exceeds kMaxTypeSize.
struct Computed {
    Layout mLayout;
    std::uint64_t mExtent = 0;
};

std::optional<Computed> ComputeLayout(const ItemLibrary::Impl& in_rLibrary, const TypeItem& in_rType,
                                      std::size_t in_slot) {
    switch (in_rType.mForm) {
    case ETypeForm::Number: return Computed{NumberLayout(*in_rType.mAsset), 0};
    case ETypeForm::String:
    case ETypeForm::Reference: return Computed{{8, 8}, 0};
    case ETypeForm::Enum: return Computed{{4, 4}, 0};
    case ETypeForm::DynamicArray: return Computed{{12, 4}, 0};
    case ETypeForm::Functor: return Computed{{56, 8}, 0};
    case ETypeForm::SIMDContainer:
    case ETypeForm::Ambiguous:
    case ETypeForm::Contradiction: return Computed{{0, 1}, 0};
    case ETypeForm::Opaque:
    case ETypeForm::Struct: {
        std::uint64_t offset = 0;
        std::uint64_t alignment = 1;
        for (const NamedType& member : in_rType.mMembers) {
            const Layout layout = in_rLibrary.GetType(member.mType).mLayouts[in_slot];
            const auto memberAlignment = static_cast<std::uint64_t>(layout.mAlignment);
            offset = AlignUp(offset, memberAlignment) + static_cast<std::uint64_t>(layout.mSize);
            alignment = std::max(alignment, memberAlignment);
            if (offset > kMaxTypeSize)
                return std::nullopt;
        }
        const std::uint64_t size = AlignUp(offset, alignment);
        if (size > kMaxTypeSize)
            return std::nullopt;
        return Computed{{static_cast<std::int32_t>(size), static_cast<std::int32_t>(alignment)}, offset};
    }
    case ETypeForm::StaticArray: {
        const Layout element = in_rLibrary.GetType(in_rType.mElement).mLayouts[in_slot];
        const auto elementSize = static_cast<std::uint64_t>(element.mSize);
        if (elementSize != 0 && in_rType.mCount > kMaxTypeSize / elementSize)
            return std::nullopt;
        const std::uint64_t size = in_rType.mCount * elementSize;
        return Computed{{static_cast<std::int32_t>(size), element.mAlignment}, size};
    }
    }
    return Computed{};
}

std::optional<Layout> GivenLayout(const TypeItem& in_rType, std::size_t in_slot) {
    auto found = in_rType.mLayoutOverrides.find(static_cast<std::uint32_t>(in_slot));
    if (found == in_rType.mLayoutOverrides.end() && in_slot != kDefaultPlatformCode)
        found = in_rType.mLayoutOverrides.find(kDefaultPlatformCode);
    if (found == in_rType.mLayoutOverrides.end())
        return std::nullopt;
    return found->second;
}

std::string SlotName(std::size_t in_slot) {
    const char* name = GetPlatformName(static_cast<std::uint32_t>(in_slot));
    return name != nullptr ? name : "every platform";
}

std::uint32_t NestingOf(const ItemLibrary::Impl& in_rLibrary, const TypeItem& in_rType) {
    std::uint32_t nesting = 1;
    for (const NamedType& member : in_rType.mMembers)
        nesting = std::max(nesting, in_rLibrary.GetType(member.mType).mNesting + 1);
    if (in_rType.mForm == ETypeForm::StaticArray)
        nesting = std::max(nesting, in_rLibrary.GetType(in_rType.mElement).mNesting + 1);
    return nesting;
}

rho4::RHOPtr<rho4::ITypeAsset> DefineAsset(const ItemLibrary::Impl& in_rLibrary, const TypeItem& in_rType) {
    rho4::Database& database = in_rLibrary.GetManager().GetDatabase();
    const rho4::DbObjectId id(std::string_view(in_rType.mUIDText));
    switch (in_rType.mForm) {
    case ETypeForm::Number:
    case ETypeForm::String: return database.GetType(in_rType.mBuiltinAsset);
    case ETypeForm::Enum: return database.DefineEnumType(id, in_rType.mName, in_rType.mEnumValues);
    case ETypeForm::Opaque:
    case ETypeForm::Struct: {
        std::vector<rho4::AttributeDef> attributes;
        for (const NamedType& member : in_rType.mMembers) {
            const auto& asset = in_rLibrary.GetType(member.mType).mAsset;
            if (!asset)
                return nullptr;
            attributes.push_back({member.mName, asset});
        }
        return database.DefineClassType(id, in_rType.mName, std::move(attributes));
    }
    case ETypeForm::StaticArray: {
        const auto& element = in_rLibrary.GetType(in_rType.mElement).mAsset;
        if (!element)
            return nullptr;
        return database.DefineStaticArrayType(id, in_rType.mName, element, in_rType.mCount);
    }
    default: return nullptr;
    }
}

} // namespace

std::string FinishType(ItemLibrary::Impl& io_rLibrary, TypeItem& io_rType) {
    io_rType.mKind = KindOf(io_rType.mForm);
    if (io_rType.mForm == ETypeForm::Number)
        io_rType.mAsset = io_rLibrary.GetManager().GetDatabase().GetType(io_rType.mBuiltinAsset);

    io_rType.mNesting = NestingOf(io_rLibrary, io_rType);
    if (io_rType.mNesting > kMaxTypeNesting)
        return "type " + Quote(io_rType.mName) + " nests types more than " + std::to_string(kMaxTypeNesting) +
               " levels deep";

    for (std::size_t slot = 0; slot < kLayoutSlots; ++slot) {
        const std::optional<Computed> computed = ComputeLayout(io_rLibrary, io_rType, slot);
        if (!computed)
            return "type " + Quote(io_rType.mName) + " is larger than " + std::to_string(kMaxTypeSize) + " bytes";
        const std::optional<Layout> given = GivenLayout(io_rType, slot);
        if (given && static_cast<std::uint64_t>(given->mSize) < computed->mExtent)
            return "the size " + std::to_string(given->mSize) + " given for " + SlotName(slot) +
                   " is smaller than the " + std::to_string(computed->mExtent) + " bytes of its contents";
        io_rType.mLayouts[slot] = given ? *given : computed->mLayout;
    }

    try {
        io_rType.mAsset = DefineAsset(io_rLibrary, io_rType);
        if (io_rType.mAsset && io_rType.mForm != ETypeForm::Number && io_rType.mForm != ETypeForm::String)
            for (std::size_t slot = 0; slot < kLayoutSlots; ++slot)
                if (GivenLayout(io_rType, slot))
                    io_rType.mAsset->SetPlatformLayout(static_cast<std::uint32_t>(slot),
                                                       {static_cast<std::uint64_t>(io_rType.mLayouts[slot].mSize),
                                                        static_cast<std::uint64_t>(io_rType.mLayouts[slot].mAlignment)});
    } catch (const rho4::ExBase& e) {
        return std::string("type ") + Quote(io_rType.mName) + " has no value type: " + e.what();
    }
    return {};
}

} // namespace quill::datamodel::detail
