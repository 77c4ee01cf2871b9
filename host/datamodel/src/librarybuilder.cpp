// LibraryBuilder: declaring types, checking and completing them, and building the library.
#include "quill/datamodel/librarybuilder.h"

#include <array>
#include <bit>
#include <limits>
#include <optional>
#include <set>

#include "buildfailure.h"
#include "itemdeclaration.h"
#include "libraryitems.h"
#include "texts.h"
#include "typelayout.h"
#include "uidhash.h"

namespace quill::datamodel {

using detail::ETypeForm;
using detail::kNoItem;
using detail::Quote;
using detail::TypeItem;

// Gives the message alone when no path is set, otherwise the two joined, as in "/types/2/name:
// duplicate type name ...".
std::string LibraryError::ToString() const { return mPath.empty() ? mMessage : mPath + ": " + mMessage; }

// Holds a type as the caller gave it: other types are still names, and numbers are wider than the
// item's fields, so a value out of range can be reported by TypeFiller instead of being cut off.
// Which fields matter depends on mForm.
struct LibraryBuilder::TypeDeclaration {
    // One call of TypeBuilder::Size. Size and alignment stay 64-bit and signed until FillLayouts
    // has checked their ranges, and mKey may be empty.
    struct Layout {
        std::uint32_t mCode;
        std::int64_t mSize;
        std::int64_t mAlignment;
        std::string mKey;
    };

