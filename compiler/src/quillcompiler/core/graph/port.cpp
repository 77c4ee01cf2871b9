// Ports: the ordered connector list and moving, duplicating and detaching connections.
#include "quillcompiler/core/graph/port.h"

#include <iterator>
#include <set>
#include <stdexcept>
#include <vector>

#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// Keeps a port's connector list and the attachment of its connectors in step. InsertConnector and
// EraseConnector are where entries are added and removed, and moving, taking over and duplicating
// all build on them. A move erases a connector from one list and inserts the same one into
// another, so its connection and far end stay as they are, while duplication creates a new
// connection. A connection outlives the loss of one end and is deleted once both ends are
// detached.
bool IsDataEnd(const Connector* in_pConnector) {
    return in_pConnector->GetConnection()->GetDataConnector() == in_pConnector;
}

[[noreturn]] void ThrowWrongSide() {
    throw std::runtime_error("IsA<Data>( in_pData ) == ( GetConnection()->GetDataConnector() == this )");
}

// Connectors of in_rFrom may go to in_rTo: both are data, or neither is.
void CheckSameSide(const Port& in_rFrom, const Port& in_rTo) {
    // An empty source passes whatever its kind, since it has no connector that could land on the
    // wrong side.
    if (!in_rFrom.empty() && IsA<Data>(&in_rFrom) != IsA<Data>(&in_rTo))
        ThrowWrongSide();
}

// A strict move must not cut an access in two: a connector that accesses more than the
// selection may stay only when neither of its portions covers the selection.
bool CutsAccess(const Connector* in_pConnector, const TypePath& in_rSelection) {
    // Connectors of other kinds never block a strict move; one whose path contains the selection
    // then simply stays in its list.
    if (!IsA<DataConnector>(in_pConnector))
        return false;
    // For a connector at path a and the selection a.b, a read portion covering a.b counts as a
    // cut, while one covering just a.c does not. An empty portion is ruled out by its size before
    // Contains is asked.
    const PortionsAccessed lAccess = Connector::GetPortionsAccessed(static_cast<const DataConnector*>(in_pConnector));
    return (lAccess.mReads.size() != 0 && lAccess.mReads.Contains(in_rSelection)) ||
           (lAccess.mWrites.size() != 0 && lAccess.mWrites.Contains(in_rSelection));
}

} // namespace

Port::Port(const Type& in_rType) : mType(in_rType) {}

// The connector list and mMark are not copied: the list starts empty and the mark starts at 0.
Port::Port(const Port& in_rOther) : CRTTIHierarchyClass(in_rOther), mType(in_rOther.mType) {}

// The EraseConnector calls made from here reach Port's own version, because the derived part is
// already destroyed. A derived class that needs its override to run must empty the list in its own
// destructor.
Port::~Port() { DetachConnectors(); }

Port::iterator Port::InsertConnector(iterator in_position, Connector* in_pConnector, const TypePath& in_rPath) {
    // Both checks come before the list is touched, so a refused connector leaves the port
    // unchanged.
    if (in_pConnector == nullptr || in_pConnector->GetPort() != nullptr)
        throw std::runtime_error("in_pConnector != nullptr && in_pConnector->GetPort() == nullptr");
    if (IsA<Data>(this) != IsDataEnd(in_pConnector))
        ThrowWrongSide();
    // The entry is made first because Attach takes its iterator. std::list keeps that iterator
    // valid while other entries are inserted or erased.
    const iterator lEntry = mConnectors.insert(in_position, in_pConnector);
    in_pConnector->Attach(this, lEntry, in_rPath);
    return lEntry;
}

Port::iterator Port::InsertConnectorAfter(iterator in_after, Connector* in_pConnector, const TypePath& in_rPath) {
    // Advancing past end() is undefined, so it is refused here rather than treated as an append.
    if (in_after == end())
        throw std::runtime_error("in_after != end()");
    return InsertConnector(std::next(in_after), in_pConnector, in_rPath);
}

