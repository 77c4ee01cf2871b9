// The call group graph: making groups and pull records, the operator index and record retargeting.
#include "quillcompiler/core/callgroups/callgroupgraph.h"

#include <stdexcept>

#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

CallGroupGraph::CallGroupGraph(ResourceSetPool* in_pParameterRecordSetPool)
    : mParameterRecordSetPool(in_pParameterRecordSetPool) {}

CallGroupGraph::~CallGroupGraph() { Clear(); }

void CallGroupGraph::Clear() {
    for (CallGroup* lGroup : mAllGroups)
        lGroup->mParentGroups.Release();
    mGroupSetPool.ReleaseKeptHandles();
    for (CallGroup* lGroup : mAllGroups)
        delete lGroup;
    mAllGroups.clear();
    mRecordSetPool.ReleaseKeptHandles();
    mResourceDependencies.clear();
}

CallGroup* CallGroupGraph::CreateCallGroup(const DataID& in_rName, const ResourceSet& in_rResources,
                                           const GroupSet& in_rParents, bool in_bUnshared,
                                           ResourceDependency* in_pRecord) {
    CallGroup* lGroup = NewNamedGroup(in_rName);
    lGroup->SetResourceKeys(in_rResources);
    lGroup->mResourceDependency = in_pRecord;
    lGroup->mParentGroups = in_rParents;
    lGroup->mUnshared = in_bUnshared;

    if (!in_rParents.empty()) {
        const ResourceVector lForParents = lGroup->ResourcesForParents();
        for (CallGroup* lParent : in_rParents) {
            lParent->mChildrenGroups.insert(lGroup);
            lParent->AddResources(lForParents);
        }
        lGroup->RebuildSettings();
    }
    if (in_pRecord != nullptr)
        lGroup->mResourceRecords.Merge(MakeRecordSet(in_pRecord));
    return lGroup;
}

CallGroup* CallGroupGraph::NewNamedGroup(const DataID& in_rName) {
    DataID lName = in_rName;
    do {
        lName.SetInstanceNumber(++mInstanceCounter);
    } while (lName == in_rName);

    CallGroup* lGroup = new CallGroup(lName, this);
    // Fresh instance numbers mostly put a new group last.
    const auto lPosition = LowerBoundNearEnds(mAllGroups, lGroup);
    if (lPosition != mAllGroups.end() && !mAllGroups.key_comp()(lGroup, *lPosition)) {
        delete lGroup;
        throw std::runtime_error("mAllGroups.insert( pGroup ).second");
    }
    mAllGroups.emplace_hint(lPosition, lGroup);
    return lGroup;
}

GroupSet CallGroupGraph::MakeGroupSet(CallGroup* in_pGroup) { return GroupSet(&mGroupSetPool, in_pGroup); }

RecordSet CallGroupGraph::MakeRecordSet(const ResourceDependency* in_pRecord) {
    return RecordSet(&mRecordSetPool, in_pRecord);
}

ResourceDependency* CallGroupGraph::AddResourceDependency(OperatorPort* in_pPort, const FunctorType& in_rFunctor,
                                                          const TypePath& in_rPortPath, const TypePath& in_rPullPath,
                                                          Data* in_pParameterData,
                                                          const TypePath& in_rConnectionPath, std::uint64_t in_uId) {
    ResourceDependency& lRecord = mResourceDependencies.emplace_back();
    lRecord.mPort = in_pPort;
    lRecord.mPortPath = in_rPortPath;
    lRecord.mPullPath = in_rPullPath;
    lRecord.mFunctor = in_rFunctor;
    lRecord.mId = in_uId;
    lRecord.mResources.AssignSorted(mParameterRecordSetPool, GetFunctorResources(in_rFunctor));
    lRecord.mParameterData = in_pParameterData;
    lRecord.mConnectionPath = in_rConnectionPath;
    lRecord.mCreationIndex = mResourceDependencies.size() - 1;
    return &lRecord;
}

void CallGroupGraph::BuildOperatorIndex() {
    mOperatorResourceDependencies.clear();
    for (ResourceDependency& lRecord : mResourceDependencies)
        if (lRecord.mPort != nullptr && lRecord.mPort->GetOperator() != nullptr)
            mOperatorResourceDependencies[lRecord.mPort->GetOperator()].push_back(&lRecord);
    mOperatorIndexValid = true;
}