    ETypeForm mForm;
    std::string mName;
    // Start of the path in error messages. Declare sets it from the declaration's position and
    // TypeBuilder::At may replace it; TypeFiller appends parts such as "/members/0".
    std::string mPath;
    NamedTypeList mMembers;
    // Values are 64-bit here so that FillEnumValues can refuse one that does not fit the 32 bits
    // of the item.
    std::vector<std::pair<std::string, std::int64_t>> mEnumValues;
    std::string mElement;
    std::uint64_t mCount = 0;
    std::string mTarget;
    std::string mReturnType;
    NamedTypeList mParameters;
    SIMDContainerSpec mContainer;
    std::vector<Layout> mLayouts;
    std::vector<std::string> mParents;
    // Optional, so that a field never set stays apart from one set to zero or to an empty text.
    // Without a category the item keeps its default of 0.
    std::optional<std::int64_t> mCategory;
    std::optional<std::string> mFolder;
    std::optional<std::string> mUid;
    std::optional<std::pair<std::string, std::string>> mNameParts;
    // Names of functor types in the order constructor, destructor, other, assignment; an empty
    // name means that function is not given.
    std::optional<std::array<std::string, 4>> mLifespan;
};

// Like the other setters, this only records its arguments; names are checked and resolved in
// LibraryBuilder::Build, so a member may name a type declared later. The returned copy carries the
// same builder pointer and index, so chained calls reach the same declaration, and the builder
// must outlive them.
TypeBuilder TypeBuilder::Member(std::string in_name, std::string in_type) {
    mBuilder->GetDeclaration(mIndex).mMembers.emplace_back(std::move(in_name), std::move(in_type));
    return *this;
}

// Adds a layout on each call. Two layouts for the same platform code are accepted here and refused
// in FillLayouts.
TypeBuilder TypeBuilder::Size(std::uint32_t in_platformCode, std::int64_t in_size, std::int64_t in_alignment,
                              std::string in_pathKey) {
    mBuilder->GetDeclaration(mIndex).mLayouts.push_back({in_platformCode, in_size, in_alignment, std::move(in_pathKey)});
    return *this;
}

TypeBuilder TypeBuilder::IsA(std::string in_parent) {
    mBuilder->GetDeclaration(mIndex).mParents.push_back(std::move(in_parent));
    return *this;
}

// Overwrites an earlier call, unlike Member, Size and IsA, which append.
TypeBuilder TypeBuilder::Category(std::int64_t in_category) {
    mBuilder->GetDeclaration(mIndex).mCategory = in_category;
    return *this;
}

TypeBuilder TypeBuilder::Folder(std::string in_folder) {
    mBuilder->GetDeclaration(mIndex).mFolder = std::move(in_folder);
    return *this;
}

TypeBuilder TypeBuilder::Uid(std::string in_uid) {
    mBuilder->GetDeclaration(mIndex).mUid = std::move(in_uid);
    return *this;
}

TypeBuilder TypeBuilder::NameParts(std::string in_qualified, std::string in_unqualified) {
    mBuilder->GetDeclaration(mIndex).mNameParts = std::make_pair(std::move(in_qualified), std::move(in_unqualified));
    return *this;
}

TypeBuilder TypeBuilder::Lifespan(std::string in_constructor, std::string in_destructor, std::string in_other,
                                  std::string in_assignment) {
    mBuilder->GetDeclaration(mIndex).mLifespan = {std::move(in_constructor), std::move(in_destructor),
                                                  std::move(in_other), std::move(in_assignment)};
    return *this;
}

// Replaces the whole path set by Declare, so errors about this type then start with in_path
// instead of "/types/<index>".
TypeBuilder TypeBuilder::At(std::string in_path) {
    mBuilder->GetDeclaration(mIndex).mPath = std::move(in_path);
    return *this;
}

LibraryBuilder::LibraryBuilder() = default;
// Defined here, where TypeDeclaration is complete, since destroying the unique_ptr elements of
// mTypes needs the full type.
LibraryBuilder::~LibraryBuilder() = default;

// Does no bounds check: in_index must be one that Declare put into a TypeBuilder.
LibraryBuilder::TypeDeclaration& LibraryBuilder::GetDeclaration(std::size_t in_index) { return *mTypes[in_index]; }

// Takes ownership and appends. The path uses the size before the append and the builder the size
// after it minus one, so both name the same position: the first declaration gets "/types/0" and
// index 0.
TypeBuilder LibraryBuilder::Declare(std::unique_ptr<TypeDeclaration> in_declaration) {
    in_declaration->mPath = "/types/" + std::to_string(mTypes.size());
    mTypes.push_back(std::move(in_declaration));
    return TypeBuilder(this, mTypes.size() - 1);
}

namespace {

// Leaves mPath empty; it is set when the declaration passes through Declare.
std::unique_ptr<LibraryBuilder::TypeDeclaration> NewDeclaration(ETypeForm in_form, std::string in_name) {
    auto declaration = std::make_unique<LibraryBuilder::TypeDeclaration>();
    declaration->mForm = in_form;
    declaration->mName = std::move(in_name);
    return declaration;
}

} // namespace

TypeBuilder LibraryBuilder::Simple(std::string in_name) { return Declare(NewDeclaration(ETypeForm::Opaque, std::move(in_name))); }

TypeBuilder LibraryBuilder::Enum(std::string in_name, std::vector<std::pair<std::string, std::int64_t>> in_values) {
    auto declaration = NewDeclaration(ETypeForm::Enum, std::move(in_name));
    declaration->mEnumValues = std::move(in_values);
    return Declare(std::move(declaration));
}

TypeBuilder LibraryBuilder::Struct(std::string in_name) { return Declare(NewDeclaration(ETypeForm::Struct, std::move(in_name))); }

TypeBuilder LibraryBuilder::StaticArray(std::string in_name, std::string in_element, std::uint64_t in_count) {
    auto declaration = NewDeclaration(ETypeForm::StaticArray, std::move(in_name));
    declaration->mElement = std::move(in_element);
    declaration->mCount = in_count;
    return Declare(std::move(declaration));
}

TypeBuilder LibraryBuilder::DynamicArray(std::string in_name, std::string in_element) {
    auto declaration = NewDeclaration(ETypeForm::DynamicArray, std::move(in_name));
    declaration->mElement = std::move(in_element);
    return Declare(std::move(declaration));
}

TypeBuilder LibraryBuilder::Reference(std::string in_name, std::string in_target) {
    auto declaration = NewDeclaration(ETypeForm::Reference, std::move(in_name));
    declaration->mTarget = std::move(in_target);
    return Declare(std::move(declaration));
}

TypeBuilder LibraryBuilder::Functor(std::string in_name, std::string in_returnType, NamedTypeList in_parameters) {
    auto declaration = NewDeclaration(ETypeForm::Functor, std::move(in_name));
    declaration->mReturnType = std::move(in_returnType);
    declaration->mParameters = std::move(in_parameters);
    return Declare(std::move(declaration));
}

TypeBuilder LibraryBuilder::SIMDContainer(std::string in_name, SIMDContainerSpec in_spec) {
    auto declaration = NewDeclaration(ETypeForm::SIMDContainer, std::move(in_name));
    declaration->mContainer = std::move(in_spec);
    return Declare(std::move(declaration));
}

TypeBuilder LibraryBuilder::Ambiguous(std::string in_name) { return Declare(NewDeclaration(ETypeForm::Ambiguous, std::move(in_name))); }

TypeBuilder LibraryBuilder::Contradiction(std::string in_name) {
    return Declare(NewDeclaration(ETypeForm::Contradiction, std::move(in_name)));
}

namespace {

using detail::BuildFailure;
using detail::Fail;

// Builds the message only; callers test the name with IsIdentifier first.
std::string IdentifierRule(const std::string& in_what, const std::string& in_name) {
    return "invalid " + in_what + " " + Quote(in_name) + ": letters, digits and \"_\", not starting with a digit, at most " +
           std::to_string(detail::kMaxNameLength) + " bytes";
}

// Fills the items of the declarations: names resolved to items, every field checked.
class TypeFiller {
public:
    // Keeps references only, so the library, declaration and item must outlive the filler. In
    // Build it is a temporary used for a single Fill call.
    TypeFiller(ItemLibrary::Impl& io_rLibrary, const LibraryBuilder::TypeDeclaration& in_rDeclaration, TypeItem& io_rType)
        : mLibrary(io_rLibrary), mDeclaration(in_rDeclaration), mType(io_rType), mPath(in_rDeclaration.mPath) {}

