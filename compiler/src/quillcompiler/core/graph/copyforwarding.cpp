// Forwarding a copy's neighbouring accesses from its source to its target or back.
#include "quillcompiler/core/graph/copyforwarding.h"

#include <iterator>

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

namespace {

EAccessLevel ReadLevelOf(const Connector* in_pConnector) {
    const OperatorPort* lPort = static_cast<const DataConnector*>(in_pConnector)->GetOperatorPort();
    return lPort != nullptr ? lPort->GetReadLevel() : EAccessLevel_None;
}

EAccessLevel WriteLevelOf(const Connector* in_pConnector) {
    const OperatorPort* lPort = static_cast<const DataConnector*>(in_pConnector)->GetOperatorPort();
    return lPort != nullptr ? lPort->GetWriteLevel() : EAccessLevel_None;
}

// Moves the connector at in_position of in_rFrom before in_destination of in_rTo, its path
// in_rFromPrefix + rest becoming in_rToPrefix + rest; returns the entry after it in in_rFrom.
Port::iterator Reattach(Data& io_rFrom, Port::iterator in_position, Data& io_rTo, Port::iterator in_destination,
                        const TypePath& in_rFromPrefix, const TypePath& in_rToPrefix) {
    Connector* lConnector = *in_position;
    const TypePath lPath = in_rToPrefix + in_rFromPrefix.StripPrefix(lConnector->GetPath());
    const Port::iterator lNext = io_rFrom.EraseConnector(in_position);
    io_rTo.InsertConnector(in_destination, lConnector, lPath);
    return lNext;
}

} // namespace

bool TryForwardConnections(Graph& io_rGraph, DataConnector* in_pSourceEnd, DataConnector* in_pTargetEnd) {
    return TryForwardEarlierConnections(io_rGraph, in_pSourceEnd, in_pTargetEnd) ||
           TryForwardLaterConnections(io_rGraph, in_pSourceEnd, in_pTargetEnd);
}

bool TryForwardEarlierConnections(Graph& /*io_rGraph*/, DataConnector* in_pSourceEnd, DataConnector* in_pTargetEnd) {
    Data& lSource = *in_pSourceEnd->GetData();
    Data& lTarget = *in_pTargetEnd->GetData();
    if (lSource.IsMemberData() || lSource.GetExternalReadLevel() != EAccessLevel_None ||
        lSource.GetExternalWriteLevel() != EAccessLevel_None)
        return false;
    const Port::iterator lCopy = in_pSourceEnd->GetPosition();
    if (lCopy == lSource.begin())
        return false;
    const TypePath p1 = in_pSourceEnd->GetPath();
    for (Port::iterator lLater = std::next(lCopy); lLater != lSource.end(); ++lLater)
        if ((*lLater)->GetPath().Overlaps(p1))
            return false;
    for (Port::iterator lEarlier = lCopy; lEarlier != lSource.begin();) {
        --lEarlier;
        if ((*lEarlier)->GetPath().Compare(p1) == ETypePathRelation_Contains || ReadLevelOf(*lEarlier) != EAccessLevel_None)
            return false;
    }
    const TypePath p2 = in_pTargetEnd->GetPath();
    for (Port::iterator lEarlier = lSource.begin(); lEarlier != lCopy;) {
        if (p1.IsPrefixOf((*lEarlier)->GetPath()))
            lEarlier = Reattach(lSource, lEarlier, lTarget, in_pTargetEnd->GetPosition(), p1, p2);
        else
            ++lEarlier;
    }
    return true;
}

bool TryForwardLaterConnections(Graph& /*io_rGraph*/, DataConnector* in_pSourceEnd, DataConnector* in_pTargetEnd) {
    Data& lSource = *in_pSourceEnd->GetData();
    Data& lTarget = *in_pTargetEnd->GetData();
    if (lTarget.IsMemberData() || lTarget.GetExternalReadLevel() != EAccessLevel_None)
        return false;
    const Port::iterator lCopy = in_pTargetEnd->GetPosition();
    const TypePath p2 = in_pTargetEnd->GetPath();
    for (Port::iterator lLater = std::next(lCopy); lLater != lTarget.end(); ++lLater)
        if (WriteLevelOf(*lLater) != EAccessLevel_None || (*lLater)->GetPath().Compare(p2) == ETypePathRelation_Contains)
            return false;
    const TypePath p1 = in_pSourceEnd->GetPath();
    for (Port::iterator lLater = std::next(lCopy); lLater != lTarget.end();) {
        if (p2.IsPrefixOf((*lLater)->GetPath()))
            lLater = Reattach(lTarget, lLater, lSource, in_pSourceEnd->GetPosition(), p2, p1);
        else
            ++lLater;
    }
    return true;
}

} // namespace quill::compiler::core
