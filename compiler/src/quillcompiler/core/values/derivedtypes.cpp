// Derived types made through the item library: functor, struct, static array and conversion types.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/typegraphwalk.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

namespace {

// Makes types that are derived from others by asking the item library for a matching item and
// turning its model into a Type of this table. Each request translates the given types into item
// IDs and uses the library that one of them belongs to, so at least one defined type is needed to
// start from. The conversion at the end builds on this: it walks a type, puts a replacement
// wherever a target type occurs, rebuilds the structs around it and records the paths of the
// places.
dm::ItemID ItemOf(const Type& in_rType) { return in_rType.GetDescriptor().GetDesignatedItem().GetItemID(); }

dm::ItemLibraryAccessor LibraryOf(const Type& in_rType) { return dm::ItemLibraryAccessor(in_rType.GetDescriptor()); }

} // namespace

dm::ItemID TypeTable::QueryFunctorTypeID(const dm::ItemLibraryAccessor& in_rLibrary, const dm::ItemID& in_rReturnType,
                                         const std::vector<std::pair<std::string, dm::ItemID>>& in_rParameters) {
    if (!in_rLibrary.IsValid())
        return dm::ItemID();
    return in_rLibrary.QueryFunctorTypeID(in_rReturnType, in_rParameters);
}

// The null functor type is the answer for an undefined return type, for a missing or untyped
// parameter and for a query that finds nothing. Only an ID that was found but has no model throws.
// The library is the return type's, so the parameters' item IDs are looked up there too.
FunctorType TypeTable::GetFunctorType(const Type& in_rReturnType, const std::vector<ParameterRecordRef>& in_rParameters) {
    if (!in_rReturnType.IsDefined())
        return FunctorType::kNullFunctorType;
    const dm::ItemLibraryAccessor lLibrary = LibraryOf(in_rReturnType);
    std::vector<std::pair<std::string, dm::ItemID>> lParameters;
    lParameters.reserve(in_rParameters.size());
    for (const ParameterRecordRef& lParameter : in_rParameters) {
        if (!lParameter || !lParameter->GetType().IsDefined())
            return FunctorType::kNullFunctorType;
        std::string lName = lParameter->GetName();
        // One leading '%' is not part of the name the library gets: "%x" is passed as "x", and
        // "%%x" as "%x".
        if (!lName.empty() && lName[0] == '%')
            lName.erase(0, 1);
        lParameters.emplace_back(std::move(lName), ItemOf(lParameter->GetType()));
    }
    const dm::ItemID lFunctorTypeID = QueryFunctorTypeID(lLibrary, ItemOf(in_rReturnType), lParameters);
    if (!lFunctorTypeID.IsValid())
        return FunctorType::kNullFunctorType;
    const dm::UnspecifiedAccessor lFunctorTypeUnspec = lLibrary.GetModel(lFunctorTypeID);
    if (!lFunctorTypeUnspec.IsValid())
        throw std::runtime_error("lFunctorTypeUnspec.IsValid()");
    return GetType(dm::LowLevelTypeDescriptorAccessor(lFunctorTypeUnspec)).GetAsFunctor();
}

FunctorType TypeTable::MakeFunctorTypeNoParameters(const Type& in_rReturnType) { return GetFunctorType(in_rReturnType, {}); }

// The first member supplies the library, so an empty member list can't be served and gives an
// undefined type, as does any undefined member.
Type TypeTable::GetStructType(const std::string& in_rName, const std::vector<std::pair<std::string, Type>>& in_rMembers) {
    if (in_rMembers.empty())
        return Type();
    std::vector<std::pair<std::string, dm::ItemID>> lMembers;
    lMembers.reserve(in_rMembers.size());
    for (const auto& [lName, lType] : in_rMembers) {
        if (!lType.IsDefined())
            return Type();
        lMembers.emplace_back(lName, ItemOf(lType));
    }
    const dm::ItemLibraryAccessor lLibrary = LibraryOf(in_rMembers.front().second);
    const dm::ItemID lStructTypeID = lLibrary.QueryStructTypeID(in_rName, lMembers);
    // Unlike for functors, a query without a result throws here, while a missing model gives an
    // undefined type.
    if (!lStructTypeID.IsValid())
        throw std::runtime_error("structTypeID.IsValid()");
    const dm::UnspecifiedAccessor lModel = lLibrary.GetModel(lStructTypeID);
    if (!lModel.IsValid())
        return Type();
    return GetType(dm::LowLevelTypeDescriptorAccessor(lModel));
}