    // Needs every declared type to be in the library already with its name and form, because
    // Resolve looks names up and the lifespan check reads the form of other types. It stops at the
    // first failure, which may leave the item half filled; Build then drops the whole library.
    void Fill() {
        FillMembers();
        FillEnumValues();
        switch (mType.mForm) {
        case ETypeForm::StaticArray:
            mType.mElement = Resolve(mDeclaration.mElement, mPath + "/element");
            // Tested before the count is charged to the library's total, so an oversized count
            // never reaches that sum. The limit is 65536 for one array and 1048576 for the
            // library, so sixteen arrays of the largest count add up to the total.
            if (mDeclaration.mCount > detail::kMaxStaticArrayCount)
                Fail(mPath + "/count", "the count " + std::to_string(mDeclaration.mCount) + " is above the limit of " +
                                           std::to_string(detail::kMaxStaticArrayCount));
            if (!mLibrary.TakeStaticArrayElements(mDeclaration.mCount))
                Fail(mPath + "/count", "the static arrays of the library hold more than " +
                                           std::to_string(detail::kMaxStaticArrayElements) + " elements in all");
            mType.mCount = mDeclaration.mCount;
            break;
        case ETypeForm::DynamicArray: mType.mElement = Resolve(mDeclaration.mElement, mPath + "/element"); break;
        case ETypeForm::Reference: mType.mReferenced = Resolve(mDeclaration.mTarget, mPath + "/target"); break;
        case ETypeForm::Functor:
            mType.mReturnType = Resolve(mDeclaration.mReturnType, mPath + "/returns");
            mType.mParameters = ResolveNamedTypes(mDeclaration.mParameters, "/parameters/", "parameter");
            break;
        case ETypeForm::SIMDContainer: FillContainer(); break;
        default: break;
        }
        FillLayouts();
        for (std::size_t i = 0; i < mDeclaration.mParents.size(); ++i) {
            const std::string path = mPath + "/isA/" + std::to_string(i);
            const std::uint32_t parent = Resolve(mDeclaration.mParents[i], path);
            // Compares resolved indices with the direct parents taken so far. A type that names
            // itself as parent passes here and is caught by the IsA cycle search in Build.
            for (std::uint32_t known : mType.mParents)
                if (known == parent)
                    Fail(path, "IsA parent " + Quote(mDeclaration.mParents[i]) + " is given twice");
            mType.mParents.push_back(parent);
        }
        if (mDeclaration.mCategory) {
            // The range is tested on the 64-bit value, before the cast could turn a negative or
            // huge number into a valid category.
            if (*mDeclaration.mCategory < 0 || *mDeclaration.mCategory > 3)
                Fail(mPath + "/category", "invalid category " + std::to_string(*mDeclaration.mCategory) + " (0 to 3)");
            mType.mCategory = static_cast<std::uint32_t>(*mDeclaration.mCategory);
        }
        FillNames();
        if (mDeclaration.mLifespan) {
            static const char* const kFunctions[] = {"constructor", "destructor", "other", "assignment"};
            // Position i ties the given name, the path part and the slot of mLifespan together, so
            // kFunctions must keep the order of LifespanView. A skipped slot keeps kNoItem.
            for (std::size_t i = 0; i < 4; ++i) {
                const std::string& name = (*mDeclaration.mLifespan)[i];
                if (name.empty())
                    continue;
                const std::string path = mPath + "/lifespan/" + kFunctions[i];
                mType.mLifespan[i] = Resolve(name, path);
                // Works for functors declared later too, since Build sets the form when it adds
                // the item, before any Fill runs.
                if (mLibrary.GetType(mType.mLifespan[i]).mForm != ETypeForm::Functor)
                    Fail(path, "type " + Quote(name) + " is not a functor type");
            }
        }
    }

private:
    // Turns a type name into its item index. A missing type is reported at in_path, the field that
    // names it, so kNoItem is not stored as if it were a type.
    std::uint32_t Resolve(const std::string& in_name, const std::string& in_path) const {
        const std::uint32_t index = mLibrary.FindTypeIndex(in_name);
        if (index == kNoItem)
            Fail(in_path, "unknown type " + Quote(in_name));
        return index;
    }

