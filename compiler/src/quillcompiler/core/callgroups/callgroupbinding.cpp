// Call group binding: the group's operators become a bound compound, its resources fetches.
#include <stdexcept>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/boundgraph.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

bool CallGroup::CreateFetchOperator(Operator* in_pOperator, const ParameterRecordRef& in_rResource, Graph* in_pGraph) {
    const auto lPort = FindByName(in_pOperator->GetPorts(), in_rResource->GetName());
    if (lPort == in_pOperator->GetPorts().end())
        throw std::runtime_error("portit != in_pOperator->GetPorts().end()");
    if (!(*lPort)->empty())
        return false;
    const DataID lFetchName = in_pOperator->GetName() + sharedstring("_fetch_") + sharedstring((*lPort)->GetName());
    auto* lFetch = new GetResourceOperator(lFetchName, in_rResource, in_pGraph);
    auto* lTarget = new Data(lFetch->GetName() + sharedstring("_fetchtarget_"), (*lPort)->GetType(), in_pGraph);
    Connection::Connect(new Connection(), lFetch->GetPorts()[0], lTarget);
    Connection::Connect(new Connection(), *lPort, lTarget);
    AddOperator(lFetch);
    return true;
}

int CallGroup::SetupBindOperatorResources(BindOperator* in_pBindOp) {
    if (in_pBindOp == nullptr)
        throw std::runtime_error("in_pBindOp != NULL");
    const FunctorType lFunctor = in_pBindOp->GetTargetFunctorPort()->GetType().GetAsFunctor();
    std::vector<ParameterRecordRef> lParameters;
    if (lFunctor.IsValid())
        lFunctor.GetParameters(lParameters);
    if (!lParameters.empty()) {
        Graph* lGraph = in_pBindOp->GetGraph();
        Data* lFunctorData = in_pBindOp->GetTargetFunctorPort()->GetConnectedData();
        for (const ParameterRecordRef& lResource : lParameters) {
            CreateFetchOperator(in_pBindOp, lResource, lGraph);
            if (in_pBindOp == mRootBindOp)
                ReleaseRootResource(lResource);
        }
        // Nothing else reads the functor: it can lose the parameters that are fetched now.
        if (lFunctorData != nullptr && lFunctorData->size() == 1) {
            const DataID lName = lFunctorData->GetName();
            lFunctorData->DisconnectAll();
            lGraph->RemoveContainedData(lFunctorData);
            delete lFunctorData;
            const Type lNewType = lFunctor.GetReturnType().MakeFunctorTypeNoParameters().GetType();
            auto* lNewData = new Data(lName, lNewType, lGraph);
            in_pBindOp->ResetTargetFunctorPort(lNewType);
            Connection::Connect(new Connection(), in_pBindOp->GetTargetFunctorPort(), lNewData);
        }
    }
    in_pBindOp->SetCallFlag(true);
    return 0;
}

int CallGroup::CreateBindOperator(bool in_bAllowTemporary, Data* in_pResultData, Port::iterator in_resultPosition,
                                  const TypePath& in_rResultPath,
                                  const std::vector<ParameterRecordRef>* in_pBoundParameters, Graph* in_pRootGraph,
                                  std::uint64_t in_uContext) {
    HoldResources();
    BindGraphRequest lRequest;
    for (Operator* lOperator : mContainedOperators) {
        if (lOperator->GetGraph() != in_pRootGraph)
            throw std::runtime_error("(*convertit)->GetGraph() == in_pRootGraph");
        lRequest.mItems.push_back(lOperator);
    }
    EraseAllOperators();
    const ResourceVector lResources(mResourceDependencyCounts.mKeys.begin(), mResourceDependencyCounts.mKeys.end());

    lRequest.mName = DataID(sharedstring("cluster"));
    lRequest.mResultData = in_pResultData;
    lRequest.mResultPosition = in_resultPosition;
    lRequest.mResultPath = in_rResultPath;
    lRequest.mResources = lResources;
    lRequest.mFunctorParameters = in_pBoundParameters != nullptr ? *in_pBoundParameters : lResources;
    lRequest.mAllowTemporary = in_bAllowTemporary;
    lRequest.mValueSetting = in_uContext;
    BindGraphResult lBuilt;
    mBindFailure.clear();
    if (const std::int32_t lResult = BuildBindGraph(*in_pRootGraph, lRequest, lBuilt); lResult < 0) {
        mBindFailure = lBuilt.mFailure;
        return lResult;
    }
    mRootBindOp = lBuilt.mBindOperator;
    mTermBindOp = lBuilt.mTermOperator;
    AddOperator(mRootBindOp);
    if (mTermBindOp != nullptr)
        AddOperator(mTermBindOp);

    // The preconditions are evaluated by the bind operator now.
    while (!mPreconditions.empty()) {
        CallGroup* lPrecondition = *mPreconditions.begin();
        Data* lData = lPrecondition->GetRootBindOp()->GetTargetFunctorPort()->GetConnectedData();
        const ResourceVector lCounted = CountedResources(PreconditionResources(lPrecondition));
        mRootBindOp->AddPreconditionPort(lData);
        lData->DecreaseReferenceCount();
        lPrecondition->mPreconditionOf.erase(this);
        mPreconditions.erase(mPreconditions.begin());
        RemoveResources(lCounted);
    }

    if (in_pBoundParameters != nullptr) {
        for (const ParameterRecordRef& lResource : lResources) {
            bool lBound = false;
            for (const ParameterRecordRef& lParameter : *in_pBoundParameters)
                lBound = lBound || lParameter->GetName() == lResource->GetName();
            if (!lBound)
                CreateFetchOperator(mRootBindOp, lResource, in_pRootGraph);
            else if (mResourceDependency != nullptr)
                AddResourceDependency(lResource);
        }
    } else if (mResourceDependency != nullptr) {
        AddResources(lResources);
    }

    if (mResourceDependency == nullptr) {
        const GroupSet lParents = mParentGroups;
        for (CallGroup* lParent : lParents)
            lParent->AddPrecondition(this, in_uContext);
    }
    const CallGroupOrderedSet lChildren = mChildrenGroups;
    for (CallGroup* lChild : lChildren)
        lChild->MarkDirty();
    ReleaseHeldResources();
    return 0;
}

} // namespace quill::compiler::core
