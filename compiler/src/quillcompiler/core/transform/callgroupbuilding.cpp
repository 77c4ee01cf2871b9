// Call-group building: operators pulled piecewise are cut into slices, unpulled operators pruned.
#include <deque>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/copyforwarding.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/callgroupports.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

using namespace callgroupports;

// A branch is pulled as a functor of the branch's value: the part at a path of the value lies in
// the functor's result.
Type BranchValueType(const Type& in_rBranchType, const TypePath& in_rPath) {
    if (in_rBranchType.IsAFunctor())
        return SubType(in_rBranchType.GetAsFunctor().GetReturnType(), in_rPath);
    return SubType(in_rBranchType, in_rPath);
}

// An index past the last port answers false instead of reading out of range. The Cut functions
// test with this first, because OnlyConnector checks neither the index nor the count.
bool HasOneConnection(const Operator* in_pOperator, std::size_t in_uPort) {
    return in_uPort < in_pOperator->GetPorts().size() && in_pOperator->GetPorts()[in_uPort]->size() == 1;
}

DataConnector* OnlyConnector(const Operator* in_pOperator, std::size_t in_uPort) {
    return in_pOperator->GetPorts()[in_uPort]->GetFirstDataConnector();
}

// A new connection of the slice's port, its data end right after the cut operator's connector, at
// that connector's path extended by in_rPath.
void Wire(OperatorPort* in_pSlicePort, const DataConnector* in_pOld, const TypePath& in_rPath) {
    auto* lConnection = new Connection();
    in_pSlicePort->AppendConnector(lConnection->GetOperatorConnector(), TypePath::kRootPath);
    // The list order stands for the order of access, so the slice takes the cut operator's turn
    // between its neighbours. Each slice goes directly behind the old connector: after slices A
    // and B the list reads old, B, A. The old connector must therefore stay in place until the
    // last slice is wired.
    in_pOld->GetData()->InsertConnectorAfter(in_pOld->GetPosition(), lConnection->GetDataConnector(),
                                            in_pOld->GetPath() + in_rPath);
}

// Each part of a cut operator must belong to exactly one group; an entry with none or several
// throws here, before a slice for it is made.
CallGroup* GroupOf(const SCallGroupsSetLayoutItem& in_rItem) {
    if (in_rItem.mCallGroups.size() != 1)
        throw std::runtime_error("rCallGroup.mCallGroups.size() == 1");
    return *in_rItem.mCallGroups.begin();
}

DataID SliceName(const Operator* in_pOperator, const TypePath& in_rPath) {
    return in_pOperator->GetName() + sharedstring(in_rPath.ToString());
}

// Puts copies cut along the layout in place of in_pCopy, which itself stays for the caller to
// delete. Unlike the other Cut functions it records no slices, so BuildCallGroups retargets
// nothing after it and throws if a pull still goes through the copy.
void CutCopy(Graph* in_pRoot, Operator* in_pCopy, const CallGroupsMask& in_rLayout) {
    if (!HasOneConnection(in_pCopy, kCopyRead) || !HasOneConnection(in_pCopy, kCopyWrite))
        throw InternalError("", in_pCopy->GetName());
    const DataConnector* lRead = OnlyConnector(in_pCopy, kCopyRead);
    const DataConnector* lWrite = OnlyConnector(in_pCopy, kCopyWrite);
    const Type lType = in_pCopy->GetPorts()[kCopyRead]->GetType();
    for (const auto& [lPath, lItem] : in_rLayout) {
        CallGroup* lGroup = GroupOf(lItem);
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        CopyOperator* lSlice = InsertCopyOperator(*in_pRoot, SliceName(in_pCopy, lPath), SubType(lType, lPath),
                                                  lReadEnd, lWriteEnd);
        // Both ends get the same extra path: a copy from a to b cut at x becomes a copy from a.x
        // to b.x.
        lRead->GetData()->InsertConnectorAfter(lRead->GetPosition(), lReadEnd, lRead->GetPath() + lPath);
        lWrite->GetData()->InsertConnectorAfter(lWrite->GetPosition(), lWriteEnd, lWrite->GetPath() + lPath);
        // When the connections can be forwarded past the slice it is not needed, and it is deleted
        // before it joins the group, so the group never holds a pointer to it.
        if (TryForwardConnections(*in_pRoot, lReadEnd, lWriteEnd)) {
            DeleteOperator(*in_pRoot, lSlice);
        } else {
            lGroup->AddOperator(lSlice);
        }
    }
}

