// Call group resources: the counted resource keys and their upkeep as dependencies change.
#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

namespace {

// Keeps for each group a name-sorted set of resource keys and, at the same positions, the number
// of uses of each. SetResourceKeys brings the keys in, the add methods raise counts of keys that
// exist, and the remove methods lower them. A key that falls to zero leaves together with its
// settings, and the parents lose one use of it in turn. The climb ends at a group whose record
// covers the resource; if that record pulls through a functor evaluation, the matching argument is
// removed as well.
ResourceVector ToVector(const ResourceSet& in_rSet) { return ResourceVector(in_rSet.begin(), in_rSet.end()); }

// The resources of a sorted vector without those of a set.
ResourceVector Without(const ResourceVector& in_rSorted, const ResourceSet& in_rRemoved) {
    ResourceVector lRest;
    std::set_difference(in_rSorted.begin(), in_rSorted.end(), in_rRemoved.begin(), in_rRemoved.end(),
                        std::back_inserter(lRest), ResourceNameLess());
    return lRest;
}

// The functor evaluation whose functor port the record pulls through, or null.
EvalFunctorOperator* GetEvaluation(const ResourceDependency* in_pRecord) {
    return in_pRecord->mPort != nullptr ? AsA<EvalFunctorOperator>(in_pRecord->mPort->GetOperator()) : nullptr;
}

} // namespace

// The index fits both mKeys and mCounts. A resource that is not a key gives the size, which
// callers must test before they use it.
std::size_t CallGroup::FindKey(const ParameterRecordRef& in_rResource) const {
    const ResourceSet& lKeys = mResourceDependencyCounts.mKeys;
    const auto lKey = lKeys.Find(in_rResource);
    return lKey != lKeys.end() ? static_cast<std::size_t>(lKey - lKeys.begin()) : lKeys.size();
}

// Removes the key whatever its count and does not tell the parents. The key and its count go at
// the same index, or all later counts would belong to the wrong resources.
void CallGroup::EraseKey(std::size_t in_uIndex) {
    ResourceDependencyCounts& lCounts = mResourceDependencyCounts;
    // A copy, because the key it comes from is erased below.
    const ParameterRecordRef lResource = lCounts.mKeys.begin()[in_uIndex];
    RemoveSettingsColumn(mSettings, lResource);
    lCounts.mCounts.erase(lCounts.mCounts.begin() + static_cast<std::ptrdiff_t>(in_uIndex));
    lCounts.mKeys.Erase(lCounts.mKeys.begin() + in_uIndex);
}

// The same filter that AddResources applies when it skips resources that are not keys, so that a
// removal takes back what was counted. With keys b, c, d, the input a, b, d gives b, d.
ResourceVector CallGroup::CountedResources(const ResourceVector& in_rSorted) const {
    ResourceVector lCounted;
    const ResourceSet& lKeys = mResourceDependencyCounts.mKeys;
    std::set_intersection(in_rSorted.begin(), in_rSorted.end(), lKeys.begin(), lKeys.end(),
                          std::back_inserter(lCounted), ResourceNameLess());
    return lCounted;
}

// With keys a, b, c and a record that covers b, the parents count a and c. A group without a
// record passes on all its keys.
ResourceVector CallGroup::ResourcesForParents() const {
    const ResourceVector lKeys = ToVector(mResourceDependencyCounts.mKeys);
    return mResourceDependency != nullptr ? Without(lKeys, mResourceDependency->mResources) : lKeys;
}

void CallGroup::SetResourceKeys(const ResourceSet& in_rKeys) {
    mResourceDependencyCounts.mKeys = in_rKeys;
    // Fits the counts to the keys by position. In a group without counts each key starts at 0, and
    // it stays a key until a removal or a release brings its count down to 0.
    mResourceDependencyCounts.mCounts.resize(in_rKeys.size(), 0);
}

// Strict, unlike AddResources: a resource that is not a key throws.
void CallGroup::AddResourceDependency(const ParameterRecordRef& in_rResource) {
    const std::size_t lIndex = FindKey(in_rResource);
    if (lIndex == mResourceDependencyCounts.mKeys.size())
        throw std::runtime_error("lookup != mResourceDependencyCounts.end()");
    ++mResourceDependencyCounts.mCounts[lIndex];
}

// Needs its input in name order. With keys b and d, the input a, b, c, d counts b and d and skips
// a and c, while e throws because it sorts after the last key.
void CallGroup::AddResources(const ResourceVector& in_rSorted) {
    const ResourceSet& lKeys = mResourceDependencyCounts.mKeys;
    // Each resource is searched among the keys after the previous one's, so a few resources cost
    // little in a group of many keys.
    ResourceSet::const_iterator lKey = lKeys.begin();
    for (const ParameterRecordRef& lResource : in_rSorted) {
        lKey = std::lower_bound(lKey, lKeys.end(), lResource, ResourceNameLess());
        if (lKey == lKeys.end())
            throw std::runtime_error("addit == in_rResourcesToAdd.end()");
        if (CompareResourceNames(lResource, *lKey) == 0) {
            ++mResourceDependencyCounts.mCounts[static_cast<std::size_t>(lKey - lKeys.begin())];
            ++lKey;
        }
    }
}

