// Type records: initialising kind, properties and elements from a descriptor, and member look-ups.
#include "quillcompiler/core/values/typerecord.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/values/simdcontainertype.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

// Builds the record of one type from its descriptor and answers look-ups on it. The constructor
// stores just the descriptor, identity and kind; Initialise then reads the flags and adds the
// elements, fetching the record of each child from the type table, so that elements link records
// into a graph. The look-ups read the element list and therefore need an initialised record. This
// empty record stands in for undefined types, which lets sub-type look-ups return a record instead
// of null.
constinit const TypeRecord kEmptyTypeRecord;

TypeRecord::TypeRecord(const dm::LowLevelTypeDescriptorAccessor& in_rDescriptor)
    : mDescriptor(in_rDescriptor),
      mIdentity(dm::ItemIDUnlock::GetItemIDUID(dm::ItemLibraryAccessor(in_rDescriptor),
                                               in_rDescriptor.GetDesignatedItem().GetItemID())),
      mKind(static_cast<ETypeKind>(in_rDescriptor.GetKind())) {}

const TypeRecord& TypeRecord::GetEmptyRecord() { return kEmptyTypeRecord; }

bool TypeRecord::HasProperty(ETypeProperty in_eProperty) const {
    // The range test comes first, so ETypeProperty_Count or a larger value answers false instead
    // of reading past the flag array.
    return in_eProperty < ETypeProperty_Count && mProperties[in_eProperty][0] != 0;
}

bool TypeRecord::HasPropertyInside(ETypeProperty in_eProperty) const {
    return in_eProperty < ETypeProperty_Count && mProperties[in_eProperty][1] != 0;
}

std::uint64_t TypeRecord::GetDescriptorCount() const { return mDescriptor.GetMemberCount(); }

// Sets both flags of the pair, because "inside" includes the type itself. Setting the first alone
// would hide the property from every type that contains this one.
void TypeRecord::SetProperty(ETypeProperty in_eProperty) {
    mProperties[in_eProperty][0] = 1;
    mProperties[in_eProperty][1] = 1;
}

// Passes up the second flag alone: a struct whose member has a destructor answers true to
// HasPropertyInside but gains nothing in HasProperty. The child's flags are read as they stand
// now, which is why Initialise finishes a newly inserted child before adding it.
void TypeRecord::OrInsideFlags(const TypeRecord& in_rChild) {
    for (std::uint32_t p = 0; p < ETypeProperty_Count; ++p)
        mProperties[p][1] |= in_rChild.mProperties[p][1];
}

namespace {

// Kinds whose children are fetched by member name; the other kinds have a single child, their
// element type.
bool HasMembers(ETypeKind in_eKind) { return in_eKind == ETypeKind_Simple || in_eKind == ETypeKind_Struct; }

// One record being initialised: the member names in declaration order and sorted, and the next
// child to fetch.
struct InitFrame {
    TypeRecord* mRecord = nullptr;
    std::vector<std::string> mNames;
    std::vector<std::string> mSorted;
    std::uint64_t mNext = 0;
    std::uint64_t mChildCount = 0;
};

} // namespace

void TypeRecord::BeginInitialise() {
    // Set before the descriptor is tested, so a record with an invalid descriptor also counts as
    // initialised and keeps its default flags and empty element list.
    mInitialised = true;
    if (!mDescriptor.IsValid())
        return;
    for (auto& lPair : mProperties)
        lPair[0] = lPair[1] = 0;
    mCategory = mDescriptor.GetCategory();

    const dm::ObjectLifeSpanAccessor lLifeSpan(mDescriptor);
    if (lLifeSpan.GetConstructor().IsValid())
        SetProperty(ETypeProperty_Constructor);
    if (lLifeSpan.GetDestructor().IsValid())
        SetProperty(ETypeProperty_Destructor);
    if (lLifeSpan.GetOther().IsValid())
        SetProperty(ETypeProperty_LifeSpanOther);
    if (lLifeSpan.GetAssignment().IsValid())
        SetProperty(ETypeProperty_UserAssignable);

    // A function pointer descriptor gets the functor flag and is not tested for SIMD container or
    // reference, so those flags never appear next to it.
    if (dm::FunctionPointerAccessor(mDescriptor).IsValid()) {
        SetProperty(ETypeProperty_Functor);
    } else {
        if (dm::SIMDContainerInstanceAccessor(mDescriptor).IsValid())
            SetProperty(ETypeProperty_SIMDContainer);
        if (mDescriptor.IsReference())
            SetProperty(ETypeProperty_Reference);
    }
}