// in_rParameterGroups: the groups whose parameter port is one of the evaluation's, in group order.
void CutEvalFunctor(Graph* in_pRoot, Operator* in_pEval, const CallGroupsMask& in_rLayout,
                    const ResourceDependencyResult& in_rResources, const std::vector<CallGroup*>& in_rParameterGroups,
                    OperatorMask& io_rSlices) {
    if (!HasOneConnection(in_pEval, kEvalFunctor) || !HasOneConnection(in_pEval, kEvalOutput))
        throw std::runtime_error(
            "pEvalFunctor->GetFunctorPort()->size() == 1 && pEvalFunctor->GetOutputPort()->size() == 1");
    const OperatorPort* lFunctorPort = in_pEval->GetPorts()[kEvalFunctor];
    const FunctorType lMainFunctor = lFunctorPort->GetType().GetAsFunctor();
    if (!lMainFunctor.IsValid())
        throw std::runtime_error("mainFunctorType.IsDefined()");
    const Type lReturnType = lMainFunctor.GetReturnType();
    std::vector<ParameterRecordRef> lParameters;
    lMainFunctor.GetParameters(lParameters);
    // Without an entry, or with an empty one, lNeeded stays empty below and each slice evaluates a
    // functor that has no parameters.
    const auto lEntry = in_rResources.mPortResourceDependencies.find(lFunctorPort);
    const ResourceDependencyMask* lFunctorResources =
        lEntry != in_rResources.mPortResourceDependencies.end() ? &lEntry->second : nullptr;
    const DataConnector* lFunctor = OnlyConnector(in_pEval, kEvalFunctor);
    const DataConnector* lOutput = OnlyConnector(in_pEval, kEvalOutput);

    for (const auto& [lPath, lItem] : in_rLayout) {
        CallGroup* lGroup = GroupOf(lItem);
        SResourceDependencySetLayoutItem lNeeded;
        if (lFunctorResources != nullptr && lFunctorResources->size() != 0)
            CollectItems(*lFunctorResources, lPath, lNeeded);
        // Only the parameters that this part of the result needs are kept, in their original
        // order. If the functor takes p, q and r and the part at x needs p and r, the slice's
        // functor type takes p and r.
        std::vector<ParameterRecordRef> lKept;
        for (const ParameterRecordRef& lParameter : lParameters)
            if (lNeeded.mResources.Contains(lParameter))
                lKept.push_back(lParameter);
        const Type lOutputType = SubType(lReturnType, lPath);
        auto* lSlice = new EvalFunctorOperator(SliceName(in_pEval, lPath), lOutputType.MakeFunctorType(lKept),
                                               lOutputType, in_pRoot);
        Wire(lSlice->GetPorts()[kEvalFunctor], lFunctor, lPath);
        // lNext runs over the slice's argument ports while k runs over the old ones, and moves on
        // only for kept arguments. With q dropped from p, q, r, the old port of r at
        // kFirstArgument + 2 is matched with the slice's port at kFirstArgument + 1.
        std::size_t lNext = kFirstArgument;
        for (std::size_t k = kFirstArgument; k < in_pEval->GetPorts().size(); ++k) {
            const OperatorPort* lArgument = in_pEval->GetPorts()[k];
            const ParameterRecordRef lResource = MakeParameterRecord(lArgument->GetName(), lArgument->GetType());
            if (!lNeeded.mResources.Contains(lResource))
                continue;
            if (const DataConnector* lArgumentConnector = lArgument->GetFirstDataConnector();
                lArgumentConnector != nullptr && lNext < lSlice->GetPorts().size())
                Wire(lSlice->GetPorts()[lNext], lArgumentConnector, TypePath::kRootPath);
            // An unconnected argument still uses up its port; skipping it would shift the
            // arguments after it by one.
            ++lNext;
        }
        Wire(lSlice->GetPorts()[kEvalOutput], lOutput, lPath);
        io_rSlices.Add(lPath, lSlice);
        lGroup->AddOperator(lSlice);

        // The parameter groups of the cut operator's arguments under this group follow the slice
        // that has their port.
        std::set<std::string> lMet;
        // Once a group's port is moved it belongs to the slice, so the test on the operator passes
        // the group over for later slices. lMet lets only the first group per port name move for
        // this slice; a group that no slice takes makes BuildCallGroups throw.
        for (CallGroup* lChild : in_rParameterGroups) {
            OperatorPort* lParamPort = lChild->GetParamPort();
            if (lParamPort->GetOperator() != in_pEval || !lChild->GetParentGroups().Contains(lGroup) ||
                !lMet.insert(lParamPort->GetName()).second)
                continue;
            const auto lSlicePort = FindByName(lSlice->GetPorts(), lParamPort->GetName());
            if (lSlicePort != lSlice->GetPorts().end())
                lChild->SetParamPort(*lSlicePort);
        }
    }
}

