// Inlining of compound calls: merging call-flagged bind operators into the graphs that hold them.
#pragma once

#include <cstdint>

namespace quill::compiler::core {

class BindOperator;
class Graph;

// The most data and operators that inlining may make for one root: about a gigabyte of graphs
// once the analyses of preconditioning have run over them.
inline constexpr std::uint64_t kMaxInlinedData = std::uint64_t(1) << 20;

// Inlines every call of a compound, from the root down: the bind operators with the call flag,
// without the controller flag and without precondition ports are merged into the graph that holds
// them, in DataID order and then in the order the merges bring them in, each from the called
// compound as it was (a shared compound from a copy, so that it stays unchanged). The graphs bound
// without being inlined get the same, once each. Afterwards no such bind operator is left in any
// graph reachable from the root. The cost follows the inlined size: before a graph's calls are
// inlined, that size is computed once per compound, and when the sizes of the graphs inlined into
// would pass kMaxInlinedData (or a compound calls itself), CompilerError is raised with the root's
// DataID and nothing more is inlined.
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
