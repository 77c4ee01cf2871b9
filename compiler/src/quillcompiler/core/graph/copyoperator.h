// CopyOperator: copies a value from its read port to its write port.
#pragma once

#include "quillcompiler/core/graph/operatorkindsupport.h"

namespace quill::compiler::core {

// Copies a value: port 0 "read" In, port 1 "write" Out, both of the given type.
class CopyOperator : public CRTTIHierarchyClass<CopyOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::CopyOperator";

    CopyOperator(const DataID& in_rName, const Type& in_rType, Graph* in_pOwner);
    CopyOperator(const CopyOperator& in_rOther) = default;

    CopyOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    bool IsTrivial() const override { return true; }
};

} // namespace quill::compiler::core
