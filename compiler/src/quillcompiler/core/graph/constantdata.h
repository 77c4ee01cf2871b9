// ConstantData: a datum holding a constant value, and the order of constants.
#pragma once

#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/datavalue.h"

namespace quill::compiler::core {

// A datum holding a constant value: written from outside as a whole.
class ConstantData : public CRTTIHierarchyClass<ConstantData, Data> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::ConstantData";

    ConstantData(const DataID& in_rName, const DataValue& in_rValue, const Type& in_rType,
                 Graph* in_pOwner = nullptr);
    ConstantData(const ConstantData& in_rOther);
    ~ConstantData() override;

    ConstantData* Clone() const override;
    EAccessLevel GetThirdAccessLevel() const override;
    const Mask& GetThirdAccessMask(Mask& io_rScratch) const override;
    EAccessLevel GetExternalWriteLevel() const override;
    const Mask& GetExternalWriteMask(Mask& io_rScratch) const override;
    // Empty.
    const Mask& GetSpecialKindMask(Mask& io_rScratch) const override;

    const DataValue& GetValue() const { return mValue; }

    // Strict weak order for finding constants of equal type and value: by type (consistent with
    // Type::operator==), then by value.
    bool operator<(const ConstantData& in_rOther) const;

private:
    DataValue mValue;
};

// -1, 0 or 1: an order of types in which exactly the types that Type::operator== calls equal
// compare 0. SIMD containers are ordered by name and element type, other types by descriptor.
int CompareTypes(const Type& in_rA, const Type& in_rB);

// Orders pointers to constants by ConstantData::operator<.
struct ConstantDataLess {
    bool operator()(const ConstantData* in_pA, const ConstantData* in_pB) const { return *in_pA < *in_pB; }
};

} // namespace quill::compiler::core
