// Stand-in item library: type descriptors, with members, layouts, IsA and C++ spellings.
#pragma once

#include <cstdint>
#include <string>

#include "quill/datamodel/accessor.h"

namespace quill::datamodel {

// Kind of a type descriptor.
enum ETypeDescriptorKind : std::uint32_t {
    ETypeDescriptorKind_Ambiguous = 0,
    ETypeDescriptorKind_Simple = 1,
    ETypeDescriptorKind_Struct = 2,
    ETypeDescriptorKind_StaticArray = 3,
    ETypeDescriptorKind_DynamicArrayPointer = 4,
    ETypeDescriptorKind_Contradiction = 5,
};

// A type item seen as a type descriptor. Made on any accessor; valid when that accessor designates
// a type item. Every query of an invalid descriptor answers 0, false, an empty text or an invalid
// accessor.
class LowLevelTypeDescriptorAccessor : public UnspecifiedAccessor {
public:
    LowLevelTypeDescriptorAccessor() = default;
    explicit LowLevelTypeDescriptorAccessor(const BaseAccessor& in_rOther);

    ETypeDescriptorKind GetKind() const;
    // Struct and simple types: the members; static arrays: the element count; otherwise 0.
    std::uint64_t GetMemberCount() const;
    // Name of member i in declaration order (i below GetMemberCount of a struct or simple type).
    std::string GetMemberName(std::uint64_t in_index) const;
    // Descriptor of the member of that name; invalid when there is none.
    LowLevelTypeDescriptorAccessor GetMemberDescriptor(const std::string& in_rName) const;
    // Element type of a static array or dynamic array pointer.
    LowLevelTypeDescriptorAccessor GetElementDescriptor() const;
    bool IsReference() const;
    LowLevelTypeDescriptorAccessor GetReferencedDescriptor() const;

    // Byte size and alignment on a platform (a platform code of the compiler's target platform).
    std::int32_t GetSize(std::uint32_t in_platformCode) const;
    std::int32_t GetAlignment(std::uint32_t in_platformCode) const;

    // The type item the descriptor designates.
    ItemAccessor GetDesignatedItem() const;
    // The data model's IsA relation: this type is a kind of the other (not reflexive).
    bool IsA(const LowLevelTypeDescriptorAccessor& in_rOther) const;
    // C++ spelling: the qualified name (usable in any scope) or the unqualified one.
    void GetNamePart(std::string& out_rName, bool in_qualified) const;
    // The type's category, 0 to 3.
    std::uint32_t GetCategory() const;
};

// A function pointer type; valid when the descriptor is one.
class FunctionPointerAccessor : public UnspecifiedAccessor {
public:
    FunctionPointerAccessor() = default;
    explicit FunctionPointerAccessor(const BaseAccessor& in_rOther);

    LowLevelTypeDescriptorAccessor GetReturnTypeDescriptor() const;
    std::uint64_t GetParameterCount() const;
    // The parameter's name as the library keeps it (without a leading "%").
    std::string GetParameterName(std::uint64_t in_index) const;
    // The item of the parameter's type.
    ItemID GetParameterTypeItem(std::uint64_t in_index) const;
};

// A SIMD container instance type; valid when the descriptor is one.
class SIMDContainerInstanceAccessor : public UnspecifiedAccessor {
public:
    SIMDContainerInstanceAccessor() = default;
    explicit SIMDContainerInstanceAccessor(const BaseAccessor& in_rOther);

    std::string GetName() const;
    std::string GetShortName() const;
    LowLevelTypeDescriptorAccessor GetElementDescriptor() const;
    // A struct with the members "m_id" and "m_parentContainer".
    LowLevelTypeDescriptorAccessor GetIteratorDescriptor() const;
    LowLevelTypeDescriptorAccessor GetValueDescriptor() const;
    bool HasWholeValueAccess() const;
    bool IsSingleton() const;
};

// The construction, destruction, third and assignment functions of a type, each a functor type;
// invalid accessors where the type has none. Valid when the descriptor is valid.
class ObjectLifeSpanAccessor : public UnspecifiedAccessor {
public:
    ObjectLifeSpanAccessor() = default;
    explicit ObjectLifeSpanAccessor(const BaseAccessor& in_rOther);

    LowLevelTypeDescriptorAccessor GetConstructor() const;
    LowLevelTypeDescriptorAccessor GetDestructor() const;
    LowLevelTypeDescriptorAccessor GetOther() const;
    LowLevelTypeDescriptorAccessor GetAssignment() const;
};

} // namespace quill::datamodel
