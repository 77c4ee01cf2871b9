// Reordering a datum's connectors so the accepted ones stand together, swapping only non-conflicting ones.
#include "quillcompiler/core/graph/segregation.h"

#include <iterator>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

namespace {

// Gathers the connectors of a datum that a rule accepts into at most two runs, while two accesses
// where one writes what the other touches keep their order. The list is edited in place by erasing
// and reinserting, so iterators to the other connectors have to survive each move.
// SegregateConnectors walks forward to build the leading run, then backward over the rest to build
// the trailing one, testing each candidate against masks of what it would pass.
// FindAcceptedConnectorRun just looks, and MoveOwnerConnectors transfers connectors between data
// without a conflict test.
PortionsAccessed PortionsOf(const Connector* in_pConnector) {
    return Connector::GetPortionsAccessed(static_cast<const DataConnector*>(in_pConnector));
}

void AddTo(PortionsAccessed* io_pInto, const PortionsAccessed& in_rAdded) {
    if (io_pInto != nullptr)
        AddPortions(*io_pInto, in_rAdded);
}

// Moves the connector at in_position before in_destination, keeping its path; returns its new
// position.
Port::iterator MoveBefore(Data& io_rData, Port::iterator in_position, Port::iterator in_destination) {
    // The erase comes first, so in_destination must not be in_position; the path is read
    // beforehand because the connector is inserted again with it.
    Connector* lConnector = *in_position;
    const TypePath lPath = lConnector->GetPath();
    io_rData.EraseConnector(in_position);
    return io_rData.InsertConnector(in_destination, lConnector, lPath);
}

} // namespace

bool CSharedDataHomogenizationRule::Accepts(const Connector* in_pConnector) const {
    // The owner is compared by pointer; a data end with no operator behind it is rejected.
    const Operator* lOperator = OperatorOf(in_pConnector);
    return lOperator != nullptr && lOperator->GetGraph() == mOwner;
}

Operator* OperatorOf(const Connector* in_pConnector) {
    if (in_pConnector == nullptr)
        return nullptr;
    const Connector* lFar = in_pConnector->GetOppositeConnector();
    if (lFar == nullptr || !lFar->IsAttached())
        return nullptr;
    // The cast is unchecked and relies on in_pConnector being the data end, so that the far port
    // belongs to an operator.
    return static_cast<const OperatorPort*>(lFar->GetPort())->GetOperator();
}

bool Conflict(const PortionsAccessed& in_rX, const PortionsAccessed& in_rY) {
    return in_rX.mReads.Intersects(in_rY.mWrites) || in_rX.mWrites.Intersects(in_rY.mWrites) ||
           in_rX.mWrites.Intersects(in_rY.mReads);
}

PortionsAccessed NoPortions(const Type& in_rType) { return PortionsAccessed{Mask(in_rType), Mask(in_rType)}; }

void AddPortions(PortionsAccessed& io_rInto, const PortionsAccessed& in_rAdded) {
    io_rInto.mReads.Merge(in_rAdded.mReads);
    io_rInto.mWrites.Merge(in_rAdded.mWrites);
}

bool FindAcceptedConnectorRun(Port& io_rPort, const Data::CHomogenizingRule& in_rRule,
                              Port::ConnectorRange& out_rBefore, Port::ConnectorRange& out_rRun) {
    Port::iterator lFirst = io_rPort.begin();
    while (lFirst != io_rPort.end() && !in_rRule.Accepts(*lFirst))
        ++lFirst;
    Port::iterator lAfter = lFirst;
    while (lAfter != io_rPort.end() && in_rRule.Accepts(*lAfter))
        ++lAfter;
    // With R A A R (A accepted) the run covers positions 1 and 2 and the result is true; with R A
    // R A it is position 1 alone and the result is false. The ranges are set in both cases.
    out_rBefore = {lFirst, lFirst};
    out_rRun = {lFirst, lAfter};
    for (Port::iterator lRest = lAfter; lRest != io_rPort.end(); ++lRest)
        if (in_rRule.Accepts(*lRest))
            return false;
    return true;
}

