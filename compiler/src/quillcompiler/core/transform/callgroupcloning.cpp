// Cloning a shared call group for the parents that pull it under other settings.
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// Ordering by name instead of by address makes the walks over these sets and maps the same from
// run to run.
struct DataNameLess {
    bool operator()(const Data* a, const Data* b) const { return a->GetName() < b->GetName(); }
};

// From each datum the shared group writes to its clone, which the group's clone writes.
using ClonedDataMap = std::map<Data*, Data*, DataNameLess>;

// The data that the group's operators write, in DataID order.
std::vector<Data*> CollectWrittenData(const CallGroup* in_pGroup) {
    std::set<Data*, DataNameLess> lWritten;
    for (const Operator* lOperator : in_pGroup->GetContainedOperators())
        for (const OperatorPort* lPort : lOperator->GetPorts()) {
            if (lPort->GetWriteLevel() == EAccessLevel_None)
                continue;
            for (const Connector* lConnector : *lPort)
                if (Data* lData = static_cast<const OperatorConnector*>(lConnector)->GetData())
                    lWritten.insert(lData);
        }
    return {lWritten.begin(), lWritten.end()};
}

// The operator at the far end of a data-end connector, or null.
Operator* AccessingOperator(const Connector* in_pConnector) {
    const OperatorPort* lPort = static_cast<const DataConnector*>(in_pConnector)->GetOperatorPort();
    return lPort != nullptr ? lPort->GetOperator() : nullptr;
}

} // namespace

// Looks only at the group itself and the sets, not at what lies above it: the shared group and its
// remaining parents are Own, the clone and the parents it took are Other. The const_cast serves
// the lookup; nothing is changed.
Preconditioner::SharingSides::ESide Preconditioner::SharingSides::Direct(const CallGroup* in_pGroup) const {
    if (in_pGroup == mGroup || mOwn.count(const_cast<CallGroup*>(in_pGroup)) != 0)
        return ESide::Own;
    if (in_pGroup == mClone || mOther.count(const_cast<CallGroup*>(in_pGroup)) != 0)
        return ESide::Other;
    return ESide::Neither;
}

// Answers stay in mSides for later calls, so the two sets have to be filled before the first call
// and left alone afterwards, as CloneCallGroups does. A null group serves neither side.
Preconditioner::SharingSides::ESide Preconditioner::SharingSides::Of(const CallGroup* in_pGroup) {
    if (in_pGroup == nullptr)
        return ESide::Neither;
    if (const ESide lDirect = Direct(in_pGroup); lDirect != ESide::Neither)
        return lDirect;
    // A group below the sides serves the sides its parents serve; walked with a stack, and a
    // group met again while its parents are open counts as serving neither.
    auto* lStart = const_cast<CallGroup*>(in_pGroup);
    std::vector<std::pair<CallGroup*, bool>> lStack{{lStart, false}};
    while (!lStack.empty()) {
        auto& [lGroup, lExpanded] = lStack.back();
        CallGroup* lCurrent = lGroup;
        if (!lExpanded) {
            if (Direct(lCurrent) != ESide::Neither || mSides.count(lCurrent) != 0) {
                lStack.pop_back();
                continue;
            }
            // lGroup and lExpanded refer into the stack, and emplace_back below may move its
            // elements. So the flag is set first and lCurrent, a copy, is used from there on.
            lExpanded = true;
            mSides[lCurrent] = ESide::Neither;
            for (CallGroup* lParent : lCurrent->GetParentGroups())
                if (Direct(lParent) == ESide::Neither && mSides.count(lParent) == 0)
                    lStack.emplace_back(lParent, false);
            continue;
        }
        lStack.pop_back();
        unsigned lSides = 0;
        for (CallGroup* lParent : lCurrent->GetParentGroups()) {
            const ESide lDirect = Direct(lParent);
            // The parents' sides are combined as bits. A group with one parent on Own and another
            // on Other comes out as Both; a group whose parents all serve neither, or that has no
            // parents, stays Neither.
            lSides |= static_cast<unsigned>(lDirect != ESide::Neither ? lDirect : mSides[lParent]);
        }
        mSides[lCurrent] = static_cast<ESide>(lSides);
    }
    return mSides[lStart];
}

CallGroup* Preconditioner::SharingSides::ParameterGroupOf(const OperatorPort* in_pPort) const {
    const auto lEntry = mParameterGroups.find(in_pPort);
    return lEntry != mParameterGroups.end() ? lEntry->second : nullptr;
}

