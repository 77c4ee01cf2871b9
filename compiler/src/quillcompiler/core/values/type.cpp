// Type queries: equality, kinds, elements, paths, names, lifespan functors and derived types.
#include "quillcompiler/core/values/type.h"

#include <algorithm>
#include <stdexcept>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/simdcontainertype.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

namespace {

// A chain of container element types longer than the table's record count has met a record twice.
std::size_t NestingLimit(const TypeTable* in_pTable) {
    return (in_pTable != nullptr ? in_pTable->GetRecordCount() : 0) + 1;
}

[[noreturn]] void ThrowCyclicNesting() { throw std::runtime_error("SIMD container nesting is cyclic"); }

} // namespace

constinit const Type Type::kUndefinedType;

Type::Type(TypeTable* in_pTable, const TypeRecord* in_pRecord)
    : mTable(in_pTable), mRecord(in_pRecord != nullptr ? in_pRecord : &TypeRecord::GetEmptyRecord()) {}

Type Type::TypeOf(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor) const {
    return mTable != nullptr ? mTable->GetType(in_rDescriptor) : Type();
}

bool Type::IsDefined() const { return mTable != nullptr && mRecord->IsDefined(); }

bool Type::operator==(const Type& in_rOther) const {
    Type lLeft = *this;
    Type lRight = in_rOther;
    const std::size_t lLimit = std::max(NestingLimit(mTable), NestingLimit(in_rOther.mTable));
    for (std::size_t lDepth = 0;; ++lDepth) {
        const TypeRecord* lA = lLeft.mRecord;
        const TypeRecord* lB = lRight.mRecord;
        if (lA == lB || (lA->GetIdentity() != nullptr && lA->GetIdentity() == lB->GetIdentity()))
            return true;
        const bool lContainerA = lA->HasProperty(ETypeProperty_SIMDContainer);
        if (lContainerA != lB->HasProperty(ETypeProperty_SIMDContainer))
            return false;
        if (!lContainerA)
            return lA->GetDescriptor() == lB->GetDescriptor();
        const SIMDContainerType lViewA = lLeft.GetAsSIMDContainer();
        const SIMDContainerType lViewB = lRight.GetAsSIMDContainer();
        if (lViewA.GetName() != lViewB.GetName())
            return false;
        if (lDepth > lLimit)
            ThrowCyclicNesting();
        lLeft = lViewA.GetElementType();
        lRight = lViewB.GetElementType();
    }
}

bool Type::IsA(const Type& in_rOther) const {
    const dm::ItemID lMine = GetDescriptor().GetDesignatedItem().GetItemID();
    if (lMine.IsValid() && lMine == in_rOther.GetDescriptor().GetDesignatedItem().GetItemID())
        return true;
    return GetDescriptor().IsA(in_rOther.GetDescriptor());
}

std::uint64_t Type::GetMemberCount() const { return mRecord->GetDescriptorCount(); }

std::uint64_t Type::GetElementCount() const { return mRecord->GetElementCount(); }

const TypeElement& Type::GetMember(std::uint64_t in_uIndex) const {
    if (in_uIndex >= mRecord->GetElementCount())
        throw std::runtime_error("in_uIndex < GetElementCount()");
    return mRecord->GetElements()[in_uIndex];
}

const TypeRecord* Type::GetMemberType(std::uint64_t in_uIndex) const {
    const std::vector<TypeElement>& lElements = mRecord->GetElements();
    if (in_uIndex >= lElements.size() || GetKind() == ETypeKind_Simple)
        return &TypeRecord::GetEmptyRecord();
    return GetKind() == ETypeKind_Struct ? lElements[in_uIndex].GetType() : lElements[0].GetType();
}

const TypeRecord* Type::GetArrayElementType() const {
    if ((IsAStaticArray() || IsADynamicArrayPointer()) && mRecord->GetElementCount() != 0)
        return mRecord->GetElements()[0].GetType();
    return &TypeRecord::GetEmptyRecord();
}

Type Type::GetReferencedType() const { return TypeOf(GetDescriptor().GetReferencedDescriptor()); }

