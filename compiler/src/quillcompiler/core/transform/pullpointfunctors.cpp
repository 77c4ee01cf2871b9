// Pull-point functors: a child group becomes the functor its pull point evaluates, or is bypassed.
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/accesslevel.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/copyforwarding.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/transform/callgroupports.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/values/typecompatibility.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

using namespace callgroupports;

// The cast to DataConnector is unchecked, so a connector of another kind must not be passed in.
// The result can be null, which is why OperatorOfConnector and the reader loops below test it.
OperatorPort* PortOfConnector(const Connector* in_pConnector) {
    return static_cast<const DataConnector*>(in_pConnector)->GetOperatorPort();
}

Operator* OperatorOfConnector(const Connector* in_pConnector) {
    const OperatorPort* lPort = PortOfConnector(in_pConnector);
    return lPort != nullptr ? lPort->GetOperator() : nullptr;
}

// What the connector writes of its datum, kept at the path and simplified.
Mask WrittenAt(const Connector* in_pConnector, const TypePath& in_rPath) {
    Mask lWritten = Connector::GetWritePortion(static_cast<const DataConnector*>(in_pConnector));
    Mask::KeepPortion(lWritten, in_rPath);
    // IsExactly compares against a mask of one entry, so the mask has to be in its simplified form
    // before it is returned.
    lWritten.Simplify();
    return lWritten;
}

// Unlike WrittenAt, the mask is left unsimplified: callers either test whether it is empty or hand
// it to IsWrittenBefore as the portion to look for.
Mask ReadAt(const Connector* in_pConnector, const TypePath& in_rPath) {
    Mask lRead = Connector::GetReadPortion(static_cast<const DataConnector*>(in_pConnector));
    Mask::KeepPortion(lRead, in_rPath);
    return lRead;
}

// True for a mask whose single entry is the path itself. A mask that holds just a part below the
// path, or the path among other entries, does not pass.
bool IsExactly(const Mask& in_rMask, const TypePath& in_rPath) {
    return in_rMask.size() == 1 && in_rMask.begin()->first == in_rPath;
}

// The nearest connector before the position whose write at the path is not empty, or null.
Connector* NearestWriterBefore(Data* in_pData, Port::iterator in_position, const TypePath& in_rPath) {
    // The iterator is stepped back before it is read, so the connector at in_position is not
    // examined and end() is a valid starting point.
    for (Port::iterator lConnector = in_position; lConnector != in_pData->begin();) {
        --lConnector;
        if (WrittenAt(*lConnector, in_rPath).size() != 0)
            return *lConnector;
    }
    return nullptr;
}

// The functor type a connector's port sees at the datum path it accesses.
FunctorType FunctorSeenAt(const Connector* in_pConnector, const TypePath& in_rPath) {
    const TypePath& lConnectorPath = in_pConnector->GetPath();
    const Type lPortType = PortOfConnector(in_pConnector)->GetType();
    // The port's type describes the datum from the connector's path downwards. For a connector at
    // a and a requested path a.b, the prefix a is stripped and b is looked up in the port's type.
    const Type lType = in_rPath == lConnectorPath ? lPortType : SubType(lPortType, in_rPath.StripPrefix(lConnectorPath));
    // An undefined type gives a default FunctorType, which HasMatchingFunctorWrite filters out
    // with IsValid before comparing.
    return lType.IsDefined() ? lType.GetAsFunctor() : FunctorType();
}

// Detaches a data end from its datum and inserts it before the position of another one.
void MoveConnectorBefore(Connector* in_pConnector, Data* in_pData, Port::iterator in_position, const TypePath& in_rPath) {
    // The old port is fetched and left before the insertion, so the end is in one port at a time.
    // in_position is used after the erase and therefore must not refer to the moved connector
    // itself.
    Port* lOld = in_pConnector->GetPort();
    lOld->EraseConnector(in_pConnector->GetPosition());
    in_pData->InsertConnector(in_position, in_pConnector, in_rPath);
}

} // namespace

