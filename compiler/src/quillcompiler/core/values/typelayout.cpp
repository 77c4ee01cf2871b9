// Sizes, alignments and offsets of types on a target platform, and property searches along paths.
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typegraphwalk.h"
#include "quillcompiler/core/values/typerecord.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {

namespace {

constexpr std::int32_t kFunctorSize = 56;
constexpr std::int32_t kFunctorAlignment = 8;
constexpr std::int32_t kDynamicArrayPointerSize = 12;
constexpr std::int32_t kReferenceSize = 8;
constexpr std::uint64_t kSizeLimit = std::uint64_t(1) << 31;

std::uint64_t AlignUp(std::uint64_t in_uValue, std::int32_t in_iAlignment) {
    if (in_iAlignment <= 1)
        return in_uValue;
    const std::uint64_t lAlignment = static_cast<std::uint64_t>(in_iAlignment);
    return (in_uValue + lAlignment - 1) / lAlignment * lAlignment;
}

std::uint64_t AsUnsigned(std::int32_t in_iValue) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(in_iValue)); }

[[noreturn]] void ThrowTooLarge() { throw std::runtime_error("newsize < (1<<31)"); }

} // namespace

// ---- size and alignment

bool TypeRecord::NeedsOwnLayout() const {
    return !HasProperty(ETypeProperty_Functor) && !HasProperty(ETypeProperty_SIMDContainer) &&
           mKind != ETypeKind_DynamicArrayPointer && !HasProperty(ETypeProperty_Reference) &&
           HasPropertyInside(ETypeProperty_Functor) && mKind != ETypeKind_Simple;
}

std::uint64_t TypeRecord::ComputeOwnLayoutSize(const TargetPlatform& in_rPlatform) const {
    if (mKind == ETypeKind_StaticArray) {
        const TypeRecord* lElement = mElements.empty() ? &GetEmptyRecord() : mElements[0].GetType();
        const std::uint64_t lStride =
            AlignUp(AsUnsigned(lElement->GetSize(in_rPlatform)), lElement->GetAlignment(in_rPlatform));
        const std::uint64_t lCount = mDescriptor.GetMemberCount();
        if (lStride != 0 && lCount > (kSizeLimit - 1) / lStride)
            ThrowTooLarge();
        return lCount * lStride;
    }
    std::uint64_t lOffset = 0;
    for (const TypeElement& lElement : mElements) {
        const std::int32_t lAlignment = lElement.GetType()->GetAlignment(in_rPlatform);
        const std::uint64_t lSize = AsUnsigned(lElement.GetType()->GetSize(in_rPlatform));
        if (lSize >= kSizeLimit)
            ThrowTooLarge();
        lOffset = AlignUp(AlignUp(lOffset, lAlignment) + lSize, lAlignment);
        if (lOffset >= kSizeLimit)
            ThrowTooLarge();
    }
    return lOffset;
}

std::int32_t TypeRecord::ComputeSize(const TargetPlatform& in_rPlatform) const {
    if (HasProperty(ETypeProperty_Functor))
        return kFunctorSize;
    if (HasProperty(ETypeProperty_SIMDContainer))
        return 0;
    if (mKind == ETypeKind_DynamicArrayPointer)
        return kDynamicArrayPointerSize;
    if (HasProperty(ETypeProperty_Reference))
        return kReferenceSize;
    if (!NeedsOwnLayout())
        return mDescriptor.GetSize(in_rPlatform.mPlatform.mCode);
    const std::uint64_t lSize = ComputeOwnLayoutSize(in_rPlatform);
    if (lSize >= kSizeLimit)
        ThrowTooLarge();
    return static_cast<std::int32_t>(lSize);
}

std::int32_t TypeRecord::GetSize(const TargetPlatform& in_rPlatform) const {
    if (mSize >= 0)
        return mSize;
    if (this == &GetEmptyRecord())
        return ComputeSize(in_rPlatform);
    // Members laid out by the compiler are sized first, deepest first.
    WalkTypeGraph<bool>(
        this,
        [](const TypeRecord* in_pRecord, std::vector<const TypeRecord*>& out_rChildren) {
            if (in_pRecord->mSize >= 0 || !in_pRecord->NeedsOwnLayout())
                return;
            for (const TypeElement& lElement : in_pRecord->mElements) {
                out_rChildren.push_back(lElement.GetType());
                if (in_pRecord->mKind == ETypeKind_StaticArray)
                    break;
            }
        },
        [&in_rPlatform](const TypeRecord* in_pRecord, const auto&) {
            if (in_pRecord->mSize < 0 && in_pRecord != &GetEmptyRecord())
                in_pRecord->mSize = in_pRecord->ComputeSize(in_rPlatform);
            return true;
        });
    return mSize;
}

