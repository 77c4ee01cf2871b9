// Inlining of compound calls: merging call-flagged bind operators into the graphs that hold them.
#pragma once

namespace quill::compiler::core {

class BindOperator;
class Graph;

// Inlines every call of a compound: for each graph reachable from the root (bound graphs before
// the graphs that bind them), the bind operators with the call flag, without the controller flag
// and without precondition ports are merged, in DataID order, into the graph that holds them.
// Afterwards no such bind operator is left in any of those graphs.
void MergeCallBindOperators(Graph* in_pRoot);

// Inlines the call of one bind operator into its graph io_rGraph: the compound's operators and
// data move into io_rGraph, each connected parameter becomes a datum of io_rGraph that a fetch
// copy fills from the binding's datum (before the binding's place in its access order) and a
// return copy writes back (at the same place), and the bind operator is deleted. A compound that
// has other users is inlined from a deep copy and stays unchanged. Every condition is checked
// before anything changes: a broken one raises std::runtime_error and leaves the graphs as they
// were.
void MergeBindOperator(Graph& io_rGraph, BindOperator* in_pBindOp);

} // namespace quill::compiler::core
