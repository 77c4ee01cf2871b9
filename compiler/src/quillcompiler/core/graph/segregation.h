// Segregation of a datum's connectors into runs by a rule, moving only accesses that do not conflict.
#pragma once

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"

namespace quill::compiler::core {

class Graph;
class Operator;

// Accepts the data ends whose operator (at the other end of the connection) belongs to the owner.
class CSharedDataHomogenizationRule : public Data::CHomogenizingRule {
public:
    explicit CSharedDataHomogenizationRule(const Graph* in_pOwner) : mOwner(in_pOwner) {}
    bool Accepts(const Connector* in_pConnector) const override;

private:
    const Graph* mOwner;
};

// The operator at the other end of a data end; null while either end is detached.
Operator* OperatorOf(const Connector* in_pConnector);

// One writes a portion that the other reads or writes: such accesses must keep their order.
bool Conflict(const PortionsAccessed& in_rX, const PortionsAccessed& in_rY);

// Empty reads and writes over the type.
PortionsAccessed NoPortions(const Type& in_rType);
// Merges the reads and the writes of in_rAdded into io_rInto.
void AddPortions(PortionsAccessed& io_rInto, const PortionsAccessed& in_rAdded);

// On the port's list: out_rRun = [first accepted connector, first connector after it that is not
// accepted), out_rBefore the empty range at the run's start (both at the end when none is
// accepted). True when no accepted connector follows the run.
bool FindAcceptedConnectorRun(Port& io_rPort, const Data::CHomogenizingRule& in_rRule,
                              Port::ConnectorRange& out_rBefore, Port::ConnectorRange& out_rRun);

// Reorders the datum's connectors, swapping only accesses that do not conflict, so that the
// accepted ones stand together: a leading run (out_rFirstRun) and a trailing run (out_rSecondRun),
// with between them only connectors that could not move. The second run is empty, at the end of
// the first, when every accepted connector lies in the first. The outputs that are not null are
// merged into: in_pAccepted the portions of the accepted connectors, in_pBefore those of the
// rejected connectors that end up before the first run, in_pAfter those after the second run.
void SegregateConnectors(Data* io_pData, Port::ConnectorRange& out_rFirstRun, Port::ConnectorRange& out_rSecondRun,
                         const Data::CHomogenizingRule& in_rRule, PortionsAccessed* in_pAccepted,
                         PortionsAccessed* in_pBefore, PortionsAccessed* in_pAfter);

// Moves, in order, each connector of in_pFrom whose operator belongs to the owner to the end of
// in_pTo, paths unchanged.
void MoveOwnerConnectors(Data* io_pFrom, Data* io_pTo, const Graph* in_pOwner);

} // namespace quill::compiler::core
