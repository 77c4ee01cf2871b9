// The context every graph builder works in: the graph being built and the compile's item library.
#pragma once

#include <string>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/graph/handles.h"

namespace quill::compiler::core {

class TypeTable;

// What the builders ask of the compile: its item library, its type table and library items by
// name. The compile context implements it; the graph layer sees nothing else of the compile.
class IItemLibraryContext {
public:
    virtual const datamodel::ItemLibraryAccessor& GetItemLibraryAccessor() const = 0;
    virtual TypeTable* GetTypeTable() const = 0;
    // The item of that name (with its folder path), an empty accessor when there is none.
    virtual datamodel::ItemAccessor CollectLibraryItems(const std::string& in_rName) = 0;

protected:
    ~IItemLibraryContext() = default;
};

// The graph under construction and the compile's item-library context; every datum and operator
// a builder makes is contained in, and owned by, the graph.
struct GraphBuildContext {
    Graph* mGraph = nullptr;
    IItemLibraryContext* mCompileContext = nullptr;

    HGraph GetGraph() const { return HGraph(mGraph); }
};

inline GraphBuildContext MakeGraphBuildContext(const HGraph& in_graph, IItemLibraryContext* in_pCompileContext) {
    return GraphBuildContext{in_graph.Get(), in_pCompileContext};
}

// The context's graph, null for a null context.
inline Graph* GraphOf(const GraphBuildContext* in_pContext) {
    return in_pContext != nullptr ? in_pContext->mGraph : nullptr;
}

} // namespace quill::compiler::core