const TypeRecord* Type::GetSubType(const TypePath& in_rPath) const {
    const TypeRecord* lRecord = mRecord;
    for (std::size_t i = 0; i < in_rPath.GetLength() && lRecord->IsDefined(); ++i)
        lRecord = lRecord->GetElementSubType(*in_rPath.GetElement(i));
    return lRecord;
}

TypePath Type::GetMemberPath(std::uint64_t in_uIndex, bool* out_pFound) const {
    const bool lFound = in_uIndex < mRecord->GetElementCount();
    if (out_pFound != nullptr)
        *out_pFound = lFound;
    if (!lFound)
        return TypePath::kRootPath;
    return TypePath::kRootPath + &mRecord->GetElements()[in_uIndex];
}

TypePath Type::ParsePath(const char* in_pText) const { return TypePath::Parse(mRecord, in_pText); }

std::string Type::GetName() const {
    std::string lName;
    dm::ItemLibraryAccessor(GetDescriptor()).GetItemName(GetDescriptor().GetDesignatedItem(), lName, true, nullptr);
    return lName;
}

std::string Type::GetNamePart(bool in_bQualified) const {
    std::string lName;
    GetNamePart(lName, in_bQualified);
    return lName;
}

void Type::GetNamePart(std::string& out_rName, bool in_bQualified) const {
    GetDescriptor().GetNamePart(out_rName, in_bQualified);
}

DataValue Type::GetLibraryValue() const {
    if (!IsDefined())
        return DataValue();
    const rho4::RHOPtr<rho4::IValue> lValue = dm::ItemLibraryAccessor(GetDescriptor()).GetTypeValue(GetDescriptor());
    return DataValue(lValue.Get());
}

FunctorType Type::GetAsFunctor() const {
    if (!IsAFunctor() || mTable == nullptr)
        return FunctorType();
    const dm::FunctionPointerAccessor lAccessor(GetDescriptor());
    if (!lAccessor.IsValid())
        return FunctorType::kNullFunctorType;
    return FunctorType(mTable->GetType(GetDescriptor()), lAccessor);
}

SIMDContainerType Type::GetAsSIMDContainer() const {
    if (mTable == nullptr)
        return SIMDContainerType();
    return mRecord->GetAsSIMDContainer(*mTable);
}

std::vector<Type> Type::GetContainerNesting() const {
    std::vector<Type> lNesting;
    const std::size_t lLimit = NestingLimit(mTable);
    Type lType = *this;
    while (lType.HasProperty(ETypeProperty_SIMDContainer)) {
        if (lNesting.size() > lLimit)
            ThrowCyclicNesting();
        lNesting.push_back(lType);
        lType = lType.GetAsSIMDContainer().GetElementType();
    }
    lNesting.push_back(lType);
    std::reverse(lNesting.begin(), lNesting.end());
    return lNesting;
}

Type Type::GetConstructor() const {
    if (!HasProperty(ETypeProperty_Constructor))
        return Type();
    return TypeOf(dm::ObjectLifeSpanAccessor(GetDescriptor()).GetConstructor());
}

Type Type::GetDestructor() const {
    if (!HasProperty(ETypeProperty_Destructor))
        return Type();
    return TypeOf(dm::ObjectLifeSpanAccessor(GetDescriptor()).GetDestructor());
}

Type Type::GetAssignment() const {
    if (!HasProperty(ETypeProperty_UserAssignable))
        return Type();
    return TypeOf(dm::ObjectLifeSpanAccessor(GetDescriptor()).GetAssignment());
}

FunctorType Type::MakeFunctorType(const std::vector<ParameterRecordRef>& in_rParameters) const {
    if (mTable == nullptr)
        return FunctorType();
    return mTable->GetFunctorType(*this, in_rParameters);
}

FunctorType Type::MakeFunctorTypeOneParameter(const ParameterRecordRef& in_rParameter) const {
    return MakeFunctorType(std::vector<ParameterRecordRef>{in_rParameter});
}

FunctorType Type::MakeFunctorTypeNoParameters() const { return MakeFunctorType({}); }

Type Type::GetStaticArrayType(std::uint64_t in_uCount) const {
    if (mTable == nullptr)
        return *this;
    return mTable->GetStaticArrayType(*this, in_uCount);
}

} // namespace quill::compiler::core
