// Moving other graphs' connectors off a datum onto temporaries joined by copies.
#include "quillcompiler/core/graph/badconnections.h"

#include <string>

#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/homogenization.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/segregation.h"

namespace quill::compiler::core {

namespace {

// Walks a range of a datum's connectors and moves each run of connectors from outside the owner
// graph onto a new temporary, joined to the datum by copies. One pass alternates between skipping
// the owner's connectors, gathering a run that only reads or only writes, and relocating that run.
// The same iterator drives all three steps. Groups rewritten before a failure stay rewritten.
std::string NameOf(const Data* in_pData) {
    return in_pData != nullptr ? static_cast<const std::string&>(in_pData->GetName().GetCompilerTag("|"))
                               : std::string("<none>");
}

// A connector without an operator counts as foreign, so it is gathered and moved like those of
// other graphs.
bool BelongsTo(const Connector* in_pConnector, const Graph* in_pOwner) {
    const Operator* lOperator = OperatorOf(in_pConnector);
    return lOperator != nullptr && lOperator->GetGraph() == in_pOwner;
}

} // namespace

RewriteOutcome FixBadConnections(Graph* io_pGraph, Data* io_pData, Port::ConnectorRange in_range, Graph* io_pOwner,
                                 Operator* io_pOperator, std::uint64_t in_uContext) {
    Data& lData = *io_pData;
    const Type& lType = lData.GetType();
    Port::iterator lPosition = in_range.first;
    while (lPosition != in_range.second) {
        if (BelongsTo(*lPosition, io_pOwner)) {
            ++lPosition;
            continue;
        }
        // Gather consecutive foreign connectors that together only read or only write.
        PortionsAccessed lRun = NoPortions(lType);
        const Port::iterator lRunStart = lPosition;
        for (; lPosition != in_range.second && !BelongsTo(*lPosition, io_pOwner); ++lPosition) {
            const PortionsAccessed lAccess =
                Connector::GetPortionsAccessed(static_cast<const DataConnector*>(*lPosition));
            // The extended access is tried on a copy, so a connector that does not fit leaves lRun
            // as it was. Reads of portions the run has already written are dropped, since they see
            // the run's own value: a write of x followed by a read of x stays a write-only run,
            // while a read of x followed by a write of x ends the run before the write, which then
            // starts the next one.
            PortionsAccessed lCandidate = lRun;
            Mask lReads = lAccess.mReads;
            lReads.Subtract(lRun.mWrites);
            lCandidate.mReads.Merge(lReads);
            lCandidate.mWrites.Merge(lAccess.mWrites);
            if (!lCandidate.mReads.empty() && !lCandidate.mWrites.empty())
                break;
            lRun = std::move(lCandidate);
        }
        // No progress means the first connector reads and writes by itself, as lRun was still
        // empty; without this exit the outer loop would never end.
        if (lPosition == lRunStart) {
            const Operator* lForeign = OperatorOf(*lRunStart);
            return RewriteOutcome::Failure("Cannot separate the accesses of " + NameOf(&lData) + " by " +
                                           NameOf(io_pOwner) + ": " + NameOf(lForeign) +
                                           " reads and writes it between them");
        }

        auto* lTemp = new Data(lData.GetName() + sharedstring("_temp_"), lType, io_pGraph);
        Port::ConnectorRange lCopies;
        if (!lRun.mReads.empty())
            InsertPortionCopies(*io_pOwner, lCopies, true, lRun.mReads, "_badconnfix_read_", &lData, lRunStart, lTemp,
                                lTemp->end(), TypePath::kRootPath, TypePath::kRootPath);
        for (Port::iterator lMoved = lRunStart; lMoved != lPosition;) {
            Connector* lConnector = *lMoved;
            const TypePath lPath = lConnector->GetPath();
            // The erase yields the next position to move, since lMoved itself is gone from the
            // list.
            lMoved = lData.EraseConnector(lMoved);
            lTemp->AppendConnector(lConnector, lPath);
        }
        if (!lRun.mWrites.empty())
            InsertPortionCopies(*io_pOwner, lCopies, false, lRun.mWrites, "_badconnfix_write_", &lData, lPosition,
                                lTemp, lTemp->end(), TypePath::kRootPath, TypePath::kRootPath);
        if (!lRun.mReads.empty() || !lRun.mWrites.empty()) {
            RewriteOutcome lOutcome =
                HomogenizeSharedData(io_pGraph, io_pOwner, io_pOperator, lTemp, Mask(lType), false, in_uContext);
            if (!lOutcome)
                return lOutcome;
        }
    }
    return RewriteOutcome::Success();
}

} // namespace quill::compiler::core
