// GetResourceOperator: fetches a resource (a local parameter) as a solver call.
#pragma once

#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/operatorkindsupport.h"
#include "quillcompiler/core/values/parameterrecord.h"

namespace quill::compiler::core {

// Fetches a resource (a local parameter): a deterministic solver call of "getlocalparamname"
// with the single port 0 "value" Out of the resource's type. Holds its own reference to the
// resource record.
class GetResourceOperator
    : public CRTTIHierarchyClass<GetResourceOperator, FixedPortsOperator<CallSolverOperator>> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::GetResourceOperator";

    // A null resource raises "in_rResource.Get() != nullptr" before the operator joins the owner.
    GetResourceOperator(const DataID& in_rName, const ParameterRecordRef& in_rResource, Graph* in_pOwner);
    GetResourceOperator(const GetResourceOperator& in_rOther) = default;

    GetResourceOperator* Clone() const override;
    bool IsTrivial() const override { return true; }

    const ParameterRecordRef& GetResource() const { return mResource; }

private:
    ParameterRecordRef mResource;
};

} // namespace quill::compiler::core