Port::iterator Port::AppendConnector(Connector* in_pConnector, const TypePath& in_rPath) {
    return InsertConnector(end(), in_pConnector, in_rPath);
}

Port::iterator Port::PrependConnector(Connector* in_pConnector, const TypePath& in_rPath) {
    return InsertConnector(begin(), in_pConnector, in_rPath);
}

Port::iterator Port::EraseConnector(iterator in_position) {
    // end() is tested first, as it must not be dereferenced. The connector is detached while its
    // entry still exists, because the erase invalidates in_position.
    if (in_position == end() || (*in_position)->GetPort() != this)
        throw std::runtime_error("pConnector->GetPort() == this");
    (*in_position)->Detach();
    return mConnectors.erase(in_position);
}

void Port::MoveConnections(Port& io_rOther, iterator in_otherEnd, iterator in_position, const TypePath& in_rSelection,
                           const TypePath& in_rFromPrefix, const TypePath& in_rToPrefix, bool in_bStrict) {
    MoveConnections(io_rOther, io_rOther.begin(), in_otherEnd, in_position, in_rSelection, in_rFromPrefix, in_rToPrefix,
                    in_bStrict);
}

void Port::MoveConnections(Port& io_rOther, iterator in_otherFrom, iterator in_otherTo, iterator in_position,
                           const TypePath& in_rSelection, const TypePath& in_rFromPrefix, const TypePath& in_rToPrefix,
                           bool in_bStrict) {
    if (in_otherFrom == in_otherTo)
        return;
    CheckSameSide(io_rOther, *this);
    if (in_bStrict)
        for (iterator lEntry = in_otherFrom; lEntry != in_otherTo; ++lEntry)
            if ((*lEntry)->GetPath().Compare(in_rSelection) == ETypePathRelation_Contains &&
                CutsAccess(*lEntry, in_rSelection))
                throw InternalError("Connection could not be moved.", DataID());

    // Within one port a moved connector may come up again further on; it is moved only once.
    const bool lSamePort = &io_rOther == this;
    std::set<const Connector*> lMoved;
    iterator lEntry = in_otherFrom;
    while (lEntry != in_otherTo) {
        Connector* lConnector = *lEntry;
        // Take a range that runs to end() with in_position also at end(): a moved connector lands
        // behind the last entry but still ahead of the range's end. Without this skip the walk
        // would keep meeting it and never finish.
        if (lMoved.count(lConnector) != 0) {
            ++lEntry;
            continue;
        }
        switch (lConnector->GetPath().Compare(in_rSelection)) {
        case ETypePathRelation_Inside:
        case ETypePathRelation_Equal: {
            // With from-prefix a and to-prefix x, a connector at a.b.c arrives at x.b.c.
            const TypePath lPath = in_rToPrefix + in_rFromPrefix.StripPrefix(lConnector->GetPath());
            // Fetched before the erase, which invalidates lEntry.
            const iterator lNext = std::next(lEntry);
            iterator lPosition = in_position;
            if (lSamePort && lPosition == lEntry)
                lPosition = lNext;
            io_rOther.EraseConnector(lEntry);
            InsertConnector(lPosition, lConnector, lPath);
            lMoved.insert(lConnector);
            lEntry = lNext;
            break;
        }
        case ETypePathRelation_Contains: {
            if (in_bStrict) {
                ++lEntry;
                break;
            }
            // Compared before the split, because afterwards lEntry may no longer be a valid entry;
            // the insertion place then follows the first element.
            const bool lAtPosition = lSamePort && in_position == lEntry;
            const ConnectorRange lElements = Connection::SplitIntoElements(lConnector);
            // Nothing came out of the split, so the connector stays whole and the walk goes on
            // behind it.
            if (lElements.first == lElements.second) {
                ++lEntry;
                break;
            }
            if (lAtPosition)
                in_position = lElements.first;
            // The walk resumes at the first element, so the elements are compared in turn and
            // split again if needed. For the selection a.b.c, a connector at a yields a.b, which
            // is split once more, while a sibling a.d is passed over.
            lEntry = lElements.first;
            break;
        }
        case ETypePathRelation_Before:
        case ETypePathRelation_After:
            ++lEntry;
            break;
        }
    }
}

