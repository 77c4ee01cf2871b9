// The pull-dependency evaluation's rules for pulled functors, conditions and resource fetches.
#include "quillcompiler/core/analysis/pulldependencyevaluator.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/analysis/payloadmaskops.h"
#include "quillcompiler/core/graph/sharelocalparameteroperator.h"

namespace quill::compiler::core {

namespace {

using Item = SCallGroupsSetLayoutItem;

// The groups reachable from the group through children, the group included, meet the set.
bool ReachesAnyOf(CallGroup* in_pGroup, const GroupSet& in_rGroups) {
    // The visited set keeps a group that several parents share from being expanded again, and it
    // also ends the walk if children lead back to a group already seen.
    std::set<CallGroup*, CallGroupNameLess> lVisited;
    std::vector<CallGroup*> lPending{in_pGroup};
    while (!lPending.empty()) {
        CallGroup* lGroup = lPending.back();
        lPending.pop_back();
        if (!lVisited.insert(lGroup).second)
            continue;
        if (in_rGroups.Contains(lGroup))
            return true;
        for (CallGroup* lChild : lGroup->GetChildrenGroups())
            lPending.push_back(lChild);
    }
    return false;
}

bool HasResourceNamed(const ResourceSet& in_rSet, const std::string& in_rName) {
    for (const ParameterRecordRef& lResource : in_rSet)
        if (static_cast<const std::string&>(lResource->GetName()) == in_rName)
            return true;
    return false;
}

// The type of the sub-element of the type.
Type SubType(const Type& in_rType, const TypePath& in_rPath) {
    return Type(in_rType.GetTable(), in_rType.GetSubType(in_rPath));
}

// The pulled functor: the functor itself, or one with its parameters returning the part of its
// result at the path.
FunctorType PulledFunctor(const FunctorType& in_rFunctor, const TypePath& in_rResultPath) {
    // An empty path asks for the whole result, so the functor already fits. An invalid functor is
    // handed back before its parameters and return type are asked for.
    if (in_rResultPath.IsEmpty() || !in_rFunctor.IsValid())
        return in_rFunctor;
    std::vector<ParameterRecordRef> lParameters;
    in_rFunctor.GetParameters(lParameters);
    return SubType(in_rFunctor.GetReturnType(), in_rResultPath).MakeFunctorType(lParameters);
}

// Whether an evaluation reads the datum's value before writing it again and nothing reads what
// the last write leaves, so that this value is only the next evaluation's input: a member datum
// with a reader ahead of a writer, such as a loop feedback register. A value read after its last
// write (by a termination call, say) is pulled by that reader already.
bool CarriesValueToNextEvaluation(const Data* in_pData) {
    // A functor's pull points are its callers', not the evaluation's.
    if (!in_pData->IsMemberData() || IsA<ParameterData>(in_pData) ||
        in_pData->GetType().HasPropertyInside(ETypeProperty_Functor))
        return false;
    // The flags follow the order of the datum's connector list. Read then write gives true. Write
    // then read gives false, because no write follows a read. Read, write, read gives false too,
    // because the last read takes up what the write left.
    bool lRead = false;
    bool lRewrittenAfterRead = false;
    bool lReadAfterLastWrite = false;
    for (const Connector* lConnector : *in_pData) {
        const OperatorPort* lPort = static_cast<const DataConnector*>(lConnector)->GetOperatorPort();
        if (lPort == nullptr)
            continue;
        if (lPort->GetWriteLevel() != EAccessLevel_None) {
            lRewrittenAfterRead = lRewrittenAfterRead || lRead;
            lReadAfterLastWrite = false;
        }
        if (lPort->GetReadLevel() != EAccessLevel_None) {
            lRead = true;
            lReadAfterLastWrite = true;
        }
    }
    return lRewrittenAfterRead && !lReadAfterLastWrite;
}

} // namespace

// The first call for a datum builds its table and later calls return it as it stands. An
// unordered_map keeps references to its elements valid while others are added, so the result can
// be held until ClearEvaluationState empties the map.
const CPullDependencyEvaluator::WritingConnectors& CPullDependencyEvaluator::WritersOf(const Data* in_pData) {
    const auto [lEntry, lMade] = mWritingConnectors.try_emplace(in_pData);
    WritingConnectors& rWriting = lEntry->second;
    if (lMade) {
        std::size_t lPosition = 0;
        for (const Connector* lConnector : *in_pData) {
            const auto* lDataEnd = static_cast<const DataConnector*>(lConnector);
            // A connector takes a position even when its port does not write, so that Assign can
            // start a search right behind a reading one. For the list read, write, read, write the
            // positions are 0 to 3 and mWriters holds 1 and 3.
            rWriting.mPositions.emplace(lConnector, lPosition);
            const OperatorPort* lPort = lDataEnd->GetOperatorPort();
            if (lPort != nullptr && lPort->GetWriteLevel() != EAccessLevel_None)
                rWriting.mWriters.emplace_back(lPosition, lDataEnd);
            ++lPosition;
        }
    }
    return rWriting;
}

bool CPullDependencyEvaluator::IsWrittenAsFunctor(const Data* in_pData, std::size_t in_uFirst,
                                                  const TypePath& in_rSubPath) {
    const std::vector<std::pair<std::size_t, const DataConnector*>>& rWriters = WritersOf(in_pData).mWriters;
    // mWriters was filled in list order and is therefore sorted by position, which the binary
    // search needs. With writers at 1 and 3, an in_uFirst of 2 starts at 3, and an in_uFirst of 4
    // finds none and returns false.
    auto lWriter = std::lower_bound(rWriters.begin(), rWriters.end(), in_uFirst,
                                    [](const auto& in_rEntry, std::size_t in_uPosition) {
                                        return in_rEntry.first < in_uPosition;
                                    });
    for (; lWriter != rWriters.end(); ++lWriter) {
        const DataConnector* lDataEnd = lWriter->second;
        const OperatorPort* lPort = lDataEnd->GetOperatorPort();
        const Mask lWrites = Connector::GetWritePortion(lDataEnd);
        if (lWrites.size() == 0 || lWrites.Find(in_rSubPath) == lWrites.end())
            continue;
        const TypePath& lConnected = lDataEnd->GetPath();
        const ETypePathRelation lRelation = in_rSubPath.Compare(lConnected);
        // Only a writer connected at the sub-path itself or at a part enclosing it counts. One
        // connected to a smaller part inside the sub-path is passed over.
        if (lRelation != ETypePathRelation_Inside && lRelation != ETypePathRelation_Equal)
            continue;
        const TypePath lInPort = lConnected.StripPrefix(in_rSubPath) + lDataEnd->GetOppositeConnector()->GetPath();
        if (SubType(lPort->GetType(), lInPort).IsAFunctor())
            return true;
    }
    return false;
}

CPullDependencyEvaluator::CPullDependencyEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : BaseEvaluator(in_pFrontEnd, in_pReporter) {}

// Drops what belongs to a single evaluation: the root set, the pointers to the caller's result and
// resources, the writer tables and the fingers. mRecordCounter is left alone, so record numbers go
// on rising when the same evaluator is used again.
void CPullDependencyEvaluator::ClearEvaluationState() {
    mRootSet.Release();
    m_pResourceDependencies = nullptr;
    m_pResult = nullptr;
    mWritingConnectors.clear();
    mPortFinger.Reset();
    mOperatorFinger.Reset();
}

// Pulling starts from outside the graph: a root group is made, the parameters read from outside
// are marked as pulled by it, and EvaluateUnder runs the evaluation with these payloads. m_pResult
// and m_pResourceDependencies have to be set before the parameters are seeded, because Assign
// already reads both.
std::int32_t CPullDependencyEvaluator::Evaluate(Graph* in_pGraph, const ExecutionConditionMap& in_rConditions,
                                                const ResourceDependencyResult& in_rResources,
                                                PullDependencyResult& io_rResult) {
    // However the evaluation ends, no handle into the result's pools outlives it.
    const EvaluationScope lScope(*this);
    m_pResult = &io_rResult;
    io_rResult.mOperatorsToSplit.clear();
    CallGroupGraph& lGroups = io_rResult.mCallGroupGraph;
    lGroups.Clear();
    m_pResourceDependencies = &in_rResources;

    // The root's record has no port, no datum and the number 0. Assign raises mRecordCounter
    // before it makes a record, so its numbers start at 1 and 0 stays with the root.
    ResourceDependency* lRootRecord = lGroups.AddResourceDependency(
        nullptr, FunctorType(), TypePath::kRootPath, TypePath::kRootPath, nullptr, TypePath::kRootPath, 0);
    CallGroup* lRoot =
        lGroups.CreateCallGroup(in_pGraph->GetName() + sharedstring("_root"), ResourceSet(), GroupSet(), false, lRootRecord);
    lGroups.AddRootGroup(lRoot);
    // InitData uses this set as well, for data whose last value the next evaluation pulls, so it
    // must be filled before EvaluateUnder.
    mRootSet = lGroups.MakeGroupSet(lRoot);

    Payloads lParameters = EmptyParameterPayloads(in_pGraph);
    const Graph::Parameters& lGraphParameters = in_pGraph->GetParameters();
    for (std::size_t lIndex = 0; lIndex < lGraphParameters.size(); ++lIndex) {
        ParameterData* lParameter = lGraphParameters[lIndex];
        // A parameter nobody reads from outside keeps its empty payload, so it is not a starting
        // point for pulling.
        if (lParameter->GetExternalReadLevel() == EAccessLevel_None)
            continue;
        const PayloadMaskType lWhole(lParameter->GetType(), true, Item{mRootSet});
        // Assign is used instead of a plain merge because functors inside the parameter need pull
        // points with their own groups. Without an operator or a port it works on the parameter's
        // external read mask.
        Assign(nullptr, nullptr, lParameter, lWhole, false, lParameters[lIndex].mMask);
    }
    const int lResult = EvaluateUnder(in_pGraph, &in_rConditions, lParameters);
    Reset();
    if (lResult < 0) {
        io_rResult.mOperatorsToSplit.clear();
        lGroups.Clear();
    }
    return lResult;
}

void CPullDependencyEvaluator::InitData(Data* in_pData, PayloadMaskType& io_rPayload) {
    io_rPayload.Reset(in_pData->GetType());
    // The next evaluation pulls what this one leaves in such a datum, as the caller pulls outputs.
    if (CarriesValueToNextEvaluation(in_pData))
        MergeWholeItem(io_rPayload, Item{mRootSet});
}

bool CPullDependencyEvaluator::UpdateData(Data*, PayloadMaskType& io_rPayload) {
    io_rPayload.Clear();
    return false;
}

// Each branch goes from the pulled result back to the inputs. A copy is pulled at port 1 and
// passes that to port 0. An IfOperator is pulled at port 3 and passes it to ports 1 and 2. In both
// conditionals port 0 is the condition, which is pulled last, by the groups that Propagate
// returns.
bool CPullDependencyEvaluator::EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) {
    if (IsA<CopyOperator>(in_pOperator)) {
        Propagate(in_pOperator, 1, 0, 1, false, io_rPayloads);
    } else if (IsA<IfOperator>(in_pOperator)) {
        PullCondition(in_pOperator, Propagate(in_pOperator, 3, 1, 2, false, io_rPayloads), io_rPayloads);
    } else if (const auto* lSwitch = AsA<SwitchOperator>(in_pOperator)) {
        // The targets start at port 2 and number one more than the cases: 3 cases give ports 2 to
        // 5. They are passed as optional, so Assign turns each into a pull point of its own.
        PullCondition(in_pOperator, Propagate(in_pOperator, 1, 2, lSwitch->GetCaseCount() + 1, true, io_rPayloads),
                      io_rPayloads);
    } else if (IsA<EvalFunctorOperator>(in_pOperator)) {
        EvaluateFunctorCall(in_pOperator, io_rPayloads);
    } else {
        EvaluatePlain(in_pOperator, io_rPayloads);
    }
    return true;
}

