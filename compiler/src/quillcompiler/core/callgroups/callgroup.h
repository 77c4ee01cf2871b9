// CallGroup: operators run for one pull point, with children, preconditions, resources, settings.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupsettings.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/callgroups/resourcedependency.h"
#include "quillcompiler/core/callgroups/resourceset.h"
#include "quillcompiler/core/values/sharedsortedset.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

class BindOperator;
class CallGroup;
class CallGroupGraph;
class Data;
class EvalFunctorOperator;
class Graph;
class Operator;
class OperatorPort;

// Sets of groups order by the groups' DataIDs, so nothing depends on addresses.
template <>
struct SharedSortedSetOrder<CallGroup*> {
    bool operator()(const CallGroup* a, const CallGroup* b) const;
};

using GroupSet = SharedSortedSet<CallGroup*>;
using GroupSetPool = SharedSortedSetPool<CallGroup*>;

struct CallGroupNameLess {
    bool operator()(const CallGroup* a, const CallGroup* b) const;
};
struct OperatorNameLess {
    bool operator()(const Operator* a, const Operator* b) const;
};

using CallGroupOrderedSet = std::set<CallGroup*, CallGroupNameLess>;
using OperatorOrderedSet = std::set<Operator*, OperatorNameLess>;
// From each operator of a group to its copy in a clone of the group.
using OperatorCopyMap = std::map<Operator*, Operator*, OperatorNameLess>;

// The resources a group depends on and, per key, how many things inside it depend on it.
struct ResourceDependencyCounts {
    ResourceSet mKeys;
    std::vector<std::uint64_t> mCounts;

    bool empty() const { return mKeys.empty(); }
};

// The operators that run together when one pull point is evaluated, with the groups evaluated
// inside it (children), those that must be evaluated before its bind operator (preconditions),
// the resources it depends on and the ways they can be bound (settings). Made and owned by a
// CallGroupGraph.
class CallGroup {
public:
    CallGroup(const DataID& in_rName, CallGroupGraph* in_pGraph);
    CallGroup(const CallGroup&) = delete;
    CallGroup& operator=(const CallGroup&) = delete;
    ~CallGroup();

    const DataID& GetDataID() const { return mDataID; }
    CallGroupGraph* GetGraph() const { return m_pGraph; }
    GroupSet GetParentGroups() const { return mParentGroups; }
    const CallGroupOrderedSet& GetChildrenGroups() const { return mChildrenGroups; }
    const CallGroupOrderedSet& GetPreconditions() const { return mPreconditions; }
    const CallGroupOrderedSet& GetPreconditionOf() const { return mPreconditionOf; }
    const OperatorOrderedSet& GetContainedOperators() const { return mContainedOperators; }
    ResourceDependency* GetResourceDependency() const { return mResourceDependency; }
    bool HasResourceDependency() const { return mResourceDependency != nullptr; }
    void SetResourceDependency(ResourceDependency* in_pRecord) { mResourceDependency = in_pRecord; }
    OperatorPort* GetParamPort() const { return mParamPort; }
    void SetParamPort(OperatorPort* in_pPort) { mParamPort = in_pPort; }
    bool IsResourceGroup() const { return mParamPort != nullptr; }
    const ResourceDependencyCounts& GetResourceDependencyCounts() const { return mResourceDependencyCounts; }
    const Settings& GetSettings() const { return mSettings; }
    const RecordSet& GetResourceRecords() const { return mResourceRecords; }
    BindOperator* GetRootBindOp() const { return mRootBindOp; }
    BindOperator* GetTermBindOp() const { return mTermBindOp; }
    void SetRootBindOp(BindOperator* in_pBindOp) { mRootBindOp = in_pBindOp; }
    void SetTermBindOp(BindOperator* in_pBindOp) { mTermBindOp = in_pBindOp; }
    bool IsUnshared() const { return mUnshared; }
    bool IsDirty() const { return mDirty; }
    void ClearDirty() { mDirty = false; }

