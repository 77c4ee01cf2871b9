// Finding and reporting the portions of data read before anything supplies them.
#include "quillcompiler/core/graph/validation.h"

#include <list>
#include <string>

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"

namespace quill::compiler::core {

namespace {

constexpr std::int32_t kSuccess = 0;
constexpr std::int32_t kFailure = -1;

// The portions of the datum that are read before anything supplies them.
Mask CollectUnsupplied(const Data& in_rData) {
    const Type& lType = in_rData.GetType();
    Mask lUnsupplied(lType);
    Mask lScratch;
    // What comes from outside the graph or from the datum's type counts as supplied before the
    // first connector is looked at.
    Mask lSupplied = in_rData.GetExternalWriteMask(lScratch);
    lSupplied.Merge(in_rData.GetSpecialKindMask(lScratch));
    // The order of the connector list stands for the order of access, so a write helps only the
    // reads after it. For the list write x, read {x, y}, write y, the read leaves y in
    // lUnsupplied, and the later write of y does not take it out again.
    for (const Connector* lConnector : in_rData) {
        const DataConnector* lDataEnd = AsA<DataConnector>(lConnector);
        if (lDataEnd == nullptr)
            continue;
        const PortionsAccessed lAccess = Connector::GetPortionsAccessed(lDataEnd);
        if (!lAccess.mReads.GetType().IsDefined() || !lAccess.mWrites.GetType().IsDefined())
            continue;
        // The reads are tested before the same connector's writes are merged, so a port that both
        // reads and writes a portion does not supply its own read.
        Mask lRead = lAccess.mReads;
        lRead.Subtract(lSupplied);
        lUnsupplied.Merge(lRead);
        lSupplied.Merge(lAccess.mWrites);
    }
    // The caller reads after the last connector, so each write merged from the list counts for it.
    Mask lCallerReads = in_rData.GetExternalReadMask(lScratch);
    if (lCallerReads.GetType().IsDefined()) {
        lCallerReads.Subtract(lSupplied);
        lUnsupplied.Merge(lCallerReads);
    }
    if (!lUnsupplied.empty())
        lUnsupplied.Subtract(in_rData.GetSpecialKindMask(lScratch));
    return lUnsupplied;
}

} // namespace

std::int32_t ValidateAllDataInitialized(const Graph& in_rGraph, const IFrontEnd* in_pNames, ErrorReporter* in_pReporter) {
    bool lOk = true;
    for (const auto& [lName, lData] : in_rGraph.GetContainedData()) {
        if (lData == nullptr || IsA<ConstantData>(lData) || IsA<GraphDataInstance>(lData))
            continue;
        // Without a type there are no portions to tell apart.
        if (!lData->GetType().IsDefined())
            continue;
        const Mask lUnsupplied = CollectUnsupplied(*lData);
        if (lUnsupplied.empty())
            continue;
        // The walk goes on after a failure, so one call can report each datum with an unsupplied
        // portion; the result is a failure even when there is nowhere to report it.
        lOk = false;
        if (in_pNames == nullptr || in_pReporter == nullptr)
            continue;
        const std::string lNodeName = in_pNames->GetUserFriendlyName(lName, "|", false);
        for (const auto& lEntry : lUnsupplied)
            in_pReporter->Report(ErrorReporter::ELevel_Error,
                                 "Disconnected input for port <" + lEntry.first.ToString() + "> node " + lNodeName);
    }
    return lOk ? kSuccess : kFailure;
}

std::int32_t ValidateRecursivelyAllDataInitialized(Graph* in_pRoot, const IFrontEnd* in_pNames,
                                                   ErrorReporter* in_pReporter) {
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pRoot, lGraphs);
    for (const Graph* lGraph : lGraphs) {
        const std::int32_t lResult = ValidateAllDataInitialized(*lGraph, in_pNames, in_pReporter);
        if (lResult < 0)
            return lResult;
    }
    return kSuccess;
}

} // namespace quill::compiler::core
