// GetReferenceOperator and InitReferenceOperator: make a reference, or set one to nothing.
#pragma once

#include "quillcompiler/core/graph/operatorkindsupport.h"

namespace quill::compiler::core {

// Makes a reference (or a dynamic array pointer) to a datum: port 0 "data" In of the data type,
// optional; port 1 "output" Out of the pointer type.
class GetReferenceOperator : public CRTTIHierarchyClass<GetReferenceOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::GetReferenceOperator";

    // The pointer type must be a dynamic array pointer or a reference ("in_rPointerType.
    // IsADynamicArrayPointer() || in_rPointerType.IsAReference()"), and a dynamic array pointer
    // needs a static array as data type ("!in_rPointerType.IsADynamicArrayPointer() ||
    // in_rDataType.IsAStaticArray()"); both are checked before the operator joins the owner.
    GetReferenceOperator(const DataID& in_rName, const Type& in_rDataType, const Type& in_rPointerType,
                         Graph* in_pOwner);
    GetReferenceOperator(const GetReferenceOperator& in_rOther) = default;

    GetReferenceOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    bool IsTrivial() const override { return true; }
};

// Initialises a reference (or a dynamic array pointer) to nothing: port 0 "output" Out of the
// pointer type.
class InitReferenceOperator : public CRTTIHierarchyClass<InitReferenceOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::InitReferenceOperator";

    // The pointer type is checked as for GetReferenceOperator's first check.
    InitReferenceOperator(const DataID& in_rName, const Type& in_rPointerType, Graph* in_pOwner);
    InitReferenceOperator(const InitReferenceOperator& in_rOther) = default;

    InitReferenceOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    bool IsTrivial() const override { return true; }
};

} // namespace quill::compiler::core