// Cuts a conditional into one per layout path. The slices share the condition, which is read
// whole, while the branches and the output are narrowed: a value {x, y} cut at x and y gives two
// conditionals on the same condition, one per field.
void CutIf(Graph* in_pRoot, Operator* in_pIf, const CallGroupsMask& in_rLayout, OperatorMask& io_rSlices) {
    for (const std::size_t lPort : {kIfCondition, kIfThen, kIfElse, kIfOutput})
        if (!HasOneConnection(in_pIf, lPort))
            throw InternalError("", in_pIf->GetName());
    const Operator::Ports& lPorts = in_pIf->GetPorts();
    for (const auto& [lPath, lItem] : in_rLayout) {
        CallGroup* lGroup = GroupOf(lItem);
        // The value type comes from the then port alone; the else branch is wired at the same path
        // and its type is not looked at here.
        const Type lValueType = BranchValueType(lPorts[kIfThen]->GetType(), lPath);
        auto* lSlice = new IfOperator(SliceName(in_pIf, lPath), lPorts[kIfCondition]->GetType(),
                                      lValueType.MakeFunctorTypeNoParameters().GetType(), lValueType, in_pRoot);
        io_rSlices.Add(lPath, lSlice);
        Wire(lSlice->GetPorts()[kIfCondition], OnlyConnector(in_pIf, kIfCondition), TypePath::kRootPath);
        Wire(lSlice->GetPorts()[kIfThen], OnlyConnector(in_pIf, kIfThen), lPath);
        Wire(lSlice->GetPorts()[kIfElse], OnlyConnector(in_pIf, kIfElse), lPath);
        Wire(lSlice->GetPorts()[kIfOutput], OnlyConnector(in_pIf, kIfOutput), lPath);
        lGroup->AddOperator(lSlice);
    }
}