void CallGroup::AddResources(const ResourceSet& in_rResources) { AddResources(ToVector(in_rResources)); }

// Each resource must be a key with a count of at least one, here and in each parent that is told;
// callers that are unsure filter with CountedResources first.
void CallGroup::RemoveResources(const ResourceVector& in_rSorted) {
    // The parents are told in turn, through a work stack rather than recursion: a group tree
    // may be as deep as the graph is large. The stack keeps the order a recursion would have.
    std::vector<std::pair<CallGroup*, ResourceVector>> lWork;
    lWork.emplace_back(this, in_rSorted);
    while (!lWork.empty()) {
        auto [lGroup, lResources] = std::move(lWork.back());
        lWork.pop_back();
        // What comes back is just the keys that vanished here and that the record does not cover.
        // A key that still has uses stops at this group.
        const ResourceVector lForParents = lGroup->RemoveOwnResources(lResources);
        if (lForParents.empty())
            continue;
        const GroupSet lParents = lGroup->mParentGroups;
        // Pushed last to first, so that the first parent is popped first.
        for (auto lParent = lParents.end(); lParent != lParents.begin();) {
            --lParent;
            lWork.emplace_back(*lParent, lForParents);
        }
    }
}

// Lowers the counts and returns what the parents must uncount. With counts a 1, b 2, c 1 and the
// input a, b, key a is erased, b drops to 1, and a is returned unless the record covers it.
ResourceVector CallGroup::RemoveOwnResources(const ResourceVector& in_rSorted) {
    ResourceDependencyCounts& lCounts = mResourceDependencyCounts;
    const ResourceSet lOldKeys = lCounts.mKeys;
    std::size_t lKey = 0;
    auto lResource = in_rSorted.begin();
    while (lResource != in_rSorted.end() && lKey < lCounts.mKeys.size()) {
        const int lOrder = CompareResourceNames(*lResource, lCounts.mKeys.begin()[lKey]);
        // The resource sorts before the current key, so it is not a key at all.
        if (lOrder < 0)
            throw std::runtime_error("false");
        if (lOrder > 0) {
            ++lKey;
            continue;
        }
        if (--lCounts.mCounts[lKey] == 0) {
            lCounts.mCounts.erase(lCounts.mCounts.begin() + static_cast<std::ptrdiff_t>(lKey));
            // The index stays: after the erase it already points at the next key.
            lCounts.mKeys.Erase(lCounts.mKeys.begin() + lKey);
        } else {
            ++lKey;
        }
        ++lResource;
    }
    if (lResource != in_rSorted.end())
        throw std::runtime_error("removeit == in_rResourcesToRemove.end()");
    // Just counts changed, so the settings, the record and the parents need nothing.
    if (lCounts.mKeys.size() == lOldKeys.size())
        return {};

    CompactSettings(mSettings, lCounts.mKeys);
    ResourceSet lRemovedSet = lOldKeys;
    lRemovedSet.Subtract(lCounts.mKeys);
    ResourceVector lRemoved = ToVector(lRemovedSet);
    if (mResourceDependency != nullptr) {
        // A copy from before the record shrinks. The final filter needs the old set, or the
        // arguments removed here would be reported to parents that never counted them.
        const ResourceSet lRecordResources = mResourceDependency->mResources;
        if (EvalFunctorOperator* lEvalFunctor = GetEvaluation(mResourceDependency)) {
            for (const ParameterRecordRef& lResource : lRemoved)
                if (lRecordResources.Contains(lResource))
                    RemoveFunctorArgument(lResource, lEvalFunctor);
            mResourceDependency->mResources.SubtractSorted(lRemoved);
        }
        lRemoved = Without(lRemoved, lRecordResources);
    }
    return lRemoved;
}

void CallGroup::RemoveResources(const ResourceSet& in_rResources) { RemoveResources(ToVector(in_rResources)); }

void CallGroup::RemoveResourceDependency(const ParameterRecordRef& in_rResource) {
    // As RemoveResources: the parents are told through a work stack, in recursion order.
    std::vector<CallGroup*> lWork{this};
    while (!lWork.empty()) {
        CallGroup* lGroup = lWork.back();
        lWork.pop_back();
        if (!lGroup->RemoveOwnResourceDependency(in_rResource))
            continue;
        const GroupSet lParents = lGroup->mParentGroups;
        for (auto lParent = lParents.end(); lParent != lParents.begin();) {
            --lParent;
            lWork.push_back(*lParent);
        }
    }
}

