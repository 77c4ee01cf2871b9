// Type descriptor queries: kind, members, elements, layouts, IsA and C++ name parts.
#include "quill/datamodel/typedescriptor.h"

#include <vector>

#include "libraryitems.h"

namespace quill::datamodel {

namespace {

using detail::ETypeForm;
using detail::TypeItem;

// The accessor itself when it designates a type item that passes the test, else an accessor of
// nothing on the same context.
template <class Test>
BaseAccessor Restrict(const BaseAccessor& in_rOther, Test in_test) {
    const TypeItem* type = detail::DesignatedType(in_rOther);
    if (type != nullptr && in_test(*type))
        return in_rOther;
    return BaseAccessor(in_rOther.GetContext(), EObjectKind::None, 0);
}

bool AnyType(const TypeItem&) { return true; }

LowLevelTypeDescriptorAccessor Descriptor(const BaseAccessor& in_rContext, std::uint32_t in_index) {
    return LowLevelTypeDescriptorAccessor(detail::MakeItemAccessor(in_rContext.GetContext(), in_index));
}

const detail::SIMDContainerView* ContainerOf(const BaseAccessor& in_rAccessor) {
    const TypeItem* type = detail::DesignatedType(in_rAccessor);
    return type != nullptr && type->mForm == ETypeForm::SIMDContainer ? &type->mContainer : nullptr;
}

bool HasMembers(const TypeItem& in_rType) {
    return in_rType.mForm == ETypeForm::Struct || in_rType.mForm == ETypeForm::Opaque;
}

} // namespace

LowLevelTypeDescriptorAccessor::LowLevelTypeDescriptorAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(Restrict(in_rOther, AnyType)) {}

ETypeDescriptorKind LowLevelTypeDescriptorAccessor::GetKind() const {
    const TypeItem* type = detail::DesignatedType(*this);
    return type != nullptr ? type->mKind : ETypeDescriptorKind_Ambiguous;
}

std::uint64_t LowLevelTypeDescriptorAccessor::GetMemberCount() const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr)
        return 0;
    if (type->mForm == ETypeForm::StaticArray)
        return type->mCount;
    return type->mMembers.size();
}

std::string LowLevelTypeDescriptorAccessor::GetMemberName(std::uint64_t in_index) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr || !HasMembers(*type) || in_index >= type->mMembers.size())
        return {};
    return type->mMembers[in_index].mName;
}

LowLevelTypeDescriptorAccessor LowLevelTypeDescriptorAccessor::GetMemberDescriptor(const std::string& in_rName) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type != nullptr)
        for (const detail::NamedType& member : type->mMembers)
            if (member.mName == in_rName)
                return Descriptor(*this, member.mType);
    return {};
}

LowLevelTypeDescriptorAccessor LowLevelTypeDescriptorAccessor::GetElementDescriptor() const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr || (type->mForm != ETypeForm::StaticArray && type->mForm != ETypeForm::DynamicArray))
        return {};
    return Descriptor(*this, type->mElement);
}

bool LowLevelTypeDescriptorAccessor::IsReference() const {
    const TypeItem* type = detail::DesignatedType(*this);
    return type != nullptr && type->mForm == ETypeForm::Reference;
}

LowLevelTypeDescriptorAccessor LowLevelTypeDescriptorAccessor::GetReferencedDescriptor() const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr || type->mForm != ETypeForm::Reference)
        return {};
    return Descriptor(*this, type->mReferenced);
}

std::int32_t LowLevelTypeDescriptorAccessor::GetSize(std::uint32_t in_platformCode) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr)
        return 0;
    return type->mLayouts[in_platformCode < detail::kLayoutSlots ? in_platformCode : kDefaultPlatformCode].mSize;
}

std::int32_t LowLevelTypeDescriptorAccessor::GetAlignment(std::uint32_t in_platformCode) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr)
        return 0;
    return type->mLayouts[in_platformCode < detail::kLayoutSlots ? in_platformCode : kDefaultPlatformCode]
        .mAlignment;
}

ItemAccessor LowLevelTypeDescriptorAccessor::GetDesignatedItem() const {
    if (detail::DesignatedType(*this) == nullptr)
        return {};
    return ItemAccessor(*this);
}

