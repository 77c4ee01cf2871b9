// Cloning a call group: copies of its operators in a new group with the same links and counts.
#include <stdexcept>
#include <string>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

[[noreturn]] void RefuseClone(const CallGroup* in_pGroup, const char* in_pWhy) {
    const std::string lText = "Call group " +
                              static_cast<const std::string&>(in_pGroup->GetDataID().GetCompositePostfix()) + " " +
                              in_pWhy + "; it cannot be cloned.";
    throw InternalError(lText.c_str(), in_pGroup->GetDataID());
}

} // namespace

CallGroup* CallGroup::CloneCallGroup(Graph* in_pGraph, OperatorCopyMap* out_pCopies) {
    if (mResourceDependency != nullptr)
        RefuseClone(this, "has a pull record");
    if (mParamPort != nullptr)
        RefuseClone(this, "computes an argument port");

    CallGroup* lClone = m_pGraph->NewNamedGroup(mDataID);
    lClone->mResourceRecords = mResourceRecords;
    lClone->mResourceDependencyCounts = mResourceDependencyCounts;
    lClone->mUnshared = mUnshared;
    for (CallGroup* lPrecondition : mPreconditions) {
        lClone->mPreconditions.insert(lPrecondition);
        lPrecondition->mPreconditionOf.insert(lClone);
        GetBoundFunctorData(lPrecondition)->IncreaseReferenceCount();
    }

    // The copies are counted already: the counts came with the keys.
    CallGroupGraph::CallGroupMap& lGroups = m_pGraph->mCallGroupMap;
    for (Operator* lOperator : mContainedOperators) {
        Operator* lCopy = lOperator->Clone();
        if (lCopy->GetGraph() != nullptr)
            throw std::runtime_error("GetGraph() == NULL");
        lCopy->SetDataID(in_pGraph->MakeUniqueDataID(lOperator->GetName()));
        in_pGraph->AddContainedData(lCopy);
        if (out_pCopies != nullptr)
            (*out_pCopies)[lOperator] = lCopy;
        lClone->mContainedOperators.insert(lCopy);
        lGroups[lCopy] = lClone;
    }
    lClone->mAllTrivial = -1;
    lClone->AreAllOperatorsTrivial();

    const GroupSet lCloneAsParent = m_pGraph->MakeGroupSet(lClone);
    for (CallGroup* lChild : mChildrenGroups) {
        lClone->mChildrenGroups.insert(lChild);
        lChild->mParentGroups.Merge(lCloneAsParent);
    }
    for (CallGroup* lParent : mParentGroups)
        lParent->AddChildGroup(lClone);
    return lClone;
}

} // namespace quill::compiler::core
