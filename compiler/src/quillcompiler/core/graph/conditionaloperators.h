// IfOperator and SwitchOperator: operators that choose one of their functor-typed branches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillcompiler/core/graph/operatorkindsupport.h"

namespace quill::compiler::core {

// Both conditional kinds choose one of their functor-typed branches. The value functor type must
// be a functor whose return type is the result type or a kind of it ("in_rValueFunctorType.
// IsAFunctor() && in_rValueFunctorType.GetAsFunctor().GetReturnType().IsA( in_rResultType )");
// it is checked before the operator joins the owner.

// Port 0 "condition" In of the condition type, ports 1 "then" and 2 "else" In of the value
// functor type, port 3 "output" Out of the result type.
class IfOperator : public CRTTIHierarchyClass<IfOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::IfOperator";

    IfOperator(const DataID& in_rName, const Type& in_rConditionType, const Type& in_rValueFunctorType,
               const Type& in_rResultType, Graph* in_pOwner);
    IfOperator(const IfOperator& in_rOther) = default;

    IfOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
};

// Port 0 "expression" In of the expression type, port 1 "output" Out of the result type, port 2
// "default" In of the value functor type, then one In port per case value ("case_%d"), of the
// default port's type, in the order the cases were added.
class SwitchOperator : public CRTTIHierarchyClass<SwitchOperator, FixedPortsOperator<Operator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::SwitchOperator";

    static constexpr std::size_t kFirstCaseIndex = 3;

    SwitchOperator(const DataID& in_rName, const Type& in_rExpressionType, const Type& in_rValueFunctorType,
                   const Type& in_rResultType, Graph* in_pOwner);
    SwitchOperator(const SwitchOperator& in_rOther) = default;

    SwitchOperator* Clone() const override;
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }

    // Appends a case port for the value; false when the value has one already.
    bool AddCasePort(std::int32_t in_iValue);
    std::size_t GetCaseCount() const { return mCaseValues.size(); }
    // The value of case in_uIndex (port kFirstCaseIndex + in_uIndex); std::out_of_range past the
    // cases.
    std::int32_t GetCaseValue(std::size_t in_uIndex) const { return mCaseValues.at(in_uIndex); }

private:
    std::vector<std::int32_t> mCaseValues;
};

} // namespace quill::compiler::core
