// Inlining compound calls: checking, moving contents and replacing parameters by fetch/return copies.
#include "quillcompiler/core/graph/callbindmerging.h"

#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/portconnection.h"

namespace quill::compiler::core {

namespace {

// Replaces a call of a compound by the compound's own contents. MergeCallBindOperators gathers the
// calls of each graph and hands them to MergeBindOperator, which finds the called compound, clones
// it when something else uses it, and checks every condition. Only then do connected parameters
// become data of the calling graph, the other contents move over, and the bind operator goes last,
// because its ports, name and flags are read until then. A broken condition is raised as
// std::runtime_error carrying the text of that condition.
[[noreturn]] void Fail(const char* in_pText) { throw std::runtime_error(in_pText); }

// The call's own connector accounts for one user, so the limit is 1: one connector and no
// reference gives 1 and false, one connector and one reference gives 2 and true.
bool HasOtherUsers(const Data* in_pData) { return in_pData->size() + in_pData->GetReferenceCount() > 1; }

// The compound a bind operator calls and whether other users keep it, found without changing
// anything. A reference on the way counts as a user that stays.
struct CalledCompound {
    Data* mConnected = nullptr; // the datum at the "compound" port
    Data* mFinal = nullptr;     // after the chain of references
    // Decides whether a clone is inlined. Once set it stays set for the rest of the chain, because
    // whoever uses one link still needs everything behind it.
    bool mShared = false;
    // The connected datum is a reference used by nothing else: it goes with the call.
    bool mDropsReference = false;
};

CalledCompound FindCalledCompound(const BindOperator& in_rBindOp) {
    CalledCompound lCompound;
    lCompound.mConnected = in_rBindOp.GetGraphPort()->GetConnectedData();
    lCompound.mFinal = lCompound.mConnected;
    lCompound.mShared = lCompound.mConnected != nullptr && HasOtherUsers(lCompound.mConnected);
    // Follows references until something else, or null, is reached. After a shared link the passes
    // only advance mFinal.
    while (const auto* lReference = AsA<ExternalDataReference>(lCompound.mFinal)) {
        Data* lTarget = lReference->GetReferencedData();
        if (!lCompound.mShared) {
            // Reached only while nothing else uses the chain so far. A reference at the port that
            // has another user has already set mShared, so it is never marked for deletion.
            lCompound.mDropsReference = lReference == lCompound.mConnected;
            // The target is reached through a reference, not through the call's connector, so no
            // user is discounted here: a count of 1 already means shared.
            lCompound.mShared = lTarget != nullptr && lTarget->GetReferenceCount() + lTarget->size() != 0;
        }
        lCompound.mFinal = lTarget;
    }
    return lCompound;
}

// The single path of a read or write portion; an empty portion gives nothing to copy.
bool SinglePath(const Mask& in_rPortion, const char* in_pCondition, TypePath& out_rPath) {
    // out_rPath keeps its old value when the answer is false, so callers may use it only after
    // true.
    if (in_rPortion.empty())
        return false;
    if (in_rPortion.size() != 1)
        Fail(in_pCondition);
    out_rPath = in_rPortion.begin()->first;
    return true;
}

// Every condition of the merge, checked before anything changes.
void CheckMergeable(const Graph& in_rGraph, const BindOperator& in_rBindOp, const Graph* in_pCompound) {
    // A call with nothing at its compound port is accepted only without bindings; the merge then
    // just deletes the bind operator.
    if (in_pCompound == nullptr) {
        if (in_rBindOp.GetNbBindings() != 0)
            Fail("in_pBindOp->GetNbBindings() == 0");
        return;
    }
    // Parameters and bindings are paired by position, so unequal counts would run the port
    // iterator below out of step with the parameters.
    if (in_rBindOp.GetNbBindings() != in_pCompound->GetParameters().size())
        Fail("in_pBindOp->GetNbBindings() == pCalledCompound->GetParameters().size()");

    // The bindings are consecutive ports: with a first binding index of 4, parameter 0 belongs to
    // port 4 and parameter 1 to port 5.
    auto lPort = in_rBindOp.GetPorts().begin() + static_cast<std::ptrdiff_t>(in_rBindOp.GetFirstBindingIndex());
    for (const ParameterData* lParameter : in_pCompound->GetParameters()) {
        const OperatorPort* lBinding = *lPort++;
        if (!(lParameter->GetType() == lBinding->GetType()))
            Fail("pParameter->GetType() == pOpPort->GetType()");
        // MoveContents deletes every parameter, which would take the target away from such a
        // reference.
        if (lParameter->GetReferenceCount() != 0)
            Fail("a parameter that a reference targets cannot be inlined");
        // MergeBindOperator makes no copies for an unconnected parameter, so what its binding
        // leads to does not matter.
        if (lParameter->empty())
            continue;
        for (const Connector* lConnector : *lBinding) {
            const auto* lDataEnd = static_cast<const DataConnector*>(lConnector->GetOppositeConnector());
            if (!lDataEnd->IsAttached())
                continue;
            // The copy operators are created in the calling graph; a datum elsewhere would end up
            // connected across two graphs.
            if (lDataEnd->GetData()->GetGraph() != &in_rGraph)
                Fail("a binding of an inlined call leads outside the calling graph");
            const PortionsAccessed lAccesses = Connector::GetPortionsAccessed(lDataEnd);
            TypePath lPath;
            // The paths are thrown away: both calls are made for their exception, so that a
            // portion with several paths is refused here and not in ReplaceParameter, when the
            // graph is already changing.
            SinglePath(lAccesses.mReads, "accesses.mReads.size() == 1", lPath);
            SinglePath(lAccesses.mWrites, "accesses.mWrites.size() == 1", lPath);
        }
    }

    for (const auto& lEntry : in_pCompound->GetContainedData()) {
        const auto* lOperator = AsA<Operator>(lEntry.second);
        if (lOperator == nullptr)
            continue;
        // MoveContents gives the call's flags to each moved operator, so an init-only call would
        // make a term-only operator both at once; the next check covers the reverse case.
        if (in_rBindOp.IsInitOnly() && lOperator->IsTermOnly())
            Fail("!in_bValue || !mTermOnly");
        if (in_rBindOp.IsTermOnly() && lOperator->IsInitOnly())
            Fail("!in_bValue || !mInitOnly");
    }
}

// The datum of the calling graph that replaces a connected parameter, fed by fetch copies before
// the compound's accesses and read back by return copies after them.
void ReplaceParameter(Graph& io_rGraph, const Graph& in_rCompound, ParameterData& io_rParameter,
                      OperatorPort& io_rBinding) {
    Data* lReplacement = new Data(in_rCompound.GetName() + io_rParameter.GetName() + sharedstring("_param_"),
                                  io_rParameter.GetType(), &io_rGraph);
    // The compound's accesses now address the replacement. This comes before the copies, since
    // prepending and appending place them around these accesses.
    lReplacement->TakeOverConnectors(io_rParameter);

    for (Connector* lOperatorEnd : io_rBinding) {
        auto* lDataEnd = static_cast<DataConnector*>(lOperatorEnd->GetOppositeConnector());
        if (!lDataEnd->IsAttached())
            continue;
        Data* lData = lDataEnd->GetData();
        const TypePath lDataPath = lDataEnd->GetPath();
        const TypePath lBindingPath = lOperatorEnd->GetPath();
        const PortionsAccessed lAccesses = Connector::GetPortionsAccessed(lDataEnd);
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        TypePath lPath;
        if (SinglePath(lAccesses.mReads, "accesses.mReads.size() == 1", lPath)) {
            InsertCopyOperator(io_rGraph, lData->GetName() + sharedstring("_inlinefetch_" + lPath.ToString()),
                             TypeAtPath(*lData, lPath), lReadEnd, lWriteEnd);
            // Inserted directly before the binding's own connector, so the fetch reads the datum
            // at the point in its access order where the call stood.
            lData->InsertConnector(lDataEnd->GetPosition(), lReadEnd, lPath);
            // Prepending puts every fetch ahead of the compound's accesses. When the accessed path
            // equals the connection's path, nothing is left to add and the copy fills the binding
            // path itself.
            lReplacement->PrependConnector(lWriteEnd, lBindingPath + lDataPath.StripPrefix(lPath));
        }
        if (SinglePath(lAccesses.mWrites, "accesses.mWrites.size() == 1", lPath)) {
            InsertCopyOperator(io_rGraph, lData->GetName() + sharedstring("_inlinereturn_" + lPath.ToString()),
                             TypeAtPath(*lData, lPath), lReadEnd, lWriteEnd);
            lReplacement->AppendConnector(lReadEnd, lBindingPath + lDataPath.StripPrefix(lPath));
            // This also goes before lDataEnd and therefore after the fetch inserted above: the
            // list reads fetch, return, old binding end, and the last one disappears with the bind
            // operator.
            lData->InsertConnector(lDataEnd->GetPosition(), lWriteEnd, lPath);
        }
    }
}

// Moves every datum of the compound but its parameters into the graph, renamed after the bind
// operator, with the call's execution flags.
void MoveContents(Graph& io_rGraph, Graph& io_rCompound, const BindOperator& in_rBindOp) {
    // Each pass starts again from begin(), because the entry just handled has been removed.
    while (!io_rCompound.GetContainedData().empty()) {
        Data* lData = io_rCompound.GetContainedData().begin()->second;
        // Removed before the renaming below, so that no entry stays in the compound under an
        // outdated name.
        io_rCompound.RemoveContainedData(io_rCompound.GetContainedData().begin());
        // Nothing is lost here: a connected parameter has already handed its connectors to its
        // replacement, and an unconnected one has none.
        if (IsA<ParameterData>(lData)) {
            delete lData;
            continue;
        }
        lData->SetDataID(io_rGraph.MakeUniqueDataID(in_rBindOp.GetName() + lData->GetName()));
        if (auto* lOperator = AsA<Operator>(lData)) {
            // Flags are only ever switched on, so an operator that was init-only by itself stays
            // so under an ordinary call.
            if (in_rBindOp.IsInitOnly())
                lOperator->SetInitOnly(true);
            if (in_rBindOp.IsTermOnly())
                lOperator->SetTermOnly(true);
            if (in_rBindOp.GetInheritedFlag())
                lOperator->SetInheritedFlag(true);
        }
        io_rGraph.AddContainedData(lData);
    }
}

void DeleteOperator(Operator* in_pOperator) {
    // Two calls are needed: one for the operator's ports, and the qualified one for the connectors
    // the operator holds itself as a datum.
    in_pOperator->DisconnectAll();
    in_pOperator->Port::DisconnectAll();
    delete in_pOperator;
}

} // namespace

void MergeCallBindOperators(Graph* in_pRoot) {
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pRoot, lGraphs);
    for (Graph* lGraph : lGraphs) {
        // Collected before merging, because a merge removes the bind operator from the container
        // walked here and adds the moved data to it. One pass is enough since bound graphs come
        // earlier in lGraphs and have already lost their own calls.
        std::vector<BindOperator*> lCalls;
        for (const auto& lEntry : lGraph->GetContainedData()) {
            auto* lBindOp = AsA<BindOperator>(lEntry.second);
            if (lBindOp != nullptr && lBindOp->IsCallFlagSet() && !lBindOp->IsControllerFlagSet() &&
                lBindOp->GetPreconditionCount() == 0)
                lCalls.push_back(lBindOp);
        }
        for (BindOperator* lBindOp : lCalls)
            MergeBindOperator(*lGraph, lBindOp);
    }
}