// The pointer leads into the resource result given to Evaluate and must not be kept beyond that
// evaluation. Null means the port has no entry, which callers have to check.
const ResourceDependencyMask* CPullDependencyEvaluator::FindEntry(const Port* in_pPort) const {
    const PortResourceDependencies& lPorts = m_pResourceDependencies->mPortResourceDependencies;
    const auto lEntry = mPortFinger.Find(lPorts, in_pPort);
    return lEntry != lPorts.end() ? &lEntry->second : nullptr;
}

ResourceSet CPullDependencyEvaluator::ResourcesAt(const Port* in_pPort, const TypePath& in_rPath) const {
    SResourceDependencySetLayoutItem lResources;
    if (const ResourceDependencyMask* lEntry = FindEntry(in_pPort); lEntry != nullptr && lEntry->size() != 0)
        CollectItems(*lEntry, in_rPath, lResources);
    return lResources.mResources;
}

// Works in three steps: choose a group for each pulled sub-path of the source port, place the
// operator by the outcome, then hand the same mask to the target ports through Assign.
CallGroupsMask CPullDependencyEvaluator::Propagate(Operator* in_pOperator, std::size_t in_uSource,
                                                   std::size_t in_uFirstTarget, std::size_t in_uTargetCount,
                                                   bool in_bOptional, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    PayloadMaskType& lSource = io_rPayloads[in_uSource].mMask;
    CallGroupsMask lGroups(lPorts[in_uSource]->GetType());
    lSource.Simplify();
    // The resources are looked up under the operator itself, which is a port too, and not under
    // the source port.
    for (const auto& [lPath, lPulling] : lSource)
        lGroups.Add(lPath, Item{ChooseGroup(in_pOperator, ResourcesAt(in_pOperator, lPath), lPulling.mCallGroups)});
    lGroups.Simplify();
    // A single entry at the root path means one choice covers the whole value, so the operator can
    // live in that group. Two entries, say for two members pulled by different groups, send it to
    // mOperatorsToSplit instead. An optional operator goes there in either case, even with an
    // empty mask.
    const bool lOneWhole = lGroups.size() == 1 && lGroups.begin()->first.IsEmpty();
    if (lOneWhole && !in_bOptional) {
        const GroupSet& lOnly = lGroups.begin()->second.mCallGroups;
        if (!lOnly.empty())
            (*lOnly.begin())->AddOperator(in_pOperator);
    } else if (lGroups.size() != 0 || in_bOptional) {
        m_pResult->mOperatorsToSplit.insert_or_assign(in_pOperator, lGroups);
    }
    // The range is cut off at the number of ports. mChanged is only ever raised here, so a change
    // noted earlier is not lost when Assign reports none.
    for (std::size_t i = in_uFirstTarget; i < in_uFirstTarget + in_uTargetCount && i < lPorts.size(); ++i)
        if (Assign(in_pOperator, lPorts[i], nullptr, lGroups, in_bOptional, io_rPayloads[i].mMask))
            io_rPayloads[i].mChanged = true;
    return lGroups;
}

