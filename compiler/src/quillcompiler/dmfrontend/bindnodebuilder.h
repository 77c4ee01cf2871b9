// Builds a node whose function is a compound or a proxy as a bind of the called graph.
#pragma once

#include <cstdint>

#include "quill/datamodel/items.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"

namespace quill::compiler::dmfrontend {

// A node whose function is a compound or a proxy: its data, a bind operator with one port per
// node port, the called compound queued for compilation; a controller proxy gets its three
// controller calls. True, or an exception: InvalidGraphDefinition after a reported port type,
// CompilerError with the node's name for a malformed proxy or missing controller types.
bool BuildBindNode(FunctionBuildState& io_rState, const datamodel::NodeAccessor& in_rNode, std::uint64_t in_uIndex,
                   const core::HGraph& in_graph);

} // namespace quill::compiler::dmfrontend