std::uint64_t TypeRecord::GetChildCount() const {
    if (!mDescriptor.IsValid())
        return 0;
    // An array has one child however long it is: a static array of 4 fetches one record, and
    // AddChildElements makes four elements from it.
    return HasMembers(mKind) ? mDescriptor.GetMemberCount() : 1;
}

dm::LowLevelTypeDescriptorAccessor TypeRecord::GetChildDescriptor(std::uint64_t in_uChild,
                                                                  const std::vector<std::string>& in_rNames) const {
    return HasMembers(mKind) ? GetElementDescriptor(in_rNames[in_uChild].c_str()) : GetElementDescriptor(nullptr);
}

void TypeRecord::AddChildElements(std::uint64_t in_uChild, const TypeRecord* in_pChild,
                                  const std::vector<std::string>& in_rNames, const std::vector<std::string>& in_rSorted) {
    if (HasMembers(mKind)) {
        const std::string& lName = in_rNames[in_uChild];
        // Finds the member's rank by name next to its declaration index. With members declared b,
        // a, c the sorted names are a, b, c, so b gets index 0 and sorted position 1. The name is
        // known to be present, since both lists hold the same names.
        const auto lPosition = std::lower_bound(in_rSorted.begin(), in_rSorted.end(), lName) - in_rSorted.begin();
        mElements.emplace_back(TypeElement::StructMember, lName, in_uChild, static_cast<std::uint64_t>(lPosition),
                               this, in_pChild);
        OrInsideFlags(*in_pChild);
        return;
    }
    if (mKind == ETypeKind_StaticArray) {
        const std::uint64_t lCount = mDescriptor.GetMemberCount();
        // An array of count 0 still gets one element, because GetElementSubType reads the element
        // type from the first entry.
        const std::uint64_t lElements = std::max<std::uint64_t>(lCount, 1);
        mElements.reserve(lElements);
        for (std::uint64_t i = 0; i < lElements; ++i)
            mElements.emplace_back(TypeElement::ArrayIndex, std::string(), i, i, this, in_pChild);
        // With a count of 0 no element lies inside the array, so the child's flags are not passed
        // up even though one element was made.
        if (lCount != 0)
            OrInsideFlags(*in_pChild);
        return;
    }
    // What lies behind a dynamic array pointer is not inside it.
    mElements.emplace_back(TypeElement::ArrayIndex, std::string(), 0, 0, this, in_pChild);
}

void TypeRecord::Initialise(TypeTable& io_rTable) {
    if (mInitialised)
        return;
    // Prepares the frame of one record: reads its own flags, then collects and sorts the member
    // names once, so that they need not be read again for each child.
    const auto lBegin = [](TypeRecord* in_pRecord) {
        InitFrame lFrame;
        lFrame.mRecord = in_pRecord;
        in_pRecord->BeginInitialise();
        if (in_pRecord->mDescriptor.IsValid() && HasMembers(in_pRecord->mKind)) {
            const std::uint64_t lCount = in_pRecord->mDescriptor.GetMemberCount();
            lFrame.mNames.reserve(lCount);
            for (std::uint64_t i = 0; i < lCount; ++i)
                lFrame.mNames.push_back(in_pRecord->mDescriptor.GetMemberName(i));
            lFrame.mSorted = lFrame.mNames;
            std::sort(lFrame.mSorted.begin(), lFrame.mSorted.end());
        }
        lFrame.mChildCount = in_pRecord->GetChildCount();
        return lFrame;
    };

    // Depth-first walk with one frame per record under construction. For a struct S with two
    // members of type A, the first fetch inserts A and pushes its frame; once that is popped, S
    // fetches child 0 again, finds A in the table and adds the element, and child 1 finds A at
    // once.
    std::vector<InitFrame> lStack;
    lStack.push_back(lBegin(this));
    while (!lStack.empty()) {
        InitFrame& lFrame = lStack.back();
        if (lFrame.mNext == lFrame.mChildCount) {
            lStack.pop_back();
            continue;
        }
        const auto [lChild, lInserted] =
            io_rTable.FindOrInsert(lFrame.mRecord->GetChildDescriptor(lFrame.mNext, lFrame.mNames));
        if (lInserted) {
            // The child is initialised first; this frame then finds it in the table.
            lStack.push_back(lBegin(lChild));
            // The push may have moved the frames in memory, so lFrame must not be used after it.
            // The loop takes the reference anew, and mNext is left unchanged so that the same
            // child is fetched again.
            continue;
        }
        // A child with an invalid descriptor comes back as null and is replaced by the empty
        // record, so elements are never given a null type. A record whose frame is still further
        // down the stack also arrives here and is linked by address before its own elements are
        // complete.
        const TypeRecord* lChildRecord = lChild != nullptr ? lChild : &GetEmptyRecord();
        lFrame.mRecord->AddChildElements(lFrame.mNext, lChildRecord, lFrame.mNames, lFrame.mSorted);
        ++lFrame.mNext;
    }
}

