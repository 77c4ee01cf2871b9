// DataIDs: element lists shared until changed, with comparison, tags and readable names.
#include "quillcompiler/dataid.h"

#include <algorithm>
#include <stdexcept>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quillcompiler/core/values/displaypath.h"

namespace quill::compiler::core {

// ---- DataID::DataIDElem

DataID::DataIDElem::DataIDElem() : mInstanceNumber(0) { mDataIDTypeTag = CompilerCore; }

// The front-end ID brings its own type tag, which stays when the internal tag is empty; any other
// text turns the element into a CompilerCore one.
DataID::DataIDElem::DataIDElem(const dmfrontend::DataID& in_rFrontEndID, const sharedstring& in_rInternalTag)
    : dmfrontend::DataID(in_rFrontEndID), mInstanceNumber(0) {
    *this += in_rInternalTag;
    CheckTagInvariant();
}

DataID::DataIDElem::DataIDElem(const sharedstring& in_rInternalTag) : mInstanceNumber(0) {
    *this += in_rInternalTag;
    CheckTagInvariant();
}

DataID::DataIDElem::DataIDElem(const DataIDElem& in_rOther) = default;

DataID::DataIDElem& DataID::DataIDElem::operator=(const DataIDElem& in_rOther) = default;

// An element with an internal tag must carry the CompilerCore type tag. The reverse isn't
// required: a CompilerCore element may have no internal tag.
void DataID::DataIDElem::CheckTagInvariant() const {
    if (!(mInternalTag.empty() || mDataIDTypeTag == CompilerCore))
        throw std::runtime_error("mInternalTag.empty() || mDataIDTypeTag == CompilerCore");
}

DataID::DataIDElem& DataID::DataIDElem::operator+=(const sharedstring& in_rText) {
    // Returning early matters: adding nothing must not turn a front-end element into a
    // CompilerCore one.
    if (in_rText.empty()) return *this;
    mInternalTag += in_rText;
    mDataIDTypeTag = CompilerCore;
    return *this;
}

DataID::DataIDElem DataID::DataIDElem::operator+(const sharedstring& in_rText) const {
    DataIDElem lCopy(*this);
    lCopy += sharedstring(static_cast<const std::string&>(in_rText));
    return lCopy;
}

// The instance number decides first, then the front-end part, then the internal tag. An element
// with instance number 1 therefore comes before one with 2, whatever their tags.
int DataID::DataIDElem::Compare(const DataIDElem& in_rOther) const {
    if (mInstanceNumber != in_rOther.mInstanceNumber)
        return mInstanceNumber < in_rOther.mInstanceNumber ? -1 : 1;
    const int lFrontEndOrder = dmfrontend::DataID::Compare(in_rOther);
    if (lFrontEndOrder != 0) return lFrontEndOrder;
    return mInternalTag.compare(in_rOther.mInternalTag);
}

bool DataID::DataIDElem::IsValid() const { return !mInternalTag.empty() || dmfrontend::DataID::IsValid(); }

// Tag "x" with instance number 0 gives "x_0"; a valid element without an internal tag gives just
// "_0". An invalid element gets a fixed text here, where the two longer names below throw.
sharedstring DataID::DataIDElem::GetCompositePostfix() const {
    if (!IsValid()) return sharedstring("InvalidData");
    return mInternalTag + ("_" + std::to_string(mInstanceNumber));
}

// Joins the serialised LibRef, the front-end postfix and the composite postfix with nothing
// between them. The separator is ignored at this level; DataID::GetCompilerTag puts it between
// elements.
sharedstring DataID::DataIDElem::GetCompilerTag(const char* /*in_pSeparator*/) const {
    if (!IsValid()) throw std::runtime_error("IsValid()");
    std::string lTag = mLibRef.Serialize();
    lTag += static_cast<const std::string&>(mPostfix);
    lTag += static_cast<const std::string&>(GetCompositePostfix());
    return sharedstring(lTag);
}

sharedstring DataID::DataIDElem::GetUserFriendlyName(const quill::datamodel::ItemLibraryAccessor& in_rLibrary,
                                                    const char* in_pSeparator, bool in_bWithTags) const {
    if (!IsValid()) throw std::runtime_error("IsValid()");
    const quill::datamodel::ItemLibraryAccessor lLibrary(in_rLibrary);
    std::string lPath;
    // Without tags, an element that stands for a port names it; with tags its postfix shows it.
    if (in_bWithTags)
        dmfrontend::GetItemDisplayPath(lPath, lLibrary.GetAccessorFromLibRef(mLibRef), in_pSeparator);
    else
        dmfrontend::GetDataDisplayPath(lPath, lLibrary.GetAccessorFromLibRef(mLibRef),
                                       static_cast<const std::string&>(mPostfix), in_pSeparator);
    // An element for which the library yields no display path is still named, by its internal tag
    // and instance number.
    if (lPath.empty()) return GetCompositePostfix();
    if (in_bWithTags) {
        lPath += "[FrontEndTag: ";
        lPath += static_cast<const std::string&>(mPostfix);
        lPath += "] [CompilerCoreTag: ";
        lPath += static_cast<const std::string&>(GetCompositePostfix());
        lPath += "]";
    }
    return sharedstring(lPath);
}

// ---- DataID

namespace {

// The result depends on the order of the calls, so the same elements in another order are normally
// hashed differently.
std::size_t CombineHash(std::size_t in_seed, std::size_t in_value) {
    return in_seed ^ (in_value + 0x9e3779b97f4a7c15ull + (in_seed << 6) + (in_seed >> 2));
}

std::size_t TextHash(const sharedstring& in_rText) {
    return std::hash<std::string_view>()(std::string_view(in_rText.c_str(), in_rText.size()));
}

// Equal elements hash alike. Of the LibRef only its depth and innermost reference count, so that
// the hash costs the same however deep the item sits.
std::size_t ElementHash(const DataID::DataIDElem& in_rElement) {
    std::size_t lHash = CombineHash(in_rElement.GetInstanceNumber(), in_rElement.GetTypeTag());
    lHash = CombineHash(lHash, TextHash(in_rElement.GetPostfix()));
    lHash = CombineHash(lHash, TextHash(in_rElement.GetFrontEndPostfix()));
    const quill::datamodel::LibRef& rLibRef = in_rElement.GetLibRef();
    lHash = CombineHash(lHash, rLibRef.GetRefCount());
    // An empty LibRef has no innermost reference, and the index GetRefCount() - 1 would wrap
    // around.
    if (!rLibRef.IsEmpty()) {
        const quill::datamodel::LibRef::Element& rInner = rLibRef.GetRef(rLibRef.GetRefCount() - 1);
        lHash = CombineHash(lHash, rInner.mItemID.GetType());
        for (const std::uint8_t lByte : rInner.mItemID.GetUID())
            lHash = CombineHash(lHash, lByte);
        lHash = CombineHash(lHash, rInner.mLocalID);
    }
    return lHash;
}

} // namespace

// The entries are never changed once made; a DataID that shares one shares everything before it.
struct DataID::Relation {
    // The initialisers read mPrevious and mElement after the arguments were moved into them, so
    // those two must stay declared before the count, the type tag and the hash. Count, highest
    // type tag and hash are each derived from the previous entry's, which makes adding an entry
    // cost the same however long the list is.
    Relation(std::shared_ptr<const Relation> in_pPrevious, std::shared_ptr<const DataIDElem> in_pElement)
        : mPrevious(std::move(in_pPrevious)),
          mElement(std::move(in_pElement)),
          mCount(mPrevious ? mPrevious->mCount + 1 : 1),
          mMaxTypeTag(std::max(mPrevious ? mPrevious->mMaxTypeTag : std::uint32_t(FrontEnd), mElement->GetTypeTag())),
          mHash(CombineHash(mPrevious ? mPrevious->mHash : 0, ElementHash(*mElement))) {}
    Relation(const Relation&) = delete;
    Relation& operator=(const Relation&) = delete;
    // Releases the entries before it one after the other: a long list must not unwind through
    // nested destructors.
    ~Relation() {
        // Each pass takes an entry's predecessor out before the entry itself is released, so its
        // own destructor finds nothing left to follow. The loop stops at the first entry that
        // something else still holds, because that one must keep its predecessors.
        std::shared_ptr<const Relation> lPrevious = std::move(mPrevious);
        while (lPrevious && lPrevious.use_count() == 1)
            lPrevious = std::move(lPrevious->mPrevious);
    }

