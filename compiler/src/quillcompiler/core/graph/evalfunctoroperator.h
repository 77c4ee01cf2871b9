// EvalFunctorOperator: evaluates a functor with one input port per parameter.
#pragma once

#include <cstdint>
#include <string>

#include "quillcompiler/core/graph/operatorkindsupport.h"
#include "quillcompiler/core/values/functortype.h"

namespace quill::compiler::core {

// Evaluates a functor: port 0 "functor" In of the functor type, port 1 "output" Out, then one
// In port per parameter of the functor, named and typed as the parameter, in parameter order.
class EvalFunctorOperator : public CRTTIHierarchyClass<EvalFunctorOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::EvalFunctorOperator";

    // An invalid functor type raises "in_rFunctorType.IsDefined()" before the operator joins the
    // owner.
    EvalFunctorOperator(const DataID& in_rName, const FunctorType& in_rFunctorType, const Type& in_rOutputType,
                        Graph* in_pOwner);
    EvalFunctorOperator(const EvalFunctorOperator& in_rOther) = default;

    EvalFunctorOperator* Clone() const override;
    bool IsDeterministic() const override { return false; }
    bool WritesExternal() const override { return true; }

    // The port of argument in_uIndex (port in_uIndex + 2); std::out_of_range past the arguments.
    OperatorPort* GetArgumentPort(std::uint64_t in_uIndex) const;
    // Drops the argument of that name: a new "functor" port, whose functor type lacks the
    // parameter, takes over the old one's connections at index 0; the argument port is
    // disconnected and removed. Nothing happens when no argument port has the name.
    void RemoveArgument(const std::string& in_rName);
};

} // namespace quill::compiler::core
