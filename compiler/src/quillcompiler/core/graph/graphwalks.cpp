// The walks of Graph that follow bind operators into the graphs they bind.

#include <set>
#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/graph.h"

namespace quill::compiler::core {

namespace {

// The graph bound by a non-controller bind operator; null for any other datum.
Graph* BoundGraphOf(Data* in_pData) {
    BindOperator* const lBind = AsA<BindOperator>(in_pData);
    if (lBind == nullptr || lBind->IsControllerFlagSet())
        return nullptr;
    return lBind->GetBoundGraph();
}

// One graph of a depth-first walk and the next of its contained data to look at. The walks keep
// their own stack so that deep nesting cannot exhaust the call stack.
template <class GraphT>
struct WalkFrame {
    GraphT* mGraph;
    Graph::ContainedData::const_iterator mNext;
};

} // namespace

void Graph::CollectGraphs(Graph* in_pRoot, std::list<Graph*>& out_rGraphs) {
    out_rGraphs.clear();
    if (in_pRoot == nullptr)
        return;
    // Membership only: the order of the result follows DataID order, never the set's.
    std::set<const Graph*> lVisited{in_pRoot};
    std::vector<WalkFrame<Graph>> lStack{{in_pRoot, in_pRoot->GetContainedData().begin()}};
    while (!lStack.empty()) {
        WalkFrame<Graph>& lFrame = lStack.back();
        if (lFrame.mNext == lFrame.mGraph->GetContainedData().end()) {
            out_rGraphs.push_back(lFrame.mGraph);
            lStack.pop_back();
            continue;
        }
        Graph* const lBound = BoundGraphOf((lFrame.mNext++)->second);
        if (lBound != nullptr && lVisited.insert(lBound).second)
            lStack.push_back({lBound, lBound->GetContainedData().begin()});
    }
}

void Graph::FindBindOperatorsOf(const Graph* in_pTarget, std::vector<BindOperator*>& out_rOperators) const {
    std::set<const Graph*> lVisited{this};
    std::vector<WalkFrame<const Graph>> lStack{{this, GetContainedData().begin()}};
    while (!lStack.empty()) {
        WalkFrame<const Graph>& lFrame = lStack.back();
        if (lFrame.mNext == lFrame.mGraph->GetContainedData().end()) {
            lStack.pop_back();
            continue;
        }
        Data* const lData = (lFrame.mNext++)->second;
        Graph* const lBound = BoundGraphOf(lData);
        if (lBound == nullptr)
            continue;
        if (lBound == in_pTarget)
            out_rOperators.push_back(static_cast<BindOperator*>(lData));
        else if (lVisited.insert(lBound).second)
            lStack.push_back({lBound, lBound->GetContainedData().begin()});
    }
}

} // namespace quill::compiler::core