bool LowLevelTypeDescriptorAccessor::IsA(const LowLevelTypeDescriptorAccessor& in_rOther) const {
    const TypeItem* type = detail::DesignatedType(*this);
    const TypeItem* target = detail::DesignatedType(in_rOther);
    if (type == nullptr || target == nullptr || GetContext() != in_rOther.GetContext())
        return false;
    // The parents form no cycle, so a type never reaches itself.
    const ItemLibrary::Impl& library = GetContext()->GetImpl();
    std::vector<bool> seen(library.GetItemCount(), false);
    std::vector<std::uint32_t> pending(type->mParents.begin(), type->mParents.end());
    while (!pending.empty()) {
        const std::uint32_t index = pending.back();
        pending.pop_back();
        if (index == target->mIndex)
            return true;
        if (seen[index])
            continue;
        seen[index] = true;
        const TypeItem& parent = library.GetType(index);
        pending.insert(pending.end(), parent.mParents.begin(), parent.mParents.end());
    }
    return false;
}

void LowLevelTypeDescriptorAccessor::GetNamePart(std::string& out_rName, bool in_qualified) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr)
        out_rName.clear();
    else
        out_rName = in_qualified ? type->mQualifiedName : type->mUnqualifiedName;
}

std::uint32_t LowLevelTypeDescriptorAccessor::GetCategory() const {
    const TypeItem* type = detail::DesignatedType(*this);
    return type != nullptr ? type->mCategory : 0;
}

FunctionPointerAccessor::FunctionPointerAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(
          Restrict(in_rOther, [](const TypeItem& in_rType) { return in_rType.mForm == ETypeForm::Functor; })) {}

LowLevelTypeDescriptorAccessor FunctionPointerAccessor::GetReturnTypeDescriptor() const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr || type->mForm != ETypeForm::Functor)
        return {};
    return Descriptor(*this, type->mReturnType);
}

std::uint64_t FunctionPointerAccessor::GetParameterCount() const {
    const TypeItem* type = detail::DesignatedType(*this);
    return type != nullptr ? type->mParameters.size() : 0;
}

std::string FunctionPointerAccessor::GetParameterName(std::uint64_t in_index) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr || in_index >= type->mParameters.size())
        return {};
    return type->mParameters[in_index].mName;
}

ItemID FunctionPointerAccessor::GetParameterTypeItem(std::uint64_t in_index) const {
    const TypeItem* type = detail::DesignatedType(*this);
    if (type == nullptr || in_index >= type->mParameters.size())
        return {};
    return GetContext()->GetImpl().GetType(type->mParameters[in_index].mType).mID;
}

SIMDContainerInstanceAccessor::SIMDContainerInstanceAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(
          Restrict(in_rOther, [](const TypeItem& in_rType) { return in_rType.mForm == ETypeForm::SIMDContainer; })) {}

std::string SIMDContainerInstanceAccessor::GetName() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr ? container->mContainerName : std::string();
}

std::string SIMDContainerInstanceAccessor::GetShortName() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr ? container->mShortName : std::string();
}

LowLevelTypeDescriptorAccessor SIMDContainerInstanceAccessor::GetElementDescriptor() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr ? Descriptor(*this, container->mElement) : LowLevelTypeDescriptorAccessor();
}

LowLevelTypeDescriptorAccessor SIMDContainerInstanceAccessor::GetIteratorDescriptor() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr ? Descriptor(*this, container->mIterator) : LowLevelTypeDescriptorAccessor();
}

LowLevelTypeDescriptorAccessor SIMDContainerInstanceAccessor::GetValueDescriptor() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr ? Descriptor(*this, container->mValue) : LowLevelTypeDescriptorAccessor();
}

bool SIMDContainerInstanceAccessor::HasWholeValueAccess() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr && container->mWholeValueAccess;
}

bool SIMDContainerInstanceAccessor::IsSingleton() const {
    const auto* container = ContainerOf(*this);
    return container != nullptr && container->mSingleton;
}

ObjectLifeSpanAccessor::ObjectLifeSpanAccessor(const BaseAccessor& in_rOther)
    : UnspecifiedAccessor(Restrict(in_rOther, AnyType)) {}

namespace {

LowLevelTypeDescriptorAccessor LifespanFunction(const ObjectLifeSpanAccessor& in_rAccessor, std::size_t in_which) {
    const TypeItem* type = detail::DesignatedType(in_rAccessor);
    if (type == nullptr)
        return {};
    return Descriptor(in_rAccessor, type->mLifespan[in_which]);
}

} // namespace

LowLevelTypeDescriptorAccessor ObjectLifeSpanAccessor::GetConstructor() const { return LifespanFunction(*this, 0); }
LowLevelTypeDescriptorAccessor ObjectLifeSpanAccessor::GetDestructor() const { return LifespanFunction(*this, 1); }
LowLevelTypeDescriptorAccessor ObjectLifeSpanAccessor::GetOther() const { return LifespanFunction(*this, 2); }
LowLevelTypeDescriptorAccessor ObjectLifeSpanAccessor::GetAssignment() const { return LifespanFunction(*this, 3); }

} // namespace quill::datamodel