void SegregateConnectors(Data* io_pData, Port::ConnectorRange& out_rFirstRun, Port::ConnectorRange& out_rSecondRun,
                         const Data::CHomogenizingRule& in_rRule, PortionsAccessed* in_pAccepted,
                         PortionsAccessed* in_pBefore, PortionsAccessed* in_pAfter) {
    Data& lData = *io_pData;
    const Type& lType = lData.GetType();

    // First pass, forward: gather run 1 at the first accepted connector.
    Port::iterator lPosition = lData.begin();
    for (; lPosition != lData.end() && !in_rRule.Accepts(*lPosition); ++lPosition)
        AddTo(in_pBefore, PortionsOf(*lPosition));
    if (lPosition == lData.end()) {
        out_rFirstRun = {lData.end(), lData.end()};
        out_rSecondRun = out_rFirstRun;
        return;
    }

    PortionsAccessed lRun = NoPortions(lType);
    // Collects what the connectors left between run 1 and the current position access; a later
    // connector must not conflict with it to move left.
    PortionsAccessed lStanding = NoPortions(lType);
    auto lJoinForward = [](PortionsAccessed& io_rRun, const PortionsAccessed& in_rAdded) {
        Mask lReads = in_rAdded.mReads;
        // A read of a portion the run has already written does not see the value from before the
        // run, so it is dropped. Conflict detection loses nothing, since a foreign write to that
        // portion still meets the run's own write.
        lReads.Subtract(io_rRun.mWrites);
        io_rRun.mReads.Merge(lReads);
        io_rRun.mWrites.Merge(in_rAdded.mWrites);
    };

    const Port::iterator lRunStart = lPosition;
    Port::iterator lRunLast = lPosition;
    lJoinForward(lRun, PortionsOf(*lPosition));
    bool lSomethingStands = false;
    for (++lPosition; lPosition != lData.end();) {
        const PortionsAccessed lPortions = PortionsOf(*lPosition);
        if (in_rRule.Accepts(*lPosition)) {
            if (!lSomethingStands) {
                // Rejected connectors met so far were moved before the run, so this one already
                // follows lRunLast and needs no move.
                lRunLast = lPosition++;
                lJoinForward(lRun, lPortions);
            } else if (!Conflict(lPortions, lStanding)) {
                // Saved first because the move erases lPosition. The destination is a standing
                // connector, hence never the one being moved.
                const Port::iterator lNext = std::next(lPosition);
                lRunLast = MoveBefore(lData, lPosition, std::next(lRunLast));
                lJoinForward(lRun, lPortions);
                lPosition = lNext;
            } else {
                // A blocked accepted connector becomes an obstacle for those after it; the second
                // pass may still gather it into run 2.
                AddPortions(lStanding, lPortions);
                AddTo(in_pAccepted, lPortions);
                ++lPosition;
            }
        } else if (!Conflict(lPortions, lRun) && !Conflict(lPortions, lStanding)) {
            // Moving left passes the run and all that stands, so both were tested. From A1 R1 A2,
            // a free R1 gives R1 A1 A2; an R1 that conflicts with A1 alone stands, and A2 moves to
            // give A1 A2 R1. Inserting right before lRunStart keeps the moved ones in order.
            const Port::iterator lNext = std::next(lPosition);
            MoveBefore(lData, lPosition, lRunStart);
            AddTo(in_pBefore, lPortions);
            lPosition = lNext;
        } else {
            lSomethingStands = true;
            AddPortions(lStanding, lPortions);
            ++lPosition;
        }
    }
    AddTo(in_pAccepted, lRun);

    // Second pass, backward down to the end of run 1: gather run 2 at the last accepted connector.
    Port::iterator lBack = std::prev(lData.end());
    for (; lBack != lRunLast && !in_rRule.Accepts(*lBack); --lBack)
        AddTo(in_pAfter, PortionsOf(*lBack));
    if (lBack == lRunLast) {
        out_rFirstRun = {lRunStart, std::next(lRunLast)};
        out_rSecondRun = {out_rFirstRun.second, out_rFirstRun.second};
        return;
    }

    PortionsAccessed lRun2 = NoPortions(lType);
    PortionsAccessed lStanding2 = NoPortions(lType);
    auto lJoinBackward = [](PortionsAccessed& io_rRun, const PortionsAccessed& in_rAdded) {
        // The added connector precedes the run here, so its writes hide the run's reads of those
        // portions. Its own reads are merged afterwards, or its own writes would hide them too.
        io_rRun.mReads.Subtract(in_rAdded.mWrites);
        io_rRun.mReads.Merge(in_rAdded.mReads);
        io_rRun.mWrites.Merge(in_rAdded.mWrites);
    };

    const Port::iterator lRun2Last = lBack;
    Port::iterator lRun2First = lBack;
    lJoinBackward(lRun2, PortionsOf(*lBack));
    lSomethingStands = false;
    for (--lBack; lBack != lRunLast;) {
        const PortionsAccessed lPortions = PortionsOf(*lBack);
        const Port::iterator lPrevious = std::prev(lBack);
        if (in_rRule.Accepts(*lBack)) {
            if (!lSomethingStands) {
                lRun2First = lBack;
                lJoinBackward(lRun2, lPortions);
            } else if (!Conflict(lPortions, lStanding2)) {
                lRun2First = MoveBefore(lData, lBack, lRun2First);
                lJoinBackward(lRun2, lPortions);
            } else {
                AddPortions(lStanding2, lPortions);
                AddTo(in_pAccepted, lPortions);
            }
        } else if (!Conflict(lPortions, lRun2) && !Conflict(lPortions, lStanding2)) {
            // Each one goes right behind lRun2Last, in front of those moved there earlier, which
            // keeps their order in a backward walk.
            MoveBefore(lData, lBack, std::next(lRun2Last));
            AddTo(in_pAfter, lPortions);
        } else {
            lSomethingStands = true;
            AddPortions(lStanding2, lPortions);
        }
        lBack = lPrevious;
    }
    if (in_pAccepted != nullptr) {
        Mask lReads = lRun2.mReads;
        lReads.Subtract(in_pAccepted->mWrites);
        in_pAccepted->mReads.Merge(lReads);
        in_pAccepted->mWrites.Merge(lRun2.mWrites);
    }
    // The end of run 1 is computed this late because the second pass may have moved the connector
    // behind it.
    out_rFirstRun = {lRunStart, std::next(lRunLast)};
    out_rSecondRun = {lRun2First, std::next(lRun2Last)};
}

void MoveOwnerConnectors(Data* io_pFrom, Data* io_pTo, const Graph* in_pOwner) {
    // The two data must differ: a connector appended to the list being walked would be met again
    // without end.
    for (Port::iterator lPosition = io_pFrom->begin(); lPosition != io_pFrom->end();) {
        const Operator* lOperator = OperatorOf(*lPosition);
        if (lOperator == nullptr || lOperator->GetGraph() != in_pOwner) {
            ++lPosition;
            continue;
        }
        Connector* lConnector = *lPosition;
        const TypePath lPath = lConnector->GetPath();
        lPosition = io_pFrom->EraseConnector(lPosition);
        io_pTo->AppendConnector(lConnector, lPath);
    }
}

} // namespace quill::compiler::core
