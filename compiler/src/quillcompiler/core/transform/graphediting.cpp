// Removal of data and operators with their connections.
#include "quillcompiler/core/transform/graphediting.h"

#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

void DeleteOperator(Graph& io_rGraph, Operator* in_pOperator) {
    // The ports go first; DeleteData then handles the connectors the operator has as a datum.
    in_pOperator->DisconnectAll();
    DeleteData(io_rGraph, in_pOperator);
}

void DeleteData(Graph& io_rGraph, Data* in_pData) {
    in_pData->Port::DisconnectAll();
    io_rGraph.RemoveContainedData(in_pData);
    delete in_pData;
}

Graph::ContainedData::iterator DeleteDataAt(Graph& io_rGraph, Graph::ContainedData::const_iterator in_position) {
    // Read before the entry leaves the graph: in_position is of no use after the removal, and the
    // datum is still to be deleted.
    Data* lData = in_position->second;
    if (Operator* lOperator = AsA<Operator>(lData))
        lOperator->DisconnectAll();
    lData->Port::DisconnectAll();
    const Graph::ContainedData::iterator lNext = io_rGraph.RemoveContainedData(in_position);
    delete lData;
    return lNext;
}

} // namespace quill::compiler::core