// The condition is needed whichever part of the result is pulled, so the groups of all sub-paths
// are united first and one group is chosen for the union.
void CPullDependencyEvaluator::PullCondition(Operator* in_pOperator, const CallGroupsMask& in_rGroups,
                                             Payloads& io_rPayloads) {
    Item lPulling;
    UnionAllItems(in_rGroups, lPulling);
    SResourceDependencySetLayoutItem lResources;
    if (const ResourceDependencyMask* lEntry = FindEntry(in_pOperator->GetPorts()[0]); lEntry != nullptr)
        UnionAllItems(*lEntry, lResources);
    const GroupSet lChosen = ChooseGroup(in_pOperator, lResources.mResources, lPulling.mCallGroups);
    // An empty choice leaves the condition unpulled. Otherwise mChanged is raised only if the
    // merge altered the payload.
    if (!lChosen.empty() && MergeWholeItem(io_rPayloads[0].mMask, Item{lChosen}))
        io_rPayloads[0].mChanged = true;
}

// Port 1 is the result, port 0 the functor and the ports from 2 on are the arguments. The groups
// pulling the result go on to the functor. An argument is pulled only if the functor's resources
// contain its name, and then through a new group below the call's groups.
void CPullDependencyEvaluator::EvaluateFunctorCall(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    const CallGroupsMask lGroups = Propagate(in_pOperator, 1, 0, 1, false, io_rPayloads);
    const bool lShares = IsA<ShareLocalParameterOperator>(in_pOperator);
    bool lPartlyBound = false;
    if (lPorts.size() > 2) {
        // The functor port's entry lies over the functor, which has no parts.
        SResourceDependencySetLayoutItem lFunctorResources;
        if (const ResourceDependencyMask* lEntry = FindEntry(lPorts[0]); lEntry != nullptr)
            UnionAllItems(*lEntry, lFunctorResources);
        for (const auto& lEntry : lGroups) {
            const ResourceSet& lUsed = lFunctorResources.mResources;
            // A functor without resources uses none of the arguments, so no argument group is made
            // and the call counts as partly bound.
            if (lUsed.empty()) {
                lPartlyBound = true;
                continue;
            }
            for (std::size_t k = 2; k < lPorts.size(); ++k) {
                OperatorPort* lArgument = lPorts[k];
                if (!HasResourceNamed(lUsed, lArgument->GetName())) {
                    lPartlyBound = true;
                    continue;
                }
                SResourceDependencySetLayoutItem lArgumentResources;
                if (const ResourceDependencyMask* lArgumentEntry = FindEntry(lArgument); lArgumentEntry != nullptr)
                    UnionAllItems(*lArgumentEntry, lArgumentResources);
                // There is one group for each pair of mask entry and used argument: 2 entries and
                // 3 used arguments make 6 groups. The group carries the argument's resources, not
                // the functor's, and has no record.
                CallGroup* lGroup = m_pResult->mCallGroupGraph.CreateCallGroup(
                    in_pOperator->GetName() + sharedstring(lArgument->GetName().c_str()), lArgumentResources.mResources,
                    lEntry.second.mCallGroups, lShares, nullptr);
                lGroup->SetParamPort(lArgument);
                MergeWholeItem(io_rPayloads[k].mMask, Item{m_pResult->mCallGroupGraph.MakeGroupSet(lGroup)});
                io_rPayloads[k].mChanged = true;
            }
        }
    }
    // Propagate may already have put the call into a group. An operator in mOperatorsToSplit must
    // be in no group, so a partly bound call is entered there and taken out of the group again.
    if (lPartlyBound && lGroups.size() != 0 &&
        m_pResult->mOperatorsToSplit.find(in_pOperator) == m_pResult->mOperatorsToSplit.end()) {
        m_pResult->mOperatorsToSplit.emplace(in_pOperator, lGroups);
        const GroupSet& lFirst = lGroups.begin()->second.mCallGroups;
        if (!lFirst.empty())
            (*lFirst.begin())->TryRemoveOperator(in_pOperator);
    }
}