    // Shared by members and functor parameters: in_pathPart builds the path, as in
    // "/types/3/members/0", and in_what the wording. The order of the list is kept, and names must
    // be unique within it.
    std::vector<detail::NamedType> ResolveNamedTypes(const NamedTypeList& in_rList, const std::string& in_pathPart,
                                                     const std::string& in_what) const {
        std::vector<detail::NamedType> resolved;
        // Holds views into the strings of in_rList, which stays unchanged for as long as the set
        // lives.
        std::set<std::string_view> names;
        for (std::size_t i = 0; i < in_rList.size(); ++i) {
            const auto& [name, type] = in_rList[i];
            const std::string path = mPath + in_pathPart + std::to_string(i);
            if (!detail::IsIdentifier(name))
                Fail(path, IdentifierRule(in_what + " name", name));
            if (!names.insert(name).second)
                Fail(path, "duplicate " + in_what + " name " + Quote(name));
            resolved.push_back({name, Resolve(type, path)});
        }
        return resolved;
    }

    void FillMembers() {
        if (mDeclaration.mMembers.empty())
            return;
        // Reached only when members were given, so other forms pass as long as their list is
        // empty. Simple types may have members because they can be laid out from them.
        if (mType.mForm != ETypeForm::Struct && mType.mForm != ETypeForm::Opaque)
            Fail(mPath + "/members/0", "only struct and simple types have members");
        mType.mMembers = ResolveNamedTypes(mDeclaration.mMembers, "/members/", "member");
    }

    // Names must be unique, but two names may share a value. The loop does nothing for forms other
    // than enums, whose list stays empty.
    void FillEnumValues() {
        std::set<std::string_view> names;
        for (std::size_t i = 0; i < mDeclaration.mEnumValues.size(); ++i) {
            const auto& [name, value] = mDeclaration.mEnumValues[i];
            const std::string path = mPath + "/values/" + std::to_string(i);
            if (!detail::IsIdentifier(name))
                Fail(path, IdentifierRule("enum value name", name));
            if (!names.insert(name).second)
                Fail(path, "duplicate enum value name " + Quote(name));
            // Accepts -2147483648 to 2147483647, so the cast below keeps the value; 2147483648
            // fails.
            if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
                Fail(path, "the value " + std::to_string(value) + " does not fit 32 bits");
            mType.mEnumValues.push_back({name, static_cast<std::int32_t>(value)});
        }
    }

