// Builders of resource fetches, ifs, shared local parameters and null array initialisers.
#include "quillcompiler/core/graph/fixedportoperatorbuilders.h"

#include <vector>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/referenceoperators.h"
#include "quillcompiler/core/graph/sharelocalparameteroperator.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace {

// Builds operators whose ports are known by index and wires them to data the caller already has.
// Each builder first finds the graph, checks its data and works out the types it needs, and only
// then creates the operator with the graph as owner and connects its ports. Because every early
// return comes before the new, a refused call leaves no half-connected operator behind.
void ConnectPlain(OperatorPort* in_pPort, Data* in_pData) { Connection::Connect(new Connection(), in_pPort, in_pData); }

// Gives null when the context has no compile context, which the callers turn into false. It
// dereferences in_pContext, and both callers reach it only after GraphOf has returned a graph.
TypeTable* TableOf(const GraphBuildContext* in_pContext) {
    return in_pContext->mCompileContext != nullptr ? in_pContext->mCompileContext->GetTypeTable() : nullptr;
}

// The "%" prefix is added here, so callers pass the bare name: "Size" becomes "%Size".
ParameterRecordRef MakeLocalParameter(const std::string& in_rName, const Type& in_rType) {
    return MakeParameterRecord(sharedstring("%" + in_rName), in_rType);
}

} // namespace

bool CreateGetResourceOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                               const std::string& in_rResource, const HData& in_target) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr || !in_target)
        return false;
    // Taking the record's type from the target makes the fetch's output port and the target agree
    // in type, as the port is typed from the record.
    const ParameterRecordRef lResource = MakeLocalParameter(in_rResource, in_target->GetType());
    auto* lFetch = new GetResourceOperator(in_rName, lResource, lGraph);
    ConnectPlain(lFetch->GetPorts()[0], in_target.Get());
    return true;
}

bool CreateIfOperator(const GraphBuildContext* in_pContext, const DataID& in_rName, const HData& in_condition,
                      const HData& in_then, const HData& in_else, const HData& in_output) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr || !in_condition || !in_then || !in_else || !in_output)
        return false;
    TypeTable* lTable = TableOf(in_pContext);
    if (lTable == nullptr)
        return false;
    // Each branch is typed as a functor without parameters that returns the output's type, so the
    // type comes from the output and not from in_then or in_else.
    const FunctorType lBranch = lTable->MakeFunctorTypeNoParameters(in_output->GetType());
    if (!lBranch.IsValid())
        return false;
    auto* lIf = new IfOperator(in_rName, in_condition->GetType(), lBranch.GetType(), in_output->GetType(), lGraph);
    // The indices follow the port order of IfOperator: 0 condition, 1 then, 2 else, 3 output.
    // Changing that order means changing these lines too.
    ConnectPlain(lIf->GetPorts()[0], in_condition.Get());
    ConnectPlain(lIf->GetPorts()[1], in_then.Get());
    ConnectPlain(lIf->GetPorts()[2], in_else.Get());
    ConnectPlain(lIf->GetPorts()[3], in_output.Get());
    return true;
}

bool CreateShareLocalParameterOperator(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                       const std::string& in_rParameter, const HData& in_functor,
                                       const HData& in_value, const HData& in_output) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr || !in_functor || !in_value || !in_output)
        return false;
    if (!(in_functor->GetType() == in_output->GetType()))
        return false;
    TypeTable* lTable = TableOf(in_pContext);
    if (lTable == nullptr)
        return false;
    // The functor type gets exactly one parameter, typed by the value that will be supplied for
    // it. With "Size" and a float value, it takes a float "%Size" and returns the output's type.
    const std::vector<ParameterRecordRef> lParameters{MakeLocalParameter(in_rParameter, in_value->GetType())};
    const FunctorType lFunctorType = lTable->GetFunctorType(in_output->GetType(), lParameters);
    if (!lFunctorType.IsValid())
        return false;
    auto* lShare = new ShareLocalParameterOperator(in_rName, lFunctorType, in_output->GetType(), lGraph);
    // Port 1 is the output here, between the functor at 0 and the value at 2, unlike the if
    // operator, whose output comes last.
    ConnectPlain(lShare->GetPorts()[1], in_output.Get());
    ConnectPlain(lShare->GetPorts()[0], in_functor.Get());
    ConnectPlain(lShare->GetPorts()[2], in_value.Get());
    return true;
}

void AddNullDynamicArrayInit(const GraphBuildContext* in_pContext, const DataID& in_rName, const Type& in_rType,
                             const HData& in_target, const TypePath& in_rTargetPath) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr || !in_target || !in_rType.IsADynamicArrayPointer())
        return;
    auto* lInit = new InitReferenceOperator(in_rName + sharedstring("_nulldynamicarray_"), in_rType, lGraph);
    // The port is connected at its root while the target is addressed at in_rTargetPath, so one
    // array pointer inside a larger structure can be initialised without touching its siblings.
    ConnectPort(lInit->GetPorts()[0], in_target, TypePath::kRootPath, in_rTargetPath);
}

} // namespace quill::compiler::core