// Finds the datum and path behind the pull point, prepares a place from which the child can be
// bound, creates the bind operator if the child has none, and puts the bind's functor end where
// the calling port reads. Returns 0 on success or when nothing has to be made, and the negative
// result of CreateBindOperator on failure.
int Preconditioner::CreatePullPointFunctor(CallGroup* in_pChild, CallGroup* in_pParent) {
    (void)in_pParent;
    if (in_pChild->GetParentGroups().size() != 1)
        throw std::runtime_error("in_pChild->GetParentGroups().size() == 1");
    ResourceDependency* lRecord = in_pChild->GetResourceDependency();
    OperatorPort* lCallingPort = lRecord->mPort;
    // The port's first connector is taken below as the calling end, so a calling port must have
    // exactly one. With no calling port, the record's parameter datum takes its place.
    if (lCallingPort != nullptr && lCallingPort->size() != 1)
        throw std::runtime_error("!pCallingPort || pCallingPort->size() == 1");
    if (lCallingPort != nullptr && !(*lCallingPort->begin())->GetPath().IsEmpty())
        throw std::runtime_error("!pCallingPort || (*pCallingPort->begin())->GetSubElement() == TypePath::kRootPath");
    if (lCallingPort == nullptr && lRecord->mParameterData == nullptr)
        throw std::runtime_error("pCallingPort || pRecord->mParameterData");
    const Type lPullType = SubType(
        lCallingPort != nullptr ? lCallingPort->GetType() : lRecord->mParameterData->GetType(), lRecord->mPortPath);
    if (!lPullType.IsDefined() || !lPullType.IsAFunctor())
        throw InternalError("<look of surprise> --- the type of the function pull point isn't a functor?",
                            lCallingPort != nullptr ? lCallingPort->GetOperator()->GetName()
                                                    : lRecord->mParameterData->GetName());
    const FunctorType lPullFunctor = lPullType.GetAsFunctor();
    const Type lReturnType = lPullFunctor.GetReturnType();

    DataConnector* lCalling = lCallingPort != nullptr ? lCallingPort->GetFirstDataConnector() : nullptr;
    Data* lData = lCalling != nullptr ? lCalling->GetData() : lRecord->mParameterData;
    // With no calling end the position is end(), so every connector of the parameter counts as
    // lying before the pull point.
    Port::iterator lPosition = lCalling != nullptr ? lCalling->GetPosition() : lData->end();
    // The path inside the port is appended to the connector's own path, since the datum is
    // addressed from its root: port path f behind an empty connector path gives f.
    TypePath lPath = lCalling != nullptr ? lCalling->GetPath() + lRecord->mPortPath : lRecord->mPortPath;
    // The port expects a functor, but the datum may hold either a functor or the plain value such
    // a functor returns. This type decides between the two branches below.
    const Type lPulledType = SubType(lData->GetType(), lPath);
    if (!lPulledType.IsDefined())
        throw std::runtime_error("callerDataType.IsDefined()");

    // Where the functor goes: the datum and path the calling port reads it from.
    Data* lTarget = lData;
    TypePath lTargetPath = lPath;
    bool lWalkedCopies = false;
    if (!lPulledType.IsAFunctor()) {
        // A datum holding a value can stand behind the pull point only if it is the functor's
        // return type, or if each type is acceptable as the other.
        if (!(lPulledType == lReturnType) && !(lPulledType.IsA(lReturnType) && lReturnType.IsA(lPulledType)))
            throw std::runtime_error("callerDataType.IsA( returnType ) && returnType.IsA( callerDataType )");
        // When the value comes from evaluating a suitable functor, the calling end has already
        // been moved to that functor and no bind is needed.
        if (lCalling != nullptr && ReuseEvaluatedFunctor(lCalling, lPullFunctor, in_pChild))
            return 0;
        const DataID lName = lCallingPort != nullptr
                                 ? lCallingPort->GetOperator()->GetName() + sharedstring(lCallingPort->GetName()) +
                                       sharedstring("_functor_")
                                 : lData->GetName() + sharedstring("_functor_");
        // The value datum cannot hold the functor, so the functor gets a datum of its own and the
        // calling end moves to its root. The child's result stays on lData, which is handed to
        // CreateBindOperator.
        auto* lFunctorData = new Data(lName, lPullType, mRootGraph);
        if (lCalling != nullptr) {
            // The calling end's iterator cannot be used once it is erased. The returned position
            // keeps its former place among the value's connectors.
            lPosition = lData->EraseConnector(lPosition);
            lFunctorData->AppendConnector(lCalling, TypePath::kRootPath);
        }
        lTarget = lFunctorData;
        lTargetPath = TypePath::kRootPath;
    } else {
        if (auto* lParameter = AsA<ParameterData>(lData)) {
            Mask lScratch;
            Mask lWritten = lParameter->GetExternalWriteMask(lScratch);
            lWritten.Simplify();
            // An entry for exactly this path in the parameter's external write mask means the
            // functor is already supplied, so the method returns before changing the graph.
            if (lWritten.Find(lPath) != lWritten.end())
                return 0;
        }
        if (in_pChild->GetRootBindOp() == nullptr) {
            // The functor may come through copies of the child: the compound writes their source.
            Mask lRead(lData->GetType());
            // At end() there is no connector to ask, so the whole path counts as read. Otherwise
            // the calling end's own read portion is used.
            if (lPosition == lData->end())
                lRead.Add(lPath);
            else
                lRead = ReadAt(*lPosition, lPath);
            // Each pass steps from a copy's target to its source. If the child copies x to y and y
            // to f, the walk starts at f, goes to y and ends at x, while lTarget still names f. It
            // stops when there is no writer, or at a writer that is not one of the child's copies
            // with a type compatible to the return type.
            for (;;) {
                const Connector* lWriter = lData->IsWrittenBefore(lPosition, lRead);
                if (lWriter == nullptr)
                    break;
                auto* lCopy = AsA<CopyOperator>(OperatorOfConnector(lWriter));
                if (lCopy == nullptr || mCallGroupGraph->GetGroupOfOperator(lCopy) != in_pChild ||
                    !AreTypesCompatible(lCopy->GetPorts()[1]->GetType(), lReturnType, true, false))
                    break;
                DataConnector* lCopyRead = lCopy->GetPorts()[kCopyRead]->GetFirstDataConnector();
                if (lCopyRead == nullptr)
                    break;
                // The target datum and path are saved because lData and lPath are about to move to
                // the source, while the search for later readers has to look at the target.
                Data* lCopyTarget = static_cast<const DataConnector*>(lWriter)->GetData();
                const TypePath lCopyPath = lPath;
                lData = lCopyRead->GetData();
                lPath = lCopyRead->GetPath();
                lPosition = lCopyRead->GetPosition();
                lRead = ReadAt(lCopyRead, lPath);
                lWalkedCopies = true;
                // The copy goes unless a later reader of its target other than the calling port
                // still needs it.
                bool lNeeded = false;
                for (Port::iterator lLater = std::next(lWriter->GetPosition()); lLater != lCopyTarget->end(); ++lLater) {
                    if (*lLater == lCalling)
                        continue;
                    const OperatorPort* lPort = PortOfConnector(*lLater);
                    if (lPort != nullptr && lPort->GetReadLevel() != EAccessLevel_None &&
                        ReadAt(*lLater, lCopyPath).size() != 0)
                        lNeeded = true;
                }
                if (!lNeeded) {
                    // The position refers to the copy's read end, which goes away with the copy.
                    // Stepping past it first keeps the position usable, and lRead was likewise
                    // taken while that end still existed.
                    ++lPosition;
                    in_pChild->TryRemoveOperator(lCopy);
                    DeleteOperator(*mRootGraph, lCopy);
                }
            }
        } else if (HasMatchingFunctorWrite(lData, lPosition, lPath, lPullFunctor)) {
            return 0;
        }
        // Without a walked copy, lData still holds the functor and not the returned value. A
        // temporary of the return type is made, and its end becomes the place passed to
        // CreateBindOperator.
        if (!lWalkedCopies) {
            const DataID lName = lData->GetName() +
                                 sharedstring(lCallingPort != nullptr ? lCallingPort->GetName() : std::string()) +
                                 sharedstring("_tempcopy");
            auto* lTemporary = new Data(lName, lReturnType, mRootGraph);
            lTemporary->MoveConnections(*lData, lPosition, lData->end(), lTemporary->end(), lPath, lPath,
                                        TypePath::kRootPath, false);
            lData = lTemporary;
            lPosition = lTemporary->end();
            lPath = TypePath::kRootPath;
            // The move may have changed the datum the calling end is on, so the target is read
            // from that end again.
            lTarget = lCalling != nullptr ? lCalling->GetData() : lTemporary;
            lTargetPath = TypePath::kRootPath;
        }
    }

    // Remembers whether the bind is made here. A new bind is built from the pulled functor's
    // parameters and needs no comparison, while an existing one must match before its functor end
    // is moved.
    bool lCreated = false;
    if (in_pChild->GetRootBindOp() == nullptr) {
        std::vector<ParameterRecordRef> lParameters;
        lPullFunctor.GetParameters(lParameters);
        // Only a negative result counts as failure; it is reported for the child and passed on to
        // the caller.
        if (const int lResult = in_pChild->CreateBindOperator(false, lData, lPosition, lPath, &lParameters, mRootGraph,
                                                              kBindContext);
            lResult < 0) {
            ReportBindFailure(in_pChild);
            return lResult;
        }
        lCreated = true;
    }
    BindOperator* lBind = in_pChild->GetRootBindOp();
    DataConnector* lFunctorEnd = lBind->GetTargetFunctorPort()->GetFirstDataConnector();
    if (lFunctorEnd != nullptr &&
        (lCreated || lBind->GetTargetFunctorPort()->GetType().GetAsFunctor().Compare(lPullFunctor))) {
        if (lCalling != nullptr) {
            // The functor end goes directly before the calling end, because order on a datum
            // decides which write a reader sees. Without a calling end it is appended to the
            // target instead.
            MoveConnectorBefore(lFunctorEnd, lCalling->GetData(), lCalling->GetPosition(), lTargetPath);
        } else {
            lFunctorEnd->GetPort()->EraseConnector(lFunctorEnd->GetPosition());
            lTarget->AppendConnector(lFunctorEnd, lTargetPath);
        }
    }
    return 0;
}