void MergeBindOperator(Graph& io_rGraph, BindOperator* in_pBindOp) {
    if (in_pBindOp == nullptr || !in_pBindOp->IsCallFlagSet())
        Fail("in_pBindOp->IsCallFlagSet()");
    if (in_pBindOp->IsControllerFlagSet())
        Fail("!in_pBindOp->IsControllerFlagSet()");
    if (in_pBindOp->GetGraph() != &io_rGraph)
        Fail("in_pBindOp->GetGraph() == this");

    const CalledCompound lCalled = FindCalledCompound(*in_pBindOp);
    Graph* lCompound = AsA<Graph>(lCalled.mFinal);
    if (lCalled.mFinal != nullptr && lCompound == nullptr)
        Fail("the compound port of a call is connected to a graph");
    // Walks from the calling graph up through its owners. Meeting the compound means its contents
    // would have to move into a graph that is the compound itself or lies inside it.
    for (const Graph* lGraph = &io_rGraph; lGraph != nullptr; lGraph = lGraph->GetGraph())
        if (lCompound != nullptr && lGraph == lCompound)
            Fail("a compound cannot be inlined into itself or into a graph it contains");
    // The copy is made first: it may refuse a compound that is connected outside itself.
    std::unique_ptr<Graph> lCopy(lCalled.mShared && lCompound != nullptr ? lCompound->Clone() : nullptr);
    // From here the clone is checked and emptied in place of the shared compound. The unique_ptr
    // frees it at the end, and also when CheckMergeable throws.
    if (lCopy)
        lCompound = lCopy.get();
    CheckMergeable(io_rGraph, *in_pBindOp, lCompound);

    // From here on nothing fails.
    if (lCalled.mDropsReference) {
        // Taken out of its owner and disconnected before deletion, so neither the graph nor the
        // compound port keeps a pointer to it; lCompound was resolved beforehand and does not
        // depend on it.
        Data* lReference = lCalled.mConnected;
        if (Graph* lOwner = lReference->GetGraph())
            lOwner->RemoveContainedData(lReference);
        lReference->Port::DisconnectAll();
        delete lReference;
    }
    // The operator leaves the graph but stays alive with its ports attached, as the steps below
    // still read its bindings, name and flags.
    io_rGraph.RemoveContainedData(in_pBindOp);

    if (lCompound != nullptr) {
        auto lBinding = in_pBindOp->GetPorts().begin() + static_cast<std::ptrdiff_t>(in_pBindOp->GetFirstBindingIndex());
        for (ParameterData* lParameter : lCompound->GetParameters()) {
            OperatorPort* lPort = *lBinding++;
            if (!lParameter->empty())
                ReplaceParameter(io_rGraph, *lCompound, *lParameter, *lPort);
        }
        // Must follow all replacements, because it deletes the parameters whose connectors they
        // take over.
        MoveContents(io_rGraph, *lCompound, *in_pBindOp);
    }
    DeleteOperator(in_pBindOp);
}

} // namespace quill::compiler::core