// Works like CutIf, with the expression read whole in the condition's place and the value type
// taken from the default branch.
void CutSwitch(Graph* in_pRoot, SwitchOperator* in_pSwitch, const CallGroupsMask& in_rLayout,
               OperatorMask& io_rSlices) {
    if (!HasOneConnection(in_pSwitch, kSwitchExpression) || !HasOneConnection(in_pSwitch, kSwitchDefault) ||
        !HasOneConnection(in_pSwitch, kSwitchOutput))
        throw std::runtime_error("pSwitchOp->GetExpressionPort()->size() == 1 && pSwitchOp->GetDefaultPort()->size() == "
                                 "1 && pSwitchOp->GetOutputPort()->size() == 1");
    const Operator::Ports& lPorts = in_pSwitch->GetPorts();
    for (const auto& [lPath, lItem] : in_rLayout) {
        CallGroup* lGroup = GroupOf(lItem);
        const Type lValueType = BranchValueType(lPorts[kSwitchDefault]->GetType(), lPath);
        auto* lSlice = new SwitchOperator(SliceName(in_pSwitch, lPath), lPorts[kSwitchExpression]->GetType(),
                                          lValueType.MakeFunctorTypeNoParameters().GetType(), lValueType, in_pRoot);
        io_rSlices.Add(lPath, lSlice);
        Wire(lSlice->GetPorts()[kSwitchExpression], OnlyConnector(in_pSwitch, kSwitchExpression), TypePath::kRootPath);
        for (std::size_t i = 0; i < in_pSwitch->GetCaseCount(); ++i) {
            if (!HasOneConnection(in_pSwitch, SwitchOperator::kFirstCaseIndex + i))
                throw std::runtime_error("pSwitchOp->GetCasePort( i )->size() == 1");
            // The slice starts without cases, so port i has to be added before it can be wired.
            // Adding them in the old order keeps case i at the same port index in both operators.
            lSlice->AddCasePort(in_pSwitch->GetCaseValue(i));
            Wire(lSlice->GetPorts()[SwitchOperator::kFirstCaseIndex + i],
                 OnlyConnector(in_pSwitch, SwitchOperator::kFirstCaseIndex + i), lPath);
        }
        Wire(lSlice->GetPorts()[kSwitchDefault], OnlyConnector(in_pSwitch, kSwitchDefault), lPath);
        Wire(lSlice->GetPorts()[kSwitchOutput], OnlyConnector(in_pSwitch, kSwitchOutput), lPath);
        lGroup->AddOperator(lSlice);
    }
}

} // namespace

// Runs the stages in a fixed order: operators are cut first, then those in no group are pruned,
// then each root group is processed, and the parameter fetches come last. A negative result comes
// from a failed stage, or is -10 for a run cancelled after the cuts; 0 is also the answer when
// there are no root groups.
int Preconditioner::OptimizeCallGroups(ResourceDependencyResult& io_rResources, PullDependencyResult& io_rPulls) {
    if (mRootGraph == nullptr)
        throw std::runtime_error("m_pRootGraph != NULL");
    const CallGroupScope lScope(*this, &io_rPulls.mCallGroupGraph, &io_rResources);

    if (const int lResult = BuildCallGroups(mRootGraph, io_rResources, io_rPulls); lResult < 0)
        return lResult;
    Observe("build");
    // The request is looked at here once the cuts are complete, so a run cancelled at this point
    // leaves no operator half replaced.
    if (IsCancelled())
        return -10;
    PruneCallGroups();
    Observe("prune");
    const std::list<CallGroup*>& lRoots = mCallGroupGraph->GetRootGroups();
    if (lRoots.empty())
        return 0;
    mCallGroupGraph->MarkAllDirty();
    for (CallGroup* lRoot : lRoots) {
        if (const int lResult = ProcessCallGroup(lRoot, nullptr); lResult < 0)
            return lResult;
        Observe("process");
        if (!lRoot->GetChildrenGroups().empty())
            throw std::runtime_error("(*rootit)->GetChildrenGroups().empty()");
    }
    CreateParameterFetches(mRootGraph, lRoots.front());
    Observe("fetches");
    // A fetch left standing would read a local parameter that nothing defines at run time.
    for (const auto& lEntry : mRootGraph->GetContainedData())
        if (IsA<GetResourceOperator>(lEntry.second))
            throw InternalError(("The resource fetch " + DisplayName(lEntry.first) +
                                 " is left in the root graph after the parameter fetches.")
                                    .c_str(),
                                lEntry.first);
    return 0;
}

