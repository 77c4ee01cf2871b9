/*
 * Joins operator ports to data with new connections and decides where each one goes in the datum's
 * connector list, whose order stands for the order of access. ConnectPort compares the types at
 * the two paths, lets WriterPosition choose the place of a writer, then attaches the data end
 * before the operator end. A failed type check throws before the connection is allocated, so both
 * lists are unchanged.
 */
#include "quillcompiler/core/portconnection.h"

#include "quillcompiler/core/connection.h"
#include "quillcompiler/core/typecompatibility.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// Where a connector of a port that writes the datum at in_rPath goes in the datum's list.
Port::iterator WriterPosition(Data& io_rData, const TypePath& in_rPath) {
    for (auto lIt = io_rData.begin(); lIt != io_rData.end(); ++lIt) {
        const DataConnector* lConnector = AsA<DataConnector>(*lIt);
        const OperatorPort* lOther = lConnector != nullptr ? lConnector->GetOperatorPort() : nullptr;
        if (lOther == nullptr)
            continue;
        const ETypePathRelation lRelation = lConnector->GetPath().Compare(in_rPath);
        const bool lOverlaps = lRelation == ETypePathRelation_Inside || lRelation == ETypePathRelation_Equal ||
                               lRelation == ETypePathRelation_Contains;
        if (lOther->GetReadLevel() != EAccessLevel_None && lOverlaps)
            return lIt;
        // A narrower write must stay behind the new one: a write of a placed after a write of a.x
        // would overwrite it. A write of the same portion does not stop the scan, so the new
        // writer comes after it.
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
    OperatorPort& lPort = *in_port.Get();
    Data& lData = *in_data.Get();
    const bool lReads = lPort.GetReadLevel() != EAccessLevel_None;
    const bool lWrites = lPort.GetWriteLevel() != EAccessLevel_None;
    if (!AreTypesCompatible(TypeAtPath(lData, in_rDataPath), TypeAtPath(lPort, in_rPortPath), lReads, lWrites))
        throw CompilerError("Cannot perform connection", lData.GetName());

    const Port::iterator lPosition = lWrites ? WriterPosition(lData, in_rDataPath) : lData.end();
    auto* lConnection = new Connection();
    try {
        lData.InsertConnector(lPosition, lConnection->GetDataConnector(), in_rDataPath);
        lPort.AppendConnector(lConnection->GetOperatorConnector(), in_rPortPath);
    } catch (...) {
        // Either end may already be in a port's list, so the connection is taken out before it is
        // deleted; otherwise a list would keep a dangling connector.
        Connection::Disconnect(lConnection);
        delete lConnection;
        throw;
    }
    return true;
}

} // namespace quill::compiler::core
