// TypeRecord: what a compile keeps of one type descriptor: kind, properties, elements, layout caches.
#pragma once

#include <cstdint>
#include <vector>

#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/values/typeelement.h"

namespace quill::compiler {
class TargetPlatform;
}

namespace quill::compiler::core {

class SIMDContainerType;
class TypeTable;

// The kind the data model reports for a type descriptor.
enum ETypeKind : std::uint32_t {
    ETypeKind_Ambiguous = 0,
    ETypeKind_Simple = 1,
    ETypeKind_Struct = 2,
    ETypeKind_StaticArray = 3,
    ETypeKind_DynamicArrayPointer = 4,
    ETypeKind_Contradiction = 5,
};

// Index of a property flag pair of a type record.
enum ETypeProperty : std::uint32_t {
    ETypeProperty_Functor = 0,
    ETypeProperty_Reference = 1,
    ETypeProperty_SIMDContainer = 2,
    ETypeProperty_Constructor = 3,
    ETypeProperty_Destructor = 4,
    ETypeProperty_LifeSpanOther = 5,
    ETypeProperty_UserAssignable = 6,
    ETypeProperty_Count = 7,
};

// What the compiler keeps of one type descriptor during a compile: kind, property flags (the type
// itself / the type or some sub-element of it), category, elements and the layout caches. Records
// live in a TypeTable and never move: types, elements and paths point at them.
class TypeRecord {
public:
    // The empty record: an empty descriptor, no elements, both caches -1.
    constexpr TypeRecord() = default;
    // Not initialised yet: no flags, no elements (TypeTable::GetRecord initialises).
    explicit TypeRecord(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor);
    TypeRecord(const TypeRecord&) = delete;
    TypeRecord& operator=(const TypeRecord&) = delete;

    // The process-wide empty record, the record of the undefined Type.
    static const TypeRecord& GetEmptyRecord();

    // Fills flags and elements of this record, and of every record it reaches that the table did
    // not hold yet. Works with an explicit stack, so deep type graphs do not exhaust the call
    // stack. A record reached again while it is being initialised is not initialised twice.
    void Initialise(TypeTable& io_rTable);

    const datamodel::LowLevelTypeDescriptorAccessor& GetDescriptor() const { return mDescriptor; }
    bool IsDefined() const { return mDescriptor.IsValid(); }
    // UID text of the designated item; records with the same pointer are the same type.
    const char* GetIdentity() const { return mIdentity; }
    ETypeKind GetKind() const { return mKind; }
    // The data model's category of the descriptor, 0 to 3.
    std::uint32_t GetCategory() const { return mCategory; }

    // The type itself has the property.
    bool HasProperty(ETypeProperty in_eProperty) const;
    // The type or some sub-element of it has the property.
    bool HasPropertyInside(ETypeProperty in_eProperty) const;

    // The descriptor's member or element count.
    std::uint64_t GetDescriptorCount() const;
    const std::vector<TypeElement>& GetElements() const { return mElements; }
    std::uint64_t GetElementCount() const { return mElements.size(); }

    // The member of that name (a leading "." skipped), or null. Raises "GetElementType() ==
    // StructMember" on meeting an element that is not a member.
    const TypeElement* FindMember(const char* in_pName) const;
    // The descriptor of the array element (null name) or of the named member.
    datamodel::LowLevelTypeDescriptorAccessor GetElementDescriptor(const char* in_pMemberName) const;
    // The element of this type that corresponds to an element of another type, or null.
    const TypeElement* MapElement(const TypeElement& in_rElement) const;
    // The type reached through one element, or the empty record.
    const TypeRecord* GetElementSubType(const TypeElement& in_rElement) const;

    // The SIMD-container view, made on the given table.
    SIMDContainerType GetAsSIMDContainer(TypeTable& io_rTable) const;

    // Layout on a platform; computed at the first call and cached.
    std::int32_t GetSize(const TargetPlatform& in_rPlatform) const;
    std::int32_t GetAlignment(const TargetPlatform& in_rPlatform) const;
    // Offset of one element of this type, counted from in_uBase; false (out = base) when the
    // element does not belong to the type.
    bool GetMemberOffset(const TypeElement& in_rElement, std::uint64_t in_uBase, std::uint64_t* out_pOffset,
                         const TargetPlatform& in_rPlatform) const;

private:
    friend class TypeTable;

    // Clears the flags and reads the descriptor's own properties.
    void BeginInitialise();
    // Descriptors whose records make the elements: the members, or the one element type.
    std::uint64_t GetChildCount() const;
    datamodel::LowLevelTypeDescriptorAccessor GetChildDescriptor(std::uint64_t in_uChild,
                                                                 const std::vector<std::string>& in_rNames) const;
    // Adds the elements made from child in_uChild, whose record is in_pChild.
    void AddChildElements(std::uint64_t in_uChild, const TypeRecord* in_pChild,
                          const std::vector<std::string>& in_rNames, const std::vector<std::string>& in_rSorted);
    void SetProperty(ETypeProperty in_eProperty);
    void OrInsideFlags(const TypeRecord& in_rChild);
    // Size and alignment of a type laid out by the compiler, from its elements' cached sizes.
    bool NeedsOwnLayout() const;
    std::uint64_t ComputeOwnLayoutSize(const TargetPlatform& in_rPlatform) const;
    std::int32_t ComputeSize(const TargetPlatform& in_rPlatform) const;

    datamodel::LowLevelTypeDescriptorAccessor mDescriptor;
    const char* mIdentity = nullptr;
    ETypeKind mKind = ETypeKind_Ambiguous;
    std::uint8_t mProperties[ETypeProperty_Count][2] = {};
    std::uint32_t mCategory = 0;
    bool mInitialised = false;
    mutable std::int32_t mSize = -1;
    mutable std::int32_t mAlignment = -1;
    std::vector<TypeElement> mElements;
};

// The process-wide empty record (TypeRecord::GetEmptyRecord), initialised before any code runs.
extern const TypeRecord kEmptyTypeRecord;

} // namespace quill::compiler::core
