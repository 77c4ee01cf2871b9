// Functor reinterpretation operators and their ports.
#include "quillcompiler/core/graph/reinterpretfunctoroperator.h"

#include "quillcompiler/core/graph/operatorkindsupport.h"
#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

// Sets up an operator that takes a functor of one type and gives it out as another. Both functor
// types are checked while the base constructor's arguments are evaluated, so the owner graph is
// not passed on for an invalid one; the three ports are then appended in numbered order.
ReinterpretFunctorOperator::ReinterpretFunctorOperator(const DataID& in_rName, const FunctorType& in_rInputFunctorType,
                                                       const FunctorType& in_rOutputFunctorType,
                                                       const Type& in_rResultReferenceType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName,
                          OwnerIfValid(in_rInputFunctorType.IsValid() && in_rOutputFunctorType.IsValid(),
                                       "in_rInputFunctorType.IsDefined() && in_rOutputFunctorType.IsDefined()",
                                       in_pOwner)) {
    // Appended first, so the output is port 0 and the inputs follow; reordering these calls would
    // renumber the ports.
    AppendPort(new OperatorOutputPort("output", in_rOutputFunctorType.GetType()));
    AppendPort(new OperatorInputPort("functor", in_rInputFunctorType.GetType()));
    OperatorPort* const lResultReference = new OperatorInputPort("resultreference", in_rResultReferenceType);
    lResultReference->SetOptional(true);
    AppendPort(lResultReference);
}

// The defaulted copy constructor does not check the functor types again.
ReinterpretFunctorOperator* ReinterpretFunctorOperator::Clone() const { return new ReinterpretFunctorOperator(*this); }

} // namespace quill::compiler::core