const TypeElement* TypeRecord::FindMember(const char* in_pName) const {
    if (in_pName == nullptr)
        return nullptr;
    if (*in_pName == '.')
        ++in_pName;
    // Searches in declaration order. A type without elements gives null, while an array raises at
    // its first element, so callers must not ask an array for a name.
    for (const TypeElement& lElement : mElements) {
        if (lElement.GetElementType() != TypeElement::StructMember)
            throw std::runtime_error("GetElementType() == StructMember");
        if (lElement.GetName() == in_pName)
            return &lElement;
    }
    return nullptr;
}

dm::LowLevelTypeDescriptorAccessor TypeRecord::GetElementDescriptor(const char* in_pMemberName) const {
    if (in_pMemberName == nullptr)
        return mDescriptor.GetElementDescriptor();
    return mDescriptor.GetMemberDescriptor(in_pMemberName);
}

// Members correspond by name, whatever their position, and array elements by index: index 5 mapped
// onto an array of 4 gives null. The owner test returns this record's own elements without a
// search.
const TypeElement* TypeRecord::MapElement(const TypeElement& in_rElement) const {
    if (in_rElement.GetOwner() == this)
        return &in_rElement;
    if (in_rElement.GetElementType() == TypeElement::StructMember)
        return FindMember(in_rElement.GetName().c_str());
    if (in_rElement.GetIndex() < mElements.size())
        return &mElements[in_rElement.GetIndex()];
    return nullptr;
}

const TypeRecord* TypeRecord::GetElementSubType(const TypeElement& in_rElement) const {
    const std::uint64_t lIndex = in_rElement.GetIndex();
    if (mKind == ETypeKind_Struct) {
        // Unlike MapElement, this needs the same position as well as the same name. Element y at
        // index 1 of {x, y} asked of {y, x} meets x there and gives the empty record.
        if (in_rElement.GetElementType() == TypeElement::StructMember && lIndex < mElements.size() &&
            (&mElements[lIndex] == &in_rElement || mElements[lIndex].GetName() == in_rElement.GetName()))
            return mElements[lIndex].GetType();
        return &GetEmptyRecord();
    }
    if (mKind == ETypeKind_Simple)
        return &GetEmptyRecord();
    // All elements of an array share one type, so the first entry serves for each valid index. A
    // dynamic array pointer holds a single element, so just index 0 leads to its element type.
    if (in_rElement.GetElementType() == TypeElement::ArrayIndex && lIndex < mElements.size())
        return mElements[0].GetType();
    return &GetEmptyRecord();
}

SIMDContainerType TypeRecord::GetAsSIMDContainer(TypeTable& io_rTable) const {
    if (!HasProperty(ETypeProperty_SIMDContainer))
        return SIMDContainerType();
    const dm::SIMDContainerInstanceAccessor lAccessor(mDescriptor);
    if (!lAccessor.IsValid())
        return SIMDContainerType::kNullSIMDContainerType;
    return SIMDContainerType(io_rTable.GetType(mDescriptor), lAccessor);
}

} // namespace quill::compiler::core