std::int32_t TypeRecord::GetAlignment(const TargetPlatform& in_rPlatform) const {
    if (mAlignment >= 0)
        return mAlignment;
    const std::int32_t lAlignment =
        HasProperty(ETypeProperty_Functor) ? kFunctorAlignment : mDescriptor.GetAlignment(in_rPlatform.mPlatform.mCode);
    if (this != &GetEmptyRecord())
        mAlignment = lAlignment;
    return lAlignment;
}

bool TypeRecord::GetMemberOffset(const TypeElement& in_rElement, std::uint64_t in_uBase, std::uint64_t* out_pOffset,
                                 const TargetPlatform& in_rPlatform) const {
    const std::uint64_t lIndex = in_rElement.GetIndex();
    std::uint64_t lOffset = in_uBase;
    bool lFound = false;
    if (mKind == ETypeKind_Struct) {
        if (in_rElement.GetElementType() == TypeElement::StructMember && lIndex < mElements.size() &&
            mElements[lIndex].GetName() == in_rElement.GetName()) {
            for (std::uint64_t j = 0; j < lIndex; ++j) {
                const TypeRecord* lMember = mElements[j].GetType();
                const std::int32_t lAlignment = lMember->GetAlignment(in_rPlatform);
                lOffset = AlignUp(lOffset, lAlignment);
                lOffset = AlignUp(lOffset + AsUnsigned(lMember->GetSize(in_rPlatform)), lAlignment);
            }
            lOffset = AlignUp(lOffset, mElements[lIndex].GetType()->GetAlignment(in_rPlatform));
            lFound = true;
        }
    } else if (mKind != ETypeKind_Simple) {
        if (in_rElement.GetElementType() == TypeElement::ArrayIndex && lIndex < mElements.size()) {
            const TypeRecord* lElement = mElements[lIndex].GetType();
            const std::int32_t lAlignment = lElement->GetAlignment(in_rPlatform);
            lOffset = AlignUp(in_uBase, lAlignment) + AlignUp(AsUnsigned(lElement->GetSize(in_rPlatform)), lAlignment) * lIndex;
            lFound = true;
        }
    }
    if (out_pOffset != nullptr)
        *out_pOffset = lOffset;
    return lFound;
}

// ---- Type forwarding and path walks

std::int32_t Type::GetSize(const TargetPlatform& in_rPlatform) const { return mRecord->GetSize(in_rPlatform); }

std::int32_t Type::GetAlignment(const TargetPlatform& in_rPlatform) const { return mRecord->GetAlignment(in_rPlatform); }

bool Type::GetMemberOffset(const TypeElement& in_rElement, std::uint64_t in_uBase, std::uint64_t* out_pOffset,
                           const TargetPlatform& in_rPlatform) const {
    return mRecord->GetMemberOffset(in_rElement, in_uBase, out_pOffset, in_rPlatform);
}

bool Type::GetPathOffset(const TypePath& in_rPath, std::uint64_t in_uBase, std::uint64_t* out_pOffset,
                         const TargetPlatform& in_rPlatform) const {
    const TypeRecord* lRecord = mRecord;
    std::uint64_t lOffset = in_uBase;
    for (std::size_t i = 0; i < in_rPath.GetLength(); ++i) {
        const TypeElement& lElement = *in_rPath.GetElement(i);
        const TypeRecord* lSubType = lRecord->GetElementSubType(lElement);
        if (!lSubType->IsDefined())
            throw std::runtime_error("pSubType->IsDefined()");
        if (!lRecord->GetMemberOffset(lElement, lOffset, &lOffset, in_rPlatform)) {
            if (out_pOffset != nullptr)
                *out_pOffset = lOffset;
            return false;
        }
        lRecord = lSubType;
    }
    if (out_pOffset != nullptr)
        *out_pOffset = lOffset;
    return true;
}

