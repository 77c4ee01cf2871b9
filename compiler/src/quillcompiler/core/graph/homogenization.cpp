// Splitting a datum shared by a bound graph and its outer graph by copy, reference or port.
#include "quillcompiler/core/graph/homogenization.h"

#include <stdexcept>

#include "quillcompiler/core/graph/badconnections.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/externalreferences.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/segregation.h"

namespace quill::compiler::core {

namespace {

// A clone of the datum in the bound graph takes over the bound graph's connectors.
void MakePrivateCopy(Data& io_rData, Graph& io_rBound) {
    Data* lCopy = io_rData.Clone();
    io_rBound.AddContainedData(lCopy);
    // Only the connectors owned by the bound graph move; those of the outer graph stay on the
    // original datum.
    MoveOwnerConnectors(&io_rData, lCopy, &io_rBound);
}

// What the connectors of the run read (before the run writes it) and write, in list order.
PortionsAccessed AccessesOf(const Type& in_rType, Port::iterator in_first, Port::iterator in_end) {
    PortionsAccessed lResult = NoPortions(in_rType);
    for (; in_first != in_end; ++in_first) {
        const PortionsAccessed lAccess = Connector::GetPortionsAccessed(static_cast<const DataConnector*>(*in_first));
        Mask lReads = lAccess.mReads;
        // Reads already covered by earlier writes of the run need nothing from before it. If the
        // first connector writes a and the second reads a and b, only b is added to mReads.
        // Subtracting before this connector's own writes are merged keeps a portion that it both
        // reads and writes as a read.
        lReads.Subtract(lResult.mWrites);
        lResult.mReads.Merge(lReads);
        lResult.mWrites.Merge(lAccess.mWrites);
    }
    return lResult;
}

} // namespace

RewriteOutcome HomogenizeSharedData(Graph* io_pGraph, Graph* io_pBound, Operator* io_pBindOperator, Data* io_pData,
                                    const Mask& in_rResult, bool in_bAllowTemporary, std::uint64_t in_uContext) {
    Data& lData = *io_pData;
    const Type& lType = lData.GetType();

    PortionsAccessed lBefore = NoPortions(lType);
    PortionsAccessed lAfter = NoPortions(lType);
    PortionsAccessed lInside = NoPortions(lType);
    const bool lIsParameter = IsA<ParameterData>(&lData);
    Mask lScratch;
    // Outside code counts as an accessor as well: what it may write is treated as written before
    // the bound graph, and what it may read as read after it.
    if (lIsParameter || lData.GetExternalWriteLevel() != EAccessLevel_None)
        lBefore.mWrites.Merge(lData.GetExternalWriteMask(lScratch));
    if (lIsParameter || lData.GetExternalReadLevel() != EAccessLevel_None)
        lAfter.mReads.Merge(lData.GetExternalReadMask(lScratch));
    lAfter.mReads.Merge(in_rResult);

    Port::ConnectorRange lFirstRun;
    Port::ConnectorRange lSecondRun;
    const CSharedDataHomogenizationRule lRule(io_pBound);
    SegregateConnectors(&lData, lFirstRun, lSecondRun, lRule, &lInside, &lBefore, &lAfter);

    // Connectors left between the two runs are interleaved accesses that must be repaired before
    // the datum can be split. If that fails, the outcome is returned before any copy or reference
    // is made here.
    if (lFirstRun.second != lSecondRun.first) {
        RewriteOutcome lOutcome = FixBadConnections(io_pGraph, &lData, {lFirstRun.second, lSecondRun.first}, io_pBound,
                                                    io_pBindOperator, in_uContext);
        if (!lOutcome)
            return lOutcome;
        // The masks from the segregation predate the repair, so they are computed again over the
        // whole span from the start of the first run to the end of the second.
        lInside = AccessesOf(lType, lFirstRun.first, lSecondRun.second);
    }

    const bool lWritesNeededAfter = lInside.mWrites.Intersects(lAfter.mReads);
    // A private copy is enough when no value crosses the border. If the bound graph only writes a
    // and only b is read afterwards, the masks don't meet and the datum is cloned; if a is read
    // afterwards, the write must reach the outer datum and a later branch applies. A non-zero
    // reference count rules this out too.
    if (!lWritesNeededAfter && !lInside.mReads.Intersects(lBefore.mWrites) && lData.GetReferenceCount() == 0) {
        if (lInside.mReads.empty() && lInside.mWrites.empty())
            throw std::runtime_error("!lPortionsAccessed.empty()");
        MakePrivateCopy(lData, *io_pBound);
    } else if (auto* lGraph = AsA<Graph>(&lData)) {
        if (!lInside.mWrites.empty())
            throw std::runtime_error("lPortionsAccessed.mWrites.empty()");
        auto* lReference = new ExternalDataReference(lGraph->GetName() + sharedstring("constref"), lGraph, io_pBound);
        MoveOwnerConnectors(lGraph, lReference, io_pBound);
    } else if (IsA<ConstantData>(&lData)) {
        // Reached by constants that failed the test above. Graph is itself a kind of ConstantData,
        // so the graph branch has to be tested before this one, or graphs would be cloned here.
        MakePrivateCopy(lData, *io_pBound);
    } else {
        Port::ConnectorRange lRun{lFirstRun.first, lSecondRun.second};
        CreateExternalReferences(io_pBound, io_pBindOperator, &lData, lInside, in_rResult, lWritesNeededAfter,
                                 in_bAllowTemporary, lRun);
    }
    return RewriteOutcome::Success();
}

} // namespace quill::compiler::core
