// The C++ layout service: platform overrides, else layouts computed by C rules.
#include "rho4/cppservice.h"

#include <algorithm>
#include <limits>
#include <string>

#include "rho4/datamodelmgr.h"
#include "rho4/exceptions.h"

namespace rho4 {

namespace {

// Works out size, alignment and member offsets of a type for a given platform by recursing through
// its members and elements. Each step goes through LayoutOf, which prefers the type's override for
// the platform code and otherwise computes the layout. Sums and products are checked, so a layout
// beyond 64 bits throws instead of wrapping. The service class checks the platform before it
// enters the recursion.
constexpr std::uint64_t kMaxSize = std::numeric_limits<std::uint64_t>::max();

// Compares by subtraction because a + b could already have wrapped; the type serves only the
// message.
std::uint64_t CheckedAdd(std::uint64_t a, std::uint64_t b, const ITypeAsset& type) {
    if (a > kMaxSize - b)
        throw DataModelEx::LayoutOverflow("the layout of type '" + type.GetName() + "' does not fit 64 bits");
    return a + b;
}

// Offset 5 with alignment 4 leaves remainder 1, so 3 is added to give 8. The alignment must not be
// 0.
std::uint64_t AlignUp(std::uint64_t offset, std::uint64_t alignment, const ITypeAsset& type) {
    const std::uint64_t remainder = offset % alignment;
    return remainder == 0 ? offset : CheckedAdd(offset, alignment - remainder, type);
}

TypeLayout Scalar(std::uint64_t size) { return TypeLayout{size, size}; }

struct ClassLayout {
    TypeLayout mLayout;
    std::vector<std::uint64_t> mOffsets;
};

// Declared ahead because it and the two functions below call each other.
TypeLayout LayoutOf(const ITypeAsset& type, const consoleInfosType& platform);

// For UInt8, Int32, UInt16 the offsets are 0, 4 and 8, the members end at 10, and rounding up to
// the largest alignment, 4, gives size 12. A class without attributes gets size 0 and alignment 1.
ClassLayout LayoutClassMembers(const ITypeAsset& type, const consoleInfosType& platform) {
    ClassLayout result;
    std::uint64_t offset = 0;
    std::uint64_t alignment = 1;
    result.mOffsets.reserve(type.GetAttributeCount());
    for (std::size_t i = 0; i < type.GetAttributeCount(); ++i) {
        const TypeLayout member = LayoutOf(*type.GetAttribute(i)->GetTypeAsset(), platform);
        offset = AlignUp(offset, member.mAlignment, type);
        result.mOffsets.push_back(offset);
        offset = CheckedAdd(offset, member.mSize, type);
        alignment = std::max(alignment, member.mAlignment);
    }
    result.mLayout = TypeLayout{AlignUp(offset, alignment, type), alignment};
    return result;
}

TypeLayout ComputedLayout(const ITypeAsset& type, const consoleInfosType& platform) {
    const std::uint64_t pointer = platform.mPointerSize;
    switch (type.GetKind()) {
    case ETypeKind::Bool:
    case ETypeKind::Int8:
    case ETypeKind::UInt8: return Scalar(1);
    case ETypeKind::Int16:
    case ETypeKind::UInt16: return Scalar(2);
    case ETypeKind::Int32:
    case ETypeKind::UInt32:
    case ETypeKind::Float:
    case ETypeKind::Enum: return Scalar(4);
    case ETypeKind::Int64:
    case ETypeKind::UInt64:
    case ETypeKind::Double: return Scalar(8);
    case ETypeKind::String: return Scalar(pointer);
    // Does not depend on the pointer size, unlike the string above.
    case ETypeKind::DynamicArray: return TypeLayout{12, 4};
    case ETypeKind::Class: return LayoutClassMembers(type, platform).mLayout;
    case ETypeKind::StaticArray: {
        const TypeLayout element = LayoutOf(*type.GetElementType(), platform);
        const std::uint64_t count = type.GetElementCount();
        // Dividing avoids the overflow that multiplying first would cause; the zero test avoids
        // dividing by zero for elements of size 0.
        if (element.mSize != 0 && count > kMaxSize / element.mSize)
            throw DataModelEx::LayoutOverflow("the layout of type '" + type.GetName() + "' does not fit 64 bits");
        return TypeLayout{count * element.mSize, element.mAlignment};
    }
    }
    // Reached only when the kind is none of the listed values.
    throw DataModelEx::InvalidValueType("type '" + type.GetName() + "' has an unknown kind");
}

// Members and elements come through here too, so an override on a nested type also shifts what
// follows it in the enclosing class.
TypeLayout LayoutOf(const ITypeAsset& type, const consoleInfosType& platform) {
    if (const auto overridden = type.FindPlatformLayout(platform.mPlatformCode))
        return *overridden;
    return ComputedLayout(type, platform);
}

void CheckPlatform(const consoleInfosType& platform) {
    if (platform.mPointerSize != 4 && platform.mPointerSize != 8)
        throw DataModelEx::InvalidArgument("pointer size " + std::to_string(platform.mPointerSize) +
                                           " is not 4 or 8");
}

class CppService final : public ICppService {
public:
    explicit CppService(IDataModelMgr* manager) : mManager(manager) {}

    RHOPtr<IDataModelMgr> GetDataModelMgr() const override { return mManager; }

    TypeLayout GetTypeLayout(const ITypeAsset& type, const consoleInfosType& platform) const override {
        CheckPlatform(platform);
        return LayoutOf(type, platform);
    }

    std::vector<std::uint64_t> GetAttributeOffsets(const ITypeAsset& classType,
                                                   const consoleInfosType& platform) const override {
        CheckPlatform(platform);
        if (classType.GetKind() != ETypeKind::Class)
            throw DataModelEx::InvalidValueType("type '" + classType.GetName() + "' is not a class");
        // An override on the class itself does not change these offsets, which follow from the
        // members alone; overrides on member types do.
        return LayoutClassMembers(classType, platform).mOffsets;
    }

private:
    // The counted pointer keeps the manager alive as long as the service exists.
    RHOPtr<IDataModelMgr> mManager;
};

} // namespace

RHOPtr<ICppService> ICppService::GetCppService(IDataModelMgr* manager) {
    if (manager == nullptr)
        ThrowNullPtr("ICppService::GetCppService");
    return RHOPtr<ICppService>(new CppService(manager));
}

} // namespace rho4
