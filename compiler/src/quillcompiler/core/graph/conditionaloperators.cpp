// If and switch operators: the result type check, their ports and case ports.
#include "quillcompiler/core/graph/conditionaloperators.h"

#include <algorithm>
#include <string>

#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

namespace {

// Builds the operators that choose between functor-typed branches and refuses a branch type that
// cannot deliver the result type. Both constructors run this check while initialising their base,
// so it comes before the operator joins its graph, and then append their ports in a fixed order. A
// switch can grow afterwards through AddCasePort, which keeps its value list in step with the
// ports behind the fixed three.
bool ReturnsResult(const Type& in_rValueFunctorType, const Type& in_rResultType) {
    if (!in_rValueFunctorType.IsAFunctor())
        return false;
    const Type lReturnType = in_rValueFunctorType.GetAsFunctor().GetReturnType();
    return lReturnType == in_rResultType || lReturnType.IsA(in_rResultType);
}

// Shaped as an expression that yields the owner so that it can stand in the base initialiser; a
// check in the constructor body would come after the base had joined the owner.
Graph* OwnerIfReturnsResult(const Type& in_rValueFunctorType, const Type& in_rResultType, Graph* in_pOwner) {
    return OwnerIfValid(ReturnsResult(in_rValueFunctorType, in_rResultType),
                        "in_rValueFunctorType.IsAFunctor() && "
                        "in_rValueFunctorType.GetAsFunctor().GetReturnType().IsA( in_rResultType )",
                        in_pOwner);
}

} // namespace

IfOperator::IfOperator(const DataID& in_rName, const Type& in_rConditionType, const Type& in_rValueFunctorType,
                       const Type& in_rResultType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, OwnerIfReturnsResult(in_rValueFunctorType, in_rResultType, in_pOwner)) {
    AppendPort(new OperatorInputPort("condition", in_rConditionType));
    AppendPort(new OperatorInputPort("then", in_rValueFunctorType));
    AppendPort(new OperatorInputPort("else", in_rValueFunctorType));
    AppendPort(new OperatorOutputPort("output", in_rResultType));
}

IfOperator* IfOperator::Clone() const { return new IfOperator(*this); }

SwitchOperator::SwitchOperator(const DataID& in_rName, const Type& in_rExpressionType,
                               const Type& in_rValueFunctorType, const Type& in_rResultType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, OwnerIfReturnsResult(in_rValueFunctorType, in_rResultType, in_pOwner)) {
    AppendPort(new OperatorInputPort("expression", in_rExpressionType));
    AppendPort(new OperatorOutputPort("output", in_rResultType));
    // Has to be the third port: AddCasePort reads the branch type from index 2, and cases start at
    // index 3.
    AppendPort(new OperatorInputPort("default", in_rValueFunctorType));
}

SwitchOperator* SwitchOperator::Clone() const { return new SwitchOperator(*this); }

bool SwitchOperator::AddCasePort(std::int32_t in_iValue) {
    // A duplicate is refused before anything is appended, so ports and values stay unchanged.
    if (std::find(mCaseValues.begin(), mCaseValues.end(), in_iValue) != mCaseValues.end())
        return false;
    const std::string lName = "case_" + std::to_string(in_iValue);
    AppendPort(new OperatorInputPort(lName.c_str(), GetPorts()[2]->GetType()));
    // Pushed in the same order as the port. Adding 7 and then -1 gives port 3 "case_7" and port 4
    // "case_-1", and GetCaseValue(1) answers -1 for port 4.
    mCaseValues.push_back(in_iValue);
    return true;
}

} // namespace quill::compiler::core