    bool HasPrecondition(const CallGroup* in_pGroup) const;
    // Whether every contained operator is trivial; recomputed when undetermined.
    bool AreAllOperatorsTrivial();
    // Whether evaluating the group on demand is worth its call: copies cost 1, fetches and bind
    // operators 0, any other operator 2, and more than 6 is costly; with the flag, touching member
    // data is costly too.
    bool IsCostly(bool in_bTestMemberData) const;
    // Whether two of the group's settings differ.
    bool HasDistinctSettings() const;

    // Resource counts.
    void SetResourceKeys(const ResourceSet& in_rKeys);
    // +1 on a key ("lookup != mResourceDependencyCounts.end()" when it is not one).
    void AddResourceDependency(const ParameterRecordRef& in_rResource);
    // +1 on each listed resource that is a key; a resource after the last key raises
    // "addit == in_rResourcesToAdd.end()".
    void AddResources(const ResourceVector& in_rSorted);
    void AddResources(const ResourceSet& in_rResources);
    // -1 on each listed key; keys that reach 0 go, and the parents are told of those the
    // group's record does not bind.
    void RemoveResources(const ResourceVector& in_rSorted);
    void RemoveResources(const ResourceSet& in_rResources);
    void RemoveResourceDependency(const ParameterRecordRef& in_rResource);
    // Bracket an edit that may remove several dependencies: the keys change once, at the release.
    void HoldResources();
    void ReleaseHeldResources();
    void AddFunctorResources(const FunctorType& in_rFunctor);
    void RemoveFunctorResources(const FunctorType& in_rFunctor);
    void ReleaseRootResource(const ParameterRecordRef& in_rResource);
    // Removes the argument of the resource's name from the operator and retires the group that
    // computed it.
    void RemoveFunctorArgument(const ParameterRecordRef& in_rResource, EvalFunctorOperator* in_pOperator);
    // Forgets the record and the keys it brought; the parents are not told.
    void DropResourceDependency();

    // Settings.
    // Recomputes the settings from the parents' and the record; true when their number changed.
    bool RebuildSettings();
    void PropagateSettings();

    // Operators.
    void AddOperator(Operator* in_pOperator);
    OperatorOrderedSet::iterator EraseOperator(OperatorOrderedSet::iterator in_position);
    // Deletes the operator from its core graph as well.
    OperatorOrderedSet::iterator RemoveOperator(OperatorOrderedSet::iterator in_position);
    bool RemoveOperatorByName(const Operator* in_pOperator);
    bool TryRemoveOperator(Operator* in_pOperator);
    void RemoveAllOperators();
    void EraseAllOperators();

    // Children.
    void AddChildGroup(CallGroup* in_pChild);
    CallGroupOrderedSet::iterator RemoveChildGroup(CallGroupOrderedSet::iterator in_position);
    CallGroupOrderedSet::iterator RemoveChildGroupAndPropagate(CallGroupOrderedSet::iterator in_position);
    bool RemoveChild(const CallGroup* in_pChild);
    bool RemoveChildNoPropagate(const CallGroup* in_pChild);
    void RemoveAllChildGroups();
    void DetachFromGroups(const std::vector<CallGroup*>& in_rGroups);
    // Leaves every parent that is not in the list (sorted by the group order).
    void KeepOnlyParents(const std::vector<CallGroup*>& in_rSortedParents);
    void MarkDirty();

    // Preconditions. The context word is accepted for the callers and not read.
    bool AddPrecondition(CallGroup* in_pPrecondition, std::uint64_t in_uContext);
    bool RemovePrecondition(CallGroup* in_pPrecondition);
    bool ErasePrecondition(CallGroupOrderedSet::iterator in_position);
    int ReplacePrecondition(CallGroup* in_pOld, CallGroup* in_pNew, std::uint64_t in_uContext);
    void RemoveAllPreconditions();
    int UnbindFromParents();

    // Moves the child's operators, children and preconditions into this group and removes it.
    void MergeChildGroup(CallGroup* in_pChild, std::uint64_t in_uContext);

