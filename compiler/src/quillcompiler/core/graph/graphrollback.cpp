// Undoing a failed rewrite: restoring connector lists and data, deleting what was added.
#include "quillcompiler/core/graph/graphrollback.h"

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

// Undoes a partly done graph rewrite by comparing the graph with what was noted before and during
// it. The constructor hooks the object into the graph and copies the watched connector lists; from
// then on the graph reports joining and leaving data through NoteContained. Restore first repairs
// the lists, then deletes added data and puts remembered data back. Rollbacks on one graph nest
// through mEnclosing, so they must end in reverse order of their creation. Destruction alone
// restores nothing, which is how a successful rewrite keeps its changes.
GraphRollback::GraphRollback(Graph& io_rGraph, const std::vector<Data*>& in_rWatched)
    : mGraph(io_rGraph), mEnclosing(io_rGraph.mRollback) {
    io_rGraph.mRollback = this;
    for (Data* lData : in_rWatched) {
        ListState lState{lData, {}};
        for (Connector* lConnector : *lData)
            lState.mConnectors.emplace_back(lConnector, lConnector->GetPath());
        mLists.push_back(std::move(lState));
    }
}

GraphRollback::~GraphRollback() { mGraph.mRollback = mEnclosing; }

void GraphRollback::NoteContained(const Data* in_pData, bool in_bAdded) {
    // try_emplace keeps the first entry, so later moves don't matter: a datum removed and then
    // added again stays false (remembered), one added and then removed stays true (added).
    mFirstAdded.try_emplace(in_pData, in_bAdded);
    if (mEnclosing != nullptr)
        mEnclosing->NoteContained(in_pData, in_bAdded);
}

bool GraphRollback::IsRemembered(const Data* in_pData) const {
    const auto lEntry = mFirstAdded.find(in_pData);
    return lEntry != mFirstAdded.end() ? !lEntry->second : in_pData->GetGraph() == &mGraph;
}

void GraphRollback::Restore() {
    // Must come first: remembered connectors may still sit on added data, which are deleted below.
    RestoreLists();

    std::vector<Data*> lAdded;
    std::vector<Data*> lRemembered;
    for (const auto& lEntry : mGraph.GetContainedData()) {
        if (IsRemembered(lEntry.second))
            continue;
        lAdded.push_back(lEntry.second);
        // A new graph may have taken in remembered data. They are pulled out here, since deleting
        // the graph deletes whatever it still contains.
        if (auto* lGraph = AsA<Graph>(lEntry.second))
            CollectRemembered(*lGraph, lRemembered);
    }
    DeleteAllAdded(lAdded);
    for (Data* lData : lRemembered)
        mGraph.AddContainedData(lData);
}

void GraphRollback::RestoreLists() {
    std::set<const Connector*> lRememberedConnectors;
    std::vector<ListState*> lChanged;
    for (ListState& lState : mLists) {
        for (const auto& lEntry : lState.mConnectors)
            lRememberedConnectors.insert(lEntry.first);
        // Comparing sizes first keeps lExpected from running past its end in the loop below. Order
        // and paths count too: recorded [a, b] against a present [b, x] has equal sizes but
        // differs at the first entry.
        bool lSame = lState.mData->size() == lState.mConnectors.size();
        auto lExpected = lState.mConnectors.begin();
        for (auto lIt = lState.mData->begin(); lSame && lIt != lState.mData->end(); ++lIt, ++lExpected)
            lSame = *lIt == lExpected->first && (*lIt)->GetPath() == lExpected->second;
        if (!lSame)
            lChanged.push_back(&lState);
    }

    // Connections added on the way: deleted once both of their ends are off the lists.
    std::vector<Connection*> lAddedConnections;
    std::set<const Connection*> lSeen;
    for (ListState* lState : lChanged)
        while (!lState->mData->empty()) {
            Connector* lConnector = *lState->mData->begin();
            // Both ends of an added connection may be on changed lists; lSeen makes sure it is
            // collected, and later deleted, only once.
            if (lRememberedConnectors.count(lConnector) == 0 && lSeen.insert(lConnector->GetConnection()).second)
                lAddedConnections.push_back(lConnector->GetConnection());
            lState->mData->EraseConnector(lState->mData->begin());
        }
    // The changed lists are empty now, so a remembered connector that is still attached was moved
    // to some other port, such as an added copy. It has to leave that port before it can be
    // appended to its old list.
    for (ListState* lState : lChanged)
        for (const auto& lEntry : lState->mConnectors)
            if (lEntry.first->IsAttached())
                lEntry.first->GetPort()->EraseConnector(lEntry.first->GetPosition());
    for (ListState* lState : lChanged)
        for (const auto& lEntry : lState->mConnectors)
            lState->mData->AppendConnector(lEntry.first, lEntry.second);
    for (Connection* lConnection : lAddedConnections) {
        Connection::Disconnect(lConnection);
        delete lConnection;
    }
}

void GraphRollback::CollectRemembered(Graph& io_rNewGraph, std::vector<Data*>& out_rData) const {
    std::vector<Data*> lContents;
    // Copied first, because RemoveContainedData changes the container being walked.
    for (const auto& lEntry : io_rNewGraph.GetContainedData())
        lContents.push_back(lEntry.second);
    for (Data* lData : lContents) {
        if (IsRemembered(lData)) {
            io_rNewGraph.RemoveContainedData(lData);
            out_rData.push_back(lData);
        } else if (auto* lGraph = AsA<Graph>(lData)) {
            CollectRemembered(*lGraph, out_rData);
        }
    }
}

void GraphRollback::DeleteAllAdded(const std::vector<Data*>& in_rData) const {
    // Graphs go last: the instances and references that name them are deleted first.
    std::vector<Data*> lGraphs;
    for (Data* lData : in_rData) {
        if (IsA<Graph>(lData))
            lGraphs.push_back(lData);
        else
            DeleteAdded(lData);
    }
    for (Data* lData : lGraphs)
        DeleteAdded(lData);
}

void GraphRollback::DeleteAdded(Data* in_pData) const {
    if (auto* lGraph = AsA<Graph>(in_pData)) {
        std::vector<Data*> lContents;
        for (const auto& lEntry : lGraph->GetContainedData())
            lContents.push_back(lEntry.second);
        DeleteAllAdded(lContents);
    }
    // The count is given back while the target still exists, which is why graphs are deleted after
    // the references and instances beside them.
    if (const auto* lReference = AsA<ExternalDataReference>(in_pData); lReference && lReference->GetReferencedData())
        lReference->GetReferencedData()->DecreaseReferenceCount();
    if (const auto* lInstance = AsA<GraphDataInstance>(in_pData))
        lInstance->GetInstanceGraph()->DecreaseReferenceCount();
    in_pData->GetGraph()->RemoveContainedData(in_pData);
    // The operator's override clears only the connections of its ports. The qualified call below
    // clears the list it has as a datum, which the virtual call would miss.
    if (auto* lOperator = AsA<Operator>(in_pData))
        lOperator->DisconnectAll();
    in_pData->Port::DisconnectAll();
    delete in_pData;
}

} // namespace quill::compiler::core
