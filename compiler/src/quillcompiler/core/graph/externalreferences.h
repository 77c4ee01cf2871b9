// External references: passing a datum into an inner graph through a parameter and a new port.
#pragma once

#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/port.h"

namespace quill::compiler::core {

class Data;
class Graph;
class Operator;

// Replaces a run of the datum's connectors, all of operators of the inner graph, by one
// connection from the datum to a new optional port of in_pOperator (named "<path>parameterref"),
// inserted where the run was. The run's connectors go to a new parameter of the inner graph,
// named "<datum>_externalreference", whose external masks are what the run writes (read by the
// caller) and reads (written by the caller); in_rAccessed is what the run reads and writes,
// in_rExtra what else the port must read (the call's result). When in_bAllowTemporary is set,
// in_bWritesNeededAfter is not and the run writes, its writes stay inside the inner graph: the
// connectors go to a temporary datum "<datum>_externalreference_temp" of the inner graph, filled
// from the parameter by "_externalrefcopy" copies of what the run reads. A run that then reads
// nothing needs no parameter: it moves onto that temporary alone and the datum gets no new
// connection. io_rRun becomes empty at the place where the run was.
void CreateExternalReferences(Graph* io_pInner, Operator* io_pOperator, Data* io_pData,
                              const PortionsAccessed& in_rAccessed, const Mask& in_rExtra, bool in_bWritesNeededAfter,
                              bool in_bAllowTemporary, Port::ConnectorRange& io_rRun);

} // namespace quill::compiler::core