    // A new group with copies of this group's operators, added to the graph (the map, when given,
    // receives each operator with its copy), the same resource counts, records, preconditions,
    // children and parents. It is unbound and its settings are empty until propagated. A group
    // with a pull record or a parameter port is refused (InternalError): the clone would share
    // and edit the same record.
    CallGroup* CloneCallGroup(Graph* in_pGraph, OperatorCopyMap* out_pCopies);

    // Binding (callgroupbinding.cpp).
    // A fetch of the resource into the operator's port of its name, when that port is not
    // connected; the fetch joins this group. True when one was made.
    bool CreateFetchOperator(Operator* in_pOperator, const ParameterRecordRef& in_rResource, Graph* in_pGraph);
    // The bind operator fetches every parameter of its functor and is marked as a call; 0.
    int SetupBindOperatorResources(BindOperator* in_pBindOp);
    // Moves the group's operators into a new compound bound by a new root bind operator, whose
    // result goes to the datum at the position and path (none without a datum). Keys that are not
    // bound parameters are fetched; without a list every key is a parameter of the functor. A
    // group without record becomes a precondition of its parents. 0, or the bind-graph builder's
    // negative code, whose reason GetBindFailure then gives.
    int CreateBindOperator(bool in_bAllowTemporary, Data* in_pResultData, Port::iterator in_resultPosition,
                           const TypePath& in_rResultPath, const std::vector<ParameterRecordRef>* in_pBoundParameters,
                           Graph* in_pRootGraph, std::uint64_t in_uContext);
    const std::string& GetBindFailure() const { return mBindFailure; }

private:
    friend class CallGroupGraph;
    friend class CallGroupTestPeer;

    // The listed resources that are keys, in order: what AddResources counts of them.
    ResourceVector CountedResources(const ResourceVector& in_rSorted) const;
    // The keys less the record's resources: what this group gives its parents.
    ResourceVector ResourcesForParents() const;
    // The datum on the functor port of a bound group's root bind operator.
    static Data* GetBoundFunctorData(const CallGroup* in_pGroup);
    // The functor resources a precondition gives this group.
    static ResourceVector PreconditionResources(const CallGroup* in_pPrecondition);
    // One group's part of RemoveResources: the resources its parents are to lose.
    ResourceVector RemoveOwnResources(const ResourceVector& in_rSorted);
    // One group's part of RemoveResourceDependency: whether the parents are to lose it too.
    bool RemoveOwnResourceDependency(const ParameterRecordRef& in_rResource);
    // Takes the child out of this group's children and counts; answers whether it has no parent left.
    bool DetachChild(CallGroup* in_pChild);
    // Erases key i, its count and its settings column.
    void EraseKey(std::size_t in_uIndex);
    std::size_t FindKey(const ParameterRecordRef& in_rResource) const;

    RecordSet mResourceRecords;
    BindOperator* mRootBindOp = nullptr;
    BindOperator* mTermBindOp = nullptr;
    DataID mDataID;
    CallGroupGraph* m_pGraph;
    GroupSet mParentGroups;
    CallGroupOrderedSet mChildrenGroups;
    ResourceDependency* mResourceDependency = nullptr;
    OperatorPort* mParamPort = nullptr;
    CallGroupOrderedSet mPreconditions;
    CallGroupOrderedSet mPreconditionOf;
    OperatorOrderedSet mContainedOperators;
    bool mUnshared = false;
    bool mDirty = true;
    std::int32_t mAllTrivial = 1;
    Settings mSettings;
    ResourceDependencyCounts mResourceDependencyCounts;
    // Why the last CreateBindOperator failed.
    std::string mBindFailure;
};

inline bool SharedSortedSetOrder<CallGroup*>::operator()(const CallGroup* a, const CallGroup* b) const {
    return a->GetDataID() < b->GetDataID();
}

inline bool CallGroupNameLess::operator()(const CallGroup* a, const CallGroup* b) const {
    return a->GetDataID() < b->GetDataID();
}

} // namespace quill::compiler::core
