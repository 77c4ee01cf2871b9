// Connection: joins one operator port to one datum at a sub-element, through its two connectors.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/graph/rtti.h"
#include "quillcompiler/core/graph/traversalmarks.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Data;
class OperatorPort;

// Joins one operator port to one datum at a sub-element of the datum. Made detached; deleted by
// whoever detaches its second end (DisconnectAll, DetachConnectors) or by its creator.
class Connection : public CRTTIHierarchyClass<Connection, CRTTIHierarchyRoot> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::Connection";

    // Both ends detached, at the root path.
    Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    // Both ends must be detached (checked in debug builds); an end still attached is erased from
    // its port's list, so no port keeps a pointer to a deleted connection.
    virtual ~Connection();

    // The traversal mark, an EConnectionState; written only by a running graph traversal.
    std::uint32_t GetMark() const { return mMark; }
    void SetMark(std::uint32_t in_uMark) { mMark = in_uMark; }

    DataConnector* GetDataConnector() { return &mDataConnector; }
    const DataConnector* GetDataConnector() const { return &mDataConnector; }
    OperatorConnector* GetOperatorConnector() { return &mOperatorConnector; }
    const OperatorConnector* GetOperatorConnector() const { return &mOperatorConnector; }
    // The end that is not in_pConnector.
    Connector* GetOtherConnector(const Connector* in_pConnector);
    const Connector* GetOtherConnector(const Connector* in_pConnector) const;

    // Appends the operator end to the port (root path), then the data end to the datum.
    static void Connect(Connection* in_pConnection, OperatorPort* in_pOpPort, Data* in_pData,
                        const TypePath& in_rPath = TypePath::kRootPath);
    // The port must have no connector yet; the data end goes before in_position of the datum.
    static void ConnectAt(Connection* in_pConnection, OperatorPort* in_pOpPort, Data* in_pData,
                          const TypePath& in_rPath, Port::iterator in_position);
    // Detaches the operator end, then the data end; the connection is not deleted.
    static void Disconnect(Connection* in_pConnection);
    // Replaces the connection of in_pConnector by one connection per member of the addressed
    // type, in member order at the old place of both ends, and deletes it. Returns the new
    // connectors on in_pConnector's side; an empty range at in_pConnector when the type has no
    // members (nothing changes then).
    static Port::ConnectorRange SplitIntoElements(Connector* in_pConnector);

    // Scratch colour for later phases; not set by the graph.
    std::uint64_t mColor = 0;

private:
    std::uint32_t mMark = 0;
    DataConnector mDataConnector;
    OperatorConnector mOperatorConnector;
};

} // namespace quill::compiler::core