// Such an operator is not divided by sub-path: the groups pulling its written ports are united,
// one group is chosen for the union, and that group pulls the operator's ports.
void CPullDependencyEvaluator::EvaluatePlain(Operator* in_pOperator, Payloads& io_rPayloads) {
    const Operator::Ports& lPorts = in_pOperator->GetPorts();
    Item lPulling;
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        // Ports that write nothing are inputs, and what pulls their data does not pull this
        // operator. For the others, only groups within the write mask count.
        if (lPorts[i]->GetWriteLevel() == EAccessLevel_None || io_rPayloads[i].mMask.size() == 0)
            continue;
        Mask lScratch;
        UnionItemsWithin(io_rPayloads[i].mMask, lPorts[i]->GetWriteMask(lScratch), lPulling);
    }
    ResourceSet lResources;
    const auto lOwn = mOperatorFinger.Find(m_pResourceDependencies->mOperatorResourceDependencies, in_pOperator);
    if (lOwn != m_pResourceDependencies->mOperatorResourceDependencies.end())
        lResources = *lOwn->second;
    const GroupSet lChosen = ChooseGroup(in_pOperator, lResources, lPulling.mCallGroups);
    // Without a group the operator stays out of the graph of groups and its inputs are not pulled
    // on its account.
    if (lChosen.empty())
        return;
    (*lChosen.begin())->AddOperator(in_pOperator);
    for (std::size_t i = 0; i < lPorts.size(); ++i) {
        // The mask is built over the port's own type, so Assign takes its same-type path and can
        // merge by sub-path.
        const CallGroupsMask lWhole(lPorts[i]->GetType(), true, Item{lChosen});
        if (Assign(in_pOperator, lPorts[i], nullptr, lWhole, false, io_rPayloads[i].mMask))
            io_rPayloads[i].mChanged = true;
    }
}

