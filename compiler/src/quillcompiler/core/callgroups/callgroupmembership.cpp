// Call group membership: adding and removing operators, children, parents and preconditions.
#include <stdexcept>
#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

// Edits what a call group is made of: its operators, its parent and child links, its
// preconditions, and the merge of a child into its parent. Links are kept on both sides, and the
// edits count or uncount resource uses through AddResources, RemoveResources and their
// single-resource forms. A key whose count reaches zero is dropped and may then be uncounted in
// the parents too, so one removal can reach far up the group tree. Edits that take many uses away,
// or take them and give them back, run between HoldResources and ReleaseHeldResources. Groups are
// unlinked and emptied here, not deleted.
Data* CallGroup::GetBoundFunctorData(const CallGroup* in_pGroup) {
    if (in_pGroup->GetRootBindOp() == nullptr)
        throw std::runtime_error("in_pPrecondition->mRootBindOp != NULL");
    Data* lData = in_pGroup->GetRootBindOp()->GetTargetFunctorPort()->GetConnectedData();
    if (lData == nullptr)
        throw std::runtime_error("pFunctorData != NULL");
    return lData;
}

ResourceVector CallGroup::PreconditionResources(const CallGroup* in_pPrecondition) {
    return GetFunctorResources(GetBoundFunctorData(in_pPrecondition)->GetType().GetAsFunctor());
}

// Operators.

void CallGroup::AddOperator(Operator* in_pOperator) {
    // Operators mostly come in name order, so their places are found at the ends.
    const auto lPosition = LowerBoundNearEnds(mContainedOperators, in_pOperator);
    // The set goes by name, so a different operator with an equal name is refused just like the
    // same one.
    if (lPosition != mContainedOperators.end() && !mContainedOperators.key_comp()(in_pOperator, *lPosition))
        throw std::runtime_error("mContainedOperators.find( in_pOp ) == mContainedOperators.end()");
    // Counted before either container changes: if the resource is not a key of this group, the
    // call throws and the operator has joined nothing.
    if (const auto* lGetResource = AsA<GetResourceOperator>(in_pOperator))
        AddResourceDependency(lGetResource->GetResource());
    mContainedOperators.emplace_hint(lPosition, in_pOperator);
    CallGroupGraph::CallGroupMap& lGroups = m_pGraph->mCallGroupMap;
    // An entry that exists is pointed at this group. To move an operator, erase it from the old
    // group first: EraseOperator deletes the map entry whatever group it names.
    const auto lEntry = LowerBoundNearEnds(lGroups, in_pOperator);
    if (lEntry != lGroups.end() && !lGroups.key_comp()(in_pOperator, lEntry->first))
        lEntry->second = this;
    else
        lGroups.emplace_hint(lEntry, in_pOperator, this);
    if (!in_pOperator->IsTrivial())
        mAllTrivial = 0;
}

// Takes the operator out of the group, the graph's map and the resource counts, but leaves it
// alive and connected. Returns the place after it.
OperatorOrderedSet::iterator CallGroup::EraseOperator(OperatorOrderedSet::iterator in_position) {
    if (in_position == mContainedOperators.end())
        throw std::runtime_error("item != mContainedOperators.end()");
    Operator* lOperator = *in_position;
    if (const auto* lGetResource = AsA<GetResourceOperator>(lOperator))
        RemoveResourceDependency(lGetResource->GetResource());
    const auto lLookup = m_pGraph->mCallGroupMap.find(lOperator);
    if (lLookup == m_pGraph->mCallGroupMap.end())
        throw std::runtime_error("lookup != m_pGraph->mCallGroupMap.end()");
    m_pGraph->mCallGroupMap.erase(lLookup);
    // The erased operator may have been the last non-trivial one, so neither 0 nor 1 is known to
    // hold; -1 stands for that.
    if (!lOperator->IsTrivial())
        mAllTrivial = -1;
    // The resource removal may have edited the set: look the operator up again.
    const auto lPosition = mContainedOperators.find(lOperator);
    return lPosition != mContainedOperators.end() ? mContainedOperators.erase(lPosition)
                                                  : mContainedOperators.upper_bound(lOperator);
}

