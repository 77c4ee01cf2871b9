// Builders of data and parameters of the graph being built, and type look-up by name.
#pragma once

#include <string>
#include <utility>

#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/dataid.h"

namespace quill::compiler::core {

// A new datum of the context's graph; null without a graph.
HData CreateData(const GraphBuildContext* in_pContext, const DataID& in_rName, const Type& in_rType);
// A new parameter of the context's graph, appended to its parameter list; in_rMasks is (external
// read mask, external write mask). Null without a graph.
HParameterData CreateParameterData(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                   const std::string& in_rDisplayName, const std::pair<Mask, Mask>& in_rMasks,
                                   const Type& in_rType);
// The item library's type of that name (with its folder path); undefined when there is none or
// the context has no compile context.
Type GetTypeByName(const GraphBuildContext* in_pContext, const std::string& in_rName);

} // namespace quill::compiler::core