// Handles a value that the child obtains just by evaluating a functor on its own fetched
// parameters. The calling end can then read that functor directly, and the evaluation and its
// fetches are removed. Every check comes before the first edit, so a false result leaves the graph
// unchanged and the caller can go on to bind.
bool Preconditioner::ReuseEvaluatedFunctor(DataConnector* in_pCalling, const FunctorType& in_rPullFunctor,
                                           CallGroup* in_pChild) {
    Data* lData = in_pCalling->GetData();
    const TypePath& lPath = in_pCalling->GetPath();
    Connector* lWriter = NearestWriterBefore(lData, in_pCalling->GetPosition(), lPath);
    // The nearest writer must write the whole path and nothing less; otherwise the value would be
    // put together from several writes.
    if (lWriter == nullptr || !IsExactly(WrittenAt(lWriter, lPath), lPath))
        return false;
    auto* lEval = AsA<EvalFunctorOperator>(OperatorOfConnector(lWriter));
    // The evaluation is removed from the child further down, so it has to belong to that group.
    if (lEval == nullptr || mCallGroupGraph->GetGroupOfOperator(lEval) != in_pChild)
        return false;
    DataConnector* lFunctorEnd = lEval->GetPorts()[kEvalFunctor]->GetFirstDataConnector();
    if (lFunctorEnd == nullptr || !lFunctorEnd->GetType().IsDefined() ||
        !lFunctorEnd->GetType().GetAsFunctor().Compare(in_rPullFunctor))
        return false;

    // Every argument is the fetch of the pulled functor's parameter at its place.
    std::vector<Operator*> lFetches;
    const std::vector<OperatorPort*>& lPorts = lEval->GetPorts();
    // Argument i - kFirstArgument must be fed by a fetch named like the parameter with that index.
    // For parameters a and b, the first argument has to fetch a and the second b; swapped fetches
    // would change the meaning, so they give false.
    for (std::size_t i = kFirstArgument; i < lPorts.size(); ++i) {
        const DataConnector* lArgument = lPorts[i]->GetFirstDataConnector();
        if (lArgument == nullptr || lArgument->GetData()->begin() == lArgument->GetPosition())
            return false;
        Data* lArgumentData = lArgument->GetData();
        // The fetch must be the first connector on the argument's datum and the argument the
        // second, so no other write or read lies between them.
        if (std::next(lArgumentData->begin()) != lArgument->GetPosition())
            return false;
        auto* lFetch = AsA<GetResourceOperator>(OperatorOfConnector(*lArgumentData->begin()));
        const std::uint64_t lIndex = i - kFirstArgument;
        if (lFetch == nullptr || lIndex >= in_rPullFunctor.GetParameterCount() ||
            static_cast<const std::string&>(lFetch->GetResource()->GetName()) !=
                in_rPullFunctor.GetParameterName(lIndex))
            return false;
        lFetches.push_back(lFetch);
    }

    // The readers after the evaluation's output either read the functor as the calling port does
    // or the reuse is not possible.
    std::vector<Connector*> lJoined{in_pCalling};
    for (Port::iterator lLater = std::next(lWriter->GetPosition()); lLater != lData->end(); ++lLater) {
        if (*lLater == in_pCalling)
            continue;
        // A later write into this path would mix with the evaluated value, and that cannot be
        // carried over to the functor's datum.
        if (WrittenAt(*lLater, lPath).size() != 0)
            return false;
        // Readers of other parts of the datum are unaffected and stay where they are.
        if (ReadAt(*lLater, lPath).size() == 0)
            continue;
        const OperatorPort* lPort = PortOfConnector(*lLater);
        // A joined reader must sit at the same path, read it whole, write nothing and have a
        // functor type that matches in both directions. A single reader that still needs the value
        // rules out the reuse.
        if ((*lLater)->GetPath() == lPath && lPort != nullptr && lPort->GetReadLevel() == EAccessLevel_Whole &&
            lPort->GetWriteLevel() == EAccessLevel_None && lPort->GetType().IsAFunctor() &&
            lPort->GetType().GetAsFunctor().Compare(in_rPullFunctor) &&
            in_rPullFunctor.Compare(lPort->GetType().GetAsFunctor()))
            lJoined.push_back(*lLater);
        else
            return false;
    }

    Data* lFunctorData = lFunctorEnd->GetData();
    Port::iterator lAfter = std::next(lFunctorEnd->GetPosition());
    for (Connector* lConnector : lJoined) {
        lData->EraseConnector(lConnector->GetPosition());
        // Advancing past each inserted end keeps the order of lJoined, directly after the
        // evaluation's functor end.
        lAfter = std::next(lFunctorData->InsertConnector(lAfter, lConnector, lFunctorEnd->GetPath()));
    }
    // The evaluation is removed after the loop because its functor end supplies the datum, the
    // position and the path for the moved ends.
    in_pChild->RemoveOperatorByName(lEval);
    for (Operator* lFetch : lFetches)
        in_pChild->RemoveOperatorByName(lFetch);
    return true;
}

