// Port: anything a connection can end at, holding the ordered list of its connectors.
#pragma once

#include <cstdint>
#include <list>
#include <utility>

#include "quillcompiler/core/graph/accesslevel.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/rtti.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

class Connector;

// Everything a connection can end at: data (operators included) and operator ports. Holds the
// ordered list of the connectors attached to it; for a datum the list is its access order.
class Port : public CRTTIHierarchyClass<Port, CRTTIHierarchyRoot> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::Port";

    using ConnectorList = std::list<Connector*>;
    using iterator = ConnectorList::iterator;
    using const_iterator = ConnectorList::const_iterator;
    // [first, second) of one port's list.
    using ConnectorRange = std::pair<iterator, iterator>;

    explicit Port(const Type& in_rType);
    // The type only: a copy has no connectors.
    Port(const Port& in_rOther);
    Port& operator=(const Port&) = delete;
    // Detaches every connector first (DetachConnectors).
    virtual ~Port();

    // A new object of the same class made by its copy constructor: no connections, no owner.
    virtual Port* Clone() const = 0;

    // Inserts the connector before the position and attaches it here with the path. A data end
    // goes only to a Data, an operator end only to a port that is not one.
    virtual iterator InsertConnector(iterator in_position, Connector* in_pConnector, const TypePath& in_rPath);
    // Inserts after the given entry, which must not be end().
    virtual iterator InsertConnectorAfter(iterator in_after, Connector* in_pConnector, const TypePath& in_rPath);
    virtual iterator AppendConnector(Connector* in_pConnector, const TypePath& in_rPath);
    virtual iterator PrependConnector(Connector* in_pConnector, const TypePath& in_rPath);
    // Detaches the connector at the position (its connection stays) and returns the next entry.
    virtual iterator EraseConnector(iterator in_position);
    // Moves the connectors of in_rOther from its first up to in_otherEnd whose path lies at or
    // under in_rSelection, inserting them here before in_position with the path in_rToPrefix +
    // (path without in_rFromPrefix's length). A connector that accesses more than the selection is
    // split into its members when not strict; when strict and its read or write portion covers
    // the selection, InternalError "Connection could not be moved." is raised before anything
    // moves.
    virtual void MoveConnections(Port& io_rOther, iterator in_otherEnd, iterator in_position,
                                 const TypePath& in_rSelection, const TypePath& in_rFromPrefix,
                                 const TypePath& in_rToPrefix, bool in_bStrict);
    // Moves every connector of in_rOther, in order, to the end of this list, paths unchanged.
    virtual void TakeOverConnectors(Port& io_rOther);
    // For each connector of the operator port in_rOther whose far end is attached: a new
    // connection from this port (appended, same path) to the same datum, placed right after (or
    // before) the copied connection's data end, with its path.
    virtual void DuplicateConnectionsAfter(Port& io_rOther);
    virtual void DuplicateConnectionsBefore(Port& io_rOther);
    // Detaches both ends of every connection of this list and deletes it; true when there was one.
    virtual bool DisconnectAll();
    virtual bool IsComplete() const;
    virtual EAccessLevel GetThirdAccessLevel() const = 0;
    // An empty mask of the port's type.
    virtual const Mask& GetThirdAccessMask(Mask& io_rScratch) const;
    virtual std::uint32_t GetHash() const = 0;

    // MoveConnections over the source range [in_otherFrom, in_otherTo).
    void MoveConnections(Port& io_rOther, iterator in_otherFrom, iterator in_otherTo, iterator in_position,
                         const TypePath& in_rSelection, const TypePath& in_rFromPrefix, const TypePath& in_rToPrefix,
                         bool in_bStrict);
    // Erases every connector; a connection whose other end is detached too is deleted, the others
    // stay attached at their other end. True when there was one.
    bool DetachConnectors();

    const Type& GetType() const { return mType; }

    // The traversal mark: written and read only by a running graph traversal.
    std::uint64_t GetMark() const { return mMark; }
    void SetMark(std::uint64_t in_uMark) { mMark = in_uMark; }

    iterator begin() { return mConnectors.begin(); }
    iterator end() { return mConnectors.end(); }
    const_iterator begin() const { return mConnectors.begin(); }
    const_iterator end() const { return mConnectors.end(); }
    std::size_t size() const { return mConnectors.size(); }
    bool empty() const { return mConnectors.empty(); }

private:
    ConnectorList mConnectors;
    Type mType;
    std::uint64_t mMark = 0;
};

} // namespace quill::compiler::core
