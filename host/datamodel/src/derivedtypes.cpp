// Find-or-create of functor, struct and static array types asked for by the compiler.

#include <set>

#include "libraryitems.h"
#include "quill/datamodel/itemlibrary.h"
#include "texts.h"
#include "typelayout.h"
#include "uidhash.h"

namespace quill::datamodel {

namespace {

using detail::TypeItem;
using NamedItems = std::vector<std::pair<std::string, ItemID>>;

std::string HexDigits(const ItemID::UID& in_rUID) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::uint8_t byte : in_rUID) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

// Resolves the named types of a request: names plain texts and distinct, types in the library.
// Fills the canonical text (names quoted, types by UID) and the display text (names of types).
bool ResolveNamedItems(const ItemLibrary::Impl& in_rLibrary, const NamedItems& in_rItems,
                       std::vector<detail::NamedType>& out_rResolved, std::string& io_rRequest,
                       std::string& io_rDisplay) {
    std::set<std::string_view> names;
    for (std::size_t i = 0; i < in_rItems.size(); ++i) {
        const auto& [name, id] = in_rItems[i];
        const auto* type = dynamic_cast<const TypeItem*>(in_rLibrary.FindItem(id));
        if (type == nullptr || !detail::IsPlainText(name) || !names.insert(name).second)
            return false;
        out_rResolved.push_back({name, type->mIndex});
        io_rRequest += detail::Quote(name) + "=" + type->mUIDText + ";";
        if (i != 0)
            io_rDisplay += ',';
        io_rDisplay += detail::NameText(name);
        io_rDisplay += ':';
        io_rDisplay += type->mName;
    }
    return true;
}

// The namespace in which generated C++ programs declare the struct types they define themselves.
constexpr const char* kGeneratedNamespace = "_quill_generated_::";

// The type made for a request, or the one made before for an equal request. Invalid when the
// type cannot be made. A non-empty C++ prefix spells the type as the prefix and its UID digits,
// qualified by in_cppNamespace.
ItemID FindOrCreate(ItemLibrary::Impl& io_rLibrary, const std::string& in_request, std::unique_ptr<TypeItem> in_type,
                    const std::string& in_cppPrefix = {}, const std::string& in_cppNamespace = {}) {
    const std::uint32_t existing = io_rLibrary.FindDerived(in_request);
    if (existing != detail::kNoItem)
        return io_rLibrary.GetType(existing).mID;
    const ItemID::UID uid = detail::MakeNameBasedUID(std::string(detail::kDerivedTypeUIDPrefix) + in_request);
    if (io_rLibrary.FindItemByUID(uid) != nullptr || io_rLibrary.FindTypeIndex(in_type->mName) != detail::kNoItem)
        return {};
    in_type->mID = ItemID(LibType::gType, uid);
    in_type->mUIDText = in_type->mID.GetUIDString();
    if (!in_cppPrefix.empty()) {
        in_type->mUnqualifiedName = in_cppPrefix + HexDigits(uid);
        in_type->mQualifiedName = in_cppNamespace + in_type->mUnqualifiedName;
    }
    if (in_type->mForm == detail::ETypeForm::StaticArray && !io_rLibrary.TakeStaticArrayElements(in_type->mCount))
        return {};
    if (!detail::FinishType(io_rLibrary, *in_type).empty())
        return {};
    const ItemID id = in_type->mID;
    io_rLibrary.AddDerived(in_request, io_rLibrary.AddItem(std::move(in_type)));
    return id;
}

const TypeItem* FindType(const ItemLibrary::Impl& in_rLibrary, const ItemID& in_rID) {
    return dynamic_cast<const TypeItem*>(in_rLibrary.FindItem(in_rID));
}

} // namespace

ItemID ItemLibraryAccessor::QueryFunctorTypeID(const ItemID& in_rReturnType, const NamedItems& in_rParameters) const {
    if (mLibrary == nullptr)
        return {};
    ItemLibrary::Impl& library = mLibrary->GetImpl();
    const TypeItem* returnType = FindType(library, in_rReturnType);
    if (returnType == nullptr)
        return {};
    auto type = std::make_unique<TypeItem>();
    type->mForm = detail::ETypeForm::Functor;
    type->mReturnType = returnType->mIndex;
    std::string request = "functor(";
    std::string display = "(";
    if (!ResolveNamedItems(library, in_rParameters, type->mParameters, request, display))
        return {};
    request += ")->" + returnType->mUIDText;
    type->mName = display + ")->" + returnType->mName;
    return FindOrCreate(library, request, std::move(type), "Functor_");
}

ItemID ItemLibraryAccessor::QueryStructTypeID(const std::string& in_rName, const NamedItems& in_rMembers) const {
    if (mLibrary == nullptr || !detail::IsPlainText(in_rName))
        return {};
    ItemLibrary::Impl& library = mLibrary->GetImpl();
    auto type = std::make_unique<TypeItem>();
    type->mForm = detail::ETypeForm::Struct;
    std::string request = "struct" + detail::Quote(in_rName) + "{";
    std::string display = detail::NameText(in_rName) + "{";
    if (!ResolveNamedItems(library, in_rMembers, type->mMembers, request, display))
        return {};
    type->mName = display + "}";
    // A struct that generated C++ code defines itself.
    type->mCategory = 3;
    return FindOrCreate(library, request + "}", std::move(type),
                        (detail::IsIdentifier(in_rName) ? in_rName : std::string("Struct")) + "_", kGeneratedNamespace);
}

ItemID ItemLibraryAccessor::QueryStaticArrayTypeID(const ItemID& in_rElementType, std::uint64_t in_count) const {
    if (mLibrary == nullptr || in_count > detail::kMaxStaticArrayCount)
        return {};
    ItemLibrary::Impl& library = mLibrary->GetImpl();
    const TypeItem* element = FindType(library, in_rElementType);
    if (element == nullptr)
        return {};
    auto type = std::make_unique<TypeItem>();
    type->mForm = detail::ETypeForm::StaticArray;
    type->mElement = element->mIndex;
    type->mCount = in_count;
    const std::string count = std::to_string(in_count);
    type->mName = element->mName + "[" + count + "]";
    type->mQualifiedName = "std::array<" + element->mQualifiedName + ", " + count + ">";
    type->mUnqualifiedName = type->mQualifiedName;
    return FindOrCreate(library, "array" + element->mUIDText + "[" + count + "]", std::move(type));
}

} // namespace quill::datamodel
