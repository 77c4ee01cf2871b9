// ShareLocalParameterOperator: evaluates a functor sharing a local parameter with its callees.
#pragma once

#include "quillcompiler/core/graph/evalfunctoroperator.h"

namespace quill::compiler::core {

// Evaluates a functor whose one parameter is a local parameter shared with the functor's callees;
// constructed and ported as an EvalFunctorOperator.
class ShareLocalParameterOperator
    : public CRTTIHierarchyClass<ShareLocalParameterOperator, EvalFunctorOperator> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::ShareLocalParameterOperator";

    using CRTTIHierarchyClass::CRTTIHierarchyClass;
    ShareLocalParameterOperator(const ShareLocalParameterOperator& in_rOther) = default;

    ShareLocalParameterOperator* Clone() const override;
};

} // namespace quill::compiler::core