// Returns true if the parents must be told: the last use is gone and the record's functor has no
// parameter of that name.
bool CallGroup::RemoveOwnResourceDependency(const ParameterRecordRef& in_rResource) {
    ResourceDependencyCounts& lCounts = mResourceDependencyCounts;
    if (lCounts.empty())
        throw std::runtime_error("!mResourceDependencyCounts.empty()");
    const std::size_t lIndex = FindKey(in_rResource);
    if (lIndex == lCounts.mKeys.size())
        throw std::runtime_error("lookup != mResourceDependencyCounts.end()");
    if (--lCounts.mCounts[lIndex] > 0)
        return false;
    const ParameterRecordRef lResource = lCounts.mKeys.begin()[lIndex];
    EraseKey(lIndex);

    if (mResourceDependency != nullptr && mResourceDependency->mFunctor.FindParameter(lResource->GetName()) >= 0) {
        if (EvalFunctorOperator* lEvalFunctor = GetEvaluation(mResourceDependency)) {
            RemoveFunctorArgument(lResource, lEvalFunctor);
            mResourceDependency->mResources.Remove(lResource);
        }
        // False with or without an evaluation, since ResourcesForParents leaves the record's
        // resources out of what parents count.
        return false;
    }
    return true;
}

// Adds one use to every key, so that none can run out during an edit of several steps. Pair it
// with ReleaseHeldResources on the same group.
void CallGroup::HoldResources() {
    for (std::uint64_t& lCount : mResourceDependencyCounts.mCounts)
        ++lCount;
}

// A key goes if nothing but the hold used it: 2 becomes 3 and returns to 2, while a key that stood
// at 0 goes to 1, back to 0, and is dropped. Parents hear of dropped keys as in any removal.
void CallGroup::ReleaseHeldResources() { RemoveResources(ToVector(mResourceDependencyCounts.mKeys)); }

void CallGroup::AddFunctorResources(const FunctorType& in_rFunctor) { AddResources(GetFunctorResources(in_rFunctor)); }

// Does not filter as AddFunctorResources does, so each resource of the functor must be a key here.
void CallGroup::RemoveFunctorResources(const FunctorType& in_rFunctor) {
    RemoveResources(GetFunctorResources(in_rFunctor));
}

// Gives back one use for each precondition port whose functor takes the resource: two such ports
// release two. The precondition ports follow the fixed ones.
void CallGroup::ReleaseRootResource(const ParameterRecordRef& in_rResource) {
    if (mRootBindOp == nullptr)
        throw std::runtime_error("mRootBindOp != NULL");
    const std::uint64_t lFirst = BindOperator::kFixedPortCount;
    const std::uint64_t lEnd = lFirst + mRootBindOp->GetPreconditionCount();
    for (std::uint64_t i = lFirst; i < lEnd; ++i) {
        const FunctorType lFunctor = mRootBindOp->GetPorts()[i]->GetType().GetAsFunctor();
        if (lFunctor.IsValid() && lFunctor.FindParameter(in_rResource->GetName()) >= 0)
            RemoveResourceDependency(in_rResource);
    }
}

// Drops the argument together with the group that computes it, a sibling of this one under the
// first parent. The group is looked up through the port, so this must happen before
// RemoveArgument. The record's mResources are left to the caller.
void CallGroup::RemoveFunctorArgument(const ParameterRecordRef& in_rResource, EvalFunctorOperator* in_pOperator) {
    const auto lPort = FindByName(in_pOperator->GetPorts(), in_rResource->GetName());
    if (lPort == in_pOperator->GetPorts().end())
        throw std::runtime_error("pParamPort != NULL");
    CallGroup* lParamGroup = m_pGraph->FindParameterGroup(*lPort);
    if (lParamGroup == nullptr || !lParamGroup->IsResourceGroup())
        throw std::runtime_error("pParamGroup->IsResourceGroup()");
    lParamGroup->mParamPort = nullptr;

    if (mParentGroups.empty())
        throw std::runtime_error("!mParentGroups.empty()");
    CallGroup* lParent = *mParentGroups.begin();
    // Done while the bind operator is still set, as RemovePrecondition needs it to find the
    // functor datum.
    if (lParamGroup->mRootBindOp != nullptr)
        lParent->RemovePrecondition(lParamGroup);
    const auto lChild = lParent->mChildrenGroups.find(lParamGroup);
    if (lChild != lParent->mChildrenGroups.end())
        lParent->RemoveChildGroup(lChild);

    in_pOperator->RemoveArgument(in_rResource->GetName());
    if (mResourceDependency != nullptr) {
        // Read again because the removal changes the operator's ports; later parameter lookups
        // must see the functor as it is now.
        mResourceDependency->mPort = in_pOperator->GetPorts().front();
        mResourceDependency->mFunctor = mResourceDependency->mPort->GetType().GetAsFunctor();
    }
}

// Erases the record's keys whatever their counts. The parents are not told because they did not
// count these keys. The record itself stays in the graph's list.
void CallGroup::DropResourceDependency() {
    if (mResourceDependency != nullptr) {
        const ResourceSet lRecordResources = mResourceDependency->mResources;
        for (const ParameterRecordRef& lResource : lRecordResources) {
            const std::size_t lIndex = FindKey(lResource);
            // A resource of the record may have stopped being a key earlier.
            if (lIndex < mResourceDependencyCounts.mKeys.size())
                EraseKey(lIndex);
        }
    }
    mResourceDependency = nullptr;
    MarkDirty();
}

} // namespace quill::compiler::core
