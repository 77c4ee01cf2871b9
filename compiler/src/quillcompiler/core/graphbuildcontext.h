#pragma once

#include "quillcompiler/core/handles.h"

namespace quill::compiler {
class CompileContext;
}

namespace quill::compiler::core {

// The graph under construction and the compile's item-library context; every datum and operator
// a builder makes is contained in, and owned by, the graph.
struct GraphBuildContext {
    Graph* mGraph = nullptr;
    CompileContext* mCompileContext = nullptr;

    HGraph GetGraph() const { return HGraph(mGraph); }
};

inline GraphBuildContext MakeGraphBuildContext(const HGraph& in_graph, CompileContext* in_pCompileContext) {
    return GraphBuildContext{in_graph.Get(), in_pCompileContext};
}

// The context's graph, null for a null context.
inline Graph* GraphOf(const GraphBuildContext* in_pContext) {
    return in_pContext != nullptr ? in_pContext->mGraph : nullptr;
}

} // namespace quill::compiler::core