bool Type::GetPathOffset(const TypePath& in_rPath, const TargetPlatform& in_rPlatform, std::uint64_t* out_pOffset) const {
    return GetPathOffset(in_rPath, 0, out_pOffset, in_rPlatform);
}

// ---- property search

bool Type::FindPropertyPrefix(ETypeProperty in_eProperty, int in_iStart, const TypePath& in_rPath,
                              TypePath* out_pPrefix) const {
    const TypeRecord* lRecord = mRecord;
    const std::size_t lLength = in_rPath.GetLength();
    for (int n = in_iStart;; ++n) {
        if (lRecord->HasProperty(in_eProperty)) {
            if (out_pPrefix != nullptr)
                *out_pPrefix = n < 0 ? in_rPath : in_rPath.GetPrefix(static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 || !lRecord->HasPropertyInside(in_eProperty) || static_cast<std::size_t>(n) >= lLength)
            return false;
        lRecord = lRecord->GetElementSubType(*in_rPath.GetElement(static_cast<std::size_t>(n)));
    }
}

void Type::CollectSubPaths(ETypeProperty in_eProperty, const TypePath& in_rPrefix,
                           std::vector<std::pair<TypePath, Type>>& out_rPaths) const {
    // Nothing to find: the walk would find no path either.
    if (mRecord != nullptr && !mRecord->HasPropertyInside(in_eProperty))
        return;
    using Found = std::vector<std::pair<TypePath, const TypeRecord*>>;
    const auto lIsAggregate = [](const TypeRecord* in_pRecord) {
        return in_pRecord->GetKind() == ETypeKind_Struct || in_pRecord->GetKind() == ETypeKind_Simple;
    };
    const auto lIsSearchedArray = [](const TypeRecord* in_pRecord) {
        return in_pRecord->GetKind() == ETypeKind_StaticArray && in_pRecord->GetDescriptorCount() > 0 &&
               in_pRecord->GetElementCount() > 0;
    };
    // The sub-paths of each record relative to its own root, deepest records first.
    const Found lFound = WalkTypeGraph<Found>(
        mRecord,
        [&](const TypeRecord* in_pRecord, std::vector<const TypeRecord*>& out_rChildren) {
            if (!in_pRecord->HasPropertyInside(in_eProperty) || in_pRecord->HasProperty(in_eProperty))
                return;
            if (lIsAggregate(in_pRecord)) {
                for (const TypeElement& lElement : in_pRecord->GetElements())
                    if (!lElement.GetType()->HasProperty(in_eProperty))
                        out_rChildren.push_back(lElement.GetType());
            } else if (lIsSearchedArray(in_pRecord)) {
                out_rChildren.push_back(in_pRecord->GetElements()[0].GetType());
            }
        },
        [&](const TypeRecord* in_pRecord, const auto& in_resultOf) {
            Found lPaths;
            if (!in_pRecord->HasPropertyInside(in_eProperty))
                return lPaths;
            if (in_pRecord->HasProperty(in_eProperty)) {
                lPaths.emplace_back(TypePath::kRootPath, in_pRecord);
                return lPaths;
            }
            if (lIsAggregate(in_pRecord)) {
                for (const TypeElement& lElement : in_pRecord->GetElements()) {
                    const TypePath lMember = TypePath::kRootPath + &lElement;
                    if (lElement.GetType()->HasProperty(in_eProperty)) {
                        lPaths.emplace_back(lMember, lElement.GetType());
                        continue;
                    }
                    for (const auto& [lPath, lType] : in_resultOf(lElement.GetType()))
                        lPaths.emplace_back(lMember + lPath, lType);
                }
            } else if (lIsSearchedArray(in_pRecord)) {
                const Found& lInner = in_resultOf(in_pRecord->GetElements()[0].GetType());
                for (const TypeElement& lElement : in_pRecord->GetElements()) {
                    const TypePath lIndex = TypePath::kRootPath + &lElement;
                    for (const auto& [lPath, lType] : lInner)
                        lPaths.emplace_back(lIndex + lPath, lType);
                }
            }
            return lPaths;
        });
    for (const auto& [lPath, lType] : lFound)
        out_rPaths.emplace_back(in_rPrefix + lPath, Type(mTable, lType));
}

} // namespace quill::compiler::core
