// Constant data: their access masks and the order of constants by type and value.
#include "quillcompiler/core/graph/constantdata.h"

#include "quillcompiler/core/values/simdcontainertype.h"

namespace quill::compiler::core {

ConstantData::ConstantData(const DataID& in_rName, const DataValue& in_rValue, const Type& in_rType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_rType, in_pOwner), mValue(in_rValue) {}

ConstantData::ConstantData(const ConstantData& in_rOther) : CRTTIHierarchyClass(in_rOther), mValue(in_rOther.mValue) {}

ConstantData::~ConstantData() = default;

ConstantData* ConstantData::Clone() const { return new ConstantData(*this); }

EAccessLevel ConstantData::GetThirdAccessLevel() const { return EAccessLevel_Whole; }

// The mask is built in the caller's scratch object and returned by reference, so it is valid only
// as long as that object lives and is not reused. It is full, in step with the Whole level above.
const Mask& ConstantData::GetThirdAccessMask(Mask& io_rScratch) const {
    io_rScratch = Mask(GetType(), true);
    return io_rScratch;
}

EAccessLevel ConstantData::GetExternalWriteLevel() const { return EAccessLevel_Whole; }

const Mask& ConstantData::GetExternalWriteMask(Mask& io_rScratch) const {
    io_rScratch = Mask(GetType(), true);
    return io_rScratch;
}

const Mask& ConstantData::GetSpecialKindMask(Mask& io_rScratch) const {
    // Without the second argument the mask has the datum's type but selects nothing.
    io_rScratch = Mask(GetType());
    return io_rScratch;
}

// Values are compared only between constants of equal type, so equal values of different types
// remain distinct keys.
bool ConstantData::operator<(const ConstantData& in_rOther) const {
    const int lTypeOrder = CompareTypes(GetType(), in_rOther.GetType());
    if (lTypeOrder != 0)
        return lTypeOrder < 0;
    return mValue < in_rOther.mValue;
}

int CompareTypes(const Type& in_rA, const Type& in_rB) {
    // Type::operator== ends for every pair (it raises on cyclic container nesting); when it
    // answers false, the walk below meets the difference at the same depth.
    if (in_rA == in_rB)
        return 0;
    Type lLeft = in_rA;
    Type lRight = in_rB;
    for (;;) {
        // A mixed pair is settled here: a container sorts after a type that is not one, whatever
        // their names or descriptors.
        const bool lContainerLeft = lLeft.HasProperty(ETypeProperty_SIMDContainer);
        const bool lContainerRight = lRight.HasProperty(ETypeProperty_SIMDContainer);
        if (lContainerLeft != lContainerRight)
            return lContainerLeft ? 1 : -1;
        if (!lContainerLeft) {
            if (lLeft.GetDescriptor() < lRight.GetDescriptor())
                return -1;
            if (lRight.GetDescriptor() < lLeft.GetDescriptor())
                return 1;
            return 0;
        }
        const SIMDContainerType lViewLeft = lLeft.GetAsSIMDContainer();
        const SIMDContainerType lViewRight = lRight.GetAsSIMDContainer();
        const int lNames = lViewLeft.GetName().compare(lViewRight.GetName());
        if (lNames != 0)
            return lNames < 0 ? -1 : 1;
        // Equal names leave the decision to the element types, so both sides drop one container
        // level together. Two containers of the same name over different plain elements tie in
        // this round and are ordered by descriptor in the next.
        lLeft = lViewLeft.GetElementType();
        lRight = lViewRight.GetElementType();
    }
}

} // namespace quill::compiler::core