// The choices are tried from cheapest to newest: the single pulling group itself, an existing
// child of the pulling groups, no group at all, and last a new group. The result never holds more
// than one group, which is why callers take its first element.
GroupSet CPullDependencyEvaluator::ChooseGroup(Operator* in_pOperator, const ResourceSet& in_rResources,
                                               const GroupSet& in_rPulling) {
    CallGroupGraph& lGroups = m_pResult->mCallGroupGraph;
    const bool lShares = IsA<ShareLocalParameterOperator>(in_pOperator);
    // A ShareLocalParameterOperator skips the reuse and gets a new group on every call.
    if (!lShares && !in_rPulling.empty()) {
        if (in_rPulling.size() == 1) {
            const ResourceSet& lKeys = (*in_rPulling.begin())->GetResourceDependencyCounts().mKeys;
            bool lMatches;
            // A trivial operator may join a group that has more resources than it uses: one using
            // a fits into a group keyed by a and b. A non-trivial operator using only a does not,
            // since 1 differs from 2.
            if (!in_pOperator->IsTrivial()) {
                lMatches = in_rResources.size() == lKeys.size();
            } else {
                lMatches = true;
                for (const ParameterRecordRef& lResource : in_rResources)
                    lMatches = lMatches && lKeys.Contains(lResource);
            }
            if (lMatches)
                return in_rPulling;
        }
        CallGroup* lParent = nullptr;
        RecordSet lRecords;
        // A fitting child must have exactly the pulling groups as parents, so searching the
        // children of one of them is enough. The one with the fewest children gives the shortest
        // search.
        for (CallGroup* lGroup : in_rPulling) {
            if (lParent == nullptr || lGroup->GetChildrenGroups().size() < lParent->GetChildrenGroups().size())
                lParent = lGroup;
            lRecords.Merge(lGroup->GetResourceRecords());
        }
        // A child is reused only if parents, merged records and resources all agree and it is not
        // unshared. The walk in ReachesAnyOf comes last because it costs most; it rejects a child
        // that leads back to a pulling group, which would put the operator on a cycle.
        for (CallGroup* lChild : lParent->GetChildrenGroups())
            if (lChild->GetParentGroups() == in_rPulling && lChild->GetResourceRecords() == lRecords &&
                lChild->GetResourceDependencyCounts().mKeys == in_rResources && !lChild->IsUnshared() &&
                !ReachesAnyOf(lChild, in_rPulling))
                return lGroups.MakeGroupSet(lChild);
    }
    if (in_rPulling.empty() && !in_pOperator->IsRequired() && !lShares)
        return GroupSet();
    CallGroup* lNew = lGroups.CreateCallGroup(in_pOperator->GetName(), in_rResources, in_rPulling, lShares, nullptr);
    // Only a required operator or a ShareLocalParameterOperator gets here without pulling groups.
    // Its group has no parent, so it is registered as a root.
    if (in_rPulling.empty())
        lGroups.AddRootGroup(lNew);
    return lGroups.MakeGroupSet(lNew);
}