// Tells whether the functor is already in place. The nearest write must cover the path exactly,
// and the signatures are compared in both directions so that a one-sided match does not pass.
bool Preconditioner::HasMatchingFunctorWrite(Data* in_pData, Port::iterator in_position, const TypePath& in_rPath,
                                             const FunctorType& in_rPullFunctor) {
    const Connector* lWriter = NearestWriterBefore(in_pData, in_position, in_rPath);
    if (lWriter == nullptr || !IsExactly(WrittenAt(lWriter, in_rPath), in_rPath))
        return false;
    const FunctorType lWritten = FunctorSeenAt(lWriter, in_rPath);
    return lWritten.IsValid() && lWritten.Compare(in_rPullFunctor) && in_rPullFunctor.Compare(lWritten);
}

// Replaces an evaluation that has no arguments by a direct link from its functor input to its
// output. Forwarding the connections is tried first, and a copy operator takes over where that
// fails. The parent's resources are held from the first edit until the last.
int Preconditioner::CreateEvalBypass(CallGroup* in_pChild, CallGroup* in_pParent, EvalFunctorOperator* in_pEval) {
    in_pParent->HoldResources();
    // A child with a root bind is detached from its parents: the precondition goes first, then the
    // bind's resources are set up, then the child is unbound.
    if (BindOperator* lBind = in_pChild->GetRootBindOp()) {
        in_pParent->RemovePrecondition(in_pChild);
        in_pChild->SetupBindOperatorResources(lBind);
        in_pChild->UnbindFromParents();
    }
    DataConnector* lFunctorEnd = in_pEval->GetPorts()[kEvalFunctor]->GetFirstDataConnector();
    DataConnector* lOutputEnd = in_pEval->GetPorts()[kEvalOutput]->GetFirstDataConnector();
    if (lFunctorEnd == nullptr || lOutputEnd == nullptr)
        throw InternalError("A functor evaluation without arguments is not connected.", in_pEval->GetName());
    if (!TryForwardConnections(*mRootGraph, lFunctorEnd, lOutputEnd)) {
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        CopyOperator* lCopy = InsertCopyOperator(*mRootGraph, in_pEval->GetName() + sharedstring("_evalbypass_"),
                                                 lFunctorEnd->GetType(), lReadEnd, lWriteEnd);
        // The copy's ends go directly before the evaluation's ends and use the same paths, so the
        // copy reads and writes at the same point in each datum's order. The evaluation is removed
        // afterwards because its ends serve as the anchors.
        lFunctorEnd->GetData()->InsertConnector(lFunctorEnd->GetPosition(), lReadEnd, lFunctorEnd->GetPath());
        lOutputEnd->GetData()->InsertConnector(lOutputEnd->GetPosition(), lWriteEnd, lOutputEnd->GetPath());
        in_pParent->AddOperator(lCopy);
    }
    in_pParent->RemoveOperatorByName(in_pEval);
    in_pParent->ReleaseHeldResources();
    return 0;
}

