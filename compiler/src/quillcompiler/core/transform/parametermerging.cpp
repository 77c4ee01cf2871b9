// Parameter merging: bindings that every call feeds from one datum become one parameter.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/segregation.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/parameteroptimizer.h"

namespace quill::compiler::core {

namespace {

// Accepts exactly the connectors of the list.
class CConnectorHomogenizationRule : public Data::CHomogenizingRule {
public:
    // Keeps a reference to the list, so the vector must outlive the rule.
    explicit CConnectorHomogenizationRule(const std::vector<Connector*>& in_rConnectors) : mConnectors(in_rConnectors) {}
    bool Accepts(const Connector* in_pConnector) const override {
        return std::find(mConnectors.begin(), mConnectors.end(), in_pConnector) != mConnectors.end();
    }

private:
    const std::vector<Connector*>& mConnectors;
};

// The common prefix of every path of the mask; false for an empty mask.
bool CommonPrefixOf(const Mask& in_rMask, TypePath& out_rPrefix) {
    bool lFirst = true;
    // Paths a.b.c and a.b.d shrink the prefix to a.b, and a further path x empties it. The loop
    // can stop there, since no later path makes a prefix longer. The result is still true: it
    // tells a mask with entries from an empty one, not a long prefix from the root.
    for (const auto& lEntry : in_rMask) {
        out_rPrefix = lFirst ? lEntry.first : out_rPrefix.GetCommonPrefix(lEntry.first);
        lFirst = false;
        if (out_rPrefix.IsEmpty())
            break;
    }
    return !lFirst;
}

// in_rPath without the prefix in_rPrefix.
TypePath Below(const TypePath& in_rPrefix, const TypePath& in_rPath) { return in_rPrefix.StripPrefix(in_rPath); }

// The connectors of the datum that the call's merged bindings use, brought together; raises
// "lowerRegion.second == upperRegion.first" when they cannot be.
Port::ConnectorRange FeedingRun(Data* io_pData, const std::vector<Connector*>& in_rFeeding) {
    // Only the counts are compared, which relies on the list holding distinct connectors of this
    // datum. The whole connector list is then the run and nothing has to move.
    if (in_rFeeding.size() == io_pData->size())
        return {io_pData->begin(), io_pData->end()};
    const CConnectorHomogenizationRule lRule(in_rFeeding);
    Port::ConnectorRange lLower;
    Port::ConnectorRange lUpper;
    // The connectors are rearranged only when the search finds no usable run, and both calls
    // report through the same two regions.
    if (!FindAcceptedConnectorRun(*io_pData, lRule, lLower, lUpper))
        SegregateConnectors(io_pData, lLower, lUpper, lRule, nullptr, nullptr, nullptr);
    // The regions must touch, because the caller replaces everything between the two ends by a
    // single connection.
    if (lLower.second != lUpper.first)
        throw std::runtime_error("lowerRegion.second == upperRegion.first");
    return {lLower.first, lUpper.second};
}

} // namespace

// Flags decide first and names break ties. The address of the datum plays no part, so the order of
// merging does not depend on allocation, and keys with equal flags and names count as one entry.
bool ParameterOptimizer::BindingSourceOrder::operator()(const SBindingSource& in_rA, const SBindingSource& in_rB) const {
    if (in_rA.mFlags != in_rB.mFlags)
        return in_rA.mFlags < in_rB.mFlags;
    return in_rA.mData->GetName().Compare(in_rB.mData->GetName()) < 0;
}

TypePath GetLayoutPath(const SExternalAccesses& in_rAccesses) {
    TypePath lRead;
    TypePath lWrite;
    const bool lHasRead = CommonPrefixOf(in_rAccesses.mRead, lRead);
    const bool lHasWrite = CommonPrefixOf(in_rAccesses.mWrite, lWrite);
    // Reads under a.b and writes under a.c give a. When only one mask has entries its prefix is
    // taken alone, since the empty path of the other would pull the result up to the root.
    if (lHasRead && lHasWrite)
        return lRead.GetCommonPrefix(lWrite);
    return lHasRead ? lRead : lWrite;
}

bool AddReRootedMask(Mask& io_rTarget, const Mask& in_rSource, const TypePath& in_rFrom, const TypePath& in_rTo) {
    if (in_rSource.empty())
        return false;
    // The moved entries are gathered in a mask of the target's type before merging. With the root
    // as in_rFrom and a.b as in_rTo, an entry x of the source arrives as a.b.x.
    Mask lMoved(io_rTarget.GetType());
    lMoved.CopySubMask(in_rSource, in_rFrom, in_rTo);
    return io_rTarget.Merge(lMoved);
}

// The table starts with the sources of the first call and is narrowed by every other call, so an
// entry that remains is fed alike everywhere. Each such entry becomes one new parameter, and the
// replaced ones are only marked until all merges are done. A graph without callers is left as it
// is.
std::int32_t ParameterOptimizer::MergeSharedBindings(Graph* in_pGraph, SGraphParameterInfo& io_rInfo,
                                                     bool& out_rChanged) {
    const Callers& lCallers = io_rInfo.mCallers;
    if (lCallers.empty())
        return 0;
    BindingSourceTable lTable;
    CollectBindingSources(lCallers.front(), lTable);
    // A datum that feeds a single binding leaves nothing to merge.
    for (auto lEntry = lTable.begin(); lEntry != lTable.end();)
        lEntry = lEntry->second.size() == 1 ? lTable.erase(lEntry) : std::next(lEntry);
    for (auto lCaller = std::next(lCallers.begin()); lCaller != lCallers.end() && !lTable.empty(); ++lCaller)
        IntersectBindingSources(*lCaller, lTable);

    // Sized before the first merge: new parameters are added behind the old ones, so the marks
    // cover the old ones only and the indices in the table stay valid through the whole loop.
    std::vector<bool> lMerged(in_pGraph->GetParameters().size(), false);
    for (const auto& [lSource, lBindings] : lTable) {
        MergeParameters(in_pGraph, lSource.mData, lCallers, lBindings);
        for (const auto& lBinding : lBindings)
            lMerged[lBinding.first] = true;
        out_rChanged = true;
    }
    DeleteParameters(in_pGraph, lMerged, lCallers);
    return 0;
}

// Groups the bindings of one call by source datum and access flags, and notes for each binding
// index the path it is bound to. If a datum is read by bindings 0 and 2 and written by binding 3,
// it yields two entries, {0, 2} and {3}, and only the first can lead to a merge.
void ParameterOptimizer::CollectBindingSources(const BindOperator* in_pCall, BindingSourceTable& out_rTable) const {
    const std::uint64_t lFirst = in_pCall->GetFirstBindingIndex();
    for (std::uint64_t lIndex = 0; lIndex < in_pCall->GetNbBindings(); ++lIndex) {
        const OperatorPort* lPort = in_pCall->GetPorts()[lFirst + lIndex];
        // Searching backwards from position 0 can match only the first character, so the last test
        // asks whether the name starts with '%'.
        if ((in_pCall->HasResultBinding() && in_pCall->GetResultBinding() == lIndex) || lPort->empty() ||
            lPort->GetName().rfind('%', 0) == 0)
            continue;
        const DataConnector* lEnd = lPort->GetFirstDataConnector();
        if (lEnd == nullptr || lEnd->GetData() == nullptr)
            continue;
        std::uint64_t lFlags = 0;
        if (lPort->GetReadLevel() != EAccessLevel_None)
            lFlags |= kReadFlag;
        if (lPort->GetWriteLevel() != EAccessLevel_None)
            lFlags |= kWriteFlag;
        if (lPort->IsOptional())
            lFlags |= kOptionalFlag;
        out_rTable[{lEnd->GetData(), lFlags}][lIndex] = lEnd->GetPath();
    }
}

void ParameterOptimizer::IntersectBindingSources(const BindOperator* in_pCall, BindingSourceTable& io_rTable) const {
    BindingSourceTable lOwn;
    CollectBindingSources(in_pCall, lOwn);
    for (auto lEntry = io_rTable.begin(); lEntry != io_rTable.end();) {
        const auto lMatch = lOwn.find(lEntry->first);
        // An entry survives only as a whole, with the same indices at the same paths. Bindings {0,
        // 2} here against {0, 2, 3} in the other call drop the entry; a smaller shared group is
        // not looked for.
        const bool lShared = lMatch != lOwn.end() && lMatch->second.size() == lEntry->second.size() &&
                             std::equal(lEntry->second.begin(), lEntry->second.end(), lMatch->second.begin(),
                                        [](const auto& in_rA, const auto& in_rB) {
                                            return in_rA.first == in_rB.first && in_rA.second == in_rB.second;
                                        });
        lEntry = lShared ? std::next(lEntry) : io_rTable.erase(lEntry);
    }
}

void ParameterOptimizer::MergeParameters(Graph* in_pGraph, Data* in_pSource, const Callers& in_rCallers,
                                         const BindingPaths& in_rBindings) {
    const Graph::Parameters& lParameters = in_pGraph->GetParameters();
    const std::uint64_t lNewIndex = lParameters.size();
    // Parameter indices are used below as binding indices, which needs one binding per parameter
    // at every call. Each merge adds one parameter and one port per call, so this still holds for
    // the next table entry.
    for (const BindOperator* lCaller : in_rCallers)
        if (lCaller->GetNbBindings() != lNewIndex)
            throw std::runtime_error("pCurrBindOp->GetNbBindings() == in_pGraph->GetParameters().size()");

    SExternalAccesses lAccesses{Mask(in_pSource->GetType()), Mask(in_pSource->GetType())};
    std::string lNameText;
    for (const auto& [lIndex, lPath] : in_rBindings) {
        const ParameterData* lParameter = lParameters.at(lIndex);
        Mask lScratch;
        // Each mask is relative to its parameter and is moved to where that parameter lies in the
        // source: access x of a parameter bound at a.b counts as a.b.x.
        AddReRootedMask(lAccesses.mWrite, lParameter->GetExternalWriteMask(lScratch), TypePath::kRootPath, lPath);
        AddReRootedMask(lAccesses.mRead, lParameter->GetExternalReadMask(lScratch), TypePath::kRootPath, lPath);
        lNameText += lParameter->GetParameterName() + "_";
    }
    if (lAccesses.mRead.empty() && lAccesses.mWrite.empty())
        throw std::runtime_error("!externalAccesses.empty()");
    // Every merged parameter lies under the new one, also one that the caller neither reads nor
    // writes.
    TypePath lLayoutPath = GetLayoutPath(lAccesses);
    // If the accesses all lie under a.b but another parameter is bound at a.c, the layout path
    // becomes a. Otherwise the path a.c could not be expressed below it.
    for (const auto& lBinding : in_rBindings)
        lLayoutPath = lLayoutPath.GetCommonPrefix(lBinding.second);

    // The new parameter has the type of the source at the layout path, and its masks are moved up
    // to match: with layout path a, an access a.b.x becomes b.x.
    const Type lType(in_pSource->GetType().GetTable(), in_pSource->GetType().GetSubType(lLayoutPath));
    std::pair<Mask, Mask> lMasks{Mask(lType), Mask(lType)};
    lMasks.first.CopySubMask(lAccesses.mRead, lLayoutPath, TypePath::kRootPath);
    lMasks.second.CopySubMask(lAccesses.mWrite, lLayoutPath, TypePath::kRootPath);
    const DataID lName = lParameters.at(in_rBindings.begin()->first)->GetName() + sharedstring("_mergedparams");
    auto* lMergedParameter = new ParameterData(lName, lNameText, lMasks, lType, in_pGraph);
    in_pGraph->AddParameter(lMergedParameter);
    lMergedParameter->mColor = EColor_None;

    for (const auto& [lIndex, lPath] : in_rBindings) {
        ParameterData* lParameter = lParameters.at(lIndex);
        // The connections are appended in binding order, below the place that the old parameter
        // takes in the new one. With layout path a, those of a parameter bound at a.b go under b.
        lMergedParameter->MoveConnections(*lParameter, lParameter->end(), lMergedParameter->end(), TypePath::kRootPath,
                                          TypePath::kRootPath, Below(lLayoutPath, lPath), true);
    }

    for (BindOperator* lCaller : in_rCallers) {
        const std::uint64_t lFirst = lCaller->GetFirstBindingIndex();
        // These masks come from the ports of this call, not from the parameters, so each call's
        // new port carries the accesses its own old ports had.
        std::pair<Mask, Mask> lPortMasks{Mask(lType), Mask(lType)};
        for (const auto& [lIndex, lPath] : in_rBindings) {
            const OperatorPort* lPort = lCaller->GetPorts()[lFirst + lIndex];
            Mask lScratch;
            AddReRootedMask(lPortMasks.first, lPort->GetReadMask(lScratch), TypePath::kRootPath, Below(lLayoutPath, lPath));
            AddReRootedMask(lPortMasks.second, lPort->GetWriteMask(lScratch), TypePath::kRootPath,
                            Below(lLayoutPath, lPath));
        }
        OperatorPort* lMergedPort = CreateOperatorPort("merged", lPortMasks, Mask(lType), lType);
        lMergedPort->SetOptional(true);
        // lNewIndex is the parameter count from before the merge, so the port goes behind the last
        // binding and lines up with the new parameter. With bindings from port 2 on and 3 of them,
        // it lands at position 5, and the old ports keep their indices.
        lCaller->InsertBindingPort(lCaller->GetPorts().begin() + static_cast<std::ptrdiff_t>(lFirst + lNewIndex),
                                   lMergedPort);

        std::vector<Connector*> lFeeding;
        for (const auto& lBinding : in_rBindings) {
            if (lBinding.first >= lCaller->GetNbBindings())
                throw std::runtime_error("paramit->first < pCurrBindOp->GetNbBindings()");
            lFeeding.push_back(lCaller->GetPorts()[lFirst + lBinding.first]->GetFirstDataConnector());
        }
        // The datum is looked up through this call's own ports. One connector is enough, as the
        // table grouped these bindings by their datum.
        Data* lFed = static_cast<DataConnector*>(lFeeding.front())->GetData();
        const Port::ConnectorRange lRun = FeedingRun(lFed, lFeeding);

        auto* lConnection = new Connection();
        // The new connector goes in front of the run. It takes over the place of the old accesses
        // in the datum's order, and the loop below, which starts at lRun.first, does not reach it.
        lFed->InsertConnector(lRun.first, lConnection->GetDataConnector(), lLayoutPath);
        lMergedPort->AppendConnector(lConnection->GetOperatorConnector(), TypePath::kRootPath);
        for (Port::iterator lOld = lRun.first; lOld != lRun.second;) {
            Connection* lOldConnection = (*lOld)->GetConnection();
            // The port end must be fetched while the data end is still at hand. Both ends leave
            // their ports before the connection is deleted, so neither port is left pointing at a
            // deleted connector.
            Connector* lPortEnd = (*lOld)->GetOppositeConnector();
            lOld = lFed->EraseConnector(lOld);
            lPortEnd->GetPort()->EraseConnector(lPortEnd->GetPosition());
            delete lOldConnection;
        }
    }
}

void ParameterOptimizer::DeleteParameters(Graph* in_pGraph, const std::vector<bool>& in_rMarks,
                                          const Callers& in_rCallers) {
    // The list may be longer than the marks, because the merged parameters stand behind the marked
    // range.
    if (in_pGraph->GetParameters().size() < in_rMarks.size())
        throw std::runtime_error("in_pGraph->GetParameters().size() >= in_rDeleteParamVec.size()");
    // Collected as pointers first, since deleting a parameter may shift the indices of those
    // behind it.
    std::vector<ParameterData*> lDeleted;
    for (std::size_t lIndex = 0; lIndex < in_rMarks.size(); ++lIndex)
        if (in_rMarks[lIndex])
            lDeleted.push_back(in_pGraph->GetParameters()[lIndex]);
    if (lDeleted.empty())
        return;
    for (ParameterData* lParameter : lDeleted)
        DeleteData(*in_pGraph, lParameter);
    for (BindOperator* lCaller : in_rCallers) {
        auto lPort = lCaller->GetPorts().begin() + static_cast<std::ptrdiff_t>(lCaller->GetFirstBindingIndex());
        // Each mark moves the iterator on by one old binding, whether the port is removed or kept,
        // so ports and parameters stay aligned. If 0 and 2 of four parameters were merged into
        // one, parameters 1 and 3 and the merged one remain, in that order, and so do their ports.
        for (const bool lMarked : in_rMarks)
            lPort = lMarked ? lCaller->RemovePort(lPort) : std::next(lPort);
    }
}

} // namespace quill::compiler::core
