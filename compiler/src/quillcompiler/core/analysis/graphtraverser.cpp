// Walking a graph in dependency order: ready sets, activation, completion and connection locks.
#include "quillcompiler/core/analysis/graphtraverser.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/traversalmarks.h"

namespace quill::compiler::core {

namespace {

// Runs a graph by counting down what each operator and connection still waits for.
// InitializeStates sets up the counts; Traverse then hands ready operators in batches to the
// owner, whose ActivateData and CompleteData calls drive the rest. Completing an operator unlocks
// its connections, a completed connection releases its dependents on the same datum, and a
// released connection lowers the count of its operator until that joins the ready set. Progress is
// kept in marks on the data and connections, whose numeric order matters, and in one
// TraversalState per running walk. A broken rule raises a runtime_error.
void Require(bool in_bCondition, const char* in_pText) {
    if (!in_bCondition)
        throw std::runtime_error(in_pText);
}

EDataState MarkOf(const Data* in_pData) { return static_cast<EDataState>(in_pData->GetMark()); }

constexpr const char* kConnectionNotCompleted =
    "(EDataState)pOpConnector->GetConnection()->GetMark() != EConnectionState_Completed";
constexpr const char* kConnectionLocked = "data >= EConnectionState_LockBase";

// A datum that no owner visits: a plain datum, or an operator reached through its own
// connections. It completes with its final portions.
bool CompletesWithItsPortions(const Data* in_pData) { return !IsA<Operator>(in_pData) || !in_pData->empty(); }

// Operators mostly become ready in DataID order or against it; joining the ready set at either end
// then costs no search.
void InsertReady(GraphTraverser::ReadySet& io_rReady, Data* in_pData) {
    // The lower bound serves both as the duplicate test and as the insertion hint, so a datum
    // already in the set is left alone.
    const auto lPosition = LowerBoundNearEnds(io_rReady, in_pData);
    if (lPosition == io_rReady.end() || io_rReady.key_comp()(in_pData, *lPosition))
        io_rReady.emplace_hint(lPosition, in_pData);
}

} // namespace

// Ordering by name and not by address keeps the batches in the same order from run to run; a set
// with this order holds one datum per name.
bool DataIDOrder::operator()(const Data* in_pA, const Data* in_pB) const { return in_pA->GetName() < in_pB->GetName(); }

GraphTraverser::GraphTraverser(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : m_pFrontEnd(in_pFrontEnd), m_pReporter(in_pReporter) {}

GraphTraverser::~GraphTraverser() = default;

int GraphTraverser::Traverse(Graph* in_pGraph, bool in_bReverse) {
    BeginTraversal(in_pGraph, in_bReverse);
    // A deque keeps references to its elements valid when a nested traversal adds or removes a
    // state at the end, so rState survives hooks that call Traverse.
    mStates.emplace_back();
    TraversalState& rState = mStates.back();
    rState.mGraph = in_pGraph;
    m_pCurrState = &rState;
    // The state goes when the walk ends, also through an exception, so that the traverser can
    // be used again.
    struct PopOnExit {
        GraphTraverser& mTraverser;
        ~PopOnExit() {
            mTraverser.mStates.pop_back();
            // After a nested walk the enclosing one becomes current again.
            mTraverser.m_pCurrState = mTraverser.mStates.empty() ? nullptr : &mTraverser.mStates.back();
        }
    };
    bool lAllCompleted = true;
    {
        PopOnExit lPop{*this};
        InitializeStates(rState, in_bReverse);
        while (!rState.mReadyOperators.empty()) {
            const std::size_t lBefore = rState.mReadyOperators.size();
            ReadySet lBatch;
            TakeReadySet(rState.mReadyOperators, lBatch);
            // The hook must move operators, not drop or copy them: of 5 ready, a batch of 2 must
            // leave 3. An empty batch would keep this loop running forever.
            if (lBatch.empty() || lBefore != rState.mReadyOperators.size() + lBatch.size())
                throw std::runtime_error(
                    "!todo.empty() && nbbefore == m_pCurrState->mReadyOperators.size() + todo.size()");
            // Completing the batch can put further operators into mReadyOperators, which is why
            // the loop tests the set again.
            ProcessReadySet(lBatch);
        }
        // Operators that wait on each other in a cycle do not become ready, so the loop ends
        // without them; a parameter left incomplete is how that shows in the result.
        for (const ParameterData* lParameter : in_pGraph->GetParameters())
            if (MarkOf(lParameter) != EDataState_Completed)
                lAllCompleted = false;
    }
    // Runs after the state is popped, so GetCurrentState no longer gives this walk here, and an
    // exception from the walk skips this call.
    EndTraversal(in_pGraph);
    return lAllCompleted ? 0 : -1;
}

void GraphTraverser::InitializeStates(TraversalState& io_rState, bool in_bReverse) {
    const Graph* lGraph = io_rState.mGraph;
    const std::size_t lCount = lGraph->GetContainedData().size();
    io_rState.mNumbering.Clear();
    io_rState.mNumbering.Reserve(lCount);
    io_rState.mDataStates.clear();
    io_rState.mDataStates.resize(lCount);
    // The second pass takes the data in the order of the first.
    std::vector<Data*> lData;
    lData.reserve(lCount);
    for (const auto& lEntry : lGraph->GetContainedData()) {
        Data* lDatum = lEntry.second;
        io_rState.mNumbering.Add(lDatum);
        lData.push_back(lDatum);
    }
    for (Data* lDatum : lData) {
        DataTraversalState& rData = io_rState.mDataStates[lDatum->GetDenseIndex()];
        lDatum->SetMark(EDataState_Waiting);
        // An operator waits for each connection of each of its ports: two ports with 2 and 1
        // connections give a count of 3. A plain datum keeps 0 and is marked ready at once.
        if (const Operator* lOperator = AsA<Operator>(lDatum)) {
            for (const OperatorPort* lPort : lOperator->GetPorts()) {
                for (const Connector* lConnector : *lPort) {
                    Connection* lConnection = lConnector->GetConnection();
                    const Data* lTarget = lConnection->GetDataConnector()->GetData();
                    Require(lTarget != nullptr && lTarget->GetGraph() == lGraph,
                            "(*connit)->GetConnection()->GetDataConnector()->GetData()->GetGraph() == in_pGraph");
                    lConnection->SetMark(EConnectionState_Waiting);
                }
                rData.mNbReferencesUntilReady += lPort->size();
            }
        }
        if (rData.mNbReferencesUntilReady == 0)
            MarkDataReady(io_rState, lDatum, rData);
        else
            Require(!lDatum->HasExternalWritePortions(), "!pData->HasExternalWritePortions()");
    }
    // Needs the first loop finished for all data, because a connection found ready here lowers its
    // operator's count, and that count and the Waiting marks must already be in place.
    for (Data* lDatum : lData) {
        DataTraversalState& rData = io_rState.mDataStates[lDatum->GetDenseIndex()];
        SetupConnectionDependencies(*lDatum, rData, in_bReverse);
        const std::size_t lConnections = rData.GetConnectionCount();
        for (std::size_t lStep = 0; lStep < lConnections; ++lStep) {
            const std::size_t lIndex = in_bReverse ? lConnections - 1 - lStep : lStep;
            // Nothing earlier on this datum holds the connection back, so it is ready from the
            // start.
            if (rData.mConnectionDependencyState[lIndex].mWaitCount == 0)
                OnConnectionReady(io_rState, rData.mConnections[lIndex]);
        }
        // Catches data activated in the first loop, which could not complete then because their
        // ordering was not built.
        CompleteIfNothingPending(io_rState, lDatum);
    }
}

void GraphTraverser::MarkDataReady(TraversalState& io_rState, Data* in_pData, const DataTraversalState& in_rData) {
    Require(MarkOf(in_pData) == EDataState_Waiting, "(EDataState)in_pData->GetMark() == EDataState_Waiting");
    Require(in_rData.mNbReferencesUntilReady == 0,
            "m_pCurrState->mDataStates[in_pData].mNbReferencesUntilReady == 0");
    in_pData->SetMark(EDataState_AllDependenciesReady);
    // A datum written from outside already has its value, so it is activated without an operator's
    // visit.
    if (in_pData->HasExternalWritePortions())
        Activate(io_rState, in_pData);
    // An operator with connections of its own stays out of the ready set; it is activated through
    // the operator at the other end of one.
    if (IsA<Operator>(in_pData) && in_pData->empty())
        InsertReady(io_rState.mReadyOperators, in_pData);
}

void GraphTraverser::OnConnectionReady(TraversalState& io_rState, Connection* in_pConnection) {
    in_pConnection->SetMark(EConnectionState_Ready);
    const OperatorPort* lPort = in_pConnection->GetOperatorConnector()->GetOperatorPort();
    // A connection whose operator end is detached has no operator to wait for it.
    if (lPort == nullptr || lPort->GetOperator() == nullptr)
        return;
    Operator* lOperator = lPort->GetOperator();
    DataTraversalState& rState = io_rState.StateOf(lOperator);
    Require(rState.mNbReferencesUntilReady > 0, "rState.mNbReferencesUntilReady > 0");
    // The last connection to become ready releases the operator, so it is marked ready once.
    if (--rState.mNbReferencesUntilReady == 0)
        MarkDataReady(io_rState, lOperator, rState);
}

void GraphTraverser::OnConnectionCompleted(TraversalState& io_rState, Connection* in_pConnection) {
    in_pConnection->SetMark(EConnectionState_Completed);
    Data* lData = in_pConnection->GetDataConnector()->GetData();
    DataTraversalState& rData = io_rState.StateOf(lData);
    const std::uint64_t lIndex = rData.FindConnection(in_pConnection);
    Require(lIndex < rData.GetConnectionCount(), "connindex < pReleasedData->size()");
    const std::vector<std::uint64_t>& rDependents = rData.mConnectionDependencyState[lIndex].mDependents;
    // A completed datum has nothing left to release, so a dependent still listed here means the
    // order was broken.
    if (MarkOf(lData) == EDataState_Completed) {
        Require(rDependents.empty(), "(EDataState)pReleasedData->GetMark() != EDataState_Completed");
        return;
    }
    const std::uint64_t lCount = rData.GetConnectionCount();
    for (const std::uint64_t lDependent : rDependents) {
        ConnectionDependencyState& rEntry = rData.mConnectionDependencyState[lDependent];
        Require(rEntry.mWaitCount > 0, "rState.mConnectionDependencyState[dependent].mWaitCount>0");
        if (--rEntry.mWaitCount != 0)
            continue;
        // Dependents share one index range: connections first, then final portions. With 4
        // connections, index 2 is a connection and index 5 is mPortions[1].
        if (lDependent < lCount) {
            Connection* lNext = rData.mConnections[lDependent];
            Require(lNext->GetMark() == EConnectionState_Waiting,
                    "(EConnectionState)pCurrConnection->GetMark() == EConnectionState_Waiting");
            OnConnectionReady(io_rState, lNext);
        } else {
            Require(MarkOf(lData) == EDataState_Activated,
                    "(EDataState)pReleasedData->GetMark() == EDataState_Activated");
            // The owner hears of the portion before the count drops, so OnDataCompleted comes
            // after the last portion has been released.
            OnExternalWritePortionReleased(lData, rData.mPortions[lDependent - lCount]);
            if (--rData.mNbPendingPortions == 0)
                Complete(io_rState, lData);
        }
    }
}

void GraphTraverser::ActivateData(Data* in_pData) { Activate(RequireState(in_pData), in_pData); }

void GraphTraverser::CompleteData(Data* in_pData) { Complete(RequireState(in_pData), in_pData); }

void GraphTraverser::Activate(TraversalState& io_rState, Data* in_pData) {
    Require(MarkOf(in_pData) == EDataState_AllDependenciesReady,
            "in_pData->GetMark() == EDataState_AllDependenciesReady");
    // Marked before the recursion below, so a datum reached again through a second connection is
    // not activated twice.
    in_pData->SetMark(EDataState_Activated);
    if (const Operator* lOperator = AsA<Operator>(in_pData)) {
        for (const OperatorPort* lPort : lOperator->GetPorts()) {
            for (const Connector* lConnector : *lPort) {
                Connection* lConnection = lConnector->GetConnection();
                Require(lConnection->GetMark() != EConnectionState_Completed, kConnectionNotCompleted);
                // LockBase stands for the hold of the activated operator itself; LockConnection
                // counts further holds on top of it.
                lConnection->SetMark(EConnectionState_LockBase);
                Data* lTarget = lConnection->GetDataConnector()->GetData();
                // A target must be ready by now, or the nested call raises. Its OnDataActivated
                // runs before the operator's own.
                if (MarkOf(lTarget) < EDataState_Activated)
                    Activate(io_rState, lTarget);
            }
        }
    }
    OnDataActivated(in_pData);
    // Has no effect on an operator without connections of its own, which waits for CompleteData.
    CompleteIfNothingPending(io_rState, in_pData);
}

void GraphTraverser::Complete(TraversalState&, Data* in_pData) {
    Require(MarkOf(in_pData) != EDataState_Waiting, "(EDataState)in_pData->GetMark() != EDataState_Waiting");
    // The hook runs while the connections are still held, so nothing that depends on this operator
    // has been released yet.
    OnDataCompleted(in_pData);
    if (const Operator* lOperator = AsA<Operator>(in_pData)) {
        for (const OperatorPort* lPort : lOperator->GetPorts()) {
            for (const Connector* lConnector : *lPort) {
                Connection* lConnection = lConnector->GetConnection();
                Require(lConnection->GetMark() != EConnectionState_Completed, kConnectionNotCompleted);
                // Gives back the hold taken in Activate. If the owner has locked the connection as
                // well, it completes later, at the last unlock.
                UnlockConnection(lConnection);
            }
        }
    }
    in_pData->SetMark(EDataState_Completed);
}

void GraphTraverser::CompleteIfNothingPending(TraversalState& io_rState, Data* in_pData) {
    // The datum's own tests first: most data fail them, and need no look-up of their state.
    if (MarkOf(in_pData) != EDataState_Activated || !CompletesWithItsPortions(in_pData))
        return;
    const DataTraversalState& rData = io_rState.StateOf(in_pData);
    // A pending count of 0 means nothing until the ordering is built, so a datum activated earlier
    // is left for the second loop of InitializeStates.
    if (rData.mOrderingBuilt && rData.mNbPendingPortions == 0)
        Complete(io_rState, in_pData);
}

void GraphTraverser::LockConnection(Connection* in_pConnection) {
    Require(in_pConnection->GetMark() >= EConnectionState_LockBase, kConnectionLocked);
    // Each lock needs its own unlock. After activation and one lock the mark is LockBase + 1;
    // CompleteData brings it to LockBase, and the owner's unlock then completes the connection.
    in_pConnection->SetMark(in_pConnection->GetMark() + 1);
}

void GraphTraverser::UnlockConnection(Connection* in_pConnection) {
    const Data* lData = in_pConnection->GetDataConnector()->GetData();
    TraversalState* pState = lData != nullptr ? FindState(lData) : nullptr;
    if (pState == nullptr)
        return;
    const std::uint32_t lMark = in_pConnection->GetMark();
    Require(lMark >= EConnectionState_LockBase, kConnectionLocked);
    in_pConnection->SetMark(lMark - 1);
    // Tests the mark from before the decrement: at LockBase the last hold has just gone, and
    // OnConnectionCompleted overwrites the lowered mark.
    if (lMark == EConnectionState_LockBase)
        OnConnectionCompleted(*pState, in_pConnection);
}

GraphTraverser::TraversalState* GraphTraverser::FindState(const Data* in_pData) {
    const Graph* lGraph = in_pData->GetGraph();
    // Searched from the innermost walk outwards, since a hook in a nested walk may act on data of
    // an enclosing graph.
    for (auto lState = mStates.rbegin(); lState != mStates.rend(); ++lState)
        if (lState->mGraph == lGraph)
            return &*lState;
    return nullptr;
}

// For callers that cannot go on without a running walk; UnlockConnection uses FindState directly
// because it tolerates having none.
GraphTraverser::TraversalState& GraphTraverser::RequireState(const Data* in_pData) {
    TraversalState* pState = FindState(in_pData);
    Require(pState != nullptr, "pState != NULL");
    return *pState;
}

} // namespace quill::compiler::core