// Gives the parents in in_rOtherSide their own copy of the group and returns it; in_pGroup keeps
// the remaining parents. The operators are copied, the data they write are cloned, and then each
// access of a cloned datum is left on the original, moved to the clone, cut between them, or
// shared by copying what it wrote. An access that fits none of these ends in StopSharing, which
// throws.
CallGroup* Preconditioner::CloneCallGroups(CallGroup* in_pGroup, bool in_bCloneAllData,
                                           const Settings& /*in_rSettings*/,
                                           const std::vector<CallGroup*>& in_rOtherSide) {
    Graph* lRoot = mRootGraph;
    mCloningGroup = in_pGroup;
    for (CallGroup* lChild : in_pGroup->GetChildrenGroups())
        lChild->MarkDirty();

    // The data to clone are looked up before the copies exist, which would add their writes.
    const std::vector<Data*> lWritten = CollectWrittenData(in_pGroup);
    const Data* lFunctor = in_pGroup->GetRootBindOp() != nullptr
                               ? in_pGroup->GetRootBindOp()->GetTargetFunctorPort()->GetConnectedData()
                               : nullptr;

    OperatorCopyMap lCopies;
    CallGroup* lClone = in_pGroup->CloneCallGroup(lRoot, &lCopies);
    // Both calls get the same list, so a parent ends on one side only: with parents P, Q, R and R
    // in the list, the group keeps P and Q and the clone keeps R. Sorting makes the result
    // independent of the caller's order.
    std::vector<CallGroup*> lOtherSide = in_rOtherSide;
    std::sort(lOtherSide.begin(), lOtherSide.end(), CallGroupNameLess());
    lClone->KeepOnlyParents(lOtherSide);
    in_pGroup->DetachFromGroups(lOtherSide);

    SharingSides lSides;
    lSides.mGroups = in_pGroup->GetGraph();
    lSides.mGroup = in_pGroup;
    lSides.mClone = lClone;
    lSides.mOther.insert(lOtherSide.begin(), lOtherSide.end());
    // These are the parents left after DetachFromGroups; read any earlier, the set would hold the
    // other side's parents too.
    for (CallGroup* lParent : in_pGroup->GetParentGroups())
        lSides.mOwn.insert(lParent);
    for (const CallGroupOrderedSet* lSide : {&lSides.mOwn, &lSides.mOther})
        for (CallGroup* lParent : *lSide)
            if (lParent->GetParamPort() != nullptr)
                lSides.mParameterGroups.emplace(lParent->GetParamPort(), lParent);

    // The clone's bind operators are the copies of the group's.
    if (BindOperator* lBind = in_pGroup->GetRootBindOp(); lBind != nullptr && lCopies.count(lBind) != 0)
        lClone->SetRootBindOp(static_cast<BindOperator*>(lCopies[lBind]));
    if (BindOperator* lTerm = in_pGroup->GetTermBindOp(); lTerm != nullptr && lCopies.count(lTerm) != 0)
        lClone->SetTermBindOp(static_cast<BindOperator*>(lCopies[lTerm]));

    // The copies access what the originals access; each written datum gets its clone.
    for (const auto& [lOriginal, lCopy] : lCopies)
        for (std::size_t i = 0; i < lOriginal->GetPorts().size(); ++i)
            lCopy->GetPorts()[i]->DuplicateConnectionsAfter(*lOriginal->GetPorts()[i]);
    ClonedDataMap lClonedData;
    for (Data* lData : lWritten) {
        // With in_bCloneAllData off, a graph held as data stays shared by both sides. The functor
        // is the exception, because the clone's bind operator must write one of its own.
        if (!in_bCloneAllData && IsA<GraphDataInstance>(lData) && lData != lFunctor)
            continue;
        // Whoever accesses the datum from outside the graph knows only the original, so a clone
        // could be neither supplied nor read from there.
        if (lData->GetExternalReadLevel() != EAccessLevel_None || lData->GetExternalWriteLevel() != EAccessLevel_None)
            StopSharing(in_pGroup, lData, "is accessed from outside the graph");
        Data* lDataClone = lData->Clone();
        if (lDataClone->GetGraph() != nullptr)
            throw std::runtime_error("GetGraph() == NULL");
        // The graph keeps its data by DataID, so the clone needs its unique name before it is
        // added.
        lDataClone->SetDataID(lRoot->MakeUniqueDataID(lData->GetName()));
        lRoot->AddContainedData(lDataClone);
        lClonedData.emplace(lData, lDataClone);
    }

    // Each access of a cloned datum goes with the side of the group that makes it.
    for (const auto& [lData, lDataClone] : lClonedData) {
        // The loop has no step of its own: the current connector may be moved or deleted, so each
        // branch returns the position to go on from.
        for (Port::iterator lPosition = lData->begin(); lPosition != lData->end();) {
            auto* lConnector = static_cast<DataConnector*>(*lPosition);
            CallGroupLayout lLayout = AccessLayout(lConnector, lSides);
            Mask lKept(lData->GetType());
            Mask lMoved(lData->GetType());
            bool lServesBoth = false;
            const bool lReads = !Connector::GetReadPortion(lConnector).empty();
            // Sorts the accessed portions by side. When x of {x, y} belongs to a group on Own and
            // y to one on Other, lKept gets x and lMoved gets y, and the access is cut in two.
            for (const auto& [lPath, lGroup] : lLayout) {
                const SharingSides::ESide lSide = lSides.Of(lGroup);
                if (lSide == SharingSides::ESide::Neither) {
                    StopSharing(in_pGroup, lData,
                                (std::string(lReads ? "is read by " : "is written by ") +
                                 DisplayName(AccessingOperator(lConnector)->GetName()) +
                                 ", which serves neither side")
                                    .c_str());
                }
                if (lSide == SharingSides::ESide::Both)
                    lServesBoth = true;
                else
                    (lSide == SharingSides::ESide::Own ? lKept : lMoved).Add(lPath);
            }
            if (!lServesBoth) {
                // Moved accesses are appended to the clone's list in the order they are met, so
                // they keep their relative order there.
                lPosition = SplitBindOperator(lData, lPosition, lKept, lDataClone, lDataClone->end(), lMoved, lRoot,
                                              lLayout);
                continue;
            }
            // A computation that serves both sides writes the datum for both: the clone copies
            // what it wrote. One that reads the datum would read one side's value for both.
            if (lReads || !lKept.empty() || !lMoved.empty()) {
                StopSharing(in_pGroup, lData,
                            ("is read by " + DisplayName(AccessingOperator(lConnector)->GetName()) +
                             ", which serves both sides")
                                .c_str());
            }
            lPosition = ShareWrite(lData, lPosition, lDataClone, lClone, lRoot);
        }
    }

    if (lFunctor != nullptr) {
        const Data* lNewFunctor = lClone->GetRootBindOp()->GetTargetFunctorPort()->GetConnectedData();
        const auto lEntry = lClonedData.find(const_cast<Data*>(lFunctor));
        if (lEntry == lClonedData.end() || lEntry->second != lNewFunctor)
            throw std::runtime_error("lClonedData.find( pOrigFunctor )->second == pNewFunctor");
        // The parents of the other side evaluate the clone first now.
        for (CallGroup* lParent : lOtherSide)
            if (lParent->HasPrecondition(in_pGroup))
                lParent->ReplacePrecondition(in_pGroup, lClone, 0);
    }
    return lClone;
}

