// Depth-first search for a compound that binds itself, with an explicit stack.
#include "quillcompiler/core/transform/compoundcycle.h"

#include <set>
#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/graph.h"

namespace quill::compiler::core {

namespace {

struct SearchFrame {
    Graph* mGraph;
    Graph::ContainedData::const_iterator mNext;
};

// The graph a non-controller bind operator binds; null for any other datum.
Graph* NestedGraphOf(Data* in_pData) {
    const BindOperator* lBind = AsA<BindOperator>(in_pData);
    if (lBind == nullptr || lBind->IsControllerFlagSet())
        return nullptr;
    return lBind->GetBoundGraph();
}

} // namespace

bool FindCompoundCycle(Graph* in_pRoot, std::list<Graph*>& out_rPath) {
    if (in_pRoot == nullptr)
        return false;
    // Membership only: which graph is met first follows DataID order, never the sets' order.
    std::set<const Graph*> lOnPath{in_pRoot};
    std::set<const Graph*> lFreeOfCycles;
    std::vector<SearchFrame> lStack{{in_pRoot, in_pRoot->GetContainedData().begin()}};
    while (!lStack.empty()) {
        SearchFrame& lFrame = lStack.back();
        if (lFrame.mNext == lFrame.mGraph->GetContainedData().end()) {
            lOnPath.erase(lFrame.mGraph);
            lFreeOfCycles.insert(lFrame.mGraph);
            lStack.pop_back();
            continue;
        }
        Graph* const lNested = NestedGraphOf((lFrame.mNext++)->second);
        if (lNested == nullptr || lFreeOfCycles.count(lNested) != 0)
            continue;
        if (lOnPath.count(lNested) != 0) {
            out_rPath.clear();
            for (const SearchFrame& lOnStack : lStack)
                out_rPath.push_back(lOnStack.mGraph);
            out_rPath.push_back(lNested);
            return true;
        }
        lOnPath.insert(lNested);
        lStack.push_back({lNested, lNested->GetContainedData().begin()});
    }
    return false;
}

} // namespace quill::compiler::core
