// Stand-in item library: accessors of functions, solvers, compounds, nodes, ports and connections.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/simplevalue.h"
#include "quill/datamodel/typedescriptor.h"

namespace quill::datamodel {

class ItemLibraryAccessor;
class NodeAccessor;
class PortAccessor;
class SolverAccessor;
class CompoundAccessor;
class ConnectionAccessor;

// A function item (solver, polymorphic solver, compound, proxy, forwarding or built-in function)
// as seen through the accessor's chain. Valid on an item accessor of a function item. Queries of
// an invalid accessor answer false, empty lists or invalid accessors.
class FunctionAccessor : public UnspecifiedAccessor {
public:
    FunctionAccessor() = default;
    explicit FunctionAccessor(const BaseAccessor& in_rOther);

    bool IsCompound() const;
    bool IsProxy() const;
    bool IsForwardingFunction() const;
    // The function's item, with the same chain.
    ItemAccessor GetItemAccessor() const;
    // Root ports in declaration order; seen through a node, the node's added ports follow.
    std::vector<PortAccessor> GetInputPorts() const;
    std::vector<PortAccessor> GetOutputPorts() const;
    SolverAccessor GetSolverAccessor() const;
    CompoundAccessor GetCompoundAccessor() const;
    // The node the function is seen through (the last of the chain); invalid at the root.
    NodeAccessor GetInstantiatingNode() const;
};

// A solver or polymorphic solver item.
class SolverAccessor : public FunctionAccessor {
public:
    SolverAccessor() = default;
    explicit SolverAccessor(const BaseAccessor& in_rOther);

    // False for a polymorphic solver.
    bool IsConcrete() const;
    // A polymorphic solver's specialisation, with the same chain; invalid when it has none (its
    // types are ambiguous) and for a concrete solver.
    SolverAccessor GetResolvedSpecialization() const;
    // The port of the specialisation that a port of this polymorphic solver maps to (member
    // ports map member by member); invalid when there is none.
    PortAccessor GetMatchingPort(const PortAccessor& in_rPort) const;
    // The metadata value of a key; an unset value when the solver has none.
    CSimpleValue GetMetadataValue(const std::string& in_rKey) const;
    std::string GetInitSignature() const;
    std::string GetTermSignature() const;
    std::uint64_t GetSolveFunctionCount() const;
    // Solve signature i (empty past the end).
    std::string GetSolveSignature(std::uint64_t in_index) const;
    std::string GetLibraryText() const;
    // The working-space type item; invalid when there is none.
    ItemID GetWorkingSpaceType() const;
};

// A compound item.
class CompoundAccessor : public FunctionAccessor {
public:
    CompoundAccessor() = default;
    explicit CompoundAccessor(const BaseAccessor& in_rOther);

    // The ordinary nodes in declaration order (not the input and output nodes).
    std::vector<NodeAccessor> GetNodes() const;
    NodeAccessor GetInputNode() const;
    NodeAccessor GetOutputNode() const;
    std::vector<ConnectionAccessor> GetConnections() const;
    bool IsLooping() const;
    std::vector<std::string> GetCppIncludeFiles() const;
    std::vector<std::string> GetCppIncludePaths() const;
};

// A node of a compound, as seen through the chain of the compound.
class NodeAccessor : public UnspecifiedAccessor {
public:
    NodeAccessor() = default;
    explicit NodeAccessor(const BaseAccessor& in_rOther);

    std::uint64_t GetID() const;
    std::string GetName() const;
    // The two exclusion queries: the compound's input node and its output node.
    bool IsInputNode() const;
    bool IsOutputNode() const;
    // The function as instantiated at this node (chain + this node); invalid for the input and
    // output nodes.
    FunctionAccessor GetFunctionAccessor() const;
    // The ports of the function as instantiated here. The input node's ports are the compound's
    // input interface ports (as its outputs), the output node's its output ports (as its inputs).
    std::vector<PortAccessor> GetInputPorts() const;
    std::vector<PortAccessor> GetOutputPorts() const;
    // The compound that holds the node, with the node's chain.
    CompoundAccessor GetOwnerCompound() const;
};

// A port (a port descriptor): a root port of a function or node, or a member port.
class PortAccessor : public UnspecifiedAccessor {
public:
    PortAccessor() = default;
    explicit PortAccessor(const BaseAccessor& in_rOther);

    std::string GetDisplayName() const;
    // in_internal set: the internal name text (a member port's is its root port's name followed
    // by its path: "pos.x", "list[2]"); clear: the path inside the root port ("b[3].c", "" for a
    // root port), as TypePath::ToString writes it.
    std::string GetNameText(bool in_internal) const;
    bool IsInput() const;
    bool IsRoot() const;
    // The type as seen through the chain (a node may resolve an ambiguous port type).
    LowLevelTypeDescriptorAccessor GetTypeDescriptor() const;
    // The default (the node's override of the root port when there is one); a member port's is
    // the member of its parent's default. Unset when the port has none.
    CSimpleValue GetDefaultValue() const;
    // Marked to be skipped by interface building (a controller asset input of a proxy).
    bool IsSkipped() const;
    // Struct members by name, static array elements "0".."n-1", dynamic array elements as many
    // as the default gives.
    std::uint64_t GetMemberCount() const;
    std::vector<PortAccessor> GetMemberPorts() const;
    // Invalid for a root port.
    PortAccessor GetParentPort() const;
    // The node the port belongs to: the instantiating node; for an interface port seen at the
    // compound's own level, its input or output node. Invalid for a solver at the root.
    NodeAccessor GetNode() const;
    // Whether a connection feeds the port: an input from the compound holding its node, an output
    // from inside its compound. in_viaMembers counts connections into member ports, in_viaParents
    // into its parent ports; out_rOnlyPartly is set when only member ports are fed.
    bool IsConnected(bool in_viaMembers, bool in_viaParents, bool& out_rOnlyPartly) const;
};

// A connection of a compound.
class ConnectionAccessor : public UnspecifiedAccessor {
public:
    ConnectionAccessor() = default;
    explicit ConnectionAccessor(const BaseAccessor& in_rOther);

    std::uint64_t GetID() const;
    // An output port of a node, or an input interface port of the compound.
    PortAccessor GetSourcePort() const;
    // An input port of a node, or an output interface port of the compound.
    PortAccessor GetTargetPort() const;
    // The nodes at the two ends, for display (the input or output node at the interface).
    NodeAccessor GetSourceEnd() const;
    NodeAccessor GetTargetEnd() const;
    CSimpleValue GetMetadataValue(const std::string& in_rKey) const;
};

// A global constant item: a type and a value.
class GlobalConstantAccessor : public UnspecifiedAccessor {
public:
    GlobalConstantAccessor() = default;
    explicit GlobalConstantAccessor(const BaseAccessor& in_rOther);

    LowLevelTypeDescriptorAccessor GetTypeDescriptor() const;
    CSimpleValue GetValue() const;
};

// The item library that holds an accessor's object.
ItemLibraryAccessor GetItemLibraryAccessor(const BaseAccessor& in_rAccessor);
// The function a node instantiates; false when the node has none.
bool GetNodeFunctionAccessor(const NodeAccessor& in_rNode, FunctionAccessor& out_rFunction);
// The item (compound) that holds a node, with the node's chain; false for an invalid node.
bool GetOwnerItemAccessor(const NodeAccessor& in_rNode, ItemAccessor& out_rItem);

} // namespace quill::datamodel