void CallGroupGraph::ClearOperatorIndex() {
    mOperatorResourceDependencies.clear();
    mOperatorIndexValid = false;
}

void CallGroupGraph::RetargetResourceDependencies(Operator* in_pOperator, const OperatorMask& in_rTargets) {
    const auto lRecords = mOperatorResourceDependencies.find(in_pOperator);
    if (lRecords == mOperatorResourceDependencies.end())
        return;
    for (ResourceDependency* lRecord : lRecords->second) {
        const auto lTarget = in_rTargets.FindCovering(lRecord->mPullPath);
        if (lTarget == in_rTargets.end() || lTarget->second == nullptr)
            continue;
        Operator* lNewOperator = lTarget->second;
        const std::size_t lIndex = in_pOperator->GetPortIndex(lRecord->mPort);
        if (lIndex >= lNewOperator->GetPorts().size())
            throw std::runtime_error("portIndex < pNewOperator->GetPorts().size()");
        lRecord->mPort = lNewOperator->GetPorts()[lIndex];
        lRecord->mPortPath = TypePath::kRootPath;
        lRecord->mResources.AssignSorted(mParameterRecordSetPool,
                                         GetFunctorResources(lRecord->mPort->GetType().GetAsFunctor()));
    }
}

void CallGroupGraph::ForgetOperator(Operator* in_pOperator) {
    if (CallGroup* lGroup = GetGroupOfOperator(in_pOperator))
        lGroup->TryRemoveOperator(in_pOperator);
    mCallGroupMap.erase(in_pOperator);
    mOperatorResourceDependencies.erase(in_pOperator);
}

CallGroup* CallGroupGraph::GetGroupOfOperator(const Operator* in_pOperator) const {
    const auto lEntry = mCallGroupMap.find(const_cast<Operator*>(in_pOperator));
    return lEntry != mCallGroupMap.end() ? lEntry->second : nullptr;
}

CallGroup* CallGroupGraph::GetCallGroup(const OperatorPort* in_pPort) const {
    return in_pPort != nullptr ? GetGroupOfOperator(in_pPort->GetOperator()) : nullptr;
}

CallGroup* CallGroupGraph::FindParameterGroup(const OperatorPort* in_pPort) const {
    const CallGroup* lGroup = GetGroupOfOperator(in_pPort->GetOperator());
    if (lGroup == nullptr)
        return nullptr;
    for (CallGroup* lChild : lGroup->mChildrenGroups)
        if (lChild->mParamPort == in_pPort)
            return lChild;
    return nullptr;
}

void CallGroupGraph::GetPortMask(const OperatorPort* in_pPort, Mask& out_rMask) const {
    const Data* lData = in_pPort->GetConnectedData();
    if (lData == nullptr)
        throw std::runtime_error("in_pOperatorPort->GetConnectedData()?true:false");
    out_rMask.Reset(lData->GetType());
    const CallGroup* lGroup = GetGroupOfOperator(in_pPort->GetOperator());
    if (lGroup == nullptr)
        throw std::runtime_error("lookup != mCallGroupMap.end()");

    Mask lScratch;
    const Mask& lAccessed = in_pPort->GetAccessedMask(lScratch);
    for (const auto& lEntry : lAccessed)
        out_rMask.Add(lEntry.first);
    for (const CallGroup* lChild : lGroup->mChildrenGroups)
        if (lChild->mParamPort == in_pPort)
            return;
    for (const CallGroup* lChild : lGroup->mChildrenGroups) {
        const ResourceDependency* lRecord = lChild->mResourceDependency;
        if (lRecord != nullptr && lRecord->mPort == in_pPort) {
            out_rMask.Remove(lRecord->mPortPath);
            out_rMask.Add(lRecord->mPortPath);
        }
    }
}

void CallGroupGraph::MarkAllDirty() {
    for (CallGroup* lGroup : mAllGroups)
        lGroup->mDirty = true;
}

} // namespace quill::compiler::core
