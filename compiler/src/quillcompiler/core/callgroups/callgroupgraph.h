// CallGroupGraph: all call groups of a preconditioning run, their pull records and set pools.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/values/mask.h"

namespace quill::compiler::core {

class Data;

// A payload mask whose items name operators: where RetargetResourceDependencies moves records to.
using OperatorMask = MaskT<Operator*>;
// A payload mask whose items name the call group each part belongs to.
using CallGroupLayout = MaskT<CallGroup*>;

// All call groups of one preconditioning run, the records of every pull and the pools of the
// group and record sets. The pool of resource sets belongs to the caller and must outlive the
// graph.
class CallGroupGraph {
public:
    using CallGroupMap = std::map<Operator*, CallGroup*, OperatorNameLess>;
    using OperatorRecordIndex = std::map<Operator*, std::vector<ResourceDependency*>, OperatorNameLess>;

    explicit CallGroupGraph(ResourceSetPool* in_pParameterRecordSetPool);
    CallGroupGraph(const CallGroupGraph&) = delete;
    CallGroupGraph& operator=(const CallGroupGraph&) = delete;
    ~CallGroupGraph();

    // Releases every group's handles, deletes the groups and the records. The operator map, the
    // operator index, the root-group list and the instance counter stay.
    void Clear();

    // A new group named after in_rName with a fresh instance number, the given keys, parents,
    // unshared flag and record. Each parent gets it as a child and counts its keys less the
    // record's resources; its settings are built from the parents'.
    CallGroup* CreateCallGroup(const DataID& in_rName, const ResourceSet& in_rResources, const GroupSet& in_rParents,
                               bool in_bUnshared, ResourceDependency* in_pRecord);
    GroupSet MakeGroupSet(CallGroup* in_pGroup);
    RecordSet MakeRecordSet(const ResourceDependency* in_pRecord);
    // Appends a record; its resources are the functor's parameters, sorted by name.
    ResourceDependency* AddResourceDependency(OperatorPort* in_pPort, const FunctorType& in_rFunctor,
                                              const TypePath& in_rPortPath, const TypePath& in_rPullPath,
                                              Data* in_pParameterData, const TypePath& in_rConnectionPath,
                                              std::uint64_t in_uId);
    void AddRootGroup(CallGroup* in_pGroup) { mRootGroups.push_back(in_pGroup); }

    void BuildOperatorIndex();
    void ClearOperatorIndex();
    bool IsOperatorIndexValid() const { return mOperatorIndexValid; }
    // Moves the records pulled through the operator to the operators that the mask names.
    void RetargetResourceDependencies(Operator* in_pOperator, const OperatorMask& in_rTargets);

    // Before an operator is deleted: it leaves its group (TryRemoveOperator) and the operator
    // index, so that no map keeps a key that would be read after the operator is gone.
    void ForgetOperator(Operator* in_pOperator);

    CallGroup* GetGroupOfOperator(const Operator* in_pOperator) const;
    // The group that evaluates what the port reads or writes: its operator's group, or null.
    CallGroup* GetCallGroup(const OperatorPort* in_pPort) const;
    // The child of the port's operator's group whose parameter port is this port, or null.
    CallGroup* FindParameterGroup(const OperatorPort* in_pPort) const;
    // The parts of the port's datum that the port's pulls read.
    void GetPortMask(const OperatorPort* in_pPort, Mask& out_rMask) const;
    void MarkAllDirty();

    ResourceSetPool* GetParameterRecordSetPool() const { return mParameterRecordSetPool; }
    RecordSetPool* GetRecordSetPool() { return &mRecordSetPool; }
    GroupSetPool* GetGroupSetPool() { return &mGroupSetPool; }
    const std::list<ResourceDependency>& GetResourceDependencies() const { return mResourceDependencies; }
    const CallGroupMap& GetCallGroupMap() const { return mCallGroupMap; }
    const CallGroupOrderedSet& GetAllGroups() const { return mAllGroups; }
    const std::list<CallGroup*>& GetRootGroups() const { return mRootGroups; }
    const OperatorRecordIndex& GetOperatorIndex() const { return mOperatorResourceDependencies; }

private:
    friend class CallGroup;

    // An empty group named after in_rName with the next instance number, registered in the graph.
    CallGroup* NewNamedGroup(const DataID& in_rName);

    ResourceSetPool* mParameterRecordSetPool;
    RecordSetPool mRecordSetPool;
    std::list<ResourceDependency> mResourceDependencies;
    CallGroupMap mCallGroupMap;
    GroupSetPool mGroupSetPool;
    CallGroupOrderedSet mAllGroups;
    std::uint64_t mInstanceCounter = 0;
    OperatorRecordIndex mOperatorResourceDependencies;
    bool mOperatorIndexValid = false;
    std::list<CallGroup*> mRootGroups;
};

} // namespace quill::compiler::core