    // Mutable only so that the destructor can move it out of entries that are held as const.
    mutable std::shared_ptr<const Relation> mPrevious;
    std::shared_ptr<const DataIDElem> mElement;
    std::size_t mCount;
    std::uint32_t mMaxTypeTag;
    std::size_t mHash; // of this element and all before it
};

// Holds no elements, so IsValid() is false. Being constant-initialised, it can be used by the
// initialisers of other static objects whatever their order.
constinit const DataID DataID::kInvalidDataID;

// Shares the other's entries, then replaces just the last one by a copy with the longer tag; the
// other DataID keeps its own last entry and is unchanged.
DataID::DataID(const DataID& in_rOtherDataID, const sharedstring& in_rPostfix) : mLast(in_rOtherDataID.mLast) {
    in_rOtherDataID.CheckValid("in_rOtherDataID.IsValid()");
    AppendPostfix(in_rPostfix);
    CheckValid("IsValid()");
}

DataID::DataID(const dmfrontend::DataID& in_rFrontEndID, const sharedstring& in_rInternalTag) {
    AppendRelation(DataIDElem(in_rFrontEndID, in_rInternalTag));
    CheckValid("IsValid()");
}

DataID::DataID(const sharedstring& in_rInternalTag) {
    AppendRelation(DataIDElem(in_rInternalTag));
    CheckValid("IsValid()");
}

DataID::~DataID() = default;

DataID& DataID::operator=(const DataID& in_rOther) {
    mLast = in_rOther.mLast;
    return *this;
}

// Swaps instead of releasing: the moved-from DataID ends up holding this one's former elements
// until it is destroyed or assigned.
DataID& DataID::operator=(DataID&& in_rOther) noexcept {
    mLast.swap(in_rOther.mLast);
    return *this;
}

DataID DataID::operator+(const DataID& in_rOther) const {
    in_rOther.CheckValid("in_rOther.IsValid()");
    DataID lCopy(*this);
    lCopy.CheckValid("copy.IsValid()");
    lCopy += in_rOther;
    lCopy.CheckValid("copy.IsValid()");
    return lCopy;
}

// Extends the last element's tag and adds no element: for one element tagged "a", adding "b" gives
// one element tagged "ab". WithElement("b") would give two elements, "a" and "b".
DataID DataID::operator+(const sharedstring& in_rPostfix) const {
    DataID lRet(*this, in_rPostfix);
    lRet.CheckValid("ret.IsValid()");
    return lRet;
}

// Appends the other's elements after this one's. The elements themselves are shared, but each
// needs a new entry here because an entry is tied to what comes before it.
DataID& DataID::operator+=(const DataID& in_rOther) {
    in_rOther.CheckValid("in_rOther.IsValid()");
    // The other's entries are found first: in_rOther may be this DataID.
    std::vector<std::shared_ptr<const DataIDElem>> lAdded;
    lAdded.reserve(in_rOther.GetElementCount());
    for (const Relation* lEntry = in_rOther.mLast.get(); lEntry != nullptr; lEntry = lEntry->mPrevious.get())
        lAdded.push_back(lEntry->mElement);
    // The entries were collected last to first, so they are added in reverse: [a, b] += [c, d]
    // collects d, c and then appends c, d, giving [a, b, c, d].
    for (auto lElement = lAdded.rbegin(); lElement != lAdded.rend(); ++lElement)
        mLast = std::make_shared<const Relation>(std::move(mLast), *lElement);
    CheckValid("IsValid()");
    return *this;
}

DataID& DataID::operator+=(const sharedstring& in_rPostfix) {
    AppendPostfix(in_rPostfix);
    CheckValid("IsValid()");
    return *this;
}

DataID DataID::WithElement(const sharedstring& in_rInternalTag) const {
    DataID lCopy(*this);
    lCopy.AppendElement(in_rInternalTag);
    return lCopy;
}

// Starts a new element after the last one, where += with a text extends the last one. It also
// works on a DataID without elements, which AppendPostfix refuses.
DataID& DataID::AppendElement(const sharedstring& in_rInternalTag) {
    AppendRelation(DataIDElem(in_rInternalTag));
    CheckValid("IsValid()");
    return *this;
}

// The shorter list comes first whatever it contains; lists of equal length are decided by the last
// element that differs. With instance numbers (2, 1) and (1, 2) the last elements are compared
// first, 1 < 2, so the first list is the smaller. The order is thus not the one of reading from
// the front.
int DataID::Compare(const DataID& in_rOther) const {
    const std::size_t lCount = GetElementCount();
    const std::size_t lOtherCount = in_rOther.GetElementCount();
    if (lCount != lOtherCount) return lCount < lOtherCount ? -1 : 1;
    // From the last element back; a shared entry shares everything before it too.
    const Relation* lEntry = mLast.get();
    const Relation* lOtherEntry = in_rOther.mLast.get();
    // Equal counts make both walks reach null together, so neither pointer is followed past its
    // end.
    for (; lEntry != lOtherEntry; lEntry = lEntry->mPrevious.get(), lOtherEntry = lOtherEntry->mPrevious.get()) {
        // Different entries can share one element, for instance after +=, and then need no
        // comparison.
        if (lEntry->mElement == lOtherEntry->mElement) continue;
        const int lOrder = lEntry->mElement->Compare(*lOtherEntry->mElement);
        if (lOrder != 0) return lOrder;
    }
    return 0;
}

// Read from the last entry, where it was computed when the entry was made. That holds because
// entries don't change: every edit makes a new entry and with it a new hash.
std::size_t DataID::Hash() const { return mLast ? mLast->mHash : 0; }

// Looks only at the last element; the validity of those before it is not checked again.
bool DataID::IsValid() const { return mLast && mLast->mElement->IsValid(); }

// The highest type tag among all elements, kept in the last entry, not the last element's own.
std::uint32_t DataID::GetDataIDTypeTag() const { return mLast ? mLast->mMaxTypeTag : std::uint32_t(FrontEnd); }

sharedstring DataID::GetFrontEndTag() const { return mLast ? mLast->mElement->GetFrontEndPostfix() : sharedstring(); }

sharedstring DataID::GetPostfix() const { return mLast ? mLast->mElement->GetPostfix() : sharedstring(); }

sharedstring DataID::GetCompositePostfix() const {
    return mLast ? mLast->mElement->GetCompositePostfix() : sharedstring("InvalidData");
}

// Works on a copy of the last element, since other DataIDs may share the original. It needs at
// least one element and throws otherwise.
void DataID::SetInstanceNumber(std::uint64_t in_InstanceNumber) {
    if (!mLast) throw std::runtime_error("IsValid()");
    DataIDElem lElement(*mLast->mElement);
    lElement.SetInstanceNumber(in_InstanceNumber);
    ReplaceLastElement(lElement);
}

// The elements are written from the last to the first, so the innermost one leads the tag.
sharedstring DataID::GetCompilerTag(const char* in_pSeparator) const {
    std::string lTag;
    for (const Relation* lEntry = mLast.get(); lEntry != nullptr; lEntry = lEntry->mPrevious.get()) {
        if (lEntry != mLast.get()) lTag += in_pSeparator;
        lTag += static_cast<const std::string&>(lEntry->mElement->GetCompilerTag(in_pSeparator));
    }
    return sharedstring(lTag);
}

// Builds two candidates, the names of the elements joined from last to first and the display path
// of the item the whole DataID leads to, and returns the longer one. On equal length the path
// wins. A DataID without elements gives an empty name.
sharedstring DataID::GetUserFriendlyName(const quill::datamodel::ItemLibraryAccessor& in_rLibrary,
                                         const char* in_pSeparator, bool in_bWithTags) const {
    std::string lRelationsName;
    for (const Relation* lEntry = mLast.get(); lEntry != nullptr; lEntry = lEntry->mPrevious.get()) {
        if (lEntry != mLast.get() && in_pSeparator != nullptr) lRelationsName += in_pSeparator;
        lRelationsName +=
            static_cast<const std::string&>(lEntry->mElement->GetUserFriendlyName(in_rLibrary, in_pSeparator, in_bWithTags));
    }
    if (!mLast) return sharedstring(lRelationsName);
    std::string lPath;
    dmfrontend::GetItemDisplayPath(lPath, GetLibRefAccessor(in_rLibrary), in_pSeparator);
    if (lPath.empty()) {
        if (lRelationsName.empty()) throw std::runtime_error("!friendlyNameFromRawRelations.empty()");
        return sharedstring(lRelationsName);
    }
    return sharedstring(lRelationsName.size() > lPath.size() ? lRelationsName : lPath);
}

// Resolves the elements from the first to the last, each inside the function that the previous
// ones led to, and returns the deepest item reached. No elements, or a first element that is a
// "_conduit", give an empty accessor.
quill::datamodel::UnspecifiedAccessor DataID::GetLibRefAccessor(const quill::datamodel::ItemLibraryAccessor& in_rLibrary) const {
    namespace dm = quill::datamodel;
    static const char* const kConduit = "_conduit";
    if (!mLast) return dm::UnspecifiedAccessor();
    const std::vector<const DataIDElem*> lRelations = GetElements();
    if (lRelations.front()->GetFrontEndPostfix() == kConduit) return dm::UnspecifiedAccessor();
    const dm::ItemLibraryAccessor lLibrary(in_rLibrary);
    dm::UnspecifiedAccessor lCurrent = lLibrary.GetAccessorFromLibRef(lRelations.front()->GetLibRef());
    dm::NodeAccessor lNode(lCurrent);
    dm::FunctionAccessor lFunction(lCurrent);
    // With more elements to come, the first must be something that can be entered: a node or a
    // compound function.
    if (!(lNode.IsValid() || lRelations.size() == 1 || (lFunction.IsValid() && lFunction.IsCompound())))
        throw std::runtime_error("l_node.IsValid() || mRelations->size() == 1 || (l_func.IsValid() && l_func.IsCompound() )");
    for (std::size_t i = 1; i < lRelations.size(); ++i) {
        // A function found directly is entered as it is; a node is entered through the function it
        // refers to. If there is neither, the walk ends with the item found so far.
        dm::FunctionAccessor lEntered = lFunction;
        if (!lEntered.IsValid() && lNode.IsValid()) lEntered = lNode.GetFunctionAccessor();
        if (!lEntered.IsValid()) break;
        const DataIDElem& lElement = *lRelations[i];
        dm::UnspecifiedAccessor lNext;
        if (lEntered.IsCompound()) {
            const dm::CompoundAccessor lCompound = lEntered.GetCompoundAccessor();
            if (!lCompound.IsValid()) throw std::runtime_error("l_compound.IsValid()");
            lNext = lLibrary.GetAccessorFromLibRef(lElement.GetLibRef(), lCompound);
        } else {
            if (lElement.GetFrontEndPostfix() == kConduit) break;
            lNext = lLibrary.GetAccessorFromLibRef(lElement.GetLibRef(), lEntered);
        }
        // An element that can't be resolved is skipped: the position stays, and the next element
        // is looked up in the same function.
        if (lNext.GetContext() != nullptr) {
            lCurrent = lNext;
            lNode = dm::NodeAccessor(lCurrent);
            lFunction = dm::FunctionAccessor(lCurrent);
        }
    }
    return lCurrent;
}

std::size_t DataID::GetElementCount() const { return mLast ? mLast->mCount : 0; }

// First element first, although the entries are linked from the last one back; hence the filling
// from the end. The pointers are not owning and hold only as long as some DataID keeps the
// elements alive.
std::vector<const DataID::DataIDElem*> DataID::GetElements() const {
    std::vector<const DataIDElem*> lElements(GetElementCount());
    std::size_t lIndex = lElements.size();
    for (const Relation* lEntry = mLast.get(); lEntry != nullptr; lEntry = lEntry->mPrevious.get())
        lElements[--lIndex] = lEntry->mElement.get();
    return lElements;
}

void DataID::CheckValid(const char* in_pCondition) const {
    if (!IsValid()) throw std::runtime_error(in_pCondition);
}

void DataID::AppendRelation(const DataIDElem& in_rElement) {
    mLast = std::make_shared<const Relation>(std::move(mLast), std::make_shared<const DataIDElem>(in_rElement));
}

// The new entry hangs on the old one's predecessor, so the earlier elements stay shared. mLast
// must not be null; both callers test that first.
void DataID::ReplaceLastElement(const DataIDElem& in_rElement) {
    mLast = std::make_shared<const Relation>(mLast->mPrevious, std::make_shared<const DataIDElem>(in_rElement));
}

void DataID::AppendPostfix(const sharedstring& in_rPostfix) {
    // Without elements there is no element to extend.
    if (!mLast) throw std::runtime_error("IsValid()");
    DataIDElem lElement(*mLast->mElement);
    lElement += in_rPostfix;
    ReplaceLastElement(lElement);
}

// Index 0 is the first element. With three elements, index 0 takes two steps back from the last
// and index 2 takes none. The reference points into a shared element, so changing this DataID may
// end its life.
const quill::datamodel::LibRef& DataID::GetLibRefAtStackLevel(std::uint64_t in_Index) const {
    if (in_Index >= GetElementCount()) throw std::out_of_range("invalid vector<T> subscript");
    const Relation* lEntry = mLast.get();
    for (std::uint64_t lSteps = GetElementCount() - 1 - in_Index; lSteps > 0; --lSteps)
        lEntry = lEntry->mPrevious.get();
    return lEntry->mElement->GetLibRef();
}

} // namespace quill::compiler::core
