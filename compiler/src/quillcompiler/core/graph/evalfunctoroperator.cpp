// Functor evaluation operators: their ports per parameter and the removal of an argument.
#include "quillcompiler/core/graph/evalfunctoroperator.h"

#include <vector>

#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/values/parameterrecord.h"

namespace quill::compiler::core {

namespace {

constexpr std::size_t kFirstArgumentIndex = 2;

// The first argument port of that name, or the end.
Operator::PortPosition FindArgument(const Operator::Ports& in_rPorts, const std::string& in_rName) {
    for (auto lIt = in_rPorts.begin() + kFirstArgumentIndex; lIt != in_rPorts.end(); ++lIt)
        if ((*lIt)->GetName() == in_rName)
            return lIt;
    return in_rPorts.end();
}

} // namespace

EvalFunctorOperator::EvalFunctorOperator(const DataID& in_rName, const FunctorType& in_rFunctorType,
                                         const Type& in_rOutputType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, OwnerIfValid(in_rFunctorType.IsValid(), "in_rFunctorType.IsDefined()", in_pOwner)) {
    AppendPort(new OperatorInputPort("functor", in_rFunctorType.GetType()));
    AppendPort(new OperatorOutputPort("output", in_rOutputType));
    const std::uint64_t lCount = in_rFunctorType.GetParameterCount();
    for (std::uint64_t i = 0; i < lCount; ++i)
        AppendPort(
            new OperatorInputPort(in_rFunctorType.GetParameterName(i).c_str(), in_rFunctorType.GetParameterType(i)));
}

EvalFunctorOperator* EvalFunctorOperator::Clone() const { return new EvalFunctorOperator(*this); }

OperatorPort* EvalFunctorOperator::GetArgumentPort(std::uint64_t in_uIndex) const {
    return GetPorts().at(in_uIndex + kFirstArgumentIndex);
}

void EvalFunctorOperator::RemoveArgument(const std::string& in_rName) {
    if (FindArgument(GetPorts(), in_rName) == GetPorts().end())
        return;

    OperatorPort* const lOldFunctorPort = GetPorts().front();
    const FunctorType lOldFunctor = lOldFunctorPort->GetType().GetAsFunctor();
    std::vector<ParameterRecordRef> lParameters;
    lOldFunctor.GetParameters(lParameters);
    std::vector<ParameterRecordRef> lKept;
    for (const ParameterRecordRef& lParameter : lParameters)
        if (lParameter->GetName() != in_rName)
            lKept.push_back(lParameter);
    const FunctorType lNewFunctor = lOldFunctor.GetReturnType().MakeFunctorType(lKept);

    OperatorPort* const lNewFunctorPort = new OperatorInputPort("functor", lNewFunctor.GetType());
    lNewFunctorPort->TakeOverConnectors(*lOldFunctorPort);
    Operator::RemovePort(GetPorts().begin());
    Operator::InsertPort(GetPorts().begin(), lNewFunctorPort);

    const PortPosition lArgument = FindArgument(GetPorts(), in_rName);
    (*lArgument)->DisconnectAll();
    Operator::RemovePort(lArgument);
}

} // namespace quill::compiler::core