void Port::TakeOverConnectors(Port& io_rOther) {
    // Taking from the front and appending to the same list would never empty it.
    if (&io_rOther == this)
        return;
    CheckSameSide(io_rOther, *this);
    while (!io_rOther.empty()) {
        Connector* lConnector = io_rOther.mConnectors.front();
        // Copied by value, since the connector is detached before it is attached again.
        const TypePath lPath = lConnector->GetPath();
        io_rOther.EraseConnector(io_rOther.begin());
        AppendConnector(lConnector, lPath);
    }
}

namespace {

void DuplicateConnections(Port& io_rThis, Port& io_rOther, bool in_bAfter) {
    CheckSameSide(io_rOther, io_rThis);
    // A snapshot, so that when both ports are the same the connectors appended below are not
    // duplicated in turn.
    const std::vector<Connector*> lOriginals(io_rOther.begin(), io_rOther.end());
    for (Connector* lOriginal : lOriginals) {
        Connector* lFar = lOriginal->GetOppositeConnector();
        if (!lFar->IsAttached())
            continue;
        Connection* lConnection = new Connection();
        // The new connection's end of the same kind as the original goes here, which keeps
        // InsertConnector's side check satisfied.
        Connector* lMine = IsDataEnd(lOriginal) ? static_cast<Connector*>(lConnection->GetDataConnector())
                                                : static_cast<Connector*>(lConnection->GetOperatorConnector());
        Connector* lTheirs = lConnection->GetOtherConnector(lMine);
        io_rThis.AppendConnector(lMine, lOriginal->GetPath());
        Port* lFarPort = lFar->GetPort();
        // With L as the copied far end in the list X, L, Y, the new end T gives X, L, T, Y here
        // and X, T, L, Y in the other branch.
        if (in_bAfter)
            lFarPort->InsertConnectorAfter(lFar->GetPosition(), lTheirs, lFar->GetPath());
        else
            lFarPort->InsertConnector(lFar->GetPosition(), lTheirs, lFar->GetPath());
    }
}

} // namespace

void Port::DuplicateConnectionsAfter(Port& io_rOther) { DuplicateConnections(*this, io_rOther, true); }

void Port::DuplicateConnectionsBefore(Port& io_rOther) { DuplicateConnections(*this, io_rOther, false); }

bool Port::DisconnectAll() {
    const bool lHad = !mConnectors.empty();
    while (!mConnectors.empty()) {
        // The loop ends because Disconnect takes this front connector out of the list; the
        // connection may be deleted only after that.
        Connection* lConnection = mConnectors.front()->GetConnection();
        Connection::Disconnect(lConnection);
        delete lConnection;
    }
    return lHad;
}

bool Port::DetachConnectors() {
    const bool lHad = !mConnectors.empty();
    while (!mConnectors.empty()) {
        Connector* lConnector = mConnectors.front();
        EraseConnector(mConnectors.begin());
        // When a port and a datum share a connection, the first to go merely frees its end; the
        // second finds the opposite end detached and deletes the connection.
        if (!lConnector->GetOppositeConnector()->IsAttached())
            delete lConnector->GetConnection();
    }
    return lHad;
}

bool Port::IsComplete() const { return true; }

const Mask& Port::GetThirdAccessMask(Mask& io_rScratch) const {
    // The result lives in the caller's scratch mask, so the reference holds only as long as that
    // object does and is not reused.
    io_rScratch = Mask(mType);
    return io_rScratch;
}

} // namespace quill::compiler::core