// Maps each portion the connector reads or writes to the group that it is accessed for. A portion
// without a group is still entered, with null, so that the caller sees it as serving neither side;
// a connector without an operator port gives an empty layout.
CallGroupLayout Preconditioner::AccessLayout(const DataConnector* in_pConnector,
                                              const SharingSides& in_rSides) const {
    const Data* lData = in_pConnector->GetData();
    CallGroupLayout lLayout(lData->GetType());
    const OperatorPort* lPort = in_pConnector->GetOperatorPort();
    if (lPort == nullptr)
        return lLayout;
    // An argument port is read for the parameter group that computes its value.
    CallGroup* lGroup = in_rSides.ParameterGroupOf(lPort);
    if (lGroup == nullptr)
        lGroup = in_rSides.mGroups->FindParameterGroup(lPort);
    if (lGroup == nullptr)
        lGroup = in_rSides.mGroups->GetGroupOfOperator(lPort->GetOperator());
    const PortionsAccessed lAccessed = Connector::GetPortionsAccessed(in_pConnector);
    Mask lPortions = lAccessed.mReads;
    lPortions.Merge(lAccessed.mWrites);
    for (const auto& lEntry : lPortions)
        lLayout.Add(lEntry.first, lGroup);
    if (lGroup == nullptr)
        return lLayout;

    // Parts that a child group pulls through this port are that child's, on its puller's side
    // unless it is a side of its own.
    const TypePath& lPortPath = in_pConnector->GetOppositeConnector()->GetPath();
    const TypePath& lDataPath = in_pConnector->GetPath();
    for (CallGroup* lChild : lGroup->GetChildrenGroups()) {
        const ResourceDependency* lRecord = lChild->GetResourceDependency();
        if (lRecord == nullptr || lRecord->mPort != lPort)
            continue;
        // Turns the child's pulled port path into a path in the datum. With the port's root
        // connected to a, a pull of x is a.x. With the port's part x.y connected to a, a pull of x
        // takes in the whole connection, so it is a.
        TypePath lPulled;
        if (lPortPath.IsPrefixOf(lRecord->mPortPath))
            lPulled = lDataPath + lPortPath.StripPrefix(lRecord->mPortPath);
        else if (lRecord->mPortPath.IsPrefixOf(lPortPath))
            lPulled = lDataPath;
        else
            continue;
        CallGroup* lOwner = in_rSides.Direct(lChild) != SharingSides::ESide::Neither ? lChild : lGroup;
        std::vector<TypePath> lInside;
        bool lCovered = false;
        for (const auto& lEntry : lPortions) {
            // Equal or wider portions mean the whole pulled part is accessed, and it gets one
            // entry. Portions inside it are entered one by one, so the parts that are not accessed
            // stay out.
            const ETypePathRelation lRelation = lEntry.first.Compare(lPulled);
            if (lRelation == ETypePathRelation_Equal || lRelation == ETypePathRelation_Contains)
                lCovered = true;
            else if (lRelation == ETypePathRelation_Inside)
                lInside.push_back(lEntry.first);
        }
        if (!lCovered && lInside.empty())
            continue;
        // The old owner has to give the part up first. From an entry for a, removing a.x leaves
        // the rest of a with its group, and a.x is then added for lOwner.
        lLayout.Remove(lPulled);
        if (lCovered)
            lLayout.Add(lPulled, lOwner);
        for (const TypePath& lPath : lInside)
            lLayout.Add(lPath, lOwner);
    }
    return lLayout;
}

