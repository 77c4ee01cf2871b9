// Operator: a node of the dataflow graph, a datum owning an ordered vector of named ports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

// How an operator changes the container scope of its data.
enum EContainerScopeChange : std::uint32_t {
    EContainerScopeChange_None = 0,
    EContainerScopeChange_Coarsen = 1, // element scope becomes container scope
    EContainerScopeChange_Refine = 2,  // container scope becomes element scope
};

// A node of the dataflow graph: a datum owning an ordered vector of named ports. Kinds fix the
// meaning of their first port positions; code refers to a kind's ports by index.
class Operator : public CRTTIHierarchyClass<Operator, Data> {
public:
    static constexpr char kClassName[] = "quill::compiler::core::Operator";

    using Ports = OperatorPortVector;
    using PortPosition = Ports::const_iterator;

    // Of the owner's type (undefined without an owner); no ports, flags false, no scope change.
    Operator(const DataID& in_rName, Graph* in_pOwner);
    // The Data copy, the flags, the scope change, the watch tag and a clone of every port in order
    // (no connections).
    Operator(const Operator& in_rOther);
    // Removes and deletes the ports from the front.
    ~Operator() override;

    Operator* Clone() const override = 0;
    // Every port is complete.
    bool IsComplete() const override;
    // Seed h0 = the Data hash: {u64 port count, u32 0}, then {u64 port hash, u32 previous}.
    std::uint32_t GetHash() const override;
    // Disconnects every port in order, deleting the connections; true when a port had one. The
    // operator's own connector list (as a datum) is left alone: Port::DisconnectAll handles it.
    bool DisconnectAll() override;

    virtual bool IsDeterministic() const = 0;
    virtual bool WritesExternal() const = 0;
    virtual bool IsRequired() const;
    virtual bool IsTrivial() const;
    virtual EContainerScopeChange GetScopeChange() const;
    // Stores the value unchecked.
    virtual void SetScopeChange(EContainerScopeChange in_eChange);
    // InsertPort at the end.
    virtual bool AddPort(OperatorPort* in_pPort);
    // The port must not belong to an operator ("in_pPort->GetOperator() == nullptr"); inserts it
    // before the position and owns it.
    virtual bool InsertPort(PortPosition in_position, OperatorPort* in_pPort);
    // Deletes the port at the position (its connections stay on their data, detached at this end)
    // and returns the position after it. The end position raises "portit != end()".
    virtual PortPosition RemovePort(PortPosition in_position);

    // The base InsertPort at the end, whatever the kind: for kinds that refuse the virtual one.
    bool AppendPort(OperatorPort* in_pPort) { return Operator::InsertPort(mPorts.end(), in_pPort); }

    const Ports& GetPorts() const { return mPorts; }
    // A port that is not the operator's, or the end position, raises "portit != end()".
    std::size_t GetPortIndex(const OperatorPort* in_pPort) const;
    std::size_t GetPortIndex(PortPosition in_position) const;
    // Port::DetachConnectors on every port in order; true when a port had a connector.
    bool DetachAllPorts();

    // At most one of the two: setting one while the other is set raises "!in_bValue ||
    // !mTermOnly" (SetInitOnly) or "!in_bValue || !mInitOnly" (SetTermOnly).
    void SetInitOnly(bool in_bValue);
    void SetTermOnly(bool in_bValue);
    bool IsInitOnly() const { return mInitOnly; }
    bool IsTermOnly() const { return mTermOnly; }

    // A tag for watches, 0 when none; kept and copied, never read by the graph.
    std::uint64_t GetWatchTag() const { return mWatchTag; }
    void SetWatchTag(std::uint64_t in_uTag) { mWatchTag = in_uTag; }
    // A flag that inlining a call passes on to the operators it inlines, as it does the execution
    // flags; kept and copied, never read by the graph.
    bool GetInheritedFlag() const { return mInheritedFlag; }
    void SetInheritedFlag(bool in_bValue) { mInheritedFlag = in_bValue; }

protected:
    // Raises "false": the answer of kinds with fixed ports to AddPort, InsertPort and RemovePort.
    [[noreturn]] static void RefusePortChange();

private:
    Ports mPorts;
    bool mInitOnly = false;
    bool mTermOnly = false;
    EContainerScopeChange mScopeChange = EContainerScopeChange_None;
    std::uint64_t mWatchTag = 0;
    bool mInheritedFlag = false;
};

} // namespace quill::compiler::core
