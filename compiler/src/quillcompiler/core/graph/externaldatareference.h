// ExternalDataReference: a datum of one graph standing for a datum of another.
#pragma once

#include "quillcompiler/core/graph/data.h"

namespace quill::compiler::core {

// A datum of one graph standing for a datum of another; of the referenced datum's type. Adds one
// to the referenced datum's reference count (a copy adds one more). The external access queries
// are the referenced datum's; a reference to nothing answers as a plain datum.
class ExternalDataReference : public CRTTIHierarchyClass<ExternalDataReference, Data> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::ExternalDataReference";

    ExternalDataReference(const DataID& in_rName, Data* in_pReferenced, Graph* in_pOwner);
    ExternalDataReference(const ExternalDataReference& in_rOther);
    ~ExternalDataReference() override;

    ExternalDataReference* Clone() const override;
    EAccessLevel GetThirdAccessLevel() const override;
    const Mask& GetThirdAccessMask(Mask& io_rScratch) const override;
    EAccessLevel GetExternalWriteLevel() const override;
    EAccessLevel GetExternalReadLevel() const override;
    const Mask& GetExternalWriteMask(Mask& io_rScratch) const override;
    const Mask& GetExternalReadMask(Mask& io_rScratch) const override;
    const Mask& GetSpecialKindMask(Mask& io_rScratch) const override;

    Data* GetReferencedData() const { return mReferenced; }
    // Follows the chain of references to the first datum that is not one (null for none).
    Data* GetFinalData() const;

private:
    Data* mReferenced;
};

} // namespace quill::compiler::core