// Divides one access between the datum and its clone and returns the next position to visit. With
// nothing to move it stays; with nothing to keep the whole connector changes lists; with both, the
// copy behind it is replaced by two sets of smaller copies.
Port::iterator Preconditioner::SplitBindOperator(Data* in_pData, Port::iterator in_position, const Mask& in_rKept,
                                                 Data* in_pClone, Port::iterator in_clonePosition,
                                                 const Mask& in_rMoved, Graph* in_pGraph,
                                                 const CallGroupLayout& in_rLayout) {
    if (in_rMoved.empty())
        return std::next(in_position);
    Connector* lConnector = *in_position;
    if (in_rKept.empty()) {
        const TypePath lPath = lConnector->GetPath();
        const Port::iterator lNext = in_pData->EraseConnector(in_position);
        in_pClone->InsertConnector(in_clonePosition, lConnector, lPath);
        return lNext;
    }

    // Parts for both sides: only a copy can be cut in two.
    Operator* lOperator = AccessingOperator(lConnector);
    auto* lCopy = AsA<CopyOperator>(lOperator);
    if (lCopy == nullptr) {
        const std::string lWhat = DisplayName(lOperator->GetName()) +
                                  (IsA<BindOperator>(lOperator) ? " binds parts of it for both sides"
                                                                : " accesses parts of it for both sides");
        StopSharing(mCloningGroup, in_pData, lWhat.c_str());
    }
    // Near is the port on in_pData, far the other one. The datum being divided may be the copy's
    // source or its target, and lFromSource tells which.
    OperatorPort* lNear = static_cast<DataConnector*>(lConnector)->GetOperatorPort();
    OperatorPort* lFar = lCopy->GetPorts()[lNear == lCopy->GetPorts()[0] ? 1 : 0];
    // The smaller copies are described by the two data paths alone, so both port paths must be the
    // root and the far port must have one connection.
    if (lFar->size() != 1 || !lConnector->GetOppositeConnector()->GetPath().IsEmpty() ||
        !(*lFar->begin())->GetPath().IsEmpty())
        StopSharing(mCloningGroup, in_pData,
                    (DisplayName(lOperator->GetName()) + " copies parts of it for both sides").c_str());
    DataConnector* lOtherEnd = static_cast<DataConnector*>((*lFar->begin())->GetOppositeConnector());
    Data* lOther = lOtherEnd->GetData();
    const bool lFromSource = lNear == lCopy->GetPorts()[0];
    const TypePath lSourcePrefix = lConnector->GetPath();
    const TypePath lTargetPrefix = lOtherEnd->GetPath();
    const Port::iterator lOtherPosition = lOtherEnd->GetPosition();

    // Each half joins its group before the next is inserted: both end at the same position.
    Port::ConnectorRange lKeptCopies;
    // For a copy from a of the datum to b of the other, with a.x kept and a.y moved: this call
    // makes the copy a.x to b.x from in_pData, and the second call makes a.y to b.y from
    // in_pClone.
    InsertPortionCopies(*in_pGraph, lKeptCopies, lFromSource, in_rKept, "set1", in_pData, in_position, lOther,
                        lOtherPosition, lSourcePrefix, lTargetPrefix);
    if (in_rLayout.size() != 0)
        AssignCopiesToGroups(lKeptCopies, lSourcePrefix, lTargetPrefix, in_rLayout);
    Port::ConnectorRange lMovedCopies;
    InsertPortionCopies(*in_pGraph, lMovedCopies, lFromSource, in_rMoved, "set2", in_pClone, in_clonePosition, lOther,
                        lOtherPosition, lSourcePrefix, lTargetPrefix);
    if (in_rLayout.size() != 0)
        AssignCopiesToGroups(lMovedCopies, lSourcePrefix, lTargetPrefix, in_rLayout);
    const Port::iterator lNext = std::next(in_position);
    // The groups of the layout are those of the cut copy's group graph.
    for (const auto& lEntry : in_rLayout)
        if (lEntry.second != nullptr) {
            lEntry.second->GetGraph()->ForgetOperator(lCopy);
            break;
        }
    ForgetAndDeleteOperator(lCopy);
    return lNext;
}

