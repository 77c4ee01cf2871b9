// Bind operators: their fixed and binding ports, preconditions and the bound graph.
#include "quillcompiler/core/graph/bindoperator.h"

#include <stdexcept>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorportkinds.h"

namespace quill::compiler::core {

namespace {

// Builds a bind operator's five fixed ports and keeps two numbers in step with the port list: how
// many precondition ports follow the fixed ones, and which binding holds the result. The list is
// laid out as fixed ports, preconditions, bindings. The result index counts from the first
// binding, so changes among the preconditions do not disturb it. Insertions and removals call
// Operator's versions for the list itself and adjust the numbers around them.
OperatorPort* MakeOptional(OperatorPort* in_pPort) {
    in_pPort->SetOptional(true);
    return in_pPort;
}

} // namespace

BindOperator::BindOperator(const DataID& in_rName, const Type& in_rFunctorType, Graph* in_pOwner)
    : CRTTIHierarchyClass(in_rName, in_pOwner) {
    const Type& lGraphType = GetType();
    // The append order fixes the indices 0 to 4 that GetGraphPort, GetTargetFunctorPort and
    // kFixedPortCount rely on.
    AppendPort(new OperatorInputPort("compound", lGraphType));
    AppendPort(new OperatorOutputPort("functor", in_rFunctorType));
    AppendPort(MakeOptional(new OperatorInputOutputPort("memberdata", lGraphType)));
    AppendPort(MakeOptional(new OperatorInputOutputPort("weaklyconstant", lGraphType)));
    AppendPort(MakeOptional(new OperatorOutputPort("debugdata", lGraphType)));
}

BindOperator* BindOperator::Clone() const { return new BindOperator(*this); }

bool BindOperator::AddPort(OperatorPort*) { RefusePortChange(); }

bool BindOperator::InsertPort(PortPosition, OperatorPort*) { RefusePortChange(); }

Operator::PortPosition BindOperator::RemovePort(PortPosition in_position) {
    const std::uint64_t lIndex = GetPortIndex(in_position);
    if (lIndex == 0)
        throw std::runtime_error("*portit != GetGraphPort()");
    if (lIndex == 1)
        throw std::runtime_error("*portit != GetTargetFunctorPort()");
    if (lIndex < kFixedPortCount)
        throw std::runtime_error("idx >= 5");
    // With 2 preconditions the first binding is port 7. Removing port 6 lowers the count to 1 and
    // leaves the result index alone. Removing port 8 takes out binding 1, so a result binding of 3
    // becomes 2 and one of 1 is cleared.
    const std::uint64_t lFirstBinding = GetFirstBindingIndex();
    const PortPosition lNext = Operator::RemovePort(in_position);
    if (lIndex < lFirstBinding) {
        --mPreconditionCount;
    } else if (HasResultBinding()) {
        const std::uint64_t lBinding = lIndex - lFirstBinding;
        if (lBinding < mResultBinding) {
            --mResultBinding;
        } else if (lBinding == mResultBinding) {
            mResultBinding = kNoResultBinding;
            mResultPath = TypePath::kRootPath;
        }
    }
    return lNext;
}

Graph* BindOperator::GetBoundGraph() const {
    if (mController)
        throw std::runtime_error("!IsControllerFlagSet()");
    Data* const lData = GetGraphPort()->GetConnectedData();
    if (ExternalDataReference* const lReference = AsA<ExternalDataReference>(lData))
        return AsA<Graph>(lReference->GetFinalData());
    return AsA<Graph>(lData);
}

void BindOperator::SetResultBinding(std::uint64_t in_uIndex, const TypePath& in_rPath) {
    mResultBinding = in_uIndex;
    mResultPath = in_rPath;
}

void BindOperator::InsertBindingPort(PortPosition in_position, OperatorPort* in_pPort) {
    const std::uint64_t lIndex = static_cast<std::uint64_t>(in_position - GetPorts().begin());
    const std::uint64_t lFirstBinding = GetFirstBindingIndex();
    if (lIndex < lFirstBinding)
        throw std::runtime_error("idx >= GetFirstBindingIndex()");
    Operator::InsertPort(in_position, in_pPort);
    // A port put at or before the result binding pushes it up: with the first binding at 7,
    // inserting at 7 turns result binding 0 into 1, and inserting at 8 leaves it.
    if (HasResultBinding() && mResultBinding >= lIndex - lFirstBinding)
        ++mResultBinding;
}

Operator::PortPosition BindOperator::FindPrecondition(const Data* in_pData) const {
    // Only the ports between the fixed ones and the first binding are searched, so a binding
    // connected to the same datum is not taken for a precondition. A miss gives the end of the
    // whole list, not lEnd, and callers compare with that.
    const PortPosition lBegin = GetPorts().begin() + static_cast<std::ptrdiff_t>(kFixedPortCount);
    const PortPosition lEnd = GetPorts().begin() + static_cast<std::ptrdiff_t>(GetFirstBindingIndex());
    for (PortPosition lIt = lBegin; lIt != lEnd; ++lIt)
        if ((*lIt)->GetConnectedData() == in_pData)
            return lIt;
    return GetPorts().end();
}

bool BindOperator::AddPreconditionPort(Data* in_pData) {
    if (in_pData == nullptr)
        throw std::runtime_error("in_pData != nullptr");
    if (FindPrecondition(in_pData) != GetPorts().end())
        return false;
    OperatorPort* const lPort = new OperatorInputPort("_precondition", in_pData->GetType());
    // The new port goes in where the first binding stood; the count rises only afterwards because
    // the insert position is computed from it.
    Operator::InsertPort(GetPorts().begin() + static_cast<std::ptrdiff_t>(GetFirstBindingIndex()), lPort);
    ++mPreconditionCount;
    Connection::Connect(new Connection(), lPort, in_pData, TypePath::kRootPath);
    return true;
}

bool BindOperator::RemovePrecondition(Data* in_pData) {
    if (in_pData == nullptr)
        return false;
    const PortPosition lPosition = FindPrecondition(in_pData);
    if (lPosition == GetPorts().end())
        return false;
    (*lPosition)->DisconnectAll();
    // This is the class's own RemovePort, so the precondition count drops with the port.
    RemovePort(lPosition);
    return true;
}

bool BindOperator::ResetTargetFunctorPort(const Type& in_rFunctorType) {
    if (!GetTargetFunctorPort()->empty())
        throw std::runtime_error("GetTargetFunctorPort()->empty()");
    // Operator's RemovePort is called directly because the override here refuses index 1.
    Operator::RemovePort(GetPorts().begin() + 1);
    Operator::InsertPort(GetPorts().begin() + 1, new OperatorOutputPort("functor", in_rFunctorType));
    return true;
}

} // namespace quill::compiler::core
