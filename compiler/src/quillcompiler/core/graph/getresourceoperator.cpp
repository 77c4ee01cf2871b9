// Resource fetch operators and their single output port.
#include "quillcompiler/core/graph/getresourceoperator.h"

#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

// Turns a resource record into a solver call with one output port typed from that record.
GetResourceOperator::GetResourceOperator(const DataID& in_rName, const ParameterRecordRef& in_rResource,
                                         Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, true, false, false, "getlocalparamname", "",
                          OwnerIfValid(in_rResource.Get() != nullptr, "in_rResource.Get() != nullptr", in_pOwner)),
      mResource(in_rResource) {
    // Dereferencing is sound here because OwnerIfValid has already tested the record among the
    // base class arguments, which are evaluated before this body runs.
    AppendPort(new OperatorOutputPort("value", mResource->GetType()));
}

GetResourceOperator* GetResourceOperator::Clone() const { return new GetResourceOperator(*this); }

} // namespace quill::compiler::core