// Lets a write that serves both sides stay on the original datum and copies the written portions
// to the clone. The copies read directly after the write, before a later access can change the
// value, and belong to the cloned group. Returning lAfter steps over the connectors just inserted.
Port::iterator Preconditioner::ShareWrite(Data* in_pData, Port::iterator in_position, Data* in_pClone,
                                          CallGroup* in_pClonedGroup, Graph* in_pGraph) {
    const Mask lWritten = Connector::GetWritePortion(static_cast<DataConnector*>(*in_position));
    const Port::iterator lAfter = std::next(in_position);
    Port::ConnectorRange lCopies;
    InsertPortionCopies(*in_pGraph, lCopies, true, lWritten, "set2", in_pData, lAfter, in_pClone, in_pClone->end(),
                        TypePath::kRootPath, TypePath::kRootPath);
    for (Port::iterator lCopy = lCopies.first; lCopy != lCopies.second; ++lCopy)
        in_pClonedGroup->AddOperator(AccessingOperator(*lCopy));
    return lAfter;
}

void Preconditioner::AssignCopiesToGroups(const Port::ConnectorRange& in_rCopies, const TypePath& in_rSourcePrefix,
                                          const TypePath& in_rTargetPrefix, const CallGroupLayout& in_rLayout) {
    for (Port::iterator lPosition = in_rCopies.first; lPosition != in_rCopies.second; ++lPosition) {
        // Carries the path on the other datum back to the divided one: with prefixes a and b, a
        // copy at b.x is looked up as a.x. An entry for a covers it as well as one for a.x.
        const TypePath lSourcePath = in_rSourcePrefix + in_rTargetPrefix.StripPrefix((*lPosition)->GetPath());
        const auto lEntry = in_rLayout.FindCovering(lSourcePath);
        if (lEntry == in_rLayout.end() || lEntry->second == nullptr)
            throw std::runtime_error("groupit != in_rGroupLayout.end()");
        lEntry->second->AddOperator(AccessingOperator(*lPosition));
    }
}

// Always throws, and the callers rely on it not to return. in_pWhy is the rest of a sentence that
// starts with the datum's name, such as "is accessed from outside the graph"; the group may be
// null and is then left out of the text.
void Preconditioner::StopSharing(const CallGroup* in_pGroup, const Data* in_pData, const char* in_pWhy) const {
    std::string lText = "The shared computation ";
    if (in_pGroup != nullptr)
        lText += DisplayName(in_pGroup->GetDataID()) + " (" +
                 static_cast<const std::string&>(in_pGroup->GetDataID().GetCompositePostfix()) + ") ";
    lText += "cannot be given its own copy for the parents that pull it under other settings: datum " +
             DisplayName(in_pData->GetName()) + " " + in_pWhy + ".";
    throw CompilerError(lText.c_str(), in_pData->GetName());
}

} // namespace quill::compiler::core
