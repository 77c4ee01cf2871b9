// Finding connections whose datum and operator lie in different graphs.
#include "quillcompiler/core/graph/graphchecks.h"

#include <stdexcept>
#include <string>

#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/rtti.h"

namespace quill::compiler::core {

namespace {

// The datum and the operator of a connection attached at both ends.
bool LeavesItsGraph(const Connection& in_rConnection) {
    // Both ends are tested before anything is followed, because a detached end has no datum or
    // port to ask for a graph.
    const DataConnector* lDataEnd = in_rConnection.GetDataConnector();
    const OperatorConnector* lOperatorEnd = in_rConnection.GetOperatorConnector();
    if (!lDataEnd->IsAttached() || !lOperatorEnd->IsAttached())
        return false;
    const Operator* lOperator = lOperatorEnd->GetOperatorPort()->GetOperator();
    // A port without an operator is not counted as crossing, so every connection reported from
    // here has a datum, a port and an operator that the error message can dereference.
    return lOperator != nullptr && lOperator->GetGraph() != lDataEnd->GetData()->GetGraph();
}

// The first hit in list order wins, which keeps the reported connection the same from run to run.
const Connection* FindInPort(const Port& in_rPort) {
    for (const Connector* lConnector : in_rPort)
        if (LeavesItsGraph(*lConnector->GetConnection()))
            return lConnector->GetConnection();
    return nullptr;
}

// An operator or nested graph is itself a datum, so its own connector list is searched by the
// first test; the two later tests add what hangs below it, the operator's ports and the nested
// graph's contents.
const Connection* FindInGraph(const Graph& in_rGraph) {
    for (const auto& [lName, lData] : in_rGraph.GetContainedData()) {
        if (const Connection* lFound = FindInPort(*lData))
            return lFound;
        if (const auto* lOperator = AsA<Operator>(lData))
            for (const OperatorPort* lPort : lOperator->GetPorts())
                if (const Connection* lFound = FindInPort(*lPort))
                    return lFound;
        if (const auto* lNested = AsA<Graph>(lData))
            if (const Connection* lFound = FindInGraph(*lNested))
                return lFound;
    }
    return nullptr;
}

std::string NameOf(const Data* in_pData) {
    return in_pData != nullptr ? static_cast<const std::string&>(in_pData->GetName().GetCompilerTag("|"))
                               : std::string("<none>");
}

} // namespace

// The root's own connectors are searched here because the recursion looks only at contained data.
// They are compared by the root's owner, so a bind operator beside the root in the same owner does
// not count as crossing.
const Connection* FindCrossGraphConnection(const Graph& in_rGraph) {
    if (const Connection* lFound = FindInPort(in_rGraph))
        return lFound;
    return FindInGraph(in_rGraph);
}

void CheckNoCrossGraphConnections(const Graph& in_rGraph) {
    const Connection* lConnection = FindCrossGraphConnection(in_rGraph);
    if (lConnection == nullptr)
        return;
    // No null tests are needed on these ends: a connection is returned only when both are attached
    // and the operator exists.
    const Data* lData = lConnection->GetDataConnector()->GetData();
    const Operator* lOperator = lConnection->GetOperatorConnector()->GetOperatorPort()->GetOperator();
    throw std::runtime_error("Connection crosses graphs: datum " + NameOf(lData) + " of graph " +
                             NameOf(lData->GetGraph()) + " is accessed by operator " + NameOf(lOperator) +
                             " of graph " + NameOf(lOperator->GetGraph()));
}

} // namespace quill::compiler::core
