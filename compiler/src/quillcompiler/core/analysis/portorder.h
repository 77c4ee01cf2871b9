// A stable, address-free order of ports for deterministic analysis results.
#pragma once

namespace quill::compiler::core {

class Port;

// A stable order of ports: by the DataID of their owner (a datum owns itself, an operator port
// belongs to its operator), a datum before its operator's ports, then ports by index. A null port
// comes first, a port without an operator before owned ports; equal keys fall back to addresses.
int ComparePorts(const Port* in_pA, const Port* in_pB);

struct PortOrder {
    bool operator()(const Port* in_pA, const Port* in_pB) const { return ComparePorts(in_pA, in_pB) < 0; }
};

} // namespace quill::compiler::core
