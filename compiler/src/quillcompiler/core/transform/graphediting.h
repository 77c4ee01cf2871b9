// Removing data and operators from a graph for the transformations.
#pragma once

#include "quillcompiler/core/graph/graph.h"

namespace quill::compiler::core {

class Operator;

// Disconnects the operator's ports and its own connectors (deleting the connections), takes it out
// of the graph and deletes it.
void DeleteOperator(Graph& io_rGraph, Operator* in_pOperator);

// The same for a datum: its connections are deleted, it leaves the graph (and the parameter list)
// and is deleted.
void DeleteData(Graph& io_rGraph, Data* in_pData);

// The same for the datum (an operator too) at a position of the graph's contained data, found
// without a search; returns the position after it.
Graph::ContainedData::iterator DeleteDataAt(Graph& io_rGraph, Graph::ContainedData::const_iterator in_position);

} // namespace quill::compiler::core
