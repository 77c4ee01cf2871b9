// ReinterpretFunctorOperator: presents a functor as one of another functor type.
#pragma once

#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

// Presents a functor as one of another functor type: port 0 "output" Out of the output functor
// type, port 1 "functor" In of the input functor type, port 2 "resultreference" In, optional.
// Accepts the virtual port operations.
class ReinterpretFunctorOperator : public CRTTIHierarchyClass<ReinterpretFunctorOperator, Operator> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::ReinterpretFunctorOperator";

    // Both functor types must be valid, else "in_rInputFunctorType.IsDefined() &&
    // in_rOutputFunctorType.IsDefined()" before the operator joins the owner.
    ReinterpretFunctorOperator(const DataID& in_rName, const FunctorType& in_rInputFunctorType,
                               const FunctorType& in_rOutputFunctorType, const Type& in_rResultReferenceType,
                               Graph* in_pOwner);
    ReinterpretFunctorOperator(const ReinterpretFunctorOperator& in_rOther) = default;

    ReinterpretFunctorOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    bool IsTrivial() const override { return true; }
};

} // namespace quill::compiler::core