// Takes the written parts out of the payload, gives functor sub-paths their own groups, then
// merges the given groups into what remains. With a port, in_pOperator must not be null; with a
// null port, in_pData is used instead. Returns whether groups were added or a merge changed the
// payload.
bool CPullDependencyEvaluator::Assign(Operator* in_pOperator, OperatorPort* in_pPort, Data* in_pData,
                                      const CallGroupsMask& in_rGroups, bool in_bOptional,
                                      PayloadMaskType& io_rPayload) {
    Mask lRead;
    Mask lAccessed;
    const Port* lOwner = in_pPort;
    if (in_pPort != nullptr) {
        Mask lScratch;
        lRead = in_pPort->GetReadMask(lScratch);
        lAccessed = in_pPort->GetAccessedMask(lScratch);
        // The operator itself produces what it writes, so the groups that pulled this part are
        // removed before its own go in. Otherwise they would also go on pulling whatever was in
        // the datum before the write.
        SubtractPaths(io_rPayload, in_pPort->GetWriteMask(lScratch));
    } else {
        Mask lScratch;
        lRead = in_pData->GetExternalReadMask(lScratch);
        lAccessed = lRead;
        lOwner = in_pData;
    }
    const Type& lOwnerType = lOwner->GetType();
    std::vector<std::pair<TypePath, Type>> lFunctors = CollectFunctorPaths(lOwnerType, lRead);
    if (in_bOptional) {
        // A value pulled on demand: the whole value is the one pull point. A port whose type is a
        // functor is pulled as that functor.
        if (!lOwnerType.IsAFunctor()) {
            // The whole value becomes the one pull point, so functors nested inside a value that
            // is not itself a functor cannot be handled and raise an exception.
            if (!lFunctors.empty())
                throw std::runtime_error("!in_bOptionalPort || functionPaths.empty()");
            lFunctors.emplace_back(TypePath::kRootPath, lOwnerType.MakeFunctorTypeNoParameters().GetType());
        }
    }
    bool lChanged = false;
    if (!lFunctors.empty()) {
        // A pull point needs the owner's resource entry. ResourcesAt would quietly return an empty
        // set for a missing one, so it is checked here first.
        if (FindEntry(lOwner) == nullptr)
            throw std::runtime_error("deplookup != m_pResourceDependencies->mPortResourceDependencies.end()");
        // For a ShareLocalParameterOperator the counter rises once per call, so all records made
        // below carry the same number. For others it rises per record: 2 functor paths with 2 kept
        // entries each get 4 different numbers instead of one.
        if (in_pOperator != nullptr && IsA<ShareLocalParameterOperator>(in_pOperator))
            ++mRecordCounter;
    }
    const bool lShares = in_pOperator != nullptr && IsA<ShareLocalParameterOperator>(in_pOperator);
    const bool lSameType = in_rGroups.GetType() == lOwnerType;
    const DataConnector* lFirstConnection = in_pPort != nullptr ? in_pPort->GetFirstDataConnector() : nullptr;
    const TypePath lConnectionPath = lFirstConnection != nullptr ? lFirstConnection->GetPath() : TypePath::kRootPath;
    for (const auto& [lPath, lFunctorType] : lFunctors) {
        // A parameter is checked against all its writers, from position 0. A port is checked only
        // against connectors behind its own, hence the + 1, and its path is first extended by the
        // connection path to name the place in the datum.
        bool lWrittenLater = false;
        if (in_pPort == nullptr)
            lWrittenLater = IsWrittenAsFunctor(in_pData, 0, lPath);
        else if (lFirstConnection != nullptr)
            lWrittenLater = IsWrittenAsFunctor(lFirstConnection->GetData(),
                                               WritersOf(lFirstConnection->GetData()).mPositions.at(lFirstConnection) + 1,
                                               lConnectionPath + lPath);
        // A skipped path stays in lRead and lAccessed, so it is pulled with the rest further down
        // instead of getting a pull point.
        if (lWrittenLater)
            continue;
        // The path now belongs to a pull point. Left in the masks, it would be pulled by the given
        // groups directly as well.
        lRead.Remove(lPath);
        lAccessed.Remove(lPath);
        CallGroupsMask lKept = in_rGroups;
        // Paths can be matched against lPath only when both masks lie over the same type. For
        // another type all groups are kept.
        if (lSameType)
            CallGroupsMask::KeepPortion(lKept, lPath);
        const DataID lName = (in_pPort != nullptr ? in_pOperator->GetName() + sharedstring(in_pPort->GetName().c_str())
                                                  : in_pData->GetName()) +
                             sharedstring(lPath.ToString().c_str());
        const ResourceSet lResources = ResourcesAt(lOwner, lPath);
        for (const auto& [lPulledPath, lPulling] : lKept) {
            if (!lShares)
                ++mRecordCounter;
            // Within a functor of the port's type the pulled part is relative to the functor;
            // groups of another type's mask name parts of the functor's result.
            const TypePath lResultPath = lSameType ? lPath.StripPrefix(lPulledPath) : lPulledPath;
            ResourceDependency* lRecord = m_pResult->mCallGroupGraph.AddResourceDependency(
                in_pPort, PulledFunctor(lFunctorType.GetAsFunctor(), lResultPath), lPulledPath, lPulledPath,
                in_pPort != nullptr ? nullptr : in_pData, lConnectionPath, mRecordCounter);
            // The new group has the pulling groups as parents and the resources found at the
            // functor's path. Each kept entry makes one, so the payload always counts as changed.
            CallGroup* lGroup = m_pResult->mCallGroupGraph.CreateCallGroup(lName, lResources, lPulling.mCallGroups,
                                                                            false, lRecord);
            // A functor has no parts: its groups stay at its root.
            PayloadMaskType lPulled(lOwnerType);
            lPulled.Add(lPath, Item{m_pResult->mCallGroupGraph.MakeGroupSet(lGroup)});
            io_rPayload.Merge(lPulled);
            lChanged = true;
        }
    }
    // For a port the remainder includes the parts it writes, so their earlier value is pulled
    // again after the subtraction above; for a parameter only the external reads count.
    const Mask& lRest = in_pPort != nullptr ? lAccessed : lRead;
    if (lSameType) {
        // The merge stands left of the || on purpose: with lChanged first, a payload already
        // changed by a functor would skip it.
        lChanged = MergeWithin(io_rPayload, in_rGroups, lRest) || lChanged;
    } else if (lRest.size() != 0) {
        // Sub-paths of another type say nothing about parts of this value, so all groups are
        // united and pull it whole.
        Item lAll;
        UnionAllItems(in_rGroups, lAll);
        lChanged = MergeWholeItem(io_rPayload, lAll) || lChanged;
    }
    return lChanged;
}

} // namespace quill::compiler::core
