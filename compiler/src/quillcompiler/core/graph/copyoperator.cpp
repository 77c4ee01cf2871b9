// Copy operators and their two ports.
#include "quillcompiler/core/graph/copyoperator.h"

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

CopyOperator::CopyOperator(const DataID& in_rName, const Type& in_rType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_pOwner) {
    AppendPort(new OperatorInputPort("read", in_rType));
    AppendPort(new OperatorOutputPort("write", in_rType));
}

CopyOperator* CopyOperator::Clone() const { return new CopyOperator(*this); }

} // namespace quill::compiler::core
