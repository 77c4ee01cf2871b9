// Graph optimisation: every graph's connections rebuilt from the dependencies of its data.
#pragma once

#include <cstdint>

#include "quillcompiler/core/analysis/datadependencyevaluator.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {

class Graph;

// What the optimisation runs with: copies of the platform and the settings, and the front end the
// evaluations name data through. Only the front end is read.
struct GraphOptimizer {
    TargetPlatform mPlatform;
    OptimizationSettings mSettings;
    IFrontEnd* mFrontEnd = nullptr;
};

// For every graph collected from the root (bound graphs first, the root last): equal constants
// merged, execution flags from the execution evaluation, init-only flags from the variabilities of
// the dependency evaluation, every connection removed, copies that carry no layout deleted, the
// connections assembled from the layouts and the data left unused deleted. 0, or the first
// negative result of an evaluation (the graphs before it stay optimised).
std::int32_t OptimizeGraph(const GraphOptimizer& in_rOptimizer, Graph* in_pRoot);

// The first of every group of constants of equal type and value (DataID order) takes over the
// connections of the others, which are deleted. Graphs, and constants that another graph refers to,
// are not merged.
void MergeEqualConstants(Graph& io_rGraph);
// Condition 1 makes an operator init-only, 2 term-only, 3 neither; others keep their flags.
void SetExecutionFlags(Graph& io_rGraph, const OperatorExecutionConditionMap& in_rConditions);
// In every datum's access order, the accesses of term-only operators move after all others, in
// their order: they run after the last evaluation, whatever place the graph gave them.
void PlaceTerminationAccessesLast(Graph& io_rGraph);
// An operator whose results are known at initialisation (variability below 2) runs at
// initialisation only; a term-only operator keeps running at termination only.
void SetInitOnlyFromVariability(Graph& io_rGraph, const OperatorLevelMap& in_rVariabilities);
// Every connection of the graph's data and operators is deleted.
void DetachAllConnections(Graph& io_rGraph);
// Copies whose "read" port has no layout are deleted, and their entries leave the map.
void RemoveDissolvedCopies(Graph& io_rGraph, PortDependencyMap& io_rLayouts);
// Data (not operators) without connections, without external access and that nothing refers to
// are deleted.
void RemoveUnusedData(Graph& io_rGraph);

} // namespace quill::compiler::core