Type TypeTable::GetStaticArrayType(const Type& in_rElement, std::uint64_t in_uCount) {
    // Handed back as it came, so an undefined element type leads to an undefined array type
    // without an exception.
    if (!in_rElement.IsDefined())
        return in_rElement;
    const dm::ItemLibraryAccessor lLibrary = LibraryOf(in_rElement);
    const dm::ItemID lStaticArrayTypeID = lLibrary.QueryStaticArrayTypeID(ItemOf(in_rElement), in_uCount);
    if (!lStaticArrayTypeID.IsValid())
        throw std::runtime_error("staticArrayTypeID.IsValid()");
    const dm::UnspecifiedAccessor lStaticArrayTypeUnspec = lLibrary.GetModel(lStaticArrayTypeID);
    if (!lStaticArrayTypeUnspec.IsValid())
        throw std::runtime_error("staticArrayTypeUnspec.IsValid()");
    return GetType(dm::LowLevelTypeDescriptorAccessor(lStaticArrayTypeUnspec));
}

// Replaces in_rTarget by in_rReplacement inside in_rSource. For a struct {a: T, b: {c: T}, d: U}
// with target T, the paths a and b.c are added and both structs are rebuilt, while d keeps its
// type. A source equal to the target gives the replacement itself and the root path; a source
// without the target comes back unchanged and adds no path.
Type TypeTable::MakeConversionType(const Type& in_rSource, const Type& in_rTarget, const Type& in_rReplacement,
                                   std::vector<TypePath>& out_rPaths) {
    if (!in_rSource.IsDefined())
        return in_rSource;

    struct Converted {
        Type mType;
        std::vector<TypePath> mPaths; // relative to the converted record
    };
    TypeTable* lSourceTable = in_rSource.GetTable();
    const auto lHasMembers = [](const Type& in_rType) { return in_rType.IsASimpleType() || in_rType.IsAStruct(); };
    // Members are converted by the member types; arrays by their element type.
    const auto lChildren = [&](const TypeRecord* in_pRecord, std::vector<const TypeRecord*>& out_rChildren) {
        const Type lType(lSourceTable, in_pRecord);
        if (!lType.IsDefined() || lType == in_rTarget)
            return;
        if (lHasMembers(lType)) {
            for (std::uint64_t i = 0; i < lType.GetElementCount(); ++i)
                out_rChildren.push_back(lType.GetMemberType(i));
        } else if (lType.IsAStaticArray()) {
            out_rChildren.push_back(lType.GetArrayElementType());
        }
    };
    // Converts one record from the results of its children, which it gets through in_resultOf.
    const auto lConvert = [&](const TypeRecord* in_pRecord, const auto& in_resultOf) {
        const Type lType(lSourceTable, in_pRecord);
        Converted lResult{lType, {}};
        if (!lType.IsDefined())
            return lResult;
        if (lType == in_rTarget) {
            lResult.mType = in_rReplacement;
            lResult.mPaths.push_back(TypePath::kRootPath);
            return lResult;
        }
        if (lHasMembers(lType)) {
            std::vector<std::pair<std::string, Type>> lMembers;
            for (std::uint64_t i = 0; i < lType.GetElementCount(); ++i) {
                const TypeElement& lElement = lType.GetMember(i);
                if (lElement.GetElementType() != TypeElement::StructMember)
                    throw std::runtime_error("GetElementType() == StructMember");
                const Converted& lMember = in_resultOf(lType.GetMemberType(i));
                lMembers.emplace_back(lElement.GetName(), lMember.mType);
                // The member's paths start at the member, so its element is put in front of each:
                // c found inside b becomes b.c.
                for (const TypePath& lPath : lMember.mPaths)
                    lResult.mPaths.push_back(TypePath::kRootPath + &lElement + lPath);
            }
            // A struct is rebuilt only if something inside it was replaced; otherwise it keeps its
            // original type and name.
            if (!lResult.mPaths.empty())
                lResult.mType = GetStructType("converted", lMembers);
        } else if (lType.IsAStaticArray()) {
            const Converted& lElementResult = in_resultOf(lType.GetArrayElementType());
            const std::uint64_t lCount = std::min(lType.GetMemberCount(), lType.GetElementCount());
            // Repeats the element type's paths for each array member: 3 members with 2 paths each
            // give 6. Without any path the loop ends at once, however long the array is.
            for (std::uint64_t i = 0; i < lCount && !lElementResult.mPaths.empty(); ++i)
                for (const TypePath& lPath : lElementResult.mPaths)
                    lResult.mPaths.push_back(TypePath::kRootPath + &lType.GetMember(i) + lPath);
        }
        return lResult;
    };
    Converted lResult = WalkTypeGraph<Converted>(in_rSource.GetRecord(), lChildren, lConvert);
    // Added after what the caller's list already holds; it is not cleared.
    out_rPaths.insert(out_rPaths.end(), lResult.mPaths.begin(), lResult.mPaths.end());
    return lResult.mType;
}

} // namespace quill::compiler::core
