// Blackboard write operators and their ports.
#include "quillcompiler/core/graph/setdataoperator.h"

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

// Stores the entry's key and creates the two ports at construction; cloning goes through the
// defaulted copy constructor.
SetDataOperator::SetDataOperator(const DataID& in_rName, const std::string& in_rKey, const Type& in_rInputType,
                                 const Type& in_rResultType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_pOwner), mKey(in_rKey) {
    // The order of the two calls fixes the port indices, so the output has to be appended before
    // the input.
    AppendPort(new OperatorOutputPort("result", in_rResultType));
    AppendPort(new OperatorInputPort("inputvalue", in_rInputType));
}

SetDataOperator* SetDataOperator::Clone() const { return new SetDataOperator(*this); }

} // namespace quill::compiler::core
