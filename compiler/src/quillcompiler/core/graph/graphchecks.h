// The check that no connection crosses from one graph into another.
#pragma once

#include "quillcompiler/core/graph/connection.h"

namespace quill::compiler::core {

class Graph;

// The first connection, in DataID order (nested graphs searched where they are contained, each
// datum's connector list in order, then each operator's ports in order), whose datum and operator
// lie in different graphs; null when every connection stays within one graph. Connections with a
// detached end are not counted.
const Connection* FindCrossGraphConnection(const Graph& in_rGraph);

// Raises std::runtime_error "Connection crosses graphs: datum <name> of graph <name> is accessed
// by operator <name> of graph <name>" for the first such connection.
void CheckNoCrossGraphConnections(const Graph& in_rGraph);

} // namespace quill::compiler::core
