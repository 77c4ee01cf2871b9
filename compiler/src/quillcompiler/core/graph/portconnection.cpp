// Connecting ports to data after a type check, at the writer or reader place in the access order.
#include "quillcompiler/core/graph/portconnection.h"

#include <iterator>
#include <map>
#include <stdexcept>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/values/typecompatibility.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// The operator port at the other end of a datum's connector; null when there is none.
const OperatorPort* OtherPort(const Connector* in_pConnector) {
    const DataConnector* lConnector = AsA<DataConnector>(in_pConnector);
    return lConnector != nullptr ? lConnector->GetOperatorPort() : nullptr;
}

// Where a connector of a port that writes the datum at in_rPath goes in the datum's list.
Port::iterator WriterPosition(Data& io_rData, const TypePath& in_rPath) {
    for (auto lIt = io_rData.begin(); lIt != io_rData.end(); ++lIt) {
        const OperatorPort* lOther = OtherPort(*lIt);
        if (lOther == nullptr)
            continue;
        const ETypePathRelation lRelation = (*lIt)->GetPath().Compare(in_rPath);
        const bool lOverlaps = lRelation == ETypePathRelation_Inside || lRelation == ETypePathRelation_Equal ||
                               lRelation == ETypePathRelation_Contains;
        if (lOther->GetReadLevel() != EAccessLevel_None && lOverlaps)
            return lIt;
        if (lOther->GetWriteLevel() != EAccessLevel_None && lRelation == ETypePathRelation_Inside)
            return lIt;
    }
    return io_rData.end();
}

} // namespace

Type TypeAtPath(const Port& in_rPort, const TypePath& in_rPath) {
    const Type& lType = in_rPort.GetType();
    return in_rPath.IsEmpty() ? lType : Type(lType.GetTable(), lType.GetSubType(in_rPath));
}

bool ConnectPort(const HOperatorPort& in_port, const HData& in_data, const TypePath& in_rPortPath,
                 const TypePath& in_rDataPath) {
    if (!in_port || !in_data)
        return false;
    const bool lWrites = in_port.Get()->GetWriteLevel() != EAccessLevel_None;
    Data& lData = *in_data.Get();
    return ConnectPortAt(in_port, in_data, in_rPortPath, in_rDataPath,
                         lWrites ? WriterPosition(lData, in_rDataPath) : lData.end());
}

bool ConnectPortAt(const HOperatorPort& in_port, const HData& in_data, const TypePath& in_rPortPath,
                   const TypePath& in_rDataPath, Port::iterator in_position) {
    if (!in_port || !in_data)
        return false;
    OperatorPort& lPort = *in_port.Get();
    Data& lData = *in_data.Get();
    const bool lReads = lPort.GetReadLevel() != EAccessLevel_None;
    const bool lWrites = lPort.GetWriteLevel() != EAccessLevel_None;
    if (!AreTypesCompatible(TypeAtPath(lData, in_rDataPath), TypeAtPath(lPort, in_rPortPath), lReads, lWrites))
        throw CompilerError("Cannot perform connection", lData.GetName());

    auto* lConnection = new Connection();
    try {
        lData.InsertConnector(in_position, lConnection->GetDataConnector(), in_rDataPath);
        lPort.AppendConnector(lConnection->GetOperatorConnector(), in_rPortPath);
    } catch (...) {
        Connection::Disconnect(lConnection);
        delete lConnection;
        throw;
    }
    return true;
}

std::vector<Port::iterator> WriterPositions(Data& io_rData, const std::vector<TypePath>& in_rPaths) {
    // The paths still without a connector that stops them, in path order, where the paths inside
    // a path directly follow it.
    std::map<TypePath, std::size_t> lOpen;
    for (std::size_t i = 0; i < in_rPaths.size(); ++i)
        if (!lOpen.emplace(in_rPaths[i], i).second)
            throw std::runtime_error("the paths are distinct");
    for (auto lIt = lOpen.begin(); lIt != lOpen.end() && std::next(lIt) != lOpen.end(); ++lIt)
        if (lIt->first.IsPrefixOf(std::next(lIt)->first))
            throw std::runtime_error("the paths do not nest");

    std::vector<Port::iterator> lPositions(in_rPaths.size(), io_rData.end());
    for (auto lIt = io_rData.begin(); lIt != io_rData.end() && !lOpen.empty(); ++lIt) {
        const OperatorPort* lOther = OtherPort(*lIt);
        if (lOther == nullptr)
            continue;
        const bool lReads = lOther->GetReadLevel() != EAccessLevel_None;
        const bool lWrites = lOther->GetWriteLevel() != EAccessLevel_None;
        const TypePath& lPath = (*lIt)->GetPath();
        // The open path equal to or containing the connector's is the last one not after it: any
        // open path between the two would nest in it.
        auto lNext = lOpen.upper_bound(lPath);
        if (lNext != lOpen.begin()) {
            const auto lEnclosing = std::prev(lNext);
            const ETypePathRelation lRelation = lPath.Compare(lEnclosing->first);
            if ((lRelation == ETypePathRelation_Equal && lReads) ||
                (lRelation == ETypePathRelation_Inside && (lReads || lWrites))) {
                lPositions[lEnclosing->second] = lIt;
                lOpen.erase(lEnclosing);
            }
        }
        // A reader also stops the open paths inside its own, which follow it.
        while (lReads && lNext != lOpen.end() && lNext->first.Compare(lPath) == ETypePathRelation_Inside) {
            lPositions[lNext->second] = lIt;
            lNext = lOpen.erase(lNext);
        }
    }
    return lPositions;
}

} // namespace quill::compiler::core
