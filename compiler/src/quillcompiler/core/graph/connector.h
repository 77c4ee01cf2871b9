// Connectors: the two ends of a connection, on the data side and on the operator side.
#pragma once

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/graph/rtti.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Connection;
class Data;
class DataConnector;
class OperatorPort;

// What one connection reads and writes of its datum, as masks over the datum's type.
struct PortionsAccessed {
    Mask mReads;
    Mask mWrites;
};

// One end of a connection: the port whose list holds it, its entry there and the sub-element of
// the port's value it addresses. Made only as part of a Connection.
class Connector : public CRTTIHierarchyClass<Connector, CRTTIHierarchyRoot> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::Connector";

    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;
    virtual ~Connector();

    Connection* GetConnection() const { return mConnection; }
    // Null while detached.
    Port* GetPort() const { return mPort; }
    bool IsAttached() const { return mPort != nullptr; }
    const TypePath& GetPath() const { return mPath; }
    // The entry in the port's list; meaningful only while attached.
    Port::iterator GetPosition() const { return mPosition; }
    // The other end of the connection.
    Connector* GetOppositeConnector() const;
    // The port's type descended along the path; undefined while detached.
    Type GetType() const;

    // What the operator port at the other end reads (writes) of the datum through in_pConnector,
    // as a mask over the datum's type. No access when the other end is detached.
    static Mask GetReadPortion(const DataConnector* in_pConnector);
    static Mask GetWritePortion(const DataConnector* in_pConnector);
    static PortionsAccessed GetPortionsAccessed(const DataConnector* in_pConnector);

protected:
    explicit Connector(Connection* in_pConnection) : mConnection(in_pConnection) {}

private:
    friend class Port;
    friend class Connection;

    void Attach(Port* in_pPort, Port::iterator in_position, const TypePath& in_rPath);
    void Detach();

    TypePath mPath;
    Port* mPort = nullptr;
    Port::iterator mPosition{};
    Connection* mConnection;
};

// The data end of a connection; attached only to a Data.
class DataConnector : public CRTTIHierarchyClass<DataConnector, Connector> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::DataConnector";

    // The datum this end is attached to, null while detached.
    Data* GetData() const;
    // The operator port at the other end, null while that end is detached.
    OperatorPort* GetOperatorPort() const;

private:
    friend class Connection;
    explicit DataConnector(Connection* in_pConnection) : CRTTIHierarchyClass(in_pConnection) {}
};

// The operator end of a connection; attached only to a port that is not a Data.
class OperatorConnector : public CRTTIHierarchyClass<OperatorConnector, Connector> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::OperatorConnector";

    // The operator port this end is attached to, null while detached.
    OperatorPort* GetOperatorPort() const;
    // The datum at the other end, null while that end is detached.
    Data* GetData() const;

private:
    friend class Connection;
    explicit OperatorConnector(Connection* in_pConnection) : CRTTIHierarchyClass(in_pConnection) {}
};

} // namespace quill::compiler::core
