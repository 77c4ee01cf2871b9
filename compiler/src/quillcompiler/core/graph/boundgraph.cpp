// Packing operators, data and resources into a new bound graph called by a new bind operator.
#include "quillcompiler/core/graph/boundgraph.h"

#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/graphrollback.h"
#include "quillcompiler/core/graph/homogenization.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/core/graph/segregation.h"

namespace quill::compiler::core {

namespace {

// Moves a set of operators and data out of a graph into a new bound graph and leaves a bind
// operator that refers to it. BuildBindGraph checks the request, works out from the connections
// what moves and what is shared, makes the new objects, moves the data and splits each shared
// datum between the two graphs. The Built record carries the new objects from step to step. A
// split that fails, or an exception during these steps, restores the graph; resource fetches, the
// term operator and a separate result port come afterwards.
[[noreturn]] void Fail(const char* in_pText) { throw std::runtime_error(in_pText); }

// The return type comes from the part of the result datum named by the result path, or else from
// the graph's own functor when parameters are given; with neither, the graph's functor type is
// used whole. An undefined return type gives an undefined functor type, which BuildBindGraph
// rejects before it changes anything.
Type BindFunctorType(const Graph& in_rGraph, const BindGraphRequest& in_rRequest) {
    Type lReturn;
    if (in_rRequest.mResultData != nullptr)
        lReturn = TypeAtPath(*in_rRequest.mResultData, in_rRequest.mResultPath);
    else if (!in_rRequest.mFunctorParameters.empty())
        lReturn = in_rGraph.GetType().GetAsFunctor().GetReturnType();
    else
        return in_rGraph.GetType().GetAsFunctor().GetType();
    if (!lReturn.IsDefined())
        return Type();
    return lReturn.MakeFunctorType(in_rRequest.mFunctorParameters).GetType();
}

// References count as uses beside connectors. FindPacking only counts down connectors, so a datum
// with 2 connectors and 1 reference gets no lower than 1 and stays in the graph.
std::uint64_t UseCount(const Data* in_pData) { return in_pData->size() + in_pData->GetReferenceCount(); }

// Which data move into the bound graph, in the order they move, and which data of the graph the
// moved operators share with the rest, in DataID order. Found from the connections alone: moving
// changes no connection.
struct Packing {
    std::vector<Data*> mMoved;
    std::vector<Data*> mShared;
};

// Spreads from the requested items as a work list. A datum moves once the connectors of moved
// operators account for all its uses: with 3 uses, two from one moved operator and one from
// another, the count goes 3, 2, 1, 0 and the datum is queued. If it is itself an operator, its
// ports are walked in turn, so the move can reach beyond the requested items.
Packing FindPacking(const BindGraphRequest& in_rRequest) {
    struct Use {
        Data* mData;
        std::uint64_t mCount;
    };
    std::map<DataID, Use> lUses;
    std::deque<Data*> lWork;
    // Membership tests only.
    std::set<const Data*> lQueued;
    for (Data* lItem : in_rRequest.mItems) {
        // A requested item that still has connectors is not moved outright; it gets a use count
        // here and moves only if that reaches zero. An unconnected parameter is neither moved nor
        // listed.
        if (!lItem->empty())
            lUses.try_emplace(lItem->GetName(), Use{lItem, UseCount(lItem)});
        else if (!IsA<ParameterData>(lItem) && lQueued.insert(lItem).second)
            lWork.push_back(lItem);
    }

    Packing lPacking;
    while (!lWork.empty()) {
        Data* lData = lWork.front();
        lWork.pop_front();
        lPacking.mMoved.push_back(lData);
        const auto* lOperator = AsA<Operator>(lData);
        if (lOperator == nullptr)
            continue;
        for (const OperatorPort* lPort : lOperator->GetPorts())
            for (const Connector* lConnector : *lPort) {
                Data* lUsed = static_cast<const OperatorConnector*>(lConnector)->GetData();
                if (lUsed == nullptr)
                    continue;
                Use& lUse = lUses.try_emplace(lUsed->GetName(), Use{lUsed, UseCount(lUsed)}).first->second;
                if (lUse.mCount == 0)
                    continue;
                // The result datum and parameters stay in the graph, shared with the bound graph.
                if (--lUse.mCount == 0 && lUsed != in_rRequest.mResultData && !IsA<ParameterData>(lUsed)) {
                    lUses.erase(lUsed->GetName());
                    if (lQueued.insert(lUsed).second)
                        lWork.push_back(lUsed);
                }
            }
    }
    // Requested items with connectors that no moved operator touches are left here too;
    // BuildBindGraph passes over them by way of HasAccessesOf.
    for (const auto& lEntry : lUses)
        lPacking.mShared.push_back(lEntry.second.mData);
    return lPacking;
}

bool HasAccessesOf(const Data& in_rData, const Graph& in_rBound) {
    const CSharedDataHomogenizationRule lRule(&in_rBound);
    for (const Connector* lConnector : in_rData)
        if (lRule.Accepts(lConnector))
            return true;
    return false;
}

struct MemoryBlock {
    const char* mPostfix;
    EGraphMemoryKind mKind;
    std::size_t mPort;
    bool mMember;
    bool mWeaklyConstant;
};

// MakeBoundGraph makes one instance per row in this order, and MakeTermOperator pairs instance and
// row by index.
constexpr MemoryBlock kMemoryBlocks[] = {
    {"__membermem", EGraphMemoryKind_MemberData, 2, true, false},
    {"__weaklyconstmem", EGraphMemoryKind_WeaklyConstant, 3, true, true},
    {"__debugmem", EGraphMemoryKind_DebugData, 4, false, false},
};

// What the packing has made so far.
struct Built {
    BindOperator* mBind = nullptr;
    Graph* mBound = nullptr;
    std::vector<GraphDataInstance*> mInstances;
    // The parameter of each resource record, found by the record's identity.
    std::vector<std::pair<const ParameterRecord*, ParameterData*>> mResourceParameters;