// Replaces each operator that is pulled piecewise by slices cut along its layout, and moves what
// pointed at the operator to them. Pulls are looked up through the operator index, which must
// exist before the first cut and is dropped after the last.
int Preconditioner::BuildCallGroups(Graph* in_pRoot, ResourceDependencyResult& io_rResources,
                                    PullDependencyResult& io_rPulls) {
    const CallGroupScope lScope(*this, &io_rPulls.mCallGroupGraph, &io_rResources);
    CallGroupGraph& lGroups = io_rPulls.mCallGroupGraph;
    lGroups.BuildOperatorIndex();
    // The parameter groups of the operators to cut: their ports must follow a slice.
    std::map<const Operator*, std::vector<CallGroup*>, OperatorNameLess> lParameterGroups;
    const std::vector<CallGroup*> lNone;
    for (CallGroup* lGroup : lGroups.GetAllGroups())
        if (const OperatorPort* lPort = lGroup->GetParamPort();
            lPort != nullptr && io_rPulls.mOperatorsToSplit.count(lPort->GetOperator()) != 0)
            lParameterGroups[lPort->GetOperator()].push_back(lGroup);

    for (auto& [lOperator, lLayout] : io_rPulls.mOperatorsToSplit) {
        OperatorMask lSlices;
        lSlices.ResetToType(lLayout.GetType());
        if (IsA<CopyOperator>(lOperator))
            CutCopy(in_pRoot, lOperator, lLayout);
        else if (IsA<EvalFunctorOperator>(lOperator)) {
            const auto lOwned = lParameterGroups.find(lOperator);
            CutEvalFunctor(in_pRoot, lOperator, lLayout, io_rResources,
                           lOwned != lParameterGroups.end() ? lOwned->second : lNone, lSlices);
        }
        else if (IsA<IfOperator>(lOperator))
            CutIf(in_pRoot, lOperator, lLayout, lSlices);
        else if (auto* lSwitch = AsA<SwitchOperator>(lOperator))
            CutSwitch(in_pRoot, lSwitch, lLayout, lSlices);
        else
            throw std::runtime_error("false");
        // Pulls that went through the cut operator are pointed at the slices by path. This has to
        // come before the check below, which throws when one is left behind.
        if (lSlices.size() != 0)
            lGroups.RetargetResourceDependencies(lOperator, lSlices);

        // Nothing may keep pointing into the operator once it is gone.
        if (const auto lRecords = lGroups.GetOperatorIndex().find(lOperator); lRecords != lGroups.GetOperatorIndex().end())
            for (const ResourceDependency* lRecord : lRecords->second)
                if (lRecord->mPort != nullptr && lRecord->mPort->GetOperator() == lOperator)
                    throw InternalError("A pull through an operator cut into slices follows none of them.",
                                        lOperator->GetName());
        if (const auto lOwned = lParameterGroups.find(lOperator); lOwned != lParameterGroups.end()) {
            for (const CallGroup* lGroup : lOwned->second)
                if (lGroup->GetParamPort()->GetOperator() == lOperator)
                    throw InternalError("A parameter group's port belongs to an operator cut into slices.",
                                        lGroup->GetDataID());
            // The entry goes before the operator does: its key is the operator, and a later lookup
            // in the map would compare against a deleted one.
            lParameterGroups.erase(lOwned);
        }
        ForgetAndDeleteOperator(lOperator);
    }
    lGroups.ClearOperatorIndex();
    // By now the keys point at deleted operators, so the map must not be searched again before it
    // is emptied.
    io_rPulls.mOperatorsToSplit.clear();
    return 0;
}

