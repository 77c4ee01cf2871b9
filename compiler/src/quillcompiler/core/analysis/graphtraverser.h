// GraphTraverser: walks one graph in dependency order, handing operators to its owner's hooks.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <vector>

#include "quillcompiler/core/analysis/connectionordering.h"
#include "quillcompiler/core/analysis/datanumbering.h"
#include "quillcompiler/core/values/mask.h"

namespace quill::compiler {
class ErrorReporter;
class IFrontEnd;
} // namespace quill::compiler

namespace quill::compiler::core {

class Connection;
class Data;
class Graph;

// Orders data by their DataIDs.
struct DataIDOrder {
    bool operator()(const Data* in_pA, const Data* in_pB) const;
};

// Walks one graph in dependency order: an operator is handed to the owner only when every access
// that must precede its accesses has completed, and a datum completes when every access to it
// has. The owner decides in the hooks what visiting an operator means. A hook may traverse
// another graph; the states of running traversals stay at fixed addresses meanwhile.
class GraphTraverser {
public:
    using ReadySet = std::set<Data*, DataIDOrder>;

    // One running traversal.
    struct TraversalState {
        // Each datum's state, at its number.
        DataNumbering mNumbering;
        std::vector<DataTraversalState> mDataStates;
        ReadySet mReadyOperators;
        Graph* mGraph = nullptr;

        DataTraversalState& StateOf(const Data* in_pData) { return mDataStates[mNumbering.IndexOf(in_pData)]; }
    };

    GraphTraverser(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);
    GraphTraverser(const GraphTraverser&) = delete;
    GraphTraverser& operator=(const GraphTraverser&) = delete;
    virtual ~GraphTraverser();

    // Walks the graph completely, every datum's accesses from the last connection of its list to
    // the first when reverse. 0 when every parameter of the graph ended completed, else -1.
    int Traverse(Graph* in_pGraph, bool in_bReverse);

    // Begin and end the visit of an operator (or of a datum).
    void ActivateData(Data* in_pData);
    void CompleteData(Data* in_pData);
    // Keep a connection of an activated operator from completing, and let it go. Unlocking does
    // nothing unless a traversal of the graph holding the connection's datum runs.
    void LockConnection(Connection* in_pConnection);
    void UnlockConnection(Connection* in_pConnection);

protected:
    // Called first and last by Traverse; the answers are not consulted.
    virtual bool BeginTraversal(Graph* in_pGraph, bool in_bReverse) = 0;
    virtual bool EndTraversal(Graph* in_pGraph) = 0;
    // Every access to that sub-path of the datum has completed.
    virtual bool OnExternalWritePortionReleased(Data* in_pData, const Mask& in_rPortion) = 0;
    // Called by CompleteData before an operator's connections are unlocked.
    virtual bool OnDataCompleted(Data* in_pData) = 0;
    // Called last by ActivateData, after the data an operator activates.
    virtual bool OnDataActivated(Data* in_pData) = 0;
    // Moves at least one operator of the ready set into the empty batch.
    virtual void TakeReadySet(ReadySet& io_rReady, ReadySet& io_rBatch) = 0;
    // Visits the batch: ActivateData, the work, CompleteData for each operator.
    virtual bool ProcessReadySet(ReadySet& io_rBatch) = 0;

    // The innermost running traversal, null when none runs.
    TraversalState* GetCurrentState() const { return m_pCurrState; }

    IFrontEnd* m_pFrontEnd;
    ErrorReporter* m_pReporter;

private:
    void InitializeStates(TraversalState& io_rState, bool in_bReverse);
    // in_rData is the datum's state in io_rState.
    void MarkDataReady(TraversalState& io_rState, Data* in_pData, const DataTraversalState& in_rData);
    void OnConnectionReady(TraversalState& io_rState, Connection* in_pConnection);
    void OnConnectionCompleted(TraversalState& io_rState, Connection* in_pConnection);
    void Activate(TraversalState& io_rState, Data* in_pData);
    void Complete(TraversalState& io_rState, Data* in_pData);
    // Completes a datum that is activated and has no final portion left to wait for.
    void CompleteIfNothingPending(TraversalState& io_rState, Data* in_pData);
    // The running traversal of the graph holding the datum, innermost first; null when none.
    TraversalState* FindState(const Data* in_pData);
    TraversalState& RequireState(const Data* in_pData);

    std::deque<TraversalState> mStates;
    TraversalState* m_pCurrState = nullptr;
};

} // namespace quill::compiler::core
