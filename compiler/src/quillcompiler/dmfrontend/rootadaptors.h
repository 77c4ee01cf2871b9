// The conversion adaptors and animation-delta type rewriting for the root graph's parameters.
#pragma once

#include <vector>

#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"

namespace quill::compiler::dmfrontend {

// Converts the source into the target: one call of the conversion function (by UID) per listed
// sub-path, a plain copy for every other connected sub-path of the internal datum (the source
// when in_bSourceIsInternal, else the target). The function is queued for compilation. Reports
// and throws InvalidGraphDefinition when the library has no such function.
// The type with every animation-delta element of in_rType replaced by the animation-delta-2 type;
// out_rPaths receives the sub-paths replaced (none when the library has no animation-delta type).
// Reports and throws InvalidGraphDefinition when a replacement is needed but cannot be made.
core::Type MakeAnimationDelta2Type(FunctionBuildState& io_rState, const core::Type& in_rType,
                                   std::vector<core::TypePath>& out_rPaths);

void BuildAdaptor(FunctionBuildState& io_rState, const core::HData& in_source, const core::HData& in_target,
                  const std::vector<core::TypePath>& in_rPaths, const char* in_pFunctionUID, const core::HGraph& in_graph,
                  bool in_bSourceIsInternal);

} // namespace quill::compiler::dmfrontend