// Deletes the operators of the root graph that are in no call group. Most kinds go during the
// walk; termination-only solver calls wait, because whether one stays depends on the other writers
// of its datum, and the walk may still delete some of those.
void Preconditioner::PruneCallGroups() {
    if (mCallGroupGraph == nullptr)
        throw std::runtime_error("m_pCurrentCallGroupGraph != NULL");
    Graph* lRoot = mRootGraph;
    std::vector<Operator*> lSetAside;
    // The walk and the map of the groups' operators are both in DataID order.
    const CallGroupGraph::CallGroupMap& lGroupOf = mCallGroupGraph->GetCallGroupMap();
    MapFindFinger<CallGroupGraph::CallGroupMap> lFinger;
    for (auto lEntry = lRoot->GetContainedData().begin(); lEntry != lRoot->GetContainedData().end();) {
        auto* lOperator = AsA<Operator>(lEntry->second);
        // Step on first: deleting the operator takes its entry out of the graph's data and would
        // invalidate the iterator.
        ++lEntry;
        if (lOperator == nullptr || lFinger.Find(lGroupOf, lOperator) != lGroupOf.end())
            continue;
        if (IsA<CallSolverOperator>(lOperator) && lOperator->IsTermOnly())
            lSetAside.push_back(lOperator);
        else
            ForgetAndDeleteOperator(lOperator);
    }

    // A termination call stays while a port other than its own writes its datum. The writing
    // ports of each such datum are counted once; a call is looked at again only when its datum
    // loses a writer that could have kept it.
    struct Watched {
        std::set<const OperatorPort*> mWriters; // membership and count only
        std::vector<Operator*> mCalls;
        bool mAllReleased = false;
    };
    std::map<const Data*, Watched> lWatched; // looked up only
    std::set<const Operator*> lAlive;        // membership only
    for (Operator* lCall : lSetAside) {
        if (lCall->GetPorts().size() != 1)
            throw std::runtime_error("(*iter)->GetPorts().size() == 1");
        lAlive.insert(lCall);
        const Data* lData = lCall->GetPorts()[0]->GetConnectedData();
        if (lData == nullptr)
            continue;
        // Writers are collected on the first call for a datum, after the walk, so ports of
        // operators deleted above are not counted. Two calls on one datum share the entry.
        auto [lPosition, lNew] = lWatched.try_emplace(lData);
        if (lNew)
            for (const Connector* lConnector : *lData)
                if (const OperatorPort* lPort = static_cast<const DataConnector*>(lConnector)->GetOperatorPort();
                    lPort != nullptr && lPort->GetWriteLevel() != EAccessLevel_None)
                    lPosition->second.mWriters.insert(lPort);
        lPosition->second.mCalls.push_back(lCall);
    }
    std::deque<Operator*> lPending(lSetAside.begin(), lSetAside.end());
    while (!lPending.empty()) {
        Operator* lCall = lPending.front();
        lPending.pop_front();
        // A call can be queued more than once. lAlive is asked before lCall is dereferenced, since
        // an earlier turn may have deleted it.
        if (lAlive.count(lCall) == 0)
            continue;
        const OperatorPort* lPort = lCall->GetPorts()[0];
        const Data* lData = lPort->GetConnectedData();
        Watched* lWatch = lData != nullptr ? &lWatched.at(lData) : nullptr;
        // The call stays if some other port writes its datum. Say T1 writes the datum, T2 only
        // reads it, and T2 comes first: T2 stays because of T1's port; T1 is the only writer and
        // is deleted; the set is then empty, so T2 is queued again and deleted too.
        if (lWatch != nullptr && !lWatch->mWriters.empty() &&
            !(lWatch->mWriters.size() == 1 && *lWatch->mWriters.begin() == lPort))
            continue;
        lAlive.erase(lCall);
        // The port goes with the operator, so it is taken out of the writer set before the
        // deletion; afterwards only lWatch is used.
        const bool lWasWriter = lWatch != nullptr && lWatch->mWriters.erase(lPort) != 0;
        ForgetAndDeleteOperator(lCall);
        if (!lWasWriter)
            continue;
        if (lWatch->mWriters.empty() && !lWatch->mAllReleased) {
            lWatch->mAllReleased = true;
            lPending.insert(lPending.end(), lWatch->mCalls.begin(), lWatch->mCalls.end());
        } else if (lWatch->mWriters.size() == 1) {
            lPending.push_back((*lWatch->mWriters.begin())->GetOperator());
        }
    }
}

} // namespace quill::compiler::core
