// Reference operators: making and nulling references and dynamic array pointers.
#include "quillcompiler/core/graph/referenceoperators.h"

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

namespace {

// Builds the operators that produce a reference or dynamic array pointer, either to a datum or to
// nothing. The type checks run inside the arguments of the base constructor call, so a bad type
// stops construction before the base receives the owner graph. The ports are appended afterwards,
// in the order that fixes their numbers.
Graph* OwnerIfPointerType(const Type& in_rPointerType, Graph* in_pOwner) {
    return OwnerIfValid(in_rPointerType.IsADynamicArrayPointer() || in_rPointerType.IsAReference(),
                        "in_rPointerType.IsADynamicArrayPointer() || in_rPointerType.IsAReference()", in_pOwner);
}

} // namespace

// The inner pointer type check runs first. A dynamic array pointer passes it but fails the outer
// one unless the data type is a static array; a reference passes both with any data type.
GetReferenceOperator::GetReferenceOperator(const DataID& in_rName, const Type& in_rDataType,
                                           const Type& in_rPointerType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName,
                          OwnerIfValid(!in_rPointerType.IsADynamicArrayPointer() || in_rDataType.IsAStaticArray(),
                                       "!in_rPointerType.IsADynamicArrayPointer() || in_rDataType.IsAStaticArray()",
                                       OwnerIfPointerType(in_rPointerType, in_pOwner))) {
    OperatorPort* const lData = new OperatorInputPort("data", in_rDataType);
    lData->SetOptional(true);
    AppendPort(lData);
    AppendPort(new OperatorOutputPort("output", in_rPointerType));
}

// Copying does not run the constructor above, so neither the checks nor the AppendPort calls are
// repeated.
GetReferenceOperator* GetReferenceOperator::Clone() const { return new GetReferenceOperator(*this); }

InitReferenceOperator::InitReferenceOperator(const DataID& in_rName, const Type& in_rPointerType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, OwnerIfPointerType(in_rPointerType, in_pOwner)) {
    // The only port, so the output is port 0 here but port 1 in GetReferenceOperator.
    AppendPort(new OperatorOutputPort("output", in_rPointerType));
}

InitReferenceOperator* InitReferenceOperator::Clone() const { return new InitReferenceOperator(*this); }

} // namespace quill::compiler::core