    void FillContainer() {
        const SIMDContainerSpec& spec = mDeclaration.mContainer;
        if (!detail::IsIdentifier(spec.mContainerName))
            Fail(mPath + "/container", IdentifierRule("container name", spec.mContainerName));
        if (!detail::IsIdentifier(spec.mShortName))
            Fail(mPath + "/shortName", IdentifierRule("short name", spec.mShortName));
        detail::SIMDContainerView& view = mType.mContainer;
        view.mContainerName = spec.mContainerName;
        view.mShortName = spec.mShortName;
        view.mElement = Resolve(spec.mElement, mPath + "/element");
        view.mIterator = Resolve(spec.mIterator, mPath + "/iterator");
        view.mValue = Resolve(spec.mValue, mPath + "/value");
        view.mWholeValueAccess = spec.mWholeValueAccess;
        view.mSingleton = spec.mSingleton;
    }

    // Checks run in an order where each relies on the ones before it: the size and alignment
    // ranges make the modulo and the 32-bit casts valid.
    void FillLayouts() {
        for (const auto& layout : mDeclaration.mLayouts) {
            const char* platform = GetPlatformName(layout.mCode);
            std::string key = layout.mKey;
            // Without a key from the caller, the path uses the platform's name, "default" for the
            // default code, or the digits of an unknown code, so even a refused code gets a
            // readable path.
            if (key.empty())
                key = platform != nullptr ? platform : layout.mCode == kDefaultPlatformCode ? "default" : std::to_string(layout.mCode);
            const std::string path = mPath + "/layout/" + detail::PointerToken(key);
            if (layout.mCode != kDefaultPlatformCode && platform == nullptr)
                Fail(path, "unknown platform code " + std::to_string(layout.mCode));
            // The sign is tested first, as a negative size would become a huge number in the cast
            // to unsigned.
            if (layout.mSize < 0 || static_cast<std::uint64_t>(layout.mSize) > detail::kMaxTypeSize)
                Fail(path, "invalid size " + std::to_string(layout.mSize) + " (0 to " + std::to_string(detail::kMaxTypeSize) + ")");
            // The lower bound keeps zero out of the modulo below, and 2^30 is the largest power of
            // two a signed 32-bit value can hold.
            if (layout.mAlignment < 1 || layout.mAlignment > (std::int64_t{1} << 30) ||
                !std::has_single_bit(static_cast<std::uint64_t>(layout.mAlignment)))
                Fail(path, "invalid alignment " + std::to_string(layout.mAlignment) + " (a power of two up to 2^30)");
            // For example size 12 with alignment 8 leaves 4 and fails, while 16 passes. Size 0
            // passes with any valid alignment.
            if (layout.mSize % layout.mAlignment != 0)
                Fail(path, "the size " + std::to_string(layout.mSize) + " is not a multiple of the alignment " +
                               std::to_string(layout.mAlignment));
            const detail::Layout value{static_cast<std::int32_t>(layout.mSize), static_cast<std::int32_t>(layout.mAlignment)};
            // emplace does not replace an existing entry, so a second layout for the same code
            // fails even when it equals the first.
            if (!mType.mLayoutOverrides.emplace(layout.mCode, value).second)
                Fail(path, "the layout for " + (platform != nullptr ? std::string(platform) : "every platform") +
                               " is given twice");
        }
    }

