// The optimisation of every graph, one graph at a time, each with its own evaluations.
#include "quillcompiler/core/transform/graphoptimizer.h"

#include <list>
#include <set>
#include <unordered_set>
#include <vector>

#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/layoutassembling.h"

namespace quill::compiler::core {

namespace {

// Evaluates the graph's data dependencies after setting its execution flags. 0 or the negative
// code of an evaluation. The execution results are gone when it returns, before any operator is
// deleted.
std::int32_t EvaluateDependencies(IFrontEnd* in_pFrontEnd, Graph& io_rGraph, PortDependencyMap& out_rLayouts,
                                  OperatorLevelMap& out_rVariabilities) {
    // Only the port conditions go on to the dependency evaluation; the operator conditions serve
    // to set the flags.
    OperatorExecutionConditionMap lOperatorConditions;
    ExecutionConditionMap lPortConditions;
    CExecutionEvaluator lExecution(in_pFrontEnd, nullptr);
    std::int32_t lResult = lExecution.Evaluate(&io_rGraph, lOperatorConditions, lPortConditions);
    if (lResult < 0)
        return lResult;
    // The flags must stand before the accesses are reordered, because the reordering asks each
    // operator whether it is term-only. The dependency evaluation then sees the new access order.
    SetExecutionFlags(io_rGraph, lOperatorConditions);
    PlaceTerminationAccessesLast(io_rGraph);
    CDependencyEvaluator lDependencies(in_pFrontEnd, nullptr);
    return lDependencies.Evaluate(&io_rGraph, lPortConditions, out_rLayouts, out_rVariabilities);
}

std::int32_t OptimizeOneGraph(IFrontEnd* in_pFrontEnd, Graph& io_rGraph) {
    // Merging deletes constants, so it runs before the evaluation; the layouts then name only the
    // constants that remain.
    MergeEqualConstants(io_rGraph);
    PortDependencyMap lLayouts;
    {
        // The variabilities are keyed by operator pointers. This scope ends them before
        // RemoveDissolvedCopies deletes operators.
        OperatorLevelMap lVariabilities;
        const std::int32_t lResult = EvaluateDependencies(in_pFrontEnd, io_rGraph, lLayouts, lVariabilities);
        if (lResult < 0)
            return lResult;
        SetInitOnlyFromVariability(io_rGraph, lVariabilities);
    }
    // The layouts were worked out from the old connections, so these may go only now. They must go
    // before assembling, which passes over a port that is already connected.
    DetachAllConnections(io_rGraph);
    // Dissolved copies leave before assembling; otherwise ConnectUnconnectedPorts would give their
    // empty ports new temporaries.
    RemoveDissolvedCopies(io_rGraph, lLayouts);
    AssembleLayouts(io_rGraph, lLayouts);
    // The map's keys are compared through the data: it goes before any datum does.
    lLayouts.clear();
    // Only after assembling does an empty connector list mean that a datum is unused; straight
    // after the detaching it holds for all data.
    RemoveUnusedData(io_rGraph);
    return 0;
}

} // namespace

std::int32_t OptimizeGraph(const GraphOptimizer& in_rOptimizer, Graph* in_pRoot) {
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pRoot, lGraphs);
    for (Graph* lGraph : lGraphs) {
        const std::int32_t lResult = OptimizeOneGraph(in_rOptimizer.mFrontEnd, *lGraph);
        if (lResult < 0)
            return lResult;
    }
    return 0;
}

void MergeEqualConstants(Graph& io_rGraph) {
    // Ordered by the constants' content and not by their addresses, so that inserting an equal
    // constant finds the one already kept.
    std::set<ConstantData*, ConstantDataLess> lSeen;
    const Graph::ContainedData& lData = io_rGraph.GetContainedData();
    for (auto lEntry = lData.begin(); lEntry != lData.end();) {
        ConstantData* lConstant = AsA<ConstantData>(lEntry->second);
        // A constant that another graph refers to stays itself.
        if (lConstant == nullptr || IsA<Graph>(lConstant) || lConstant->GetReferenceCount() != 0) {
            ++lEntry;
            continue;
        }
        // When an equal constant is already in the set, lFirst points to that one. Of three equal
        // constants A, B and C met in this order, A is inserted, while B and C fail to insert,
        // hand their connectors to A and are deleted.
        const auto [lFirst, lInserted] = lSeen.insert(lConstant);
        if (lInserted) {
            ++lEntry;
            continue;
        }
        (*lFirst)->TakeOverConnectors(*lConstant);
        // The connectors have moved by now; whatever was still attached would be deleted along
        // with the datum. The returned position continues the walk, so this path does not
        // increment.
        lEntry = DeleteDataAt(io_rGraph, lEntry);
    }
}

void SetExecutionFlags(Graph& /*io_rGraph*/, const OperatorExecutionConditionMap& in_rConditions) {
    for (const auto& [lConstOperator, lCondition] : in_rConditions) {
        auto* lOperator = const_cast<Operator*>(lConstOperator);
        switch (lCondition) {
        case EExecutionLevel_InitOnly:
            // The opposite flag is cleared before the new one is set, here and in the next case,
            // so the two are not set together in between.
            lOperator->SetTermOnly(false);
            lOperator->SetInitOnly(true);
            break;
        case EExecutionLevel_TermOnly:
            lOperator->SetInitOnly(false);
            lOperator->SetTermOnly(true);
            break;
        case EExecutionLevel_Always:
            lOperator->SetInitOnly(false);
            lOperator->SetTermOnly(false);
            break;
        default:
            break;
        }
    }
}