// Destroys the operator. It is disconnected and leaves its graph first, and the delete comes last
// because EraseOperator still reads its resource and its name.
OperatorOrderedSet::iterator CallGroup::RemoveOperator(OperatorOrderedSet::iterator in_position) {
    if (in_position == mContainedOperators.end())
        throw std::runtime_error("item != mContainedOperators.end()");
    Operator* lOperator = *in_position;
    lOperator->DisconnectAll();
    if (Graph* lGraph = lOperator->GetGraph())
        lGraph->RemoveContainedData(lOperator);
    const auto lNext = EraseOperator(in_position);
    delete lOperator;
    return lNext;
}

// Matches by name alone: the operator deleted is the one stored in the group, which need not be
// the object passed in. If it is that object, the caller's pointer dangles after a true return.
bool CallGroup::RemoveOperatorByName(const Operator* in_pOperator) {
    const auto lPosition = mContainedOperators.find(const_cast<Operator*>(in_pOperator));
    if (lPosition == mContainedOperators.end())
        return false;
    RemoveOperator(lPosition);
    return true;
}

// Asks for the very same object, not just an equal name, and does not delete it.
bool CallGroup::TryRemoveOperator(Operator* in_pOperator) {
    const auto lPosition = mContainedOperators.find(in_pOperator);
    if (lPosition == mContainedOperators.end() || *lPosition != in_pOperator)
        return false;
    EraseOperator(lPosition);
    return true;
}

// The hold keeps each key while the operators go, and the release then drops the unused ones in
// one pass. A key used by one operator goes from 1 to 2, back to 1, and to 0 on release.
void CallGroup::RemoveAllOperators() {
    HoldResources();
    while (!mContainedOperators.empty())
        RemoveOperator(mContainedOperators.begin());
    mAllTrivial = 1;
    ReleaseHeldResources();
}

// Like RemoveAllOperators, but the operators live on with their connections; just their membership
// ends.
void CallGroup::EraseAllOperators() {
    HoldResources();
    while (!mContainedOperators.empty())
        EraseOperator(mContainedOperators.begin());
    mAllTrivial = 1;
    ReleaseHeldResources();
}

// Children.

void CallGroup::AddChildGroup(CallGroup* in_pChild) {
    // A group that is already a child must not have its resources counted a second time.
    if (!mChildrenGroups.insert(in_pChild).second)
        return;
    in_pChild->mParentGroups.InsertSorted(&m_pGraph->mGroupSetPool, std::vector<CallGroup*>{this});
    AddResources(in_pChild->ResourcesForParents());
    in_pChild->MarkDirty();
}

// Undoes AddChildGroup except for the entry in mChildrenGroups, which the caller erases. The dirty
// mark goes first because it climbs through mParentGroups, where this group is about to be
// missing. Returns true if the child has no parent left.
bool CallGroup::DetachChild(CallGroup* in_pChild) {
    in_pChild->MarkDirty();
    in_pChild->mParentGroups.Remove(this);
    // Exactly what AddChildGroup counted: the child's keys less its record's, that are keys here.
    RemoveResources(CountedResources(in_pChild->ResourcesForParents()));
    return in_pChild->mParentGroups.empty();
}

// Leaves the child's own settings as they are; callers run PropagateSettings when their edits are
// done. If B is dropped by its last parent and C hangs under B alone, C is detached and stacked,
// B's operators are deleted, then C is emptied the same way.
CallGroupOrderedSet::iterator CallGroup::RemoveChildGroup(CallGroupOrderedSet::iterator in_position) {
    CallGroup* lChild = *in_position;
    // A child without parents is emptied: its own children leave it, and each of them that is
    // left without parents is emptied in turn, on a work stack rather than by recursion.
    std::vector<CallGroup*> lOrphans;
    if (DetachChild(lChild))
        lOrphans.push_back(lChild);
    while (!lOrphans.empty()) {
        CallGroup* lOrphan = lOrphans.back();
        lOrphans.pop_back();
        while (!lOrphan->mChildrenGroups.empty()) {
            CallGroup* lGrandChild = *lOrphan->mChildrenGroups.begin();
            const bool lOrphaned = lOrphan->DetachChild(lGrandChild);
            lOrphan->mChildrenGroups.erase(lGrandChild);
            // Run once the link is gone on both sides, so that the settings follow the parents
            // that remain.
            lGrandChild->PropagateSettings();
            if (lOrphaned)
                lOrphans.push_back(lGrandChild);
        }
        lOrphan->RemoveAllOperators();
    }
    // The edits above may have changed this set: erase by value.
    const auto lPosition = mChildrenGroups.find(lChild);
    return lPosition != mChildrenGroups.end() ? mChildrenGroups.erase(lPosition) : mChildrenGroups.upper_bound(lChild);
}

