// Connections: connecting, disconnecting and splitting the join of a port and a datum.
#include "quillcompiler/core/graph/connection.h"

#include <cassert>
#include <iterator>
#include <stdexcept>

#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

namespace {

// Joins, parts and splits the link between an operator port and a datum. A connection contains
// both of its connectors, and the port and the datum each list one of them, so both ends must
// leave their lists before the connection is deleted. Joining and parting handle the operator end
// first. Splitting detaches and deletes the old connection, then puts one new connection per
// member in its place.
void CheckEnds(const OperatorPort* in_pOpPort, const Data* in_pData) {
    if (in_pOpPort == nullptr || in_pData == nullptr)
        throw std::runtime_error("in_pOpPort != nullptr && in_pData != nullptr");
}

// A detached end is skipped, so Disconnect also works on a connection with one end or none
// attached.
void DetachEnd(Connector* io_pConnector) {
    if (io_pConnector->IsAttached())
        io_pConnector->GetPort()->EraseConnector(io_pConnector->GetPosition());
}

} // namespace

Connection::Connection() : mDataConnector(this), mOperatorConnector(this) {}

Connection::~Connection() {
    assert(!mDataConnector.IsAttached() && !mOperatorConnector.IsAttached() && "!mPort && !mConnection");
    // Has work to do only where the assertion is compiled out.
    DetachEnd(&mOperatorConnector);
    DetachEnd(&mDataConnector);
    mDataConnector.mConnection = nullptr;
    mOperatorConnector.mConnection = nullptr;
}

Connector* Connection::GetOtherConnector(const Connector* in_pConnector) {
    if (in_pConnector == &mDataConnector)
        return &mOperatorConnector;
    // There is no check that the argument belongs to this connection: anything but the data
    // connector gets the data connector as its answer.
    return &mDataConnector;
}

const Connector* Connection::GetOtherConnector(const Connector* in_pConnector) const {
    return const_cast<Connection*>(this)->GetOtherConnector(in_pConnector);
}

void Connection::Connect(Connection* in_pConnection, OperatorPort* in_pOpPort, Data* in_pData,
                         const TypePath& in_rPath) {
    // Checked before the first append, so a null argument never leaves the connection half
    // attached.
    CheckEnds(in_pOpPort, in_pData);
    in_pOpPort->AppendConnector(in_pConnection->GetOperatorConnector(), TypePath::kRootPath);
    in_pData->AppendConnector(in_pConnection->GetDataConnector(), in_rPath);
}

void Connection::ConnectAt(Connection* in_pConnection, OperatorPort* in_pOpPort, Data* in_pData,
                           const TypePath& in_rPath, Port::iterator in_position) {
    CheckEnds(in_pOpPort, in_pData);
    if (in_pOpPort->size() != 0)
        throw std::runtime_error("in_pOpPort->size() == 0");
    in_pOpPort->AppendConnector(in_pConnection->GetOperatorConnector(), TypePath::kRootPath);
    in_pData->InsertConnector(in_position, in_pConnection->GetDataConnector(), in_rPath);
}

void Connection::Disconnect(Connection* in_pConnection) {
    DetachEnd(in_pConnection->GetOperatorConnector());
    DetachEnd(in_pConnection->GetDataConnector());
}

Port::ConnectorRange Connection::SplitIntoElements(Connector* in_pConnector) {
    const Type lType = in_pConnector->GetType();
    const std::uint64_t lCount = lType.GetElementCount();
    // Returns an empty range and keeps the old connection, so in_pConnector stays valid only in
    // this case.
    if (lCount == 0 || !in_pConnector->IsAttached())
        return {in_pConnector->GetPosition(), in_pConnector->GetPosition()};

    Connection* lOld = in_pConnector->GetConnection();
    const bool lDataSide = in_pConnector == lOld->GetDataConnector();
    // Each end's port, the entry after it (new ends go before it) and its path.
    struct End {
        Port* mPort;
        Port::iterator mNext;
        TypePath mPath;
    };
    // Notes the following entry because the connector's own entry is erased by Disconnect; this
    // relies on iterators to other entries surviving that erasure.
    auto lNote = [](const Connector* in_pEnd) {
        return in_pEnd->IsAttached() ? End{in_pEnd->GetPort(), std::next(in_pEnd->GetPosition()), in_pEnd->GetPath()}
                                     : End{nullptr, Port::iterator(), TypePath()};
    };
    End lData = lNote(lOld->GetDataConnector());
    End lOperator = lNote(lOld->GetOperatorConnector());
    const Port::iterator lEnd = lDataSide ? lData.mNext : lOperator.mNext;
    Disconnect(lOld);
    // in_pConnector is a member of lOld and dangles from here on, which is why type, ports, paths
    // and side were copied first.
    delete lOld;

    // Runs backwards because each new end goes before the one inserted last: for three members, 2,
    // 1 and 0 are inserted and the list reads 0, 1, 2, then the old successor.
    for (std::uint64_t lIndex = lCount; lIndex-- > 0;) {
        const TypeElement* lElement = &lType.GetMember(lIndex);
        Connection* lNew = new Connection();
        // An end that was detached before stays detached in each new connection.
        if (lOperator.mPort != nullptr)
            lOperator.mNext =
                lOperator.mPort->InsertConnector(lOperator.mNext, lNew->GetOperatorConnector(), lOperator.mPath + lElement);
        if (lData.mPort != nullptr)
            lData.mNext = lData.mPort->InsertConnector(lData.mNext, lNew->GetDataConnector(), lData.mPath + lElement);
    }
    // mNext has moved back to the connector of member 0 and lEnd is the old successor, so the
    // range covers exactly the lCount new connectors.
    return {lDataSide ? lData.mNext : lOperator.mNext, lEnd};
}

} // namespace quill::compiler::core
