// Removing data and operators from a graph for the transformations.
#pragma once

namespace quill::compiler::core {

class Data;
class Graph;
class Operator;

// Disconnects the operator's ports and its own connectors (deleting the connections), takes it out
// of the graph and deletes it.
void DeleteOperator(Graph& io_rGraph, Operator* in_pOperator);

// The same for a datum: its connections are deleted, it leaves the graph (and the parameter list)
// and is deleted.
void DeleteData(Graph& io_rGraph, Data* in_pData);

} // namespace quill::compiler::core