CallGroupOrderedSet::iterator CallGroup::RemoveChildGroupAndPropagate(CallGroupOrderedSet::iterator in_position) {
    CallGroup* lChild = *in_position;
    const auto lNext = RemoveChildGroup(in_position);
    lChild->PropagateSettings();
    return lNext;
}

bool CallGroup::RemoveChild(const CallGroup* in_pChild) {
    const auto lPosition = mChildrenGroups.find(const_cast<CallGroup*>(in_pChild));
    if (lPosition == mChildrenGroups.end())
        return false;
    RemoveChildGroupAndPropagate(lPosition);
    return true;
}

// For callers that cut several links and then propagate once, such as DetachFromGroups and
// KeepOnlyParents.
bool CallGroup::RemoveChildNoPropagate(const CallGroup* in_pChild) {
    const auto lPosition = mChildrenGroups.find(const_cast<CallGroup*>(in_pChild));
    if (lPosition == mChildrenGroups.end())
        return false;
    RemoveChildGroup(lPosition);
    return true;
}

void CallGroup::RemoveAllChildGroups() {
    while (!mChildrenGroups.empty()) {
        CallGroup* lChild = *mChildrenGroups.begin();
        RemoveChildGroupAndPropagate(mChildrenGroups.begin());
        lChild->PropagateSettings();
    }
}

// Groups that do not have this one as a child are passed over without an error.
void CallGroup::DetachFromGroups(const std::vector<CallGroup*>& in_rGroups) {
    if (in_rGroups.empty())
        return;
    for (CallGroup* lGroup : in_rGroups)
        lGroup->RemoveChildNoPropagate(this);
    PropagateSettings();
}

// Walks two name-sorted lists in step, so an unsorted argument would cut the wrong links. With
// parents A, B, D and the list B, C, D, parent A is removed, B and D stay, and C is skipped: names
// that are not parents are not added.
void CallGroup::KeepOnlyParents(const std::vector<CallGroup*>& in_rSortedParents) {
    // A copy, since each removal edits mParentGroups during the loop.
    const GroupSet lParents = mParentGroups;
    const CallGroupNameLess lLess;
    auto lKept = in_rSortedParents.begin();
    bool lRemoved = false;
    for (CallGroup* lParent : lParents) {
        while (lKept != in_rSortedParents.end() && lLess(*lKept, lParent))
            ++lKept;
        if (lKept != in_rSortedParents.end() && !lLess(lParent, *lKept)) {
            ++lKept;
            continue;
        }
        // A parent that does not list this group as its child means the two sides of the link
        // disagree.
        if (!lParent->RemoveChildNoPropagate(this))
            throw std::runtime_error("bChange");
        lRemoved = true;
    }
    if (lRemoved)
        PropagateSettings();
}

void CallGroup::MarkDirty() {
    // Up through the parents that are not dirty yet, on a work stack: a dirty group's ancestors
    // are dirty already.
    std::vector<CallGroup*> lWork{this};
    while (!lWork.empty()) {
        CallGroup* lGroup = lWork.back();
        lWork.pop_back();
        // A group reached through two children can be on the stack twice; the second time it is
        // skipped here.
        if (lGroup->mDirty)
            continue;
        lGroup->mDirty = true;
        for (CallGroup* lParent : lGroup->mParentGroups)
            lWork.push_back(lParent);
    }
}

// Preconditions.

bool CallGroup::AddPrecondition(CallGroup* in_pPrecondition, std::uint64_t) {
    // Fetched before any change, so a precondition without a bound functor throws and leaves both
    // groups as they were.
    Data* lData = GetBoundFunctorData(in_pPrecondition);
    // Once this group has a root bind operator, its preconditions are ports of that operator and
    // mPreconditions is not touched.
    if (mRootBindOp != nullptr)
        return mRootBindOp->AddPreconditionPort(lData);
    if (!mPreconditions.insert(in_pPrecondition).second)
        return false;
    in_pPrecondition->mPreconditionOf.insert(this);
    // This reference belongs to the set entry; ErasePrecondition gives it back.
    lData->IncreaseReferenceCount();
    AddResources(PreconditionResources(in_pPrecondition));
    return true;
}

