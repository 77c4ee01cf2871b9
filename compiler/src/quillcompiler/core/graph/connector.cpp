// Connectors: attaching, detaching, and the portions of a datum a connection reads and writes.
#include "quillcompiler/core/graph/connector.h"

#include <cassert>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

namespace {

// What the operator port at the other end of in_pConnector reads (in_bWrite false) or writes of
// the datum, re-rooted at the connector's path.
Mask PortionOf(const DataConnector* in_pConnector, bool in_bWrite) {
    // A null or detached connector has no datum whose type could shape the mask, so the result is
    // an untyped Mask().
    if (in_pConnector == nullptr || !in_pConnector->IsAttached())
        return Mask();
    const Type& lDataType = in_pConnector->GetPort()->GetType();
    const Connector* lFar = in_pConnector->GetOppositeConnector();
    // With the far end detached nothing is accessed, but the datum is known, so the empty mask
    // still carries its type.
    if (lFar == nullptr || !lFar->IsAttached())
        return Mask(lDataType);
    const OperatorPort* lPort = static_cast<const OperatorPort*>(lFar->GetPort());
    switch (in_bWrite ? lPort->GetWriteLevel() : lPort->GetReadLevel()) {
    case EAccessLevel_None:
        return Mask(lDataType);
    // Whole access covers just the sub-element this connection addresses: the entire datum for an
    // empty path, otherwise the single path held by this end.
    case EAccessLevel_Whole: {
        if (in_pConnector->GetPath().IsEmpty())
            return Mask(lDataType, true);
        Mask lResult(lDataType);
        lResult.Add(in_pConnector->GetPath());
        return lResult;
    }
    default: {
        // The port may build its mask in lScratch, so lScratch has to outlive lPortMask. The two
        // ends can address different depths, hence the re-rooting: with the operator end at its
        // root and this end at a, a port path x becomes a.x.
        Mask lScratch;
        const Mask& lPortMask = in_bWrite ? lPort->GetWriteMask(lScratch) : lPort->GetReadMask(lScratch);
        Mask lResult(lDataType);
        lResult.CopySubMask(lPortMask, lFar->GetPath(), in_pConnector->GetPath());
        return lResult;
    }
    }
}

} // namespace

// Detach clears the port but not mConnection, so both links have to be cut before destruction.
Connector::~Connector() { assert(mPort == nullptr && mConnection == nullptr && "!mPort && !mConnection"); }

Connector* Connector::GetOppositeConnector() const {
    return mConnection != nullptr ? mConnection->GetOtherConnector(this) : nullptr;
}

Type Connector::GetType() const {
    if (mPort == nullptr)
        return Type();
    const Type& lPortType = mPort->GetType();
    return Type(lPortType.GetTable(), lPortType.GetSubType(mPath));
}

Mask Connector::GetReadPortion(const DataConnector* in_pConnector) { return PortionOf(in_pConnector, false); }

Mask Connector::GetWritePortion(const DataConnector* in_pConnector) { return PortionOf(in_pConnector, true); }

PortionsAccessed Connector::GetPortionsAccessed(const DataConnector* in_pConnector) {
    return PortionsAccessed{GetReadPortion(in_pConnector), GetWritePortion(in_pConnector)};
}

void Connector::Attach(Port* in_pPort, Port::iterator in_position, const TypePath& in_rPath) {
    mPort = in_pPort;
    mPosition = in_position;
    mPath = in_rPath;
}

// Keeps mConnection, so the opposite end stays reachable from a detached connector.
void Connector::Detach() {
    mPort = nullptr;
    mPosition = Port::iterator();
    mPath = TypePath::kRootPath;
}

// The cast is unchecked and relies on a data connector being attached only to a Data; a null port
// stays null.
Data* DataConnector::GetData() const { return static_cast<Data*>(GetPort()); }

OperatorPort* DataConnector::GetOperatorPort() const {
    const Connector* lFar = GetOppositeConnector();
    return lFar != nullptr ? static_cast<OperatorPort*>(lFar->GetPort()) : nullptr;
}

OperatorPort* OperatorConnector::GetOperatorPort() const { return static_cast<OperatorPort*>(GetPort()); }

Data* OperatorConnector::GetData() const {
    const Connector* lFar = GetOppositeConnector();
    return lFar != nullptr ? static_cast<Data*>(lFar->GetPort()) : nullptr;
}

} // namespace quill::compiler::core
