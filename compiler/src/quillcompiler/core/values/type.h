// Type: the compiler's copyable handle on a data-model type during one compile.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/core/values/typerecord.h"
#include "quillcompiler/datavalue.h"

namespace quill::compiler {
class TargetPlatform;
}

namespace quill::compiler::core {

class FunctorType;
class ParameterRecordRef;
class SIMDContainerType;
class TypeTable;

// The compiler's handle on a data-model type during one compile: the table that owns the record
// and the record. Copied freely. The undefined Type has no table and the empty record.
class Type {
public:
    // The undefined Type.
    constexpr Type() : mTable(nullptr), mRecord(&kEmptyTypeRecord) {}
    // A null record counts as the empty record.
    Type(TypeTable* in_pTable, const TypeRecord* in_pRecord);

    static const Type kUndefinedType;

    TypeTable* GetTable() const { return mTable; }
    const TypeRecord* GetRecord() const { return mRecord; }
    const datamodel::LowLevelTypeDescriptorAccessor& GetDescriptor() const { return mRecord->GetDescriptor(); }

    // A table and a valid descriptor.
    bool IsDefined() const;
    // Same record or identity; SIMD containers by name and element type; otherwise the data
    // model's accessor equality.
    bool operator==(const Type& in_rOther) const;
    bool operator!=(const Type& in_rOther) const { return !(*this == in_rOther); }
    // Both designate the same item, or the data model's IsA relation holds.
    bool IsA(const Type& in_rOther) const;

    ETypeKind GetKind() const { return mRecord->GetKind(); }
    bool HasProperty(ETypeProperty in_eProperty) const { return mRecord->HasProperty(in_eProperty); }
    bool HasPropertyInside(ETypeProperty in_eProperty) const { return mRecord->HasPropertyInside(in_eProperty); }
    bool IsAFunctor() const { return HasProperty(ETypeProperty_Functor); }
    bool IsAReference() const { return HasProperty(ETypeProperty_Reference); }
    bool IsUserAssignable() const { return HasProperty(ETypeProperty_UserAssignable); }
    bool IsASimpleType() const { return GetKind() == ETypeKind_Simple; }
    bool IsAStruct() const { return GetKind() == ETypeKind_Struct; }
    bool IsAStaticArray() const { return GetKind() == ETypeKind_StaticArray; }
    bool IsADynamicArrayPointer() const { return GetKind() == ETypeKind_DynamicArrayPointer; }
    // The data model's category of the type, 0 to 3.
    std::uint32_t GetCategory() const { return mRecord->GetCategory(); }

    // The descriptor's member or element count.
    std::uint64_t GetMemberCount() const;
    // The record's element count (a dynamic array pointer has one element); bounds every element
    // query below.
    std::uint64_t GetElementCount() const;
    // Element in_uIndex; raises "in_uIndex < GetElementCount()" past the elements.
    const TypeElement& GetMember(std::uint64_t in_uIndex) const;
    // The type of element in_uIndex of a struct, the element type of an array; else the empty record.
    const TypeRecord* GetMemberType(std::uint64_t in_uIndex) const;
    // For static arrays and dynamic array pointers the element type, else the empty record.
    const TypeRecord* GetArrayElementType() const;
    // The type a reference refers to.
    Type GetReferencedType() const;
    // The type reached along the path; descending stops at the first type that is not defined.
    const TypeRecord* GetSubType(const TypePath& in_rPath) const;
    // The one-element path of element in_uIndex, or the root path when there is none.
    TypePath GetMemberPath(std::uint64_t in_uIndex, bool* out_pFound = nullptr) const;
    // The path a text names in this type; InternalError "Badly formed path" when it names none.
    TypePath ParsePath(const char* in_pText) const;

    // The item-library name with its folder path.
    std::string GetName() const;
    // The C++ spelling: qualified for true, unqualified for false.
    std::string GetNamePart(bool in_bQualified) const;
    void GetNamePart(std::string& out_rName, bool in_bQualified) const;
    // The item library's value for the type; undefined when it has none.
    DataValue GetLibraryValue() const;

    // Views; null views for types that are not functors or SIMD containers.
    FunctorType GetAsFunctor() const;
    SIMDContainerType GetAsSIMDContainer() const;
    // For a SIMD container the nesting of its element type followed by the type itself, otherwise
    // the type alone: the innermost non-container type first.
    std::vector<Type> GetContainerNesting() const;

    // Lifespan functions as functor types; undefined when the type has none.
    Type GetConstructor() const;
    Type GetDestructor() const;
    Type GetAssignment() const;

    // Derived types with this type as return type or element.
    FunctorType MakeFunctorType(const std::vector<ParameterRecordRef>& in_rParameters) const;
    FunctorType MakeFunctorTypeOneParameter(const ParameterRecordRef& in_rParameter) const;
    FunctorType MakeFunctorTypeNoParameters() const;
    Type GetStaticArrayType(std::uint64_t in_uCount) const;

    // Layout on the target platform.
    std::int32_t GetSize(const TargetPlatform& in_rPlatform) const;
    std::int32_t GetAlignment(const TargetPlatform& in_rPlatform) const;
    bool GetMemberOffset(const TypeElement& in_rElement, std::uint64_t in_uBase, std::uint64_t* out_pOffset,
                         const TargetPlatform& in_rPlatform) const;
    // Offset of the sub-element a path names, counted from in_uBase. Raises "pSubType->IsDefined()"
    // for a path through an undefined type; false when an element does not belong to its type.
    bool GetPathOffset(const TypePath& in_rPath, std::uint64_t in_uBase, std::uint64_t* out_pOffset,
                       const TargetPlatform& in_rPlatform) const;
    // The same counted from 0.
    bool GetPathOffset(const TypePath& in_rPath, const TargetPlatform& in_rPlatform, std::uint64_t* out_pOffset) const;

    // The shortest prefix of the path, of at least in_iStart elements, whose type has the
    // property (the type at prefix in_iStart is this one).
    bool FindPropertyPrefix(ETypeProperty in_eProperty, int in_iStart, const TypePath& in_rPath,
                            TypePath* out_pPrefix) const;
    // Appends every outermost sub-element that has the property, with its type, in element order;
    // paths start with in_rPrefix.
    void CollectSubPaths(ETypeProperty in_eProperty, const TypePath& in_rPrefix,
                         std::vector<std::pair<TypePath, Type>>& out_rPaths) const;

private:
    Type TypeOf(const TypeRecord* in_pRecord) const { return Type(mTable, in_pRecord); }
    Type TypeOf(const datamodel::LowLevelTypeDescriptorAccessor& in_rDescriptor) const;

    TypeTable* mTable;
    const TypeRecord* mRecord;
};

} // namespace quill::compiler::core
