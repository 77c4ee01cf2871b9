// Light rewrites without data-flow analysis: forwarded copies and conditionals on constants.
#pragma once

#include <cstdint>

namespace quill::compiler::core {

class Graph;

// MergeCopyOperators then FoldConstantIfs on every graph collected from the given one
// (Graph::CollectGraphs: bound graphs first, each once, the given graph last). 0.
std::int32_t SimplifyGraphs(Graph* in_pGraph);

// Removes each copy of the graph that has no connection of its own and one connection on each
// port, when TryForwardConnections moves the connections of its source or target so that the copy
// carries nothing. Walks the contained data in DataID order. 0.
std::int32_t MergeCopyOperators(Graph* in_pGraph);

// Replaces each conditional whose condition reads a whole boolean constant by the branch it
// chooses: the branch's source is forwarded to the output, or else copied there by a copy named
// after the conditional with "_simplified". A conditional with an unconnected "then", "else" or
// "output" stays. A condition constant that is not a boolean raises the value database's
// null-pointer exception. 0.
std::int32_t FoldConstantIfs(Graph* in_pGraph);

} // namespace quill::compiler::core