    // Resources are told apart by name: equal records made in different places are one resource.
    ParameterData* ParameterOf(const ParameterRecord* in_pRecord) const {
        for (const auto& lEntry : mResourceParameters)
            if (lEntry.first == in_pRecord || lEntry.first->GetName() == in_pRecord->GetName())
                return lEntry.second;
        return nullptr;
    }
};

void Connect(OperatorPort* in_pPort, Data* in_pData) { Connection::Connect(new Connection(), in_pPort, in_pData); }

void MakeBindOperator(Graph& io_rGraph, const BindGraphRequest& in_rRequest, const Type& in_rFunctorType,
                      Built& io_rBuilt) {
    io_rBuilt.mBind = new BindOperator(in_rRequest.mName + sharedstring("__bind"), in_rFunctorType, &io_rGraph);
    Connect(io_rBuilt.mBind->GetTargetFunctorPort(),
            new Data(in_rRequest.mName + sharedstring("__functor"), in_rFunctorType, &io_rGraph));
    // The resource ports are the first bindings, in request order, and MakeBoundGraph adds the
    // matching parameters in the same order. With 2 resources they are bindings 0 and 1, at ports
    // 5 and 6.
    for (const ParameterRecordRef& lResource : in_rRequest.mResources) {
        auto* lPort = new OperatorInputPort(static_cast<const std::string&>(lResource->GetName()).c_str(),
                                            lResource->GetType());
        lPort->SetOptional(true);
        io_rBuilt.mBind->AppendPort(lPort);
    }
}

void MakeBoundGraph(Graph& io_rGraph, const BindGraphRequest& in_rRequest, Built& io_rBuilt) {
    Graph* lBound = new Graph(in_rRequest.mName, &io_rGraph);
    io_rBuilt.mBound = lBound;
    Connect(io_rBuilt.mBind->GetGraphPort(), lBound);
    for (const MemoryBlock& lBlock : kMemoryBlocks) {
        auto* lInstance = new GraphDataInstance(in_rRequest.mName + sharedstring(lBlock.mPostfix), lBound, lBlock.mKind,
                                                &io_rGraph);
        lInstance->SetMemberData(lBlock.mMember);
        lInstance->SetWeaklyConstant(lBlock.mWeaklyConstant);
        Connect(io_rBuilt.mBind->GetPorts()[lBlock.mPort], lInstance);
        io_rBuilt.mInstances.push_back(lInstance);
    }
    for (const ParameterRecordRef& lResource : in_rRequest.mResources) {
        const Type& lType = lResource->GetType();
        auto* lParameter = new ParameterData(in_rRequest.mName + lResource->GetName() + sharedstring("_param"), "",
                                             {Mask(lType), Mask(lType, true)}, lType, lBound);
        lParameter->SetMemberData(true);
        lBound->AddParameter(lParameter);
        io_rBuilt.mResourceParameters.emplace_back(lResource.Get(), lParameter);
    }
}

// Splits one datum that stays in the graph and that moved operators use.
RewriteOutcome SplitSharedDatum(Graph& io_rGraph, const BindGraphRequest& in_rRequest, Data* io_pData,
                                Built& io_rBuilt) {
    Graph* lBound = io_rBuilt.mBound;
    BindOperator* lBind = io_rBuilt.mBind;
    // An external reference is not split: the bound graph gets a reference of its own to the same
    // datum, which takes over the bound graph's connectors.
    if (auto* lReference = AsA<ExternalDataReference>(io_pData)) {
        auto* lCopy = new ExternalDataReference(lReference->GetName() + sharedstring("_copy"),
                                                lReference->GetReferencedData(), lBound);
        MoveOwnerConnectors(lReference, lCopy, lBound);
        return RewriteOutcome::Success();
    }
    const bool lIsResult = io_pData == in_rRequest.mResultData;
    Mask lResult(io_pData->GetType());
    if (lIsResult)
        lResult.Add(in_rRequest.mResultPath);
    // Homogenizing may append a port to the bind operator; comparing the counts is how the result
    // case below notices it.
    const std::size_t lPortCount = lBind->GetPorts().size();
    RewriteOutcome lOutcome = HomogenizeSharedData(&io_rGraph, lBound, lBind, io_pData, lResult,
                                                   in_rRequest.mAllowTemporary, in_rRequest.mValueSetting);
    if (!lOutcome || !lIsResult || lBind->GetPorts().size() == lPortCount)
        return lOutcome;
    // The result reaches the caller through the reference port just made, when it covers it.
    const DataConnector* lDataEnd = lBind->GetPorts().back()->GetFirstDataConnector();
    // The port covers the result when its path leads to the result or to something around it, and
    // the rest of the path is kept in the binding. A port at a, with the result at a.b, gives the
    // path b; a port at a.b.c does not cover it, so BindResult adds a port later. The new port is
    // the last binding: with 3 bindings its index is 2.
    if (lDataEnd != nullptr && lDataEnd->GetPath().IsPrefixOf(in_rRequest.mResultPath))
        lBind->SetResultBinding(lBind->GetNbBindings() - 1, lDataEnd->GetPath().StripPrefix(in_rRequest.mResultPath));
    return lOutcome;
}

// Each fetch of a resource inside the bound graph becomes a copy from the resource's parameter,
// at the same place of the fetched datum's order.
void ReplaceResourceFetches(Built& io_rBuilt) {
    Graph& lBound = *io_rBuilt.mBound;
    std::vector<GetResourceOperator*> lFetches;
    // The fetches are listed first because the loop below removes them from the container walked
    // here.
    for (const auto& lEntry : lBound.GetContainedData())
        if (auto* lFetch = AsA<GetResourceOperator>(lEntry.second))
            lFetches.push_back(lFetch);
    for (GetResourceOperator* lFetch : lFetches) {
        ParameterData* lParameter = io_rBuilt.ParameterOf(lFetch->GetResource().Get());
        OperatorPort* lValue = lFetch->GetPorts()[0];
        for (Connector* lOperatorEnd : *lValue) {
            auto* lTarget = static_cast<DataConnector*>(lOperatorEnd->GetOppositeConnector());
            if (!lTarget->IsAttached())
                continue;
            DataConnector* lReadEnd = nullptr;
            DataConnector* lWriteEnd = nullptr;
            InsertCopyOperator(lBound, lFetch->GetName() + sharedstring("fetch"), lTarget->GetType(), lReadEnd,
                               lWriteEnd);
            lParameter->AppendConnector(lReadEnd, TypePath::kRootPath);
            // The write end goes right after the fetch's own connector, which is still on the list
            // to mark the place; the fetch is disconnected only when all copies are in.
            lTarget->GetData()->InsertConnectorAfter(lTarget->GetPosition(), lWriteEnd, lTarget->GetPath());
        }
        lFetch->DisconnectAll();
        lFetch->Port::DisconnectAll();
        lBound.RemoveContainedData(lFetch);
        delete lFetch;
    }
}

// Runs inside the rollback block, ahead of ReplaceResourceFetches, which uses the parameter it
// looks up without testing it for null.
void CheckResourceParameters(const Built& in_rBuilt) {
    for (const auto& lEntry : in_rBuilt.mBound->GetContainedData())
        if (const auto* lFetch = AsA<GetResourceOperator>(lEntry.second))
            if (in_rBuilt.ParameterOf(lFetch->GetResource().Get()) == nullptr)
                Fail("pParameter != nullptr");
}

bool HasTermOnlyOperator(const Graph& in_rGraph) {
    for (const auto& lEntry : in_rGraph.GetContainedData())
        if (const auto* lOperator = AsA<Operator>(lEntry.second); lOperator != nullptr && lOperator->IsTermOnly())
            return true;
    return false;
}

// The second bind operator uses the same bound graph and the same memory instances as the first,
// but its functor takes no parameters and returns what the outer graph's functor returns.
BindOperator* MakeTermOperator(Graph& io_rGraph, const BindGraphRequest& in_rRequest, const Built& in_rBuilt) {
    const Type lType = io_rGraph.GetType().GetAsFunctor().GetReturnType().MakeFunctorTypeNoParameters().GetType();
    auto* lTerm = new BindOperator(in_rRequest.mName + sharedstring("__term"), lType, &io_rGraph);
    lTerm->SetCallFlag(true);
    lTerm->SetTermOnly(true);
    Connect(lTerm->GetGraphPort(), in_rBuilt.mBound);
    Connect(lTerm->GetTargetFunctorPort(), new Data(in_rRequest.mName + sharedstring("__Termfunctor"), lType, &io_rGraph));
    for (std::size_t lIndex = 0; lIndex < in_rBuilt.mInstances.size(); ++lIndex)
        Connect(lTerm->GetPorts()[kMemoryBlocks[lIndex].mPort], in_rBuilt.mInstances[lIndex]);
    return lTerm;
}

// The first of the connectors that is still on the datum's list, or the end.
Port::iterator SurvivingPosition(Data& io_rData, const std::vector<Connector*>& in_rConnectors) {
    // Splitting can move connectors from the result datum to other data, so the place is kept as a
    // list and not as one position. If the list was c3, c4, c5 and c3 has moved, the answer is the
    // position of c4.
    for (Connector* lConnector : in_rConnectors)
        if (lConnector->GetPort() == &io_rData)
            return lConnector->GetPosition();
    return io_rData.end();
}

void BindResult(const BindGraphRequest& in_rRequest, BindOperator& io_rBind,
                const std::vector<Connector*>& in_rResultPosition) {
    Data& lResult = *in_rRequest.mResultData;
    auto* lPort = new OperatorInputPort("__result", TypeAtPath(lResult, in_rRequest.mResultPath));
    lPort->SetOptional(true);
    io_rBind.AppendPort(lPort);
    // The port already has the type of the part at the result path, and the connection carries
    // that path, so the binding itself uses the root path. The index is taken after the append,
    // which makes the new port the last binding.
    io_rBind.SetResultBinding(io_rBind.GetNbBindings() - 1, TypePath::kRootPath);
    Connection::ConnectAt(new Connection(), lPort, &lResult, in_rRequest.mResultPath,
                          SurvivingPosition(lResult, in_rResultPosition));
}

} // namespace

// Gives 0 on success and -1 with a message in mFailure when a shared datum cannot be split; broken
// preconditions and other errors are thrown. On -1 the pointers in the result stay as the reset
// left them.
std::int32_t BuildBindGraph(Graph& io_rGraph, const BindGraphRequest& in_rRequest, BindGraphResult& out_rResult) {
    out_rResult = BindGraphResult();
    for (const Data* lItem : in_rRequest.mItems)
        if (lItem == nullptr || lItem->GetGraph() != &io_rGraph)
            Fail("pItem->GetGraph() == this");
    Data* const lResultData = in_rRequest.mResultData;
    if (lResultData != nullptr && lResultData->GetGraph() != &io_rGraph)
        Fail("the result datum of a bound graph belongs to the graph that binds it");
    const Type lFunctorType = BindFunctorType(io_rGraph, in_rRequest);
    if (!lFunctorType.IsDefined())
        Fail("bindFuncType.IsDefined()");

    std::vector<Connector*> lResultPosition;
    // Recorded before any split can move a connector: everything from the requested position to
    // the end, in order, for SurvivingPosition.
    if (lResultData != nullptr)
        lResultPosition.assign(in_rRequest.mResultPosition, lResultData->end());
    const Packing lPacking = FindPacking(in_rRequest);

    Built lBuilt;
    GraphRollback lRollback(io_rGraph, lPacking.mShared);
    try {
        MakeBindOperator(io_rGraph, in_rRequest, lFunctorType, lBuilt);
        if (!in_rRequest.mItems.empty()) {
            MakeBoundGraph(io_rGraph, in_rRequest, lBuilt);
            for (Data* lData : lPacking.mMoved) {
                io_rGraph.RemoveContainedData(lData);
                lBuilt.mBound->AddContainedData(lData);
            }
            // Splitting waits until all data have moved, because it looks for connectors on the
            // bound graph's side, and the moved operators must be in that graph to be found there.
            for (Data* lShared : lPacking.mShared) {
                if (!HasAccessesOf(*lShared, *lBuilt.mBound))
                    continue;
                RewriteOutcome lOutcome = SplitSharedDatum(io_rGraph, in_rRequest, lShared, lBuilt);
                if (!lOutcome) {
                    lRollback.Restore();
                    out_rResult.mFailure = lOutcome.mMessage;
                    return -1;
                }
            }
            CheckResourceParameters(lBuilt);
        }
    } catch (...) {
        lRollback.Restore();
        throw;
    }

    // Past the try block nothing calls Restore, so anything that may be refused has to be settled
    // above.
    if (lBuilt.mBound != nullptr) {
        // Asked before the fetches are replaced and deleted, so a term-only fetch still counts.
        const bool lHasTermOnly = HasTermOnlyOperator(*lBuilt.mBound);
        ReplaceResourceFetches(lBuilt);
        if (lHasTermOnly)
            out_rResult.mTermOperator = MakeTermOperator(io_rGraph, in_rRequest, lBuilt);
    }
    // SplitSharedDatum may already have bound the result through a reference port; a separate port
    // is added only when it has not.
    if (lResultData != nullptr && !lBuilt.mBind->HasResultBinding())
        BindResult(in_rRequest, *lBuilt.mBind, lResultPosition);
    out_rResult.mBindOperator = lBuilt.mBind;
    return 0;
}

} // namespace quill::compiler::core
