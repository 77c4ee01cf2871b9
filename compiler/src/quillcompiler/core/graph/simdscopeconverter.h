// SIMDScopeConverter: changes a value's container scope, towards the container or its elements.
#pragma once

#include "quillcompiler/core/graph/operatorkindsupport.h"
#include "quillcompiler/core/values/simdcontainertype.h"

namespace quill::compiler::core {

// Changes the container scope of a value. Towards the container (coarsening): port 0 "element"
// In of the first type, port 1 "container" InOut of the second type. Towards the elements
// (refining): port 0 "container" In of the first type, port 1 "output" Out of the second type.
class SIMDScopeConverter : public CRTTIHierarchyClass<SIMDScopeConverter, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::SIMDScopeConverter";

    // in_bFirst: the converter serves the outermost container level of its copy (its conversion
    // needs a temporary container); in_bMatch: the element-side type equals the type of the datum
    // on the other side of the copy (its conversion writes the elements).
    SIMDScopeConverter(const DataID& in_rName, const SIMDContainerType& in_rContainerType, const Type& in_rFirstType,
                       const Type& in_rSecondType, bool in_bToContainer, bool in_bFirst, bool in_bMatch,
                       Graph* in_pOwner);
    SIMDScopeConverter(const SIMDScopeConverter& in_rOther) = default;

    SIMDScopeConverter* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }

    const SIMDContainerType& GetContainerType() const { return mContainerType; }
    // The first flag, under both of its names.
    bool IsFirst() const { return mFirst; }
    bool NeedsTemporaryContainer() const { return mFirst; }
    // The match flag, under both of its names.
    bool IsMatch() const { return mMatch; }
    bool WritesElements() const { return mMatch; }

private:
    SIMDContainerType mContainerType;
    bool mMatch;
    bool mFirst;
};

} // namespace quill::compiler::core
