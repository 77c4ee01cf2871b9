// Removal of data and operators with their connections.
#include "quillcompiler/core/transform/graphediting.h"

#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"

namespace quill::compiler::core {

void DeleteOperator(Graph& io_rGraph, Operator* in_pOperator) {
    in_pOperator->DisconnectAll();
    DeleteData(io_rGraph, in_pOperator);
}

void DeleteData(Graph& io_rGraph, Data* in_pData) {
    in_pData->Port::DisconnectAll();
    io_rGraph.RemoveContainedData(in_pData);
    delete in_pData;
}

} // namespace quill::compiler::core
