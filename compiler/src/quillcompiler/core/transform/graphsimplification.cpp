// Copy merging and constant-condition folding over the graphs bound below a graph.
#include "quillcompiler/core/transform/graphsimplification.h"

#include <iterator>
#include <list>

#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/copyforwarding.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "rho4/values.h"

namespace quill::compiler::core {

namespace {

// Port indices of the conditional.
constexpr std::size_t kConditionPort = 0;
constexpr std::size_t kThenPort = 1;
constexpr std::size_t kElsePort = 2;
constexpr std::size_t kOutputPort = 3;

bool ReadsBooleanTrue(const ConstantData& in_rConstant) {
    const rho4::RHOPtr<rho4::IValue> lValue = in_rConstant.GetValue().GetInternalValue();
    // The cast gives null for a constant that is not boolean, and the call through that null
    // pointer raises the exception.
    return rho4::DynamicPtrCast<rho4::INumericVal<bool>>(lValue)->GetValue();
}

// Folds one conditional; false when it stays.
bool FoldIf(Graph& io_rGraph, IfOperator* in_pIf) {
    const Operator::Ports& lPorts = in_pIf->GetPorts();
    const DataConnector* lCondition = lPorts[kConditionPort]->GetFirstDataConnector();
    // A condition that reads just a part of a constant stays, because ReadsBooleanTrue looks at
    // the constant's whole value.
    if (lCondition == nullptr || !lCondition->GetPath().IsEmpty())
        return false;
    const ConstantData* lConstant = AsA<ConstantData>(lCondition->GetData());
    if (lConstant == nullptr)
        return false;
    // True takes port 1 and false port 2. The connection of the branch not chosen is left alone
    // here and goes when the caller deletes the conditional.
    DataConnector* lBranch = lPorts[ReadsBooleanTrue(*lConstant) ? kThenPort : kElsePort]->GetFirstDataConnector();
    DataConnector* lOutput = lPorts[kOutputPort]->GetFirstDataConnector();
    // Nothing has been changed up to here, so returning false leaves the graph as it was.
    if (lBranch == nullptr || lOutput == nullptr)
        return false;
    if (!TryForwardConnections(io_rGraph, lBranch, lOutput)) {
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        InsertCopyOperator(io_rGraph, in_pIf->GetName() + sharedstring("_simplified"), lPorts[kOutputPort]->GetType(),
                           lReadEnd, lWriteEnd);
        // The ends of the copy enter each datum at the position of the connector they stand in
        // for, with the same path, so the access order of both data is kept. The conditional's own
        // connectors are still attached and go with it.
        lBranch->GetData()->InsertConnector(lBranch->GetPosition(), lReadEnd, lBranch->GetPath());
        lOutput->GetData()->InsertConnector(lOutput->GetPosition(), lWriteEnd, lOutput->GetPath());
    }
    return true;
}

bool HasOneConnection(const OperatorPort* in_pPort) { return in_pPort->size() == 1; }

} // namespace

std::int32_t SimplifyGraphs(Graph* in_pGraph) {
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pGraph, lGraphs);
    for (Graph* lGraph : lGraphs) {
        // Folding comes second, so a "_simplified" copy that it inserts is not tried for merging
        // in this run.
        std::int32_t lResult = MergeCopyOperators(lGraph);
        if (lResult >= 0)
            lResult = FoldConstantIfs(lGraph);
        if (lResult < 0)
            return lResult;
    }
    return 0;
}

std::int32_t MergeCopyOperators(Graph* in_pGraph) {
    const Graph::ContainedData& lData = in_pGraph->GetContainedData();
    for (auto lEntry = lData.begin(); lEntry != lData.end();) {
        CopyOperator* lCopy = AsA<CopyOperator>(lEntry->second);
        // The forwarding attempt stands last because it changes the graph when it succeeds. The
        // checks before it make sure that each port has exactly one connector to hand over.
        if (lCopy != nullptr && lCopy->empty() && HasOneConnection(lCopy->GetPorts()[0]) &&
            HasOneConnection(lCopy->GetPorts()[1]) &&
            TryForwardConnections(*in_pGraph, lCopy->GetPorts()[0]->GetFirstDataConnector(),
                                  lCopy->GetPorts()[1]->GetFirstDataConnector()))
            lEntry = DeleteDataAt(*in_pGraph, lEntry);
        else
            ++lEntry;
    }
    return 0;
}

std::int32_t FoldConstantIfs(Graph* in_pGraph) {
    const Graph::ContainedData& lData = in_pGraph->GetContainedData();
    for (auto lEntry = lData.begin(); lEntry != lData.end();) {
        IfOperator* lIf = AsA<IfOperator>(lEntry->second);
        // A true result means that the output has its value by another way, so the conditional can
        // go with all its remaining connections. The deletion returns the next position, and only
        // a conditional that stays is stepped over.
        if (lIf != nullptr && FoldIf(*in_pGraph, lIf))
            lEntry = DeleteDataAt(*in_pGraph, lEntry);
        else
            ++lEntry;
    }
    return 0;
}

} // namespace quill::compiler::core