// Works on one datum at a time: a first pass finds out whether anything has to move, a second
// takes the term-only connectors out, and the last loop appends them again. With T for termination
// accesses, the order R1, T1, R2, T2 becomes R1, R2, T1, T2.
void PlaceTerminationAccessesLast(Graph& io_rGraph) {
    std::vector<Connector*> lLast;
    std::vector<TypePath> lPaths;
    for (const auto& lEntry : io_rGraph.GetContainedData()) {
        Data& lData = *lEntry.second;
        // Only where a termination access stands before another access.
        bool lOtherAfter = false;
        bool lSeenTermination = false;
        for (const Connector* lConnector : lData) {
            const OperatorPort* lPort = static_cast<const DataConnector*>(lConnector)->GetOperatorPort();
            // A connector without a port or without an operator counts as an ordinary access and
            // keeps its place.
            const bool lTermination = lPort != nullptr && lPort->GetOperator() != nullptr &&
                                      lPort->GetOperator()->IsTermOnly();
            // For the order T, R the second connector sets lOtherAfter; for R, T it stays false
            // and the datum is left untouched.
            lOtherAfter = lOtherAfter || (lSeenTermination && !lTermination);
            lSeenTermination = lSeenTermination || lTermination;
        }
        if (!lOtherAfter)
            continue;
        lLast.clear();
        lPaths.clear();
        for (auto lConnector = lData.begin(); lConnector != lData.end();) {
            const OperatorPort* lPort = static_cast<const DataConnector*>(*lConnector)->GetOperatorPort();
            if (lPort == nullptr || lPort->GetOperator() == nullptr || !lPort->GetOperator()->IsTermOnly()) {
                ++lConnector;
                continue;
            }
            lLast.push_back(*lConnector);
            // The path is noted before the connector is erased, because appending it again needs
            // the same path. Both vectors grow together, so one index serves both.
            lPaths.push_back((*lConnector)->GetPath());
            lConnector = lData.EraseConnector(lConnector);
        }
        for (std::size_t lIndex = 0; lIndex < lLast.size(); ++lIndex)
            lData.AppendConnector(lLast[lIndex], lPaths[lIndex]);
    }
}

void SetInitOnlyFromVariability(Graph& /*io_rGraph*/, const OperatorLevelMap& in_rVariabilities) {
    for (const auto& [lConstOperator, lVariability] : in_rVariabilities) {
        auto* lOperator = const_cast<Operator*>(lConstOperator);
        // This only ever sets the flag: an operator that SetExecutionFlags made init-only stays
        // so, even if its variability is higher.
        if (lVariability < EDataVariability_Variable && !lOperator->IsTermOnly())
            lOperator->SetInitOnly(true);
    }
}

void DetachAllConnections(Graph& io_rGraph) {
    for (const auto& lEntry : io_rGraph.GetContainedData()) {
        // An operator is contained as a datum too, so its own connectors go here and those of its
        // ports in the step below.
        lEntry.second->DetachConnectors();
        if (Operator* lOperator = AsA<Operator>(lEntry.second))
            lOperator->DetachAllPorts();
    }
}

void RemoveDissolvedCopies(Graph& io_rGraph, PortDependencyMap& io_rLayouts) {
    // The ports with a layout, looked up by identity only: one walk instead of a search per copy.
    std::unordered_set<const Port*> lWithLayout;
    lWithLayout.reserve(io_rLayouts.size());
    for (const auto& lEntry : io_rLayouts)
        lWithLayout.insert(lEntry.first);
    const Graph::ContainedData& lData = io_rGraph.GetContainedData();
    for (auto lEntry = lData.begin(); lEntry != lData.end();) {
        CopyOperator* lCopy = AsA<CopyOperator>(lEntry->second);
        // The set is not updated as map entries go. That does no harm, since each step erases only
        // entries of the copy it deletes, and no other copy asks for those ports.
        if (lCopy == nullptr || lWithLayout.count(lCopy->GetPorts()[0]) != 0) {
            ++lEntry;
            continue;
        }
        // The copy can be a key itself, as a datum, besides its ports. All these entries leave the
        // map before the copy is deleted, because comparing keys reads the data behind them.
        io_rLayouts.erase(lCopy);
        for (const OperatorPort* lPort : lCopy->GetPorts())
            io_rLayouts.erase(lPort);
        lEntry = DeleteDataAt(io_rGraph, lEntry);
    }
}

void RemoveUnusedData(Graph& io_rGraph) {
    const Graph::ContainedData& lData = io_rGraph.GetContainedData();
    for (auto lEntry = lData.begin(); lEntry != lData.end();) {
        const Data* lDatum = lEntry->second;
        // An operator is kept even when this list is empty, since its ports hold connectors of
        // their own. A datum must meet all the conditions: one reference or one external access
        // level is enough to keep it.
        if (!IsA<Operator>(lDatum) && lDatum->empty() && lDatum->GetReferenceCount() == 0 &&
            lDatum->GetExternalWriteLevel() == EAccessLevel_None && lDatum->GetExternalReadLevel() == EAccessLevel_None)
            lEntry = DeleteDataAt(io_rGraph, lEntry);
        else
            ++lEntry;
    }
}

} // namespace quill::compiler::core