bool CallGroup::RemovePrecondition(CallGroup* in_pPrecondition) {
    Data* lData = GetBoundFunctorData(in_pPrecondition);
    if (mRootBindOp != nullptr)
        return mRootBindOp->RemovePrecondition(lData);
    return ErasePrecondition(mPreconditions.find(in_pPrecondition));
}

// Accepts the end position and returns false for it, which lets RemovePrecondition pass on a
// failed find. The set entry is erased before the resources are uncounted, because that step can
// itself remove preconditions and children.
bool CallGroup::ErasePrecondition(CallGroupOrderedSet::iterator in_position) {
    if (in_position == mPreconditions.end())
        return false;
    CallGroup* lPrecondition = *in_position;
    Data* lData = GetBoundFunctorData(lPrecondition);
    lData->DecreaseReferenceCount();
    lPrecondition->mPreconditionOf.erase(this);
    mPreconditions.erase(in_position);
    // Exactly what AddPrecondition counted.
    RemoveResources(CountedResources(PreconditionResources(lPrecondition)));
    return true;
}

// Returns 1 if the old precondition was there; otherwise 0, and the new one is not added. The hold
// matters for a key that both use: its count runs 1, 2, 1, 2, 1. Without it the count would touch
// 0 and the key would be lost, as AddResources counts existing keys but creates none.
int CallGroup::ReplacePrecondition(CallGroup* in_pOld, CallGroup* in_pNew, std::uint64_t in_uContext) {
    HoldResources();
    int lResult = 0;
    if (RemovePrecondition(in_pOld)) {
        AddPrecondition(in_pNew, in_uContext);
        lResult = 1;
    }
    ReleaseHeldResources();
    return lResult;
}

void CallGroup::RemoveAllPreconditions() {
    while (!mPreconditions.empty())
        ErasePrecondition(mPreconditions.begin());
}

// The bind operators are cleared last because RemovePrecondition finds the functor datum through
// mRootBindOp and throws when it is null. The parent and child links stay.
int CallGroup::UnbindFromParents() {
    if (mRootBindOp == nullptr)
        throw std::runtime_error("mRootBindOp != NULL");
    const GroupSet lParents = mParentGroups;
    for (CallGroup* lParent : lParents)
        lParent->RemovePrecondition(this);
    mRootBindOp = nullptr;
    mTermBindOp = nullptr;
    return 0;
}

// Merging.

void CallGroup::MergeChildGroup(CallGroup* in_pChild, std::uint64_t in_uContext) {
    // The child's keys are counted here too and may run out as its operators leave, so this
    // group's keys are held until everything has arrived.
    HoldResources();
    while (!in_pChild->mContainedOperators.empty()) {
        Operator* lOperator = *in_pChild->mContainedOperators.begin();
        // Erase, then add: in the other order the erase would delete the map entry that
        // AddOperator had just set.
        in_pChild->EraseOperator(in_pChild->mContainedOperators.begin());
        AddOperator(lOperator);
    }
    // The grandchildren gain this group as a parent before the child lets them go. Otherwise
    // RemoveAllChildGroups could find them without parents and delete their operators.
    const CallGroupOrderedSet lGrandChildren = in_pChild->mChildrenGroups;
    for (CallGroup* lGrandChild : lGrandChildren)
        AddChildGroup(lGrandChild);
    const CallGroupOrderedSet lPreconditions = in_pChild->mPreconditions;
    for (CallGroup* lPrecondition : lPreconditions)
        AddPrecondition(lPrecondition, in_uContext);
    in_pChild->RemoveAllPreconditions();
    in_pChild->RemoveAllChildGroups();
    in_pChild->mRootBindOp = nullptr;
    in_pChild->mTermBindOp = nullptr;
    // The argument must be a child of this group; this is checked after its contents have moved.
    if (!RemoveChild(in_pChild))
        throw std::runtime_error("removed");
    ReleaseHeldResources();
}

} // namespace quill::compiler::core
