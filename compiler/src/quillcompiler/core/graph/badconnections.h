// Repair of a datum's connectors that belong to operators of other graphs.
#pragma once

#include <cstdint>

#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/graph/rewriteoutcome.h"

namespace quill::compiler::core {

class Data;
class Graph;
class Operator;

// Takes the connectors of other graphs' operators out of a run of the datum's connectors that
// otherwise belongs to the owner graph. Each group of consecutive foreign connectors that only
// reads, or only writes, moves onto a new temporary datum "<datum>_temp_" of in_pGraph; copies
// made in the owner ("_badconnfix_read_", "_badconnfix_write_") carry what the group reads from
// the datum into the temporary and what it writes back, at the group's place, and the temporary
// is then homogenised between the owner and the rest (in_uContext is passed on). A group that
// both reads and writes the datum between accesses of the owner cannot be separated from them:
// the answer is a failure naming the datum and the operator, and the datum stays as it is from
// that group on.
RewriteOutcome FixBadConnections(Graph* io_pGraph, Data* io_pData, Port::ConnectorRange in_range, Graph* io_pOwner,
                                 Operator* io_pOperator, std::uint64_t in_uContext);

} // namespace quill::compiler::core
