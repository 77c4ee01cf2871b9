// The check that no compound binds itself, directly or through the compounds it binds.
#pragma once

#include <list>

namespace quill::compiler::core {

class Graph;

// True when a graph bound below the root (through non-controller bind operators) binds itself
// again along one path. Then out_rPath is replaced by, front to back, the root, each graph on that
// path and the repeated graph once more; the search stops at the first such path. Otherwise
// out_rPath is left as it was. Each graph is searched once, however many paths reach it, and the search keeps
// its own stack, so deep nesting costs neither time nor call stack.
bool FindCompoundCycle(Graph* in_pRoot, std::list<Graph*>& out_rPath);

} // namespace quill::compiler::core