    // Derives the C++ names from folder and type name unless both were given. Folder "Anim/Core"
    // and type "Pose" give the qualified name "Anim::Core::Pose" and the unqualified name "Pose".
    void FillNames() {
        std::string cppScope;
        if (mDeclaration.mFolder && !mDeclaration.mFolder->empty()) {
            const std::string& folder = *mDeclaration.mFolder;
            std::size_t start = 0;
            std::size_t segments = 0;
            while (true) {
                const std::size_t end = folder.find('/', start);
                const std::string segment = folder.substr(start, end == std::string::npos ? std::string::npos : end - start);
                // A leading, doubled or trailing slash yields an empty segment, which goes through
                // the same check. The counter rises only for valid names, and the 33rd fails.
                if (!detail::IsIdentifier(segment) || ++segments > 32)
                    Fail(mPath + "/folder", "invalid folder " + Quote(folder) +
                                                ": up to 32 names of letters, digits and \"_\", joined by \"/\"");
                cppScope += segment + "::";
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            mType.mFolder = folder;
        }
        // Given names replace the derived ones completely; the folder is still checked and stored,
        // but adds no scope to them.
        if (mDeclaration.mNameParts) {
            const auto& [qualified, unqualified] = *mDeclaration.mNameParts;
            if (!detail::IsPlainText(qualified) || !detail::IsPlainText(unqualified))
                Fail(mPath + "/cppName", "C++ names must be non-empty texts without control characters, at most " +
                                             std::to_string(detail::kMaxTextLength) + " bytes");
            mType.mQualifiedName = qualified;
            mType.mUnqualifiedName = unqualified;
        } else {
            mType.mQualifiedName = cppScope + mType.mName;
            mType.mUnqualifiedName = mType.mName;
        }
    }

    ItemLibrary::Impl& mLibrary;
    const LibraryBuilder::TypeDeclaration& mDeclaration;
    TypeItem& mType;
    const std::string& mPath;
};

// A step from one type to another for RejectCycles, with the path of the field that causes it, so
// that an error can point at that field.
struct Edge {
    std::uint32_t mTarget;
    std::string mPath;
};

// Depth-first search over the items from in_first on (earlier items have no edges); fails on the
// first cycle found, naming the path of the edge that closes it. Appends the items in post-order
// (every item after the items it leads to) when out_pOrder is given.
template <class Edges>
void RejectCycles(const ItemLibrary::Impl& in_rLibrary, std::uint32_t in_first, const std::string& in_what,
                  Edges in_edges, std::vector<std::uint32_t>* out_pOrder = nullptr) {
    // kNew is not visited, kOpen is on the current search path, kDone is finished with everything
    // it leads to. Meeting an open item again means a cycle; meeting a done one does not.
    enum : std::uint8_t { kNew, kOpen, kDone };
    const auto count = static_cast<std::uint32_t>(in_rLibrary.GetItemCount());
    std::vector<std::uint8_t> state(count, kNew);
    // Stores an item's edges and the position of the next one, so the search can resume there
    // after a deeper item is finished. Keeping frames in a vector means a long chain of types does
    // not deepen the call stack.
    struct Frame {
        std::uint32_t mNode;
        std::vector<Edge> mEdges;
        std::size_t mNext = 0;
    };
    for (std::uint32_t start = in_first; start < count; ++start) {
        if (state[start] != kNew)
            continue;
        std::vector<Frame> stack;
        stack.push_back({start, in_edges(in_rLibrary.GetType(start)), 0});
        state[start] = kOpen;
        while (!stack.empty()) {
            Frame& frame = stack.back();
            // No edges are left, so whatever this item leads to is already in out_pOrder;
            // appending it now gives the post-order.
            if (frame.mNext == frame.mEdges.size()) {
                state[frame.mNode] = kDone;
                if (out_pOrder != nullptr)
                    out_pOrder->push_back(frame.mNode);
                stack.pop_back();
                continue;
            }
            // Copied with mNext already advanced, so the search continues with the following edge
            // later. The push_back below may move the frames, so the reference frame must not be
            // used after it.
            const Edge edge = frame.mEdges[frame.mNext++];
            // Skipping done items lets two members share a type without a false cycle, and keeps
            // an item from entering the order twice.
            if (edge.mTarget < in_first || state[edge.mTarget] == kDone)
                continue;
            if (state[edge.mTarget] == kOpen) {
                std::vector<std::uint32_t> cycle;
                // Collects the frames from the one that holds the target up to the top; the target
                // is then added again to close the loop. With A, B, C on the stack and an edge
                // from C to B, the text reads "B -> C -> B".
                for (const Frame& open : stack)
                    if (!cycle.empty() || open.mNode == edge.mTarget)
                        cycle.push_back(open.mNode);
                cycle.push_back(edge.mTarget);
                // Long cycles are shown by their ends.
                constexpr std::size_t kShown = 4;
                std::string text;
                for (std::size_t i = 0; i < cycle.size(); ++i) {
                    // Applies from ten entries on. With 12, entries 0 to 3 are shown, then "(4
                    // more)", and i is set to 7 so that the loop's increment goes on with 8 to 11.
                    if (cycle.size() > 2 * kShown + 1 && i == kShown) {
                        text += " -> ... (" + std::to_string(cycle.size() - 2 * kShown) + " more)";
                        i = cycle.size() - kShown - 1;
                        continue;
                    }
                    text += (i == 0 ? "" : " -> ") + in_rLibrary.GetType(cycle[i]).mName;
                }
                Fail(edge.mPath, in_what + ": " + text);
            }
            state[edge.mTarget] = kOpen;
            stack.push_back({edge.mTarget, in_edges(in_rLibrary.GetType(edge.mTarget)), 0});
        }
    }
}

// Looks at the member names only, not at their types. Needs the members of the iterator type to be
// filled, so Build calls it after all TypeFiller runs.
void CheckIterator(const ItemLibrary::Impl& in_rLibrary, const TypeItem& in_rContainer, const std::string& in_path) {
    const TypeItem& iterator = in_rLibrary.GetType(in_rContainer.mContainer.mIterator);
    bool hasId = false;
    bool hasParent = false;
    for (const detail::NamedType& member : iterator.mMembers) {
        hasId = hasId || member.mName == "m_id";
        hasParent = hasParent || member.mName == "m_parentContainer";
    }
    if (iterator.mForm != ETypeForm::Struct || !hasId || !hasParent)
        Fail(in_path + "/iterator", "the iterator type " + Quote(iterator.mName) +
                                        " is not a struct with the members \"m_id\" and \"m_parentContainer\"");
}

} // namespace

// Runs in passes over all declarations: add the items, fill them, check iterators, reject cycles,
// finish the types, then build the other items. Each pass relies on the earlier ones being
// complete for every type. The first BuildFailure ends the build and gives a result without a
// library.
LibraryResult LibraryBuilder::Build() const {
    std::unique_ptr<ItemLibrary> library = detail::LibraryFactory::Create(mAnimationDelta, mControllerTypes);
    ItemLibrary::Impl& impl = library->GetImpl();
    // Number of items the library starts with. Declaration i becomes item first + i, so with 20
    // items present declaration 3 is item 23. The loops below and pathOf rely on this, so nothing
    // else may be added between the declared types.
    const auto first = static_cast<std::uint32_t>(impl.GetItemCount());
    try {
        // Names and UIDs first, so that declarations can refer to each other in any order.
        for (const auto& declaration : mTypes) {
            const std::string& path = declaration->mPath;
            if (!detail::IsIdentifier(declaration->mName))
                Fail(path + "/name", IdentifierRule("type name", declaration->mName));
            // Also catches a clash with a type the library already held before the first
            // declaration.
            if (impl.FindTypeIndex(declaration->mName) != kNoItem)
                Fail(path + "/name", "duplicate type name " + Quote(declaration->mName));
            ItemID id;
            if (declaration->mUid) {
                id = ItemID(LibType::gType, declaration->mUid->c_str());
                // c_str() is read up to its first null character, so comparing the size of the
                // whole string refuses a text that carries more after one.
                if (!id.IsValid() || declaration->mUid->size() != ItemID::kUIDTextLength)
                    Fail(path + "/uid", "invalid UID " + Quote(*declaration->mUid) +
                                            " (36 characters \"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\", not all zero)");
            } else {
                // Without a given UID, the UID is made from the prefix and the type name, so
                // renaming such a type changes what its UID is made from.
                id = ItemID(LibType::gType, detail::MakeNameBasedUID(std::string(detail::kTypeUIDPrefix) + declaration->mName));
            }
            // Two items must not share a UID. The error points at "/uid" when one was given and at
            // "/name" otherwise, since the name then decided the UID.
            if (const detail::Item* other = impl.FindItemByUID(id.GetUID()))
                Fail(path + (declaration->mUid ? "/uid" : "/name"),
                     "the UID " + id.GetUIDString() + " is already the UID of type " + Quote(other->mName));
            // Sets just identity, name and form. Fields that refer to other types wait for the
            // next loop, when every name can be found.
            auto type = std::make_unique<TypeItem>();
            type->mID = id;
            type->mUIDText = id.GetUIDString();
            type->mName = declaration->mName;
            type->mForm = declaration->mForm;
            impl.AddItem(std::move(type));
        }
        for (std::size_t i = 0; i < mTypes.size(); ++i)
            TypeFiller(impl, *mTypes[i], impl.GetMutableType(first + static_cast<std::uint32_t>(i))).Fill();
        // A loop of its own because an iterator type may be declared after its container, and its
        // members are known only once every type is filled.
        for (std::size_t i = 0; i < mTypes.size(); ++i) {
            const TypeItem& type = impl.GetType(first + static_cast<std::uint32_t>(i));
            if (type.mForm == ETypeForm::SIMDContainer)
                CheckIterator(impl, type, mTypes[i]->mPath);
        }

        // Maps an item back to its declaration. Valid only for declared types: for an item below
        // first the subtraction would wrap around.
        const auto pathOf = [&](const TypeItem& in_rType) -> const std::string& { return mTypes[in_rType.mIndex - first]->mPath; };
        std::vector<std::uint32_t> order;
        // Follows containment by value, where a cycle would leave no finite size. Dynamic array
        // elements and reference targets give no edges, so a struct that reaches itself through
        // them passes this search, and the order promises nothing about them.
        RejectCycles(
            impl, first, "a type contains itself",
            [&](const TypeItem& in_rType) {
                std::vector<Edge> edges;
                for (std::size_t m = 0; m < in_rType.mMembers.size(); ++m)
                    edges.push_back({in_rType.mMembers[m].mType, pathOf(in_rType) + "/members/" + std::to_string(m)});
                if (in_rType.mForm == ETypeForm::StaticArray)
                    edges.push_back({in_rType.mElement, pathOf(in_rType) + "/element"});
                return edges;
            },
            &order);
        // Searched apart from containment, so a type may have its own parent as a member without
        // counting as a cycle.
        RejectCycles(impl, first, "IsA cycle", [&](const TypeItem& in_rType) {
            std::vector<Edge> edges;
            for (std::size_t p = 0; p < in_rType.mParents.size(); ++p)
                edges.push_back({in_rType.mParents[p], pathOf(in_rType) + "/isA/" + std::to_string(p)});
            return edges;
        });
        // Other forms give no edges, so this finds only chains made of references alone. A struct
        // with a member that refers back to the struct is accepted.
        RejectCycles(impl, first, "a reference refers to itself", [&](const TypeItem& in_rType) {
            std::vector<Edge> edges;
            if (in_rType.mForm == ETypeForm::Reference)
                edges.push_back({in_rType.mReferenced, pathOf(in_rType) + "/target"});
            return edges;
        });
        // Only containers whose element is again a container form a chain here; an element of
        // another form ends it.
        RejectCycles(impl, first, "a SIMD container holds itself", [&](const TypeItem& in_rType) {
            std::vector<Edge> edges;
            if (in_rType.mForm == ETypeForm::SIMDContainer)
                edges.push_back({in_rType.mContainer.mElement, pathOf(in_rType) + "/element"});
            return edges;
        });

        // The post-order finishes members and static array elements before the types that contain
        // them, so their layouts can be used. In declaration order, a struct declared before its
        // member's type would come too early.
        for (std::uint32_t index : order) {
            // A non-empty text means failure. It carries no path of its own, so the declaration's
            // path is added here.
            const std::string error = detail::FinishType(impl, impl.GetMutableType(index));
            if (!error.empty())
                Fail(mTypes[index - first]->mPath, error);
        }
        // Runs last, when the declared types are complete and finished. It stays inside the try
        // block so that a BuildFailure there also becomes a result.
        BuildItems(impl);
    } catch (BuildFailure& failure) {
        // The partly built library is still owned by the local pointer and is destroyed on return,
        // so callers never receive it. Exceptions of other types are not caught here and pass on
        // to the caller.
        return LibraryResult{nullptr, std::move(failure.mError)};
    }
    return LibraryResult{std::move(library), {}};
}

} // namespace quill::datamodel