// For each resource the group depends on, looks for an argument of a functor evaluation that
// supplies it. The group's fetches of that resource are then replaced by the argument's value, and
// the group computing the argument becomes a child of this one. Keys that do not qualify are
// skipped and keep their fetches.
int Preconditioner::CreateGetBypass(CallGroup* in_pGroup) {
    in_pGroup->HoldResources();
    // The keys are copied because the loop removes fetches and adds child groups, which are what
    // the dependencies come from.
    const ResourceSet lKeys = in_pGroup->GetResourceDependencyCounts().mKeys;
    for (const ParameterRecordRef& lKey : lKeys) {
        const Settings& lSettings = in_pGroup->GetSettings();
        // front() needs at least one setting, so an empty list ends the loop.
        if (lSettings.empty())
            break;
        bool lFirstBinds = false;
        for (const NamedAccess& lEntry : lSettings.front())
            lFirstBinds = lFirstBinds || CompareResourceNames(lEntry.mResource, lKey) == 0;
        const NamedAccess* lBinding = nullptr;
        // The key must be bound in the first setting, have a unique binding across the settings,
        // and be bound to a port.
        if (!lFirstBinds || !GetUniqueBinding(lSettings, lKey, &lBinding) || lBinding == nullptr ||
            lBinding->mRecord->mPort == nullptr)
            continue;
        auto* lEval = AsA<EvalFunctorOperator>(lBinding->mRecord->mPort->GetOperator());
        if (lEval == nullptr)
            continue;
        // The argument port is found by the key's name. A missing port, an empty entry or an
        // argument without a parameter group throws instead of being skipped.
        const auto lPort = FindByName(lEval->GetPorts(), lKey->GetName());
        if (lPort == lEval->GetPorts().end())
            throw std::runtime_error("portit != pEvalFunctor->GetPorts().end()");
        if (*lPort == nullptr)
            throw std::runtime_error("pParamPort != NULL");
        CallGroup* lParamGroup = mCallGroupGraph->FindParameterGroup(*lPort);
        if (lParamGroup == nullptr)
            throw std::runtime_error("pParamGroup?true:false");
        // An argument whose group has resource dependencies of its own is passed over, so the
        // bypass brings no further dependencies into this group.
        if (!lParamGroup->GetResourceDependencyCounts().empty())
            continue;
        lParamGroup->MarkDirty();
        if (const BindOperator* lBind = lParamGroup->GetRootBindOp()) {
            bool lOpenBinding = false;
            // Each port from the first binding index on must have a connector. With a first index
            // of 2 and four ports, ports 2 and 3 are checked, and one empty port is enough to skip
            // the key.
            for (std::uint64_t i = lBind->GetFirstBindingIndex(); i < lBind->GetPorts().size(); ++i)
                lOpenBinding = lOpenBinding || lBind->GetPorts()[i]->empty();
            if (lOpenBinding)
                continue;
        }
        // The fetches of the key read the argument's value instead.
        std::vector<GetResourceOperator*> lFetches;
        for (Operator* lOperator : in_pGroup->GetContainedOperators())
            if (auto* lFetch = AsA<GetResourceOperator>(lOperator);
                lFetch != nullptr && CompareResourceNames(lFetch->GetResource(), lKey) == 0)
                lFetches.push_back(lFetch);
        bool lFirst = true;
        for (GetResourceOperator* lFetch : lFetches) {
            // The argument end is looked up again for every fetch, as handling the previous one
            // may have moved it to another datum.
            DataConnector* lArgument = (*lPort)->GetFirstDataConnector();
            DataConnector* lValue = lFetch->GetPorts()[0]->GetFirstDataConnector();
            if (lArgument == nullptr)
                throw std::runtime_error("pArgConnector != NULL");
            if (lValue != nullptr) {
                // Earlier connections are tried first; the argument end then moves to just after
                // the fetch's output end, so it reads from the value's datum. Forwarding later
                // connections comes second, and a copy is inserted only when both fail.
                if (TryForwardEarlierConnections(*mRootGraph, lArgument, lValue)) {
                    lArgument->GetData()->EraseConnector(lArgument->GetPosition());
                    lValue->GetData()->InsertConnectorAfter(lValue->GetPosition(), lArgument, lValue->GetPath());
                } else if (!TryForwardLaterConnections(*mRootGraph, lArgument, lValue)) {
                    DataConnector* lReadEnd = nullptr;
                    DataConnector* lWriteEnd = nullptr;
                    CopyOperator* lCopy = InsertCopyOperator(*mRootGraph, lFetch->GetName() + sharedstring("_getbypass_"),
                                                             lArgument->GetType(), lReadEnd, lWriteEnd);
                    lArgument->GetData()->InsertConnector(lArgument->GetPosition(), lReadEnd, lArgument->GetPath());
                    lValue->GetData()->InsertConnector(lValue->GetPosition(), lWriteEnd, lValue->GetPath());
                    in_pGroup->AddOperator(lCopy);
                }
            }
            in_pGroup->RemoveOperatorByName(lFetch);
            // The parameter group is attached once per key, however many fetches there were: three
            // fetches lead to one AddChildGroup call, and none to no call. A group with a root
            // bind also becomes a precondition.
            if (lFirst) {
                lFirst = false;
                in_pGroup->AddChildGroup(lParamGroup);
                if (lParamGroup->GetRootBindOp() != nullptr)
                    in_pGroup->AddPrecondition(lParamGroup, kBindContext);
            }
        }
    }
    in_pGroup->ReleaseHeldResources();
    return 0;
}

} // namespace quill::compiler::core
