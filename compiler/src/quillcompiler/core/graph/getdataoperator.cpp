// Blackboard read operators and their ports.
#include "quillcompiler/core/graph/getdataoperator.h"

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

// Sets up a blackboard read as an operator with two ports, whose append order fixes their indices:
// result 0, default value 1. Cloning goes through the defaulted copy constructor, which carries
// the key along.
GetDataOperator::GetDataOperator(const DataID& in_rName, const std::string& in_rKey, const Type& in_rResultType,
                                 Graph* in_pOwner, const Type* in_pDefaultType)
    : CRTTIHierarchyClass(in_rName, in_pOwner), mKey(in_rKey) {
    AppendPort(new OperatorOutputPort("result", in_rResultType));
    AppendPort(new OperatorInputPort("defaultvalue", in_pDefaultType != nullptr ? *in_pDefaultType : in_rResultType));
}

GetDataOperator* GetDataOperator::Clone() const { return new GetDataOperator(*this); }

} // namespace quill::compiler::core
