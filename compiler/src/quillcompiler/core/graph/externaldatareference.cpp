// External data references: the referenced datum and the access masks taken from it.
#include "quillcompiler/core/graph/externaldatareference.h"

namespace quill::compiler::core {

namespace {

// Lets a datum of one graph stand for another by copying its type and holding a plain pointer to
// it. Each access query is passed on through a virtual call, so a chain of references resolves one
// hop at a time until a plain datum answers, or a reference to nothing falls back on Data's own
// version.
Type TypeOfReferenced(const Data* in_pReferenced) {
    return in_pReferenced != nullptr ? in_pReferenced->GetType() : Type();
}

} // namespace

ExternalDataReference::ExternalDataReference(const DataID& in_rName, Data* in_pReferenced, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, TypeOfReferenced(in_pReferenced), in_pOwner), mReferenced(in_pReferenced) {
    if (mReferenced != nullptr)
        mReferenced->IncreaseReferenceCount();
}

ExternalDataReference::ExternalDataReference(const ExternalDataReference& in_rOther)
    : CRTTIHierarchyClass(in_rOther), mReferenced(in_rOther.mReferenced) {
    // The copy points at the same datum instead of cloning it, so it has to add its own count.
    if (mReferenced != nullptr)
        mReferenced->IncreaseReferenceCount();
}

ExternalDataReference::~ExternalDataReference() = default;

ExternalDataReference* ExternalDataReference::Clone() const { return new ExternalDataReference(*this); }

Data* ExternalDataReference::GetFinalData() const {
    Data* lData = mReferenced;
    // For a reference to a reference to a float datum the loop steps twice and returns the float
    // datum; a null link ends the walk and is returned.
    while (IsA<ExternalDataReference>(lData))
        lData = static_cast<ExternalDataReference*>(lData)->mReferenced;
    return lData;
}

EAccessLevel ExternalDataReference::GetThirdAccessLevel() const {
    // The explicit Data:: picks the base version; an unqualified call would come straight back to
    // this override.
    return mReferenced != nullptr ? mReferenced->GetThirdAccessLevel() : Data::GetThirdAccessLevel();
}

const Mask& ExternalDataReference::GetThirdAccessMask(Mask& io_rScratch) const {
    // The caller's scratch mask is handed down the chain and the resulting reference is passed
    // back as it is, so no mask is copied here.
    return mReferenced != nullptr ? mReferenced->GetThirdAccessMask(io_rScratch) : Data::GetThirdAccessMask(io_rScratch);
}

EAccessLevel ExternalDataReference::GetExternalWriteLevel() const {
    return mReferenced != nullptr ? mReferenced->GetExternalWriteLevel() : Data::GetExternalWriteLevel();
}

EAccessLevel ExternalDataReference::GetExternalReadLevel() const {
    return mReferenced != nullptr ? mReferenced->GetExternalReadLevel() : Data::GetExternalReadLevel();
}

const Mask& ExternalDataReference::GetExternalWriteMask(Mask& io_rScratch) const {
    return mReferenced != nullptr ? mReferenced->GetExternalWriteMask(io_rScratch)
                                  : Data::GetExternalWriteMask(io_rScratch);
}

const Mask& ExternalDataReference::GetExternalReadMask(Mask& io_rScratch) const {
    return mReferenced != nullptr ? mReferenced->GetExternalReadMask(io_rScratch)
                                  : Data::GetExternalReadMask(io_rScratch);
}

const Mask& ExternalDataReference::GetSpecialKindMask(Mask& io_rScratch) const {
    return mReferenced != nullptr ? mReferenced->GetSpecialKindMask(io_rScratch) : Data::GetSpecialKindMask(io_rScratch);
}

} // namespace quill::compiler::core
