// Preconditioning of the graphs before parameter and graph optimisation.
#pragma once

#include <cstdint>

#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {

class Graph;

// Not built yet: changes nothing and answers 0.
std::int32_t PreconditionGraph(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, bool* in_pCancel,
                               ErrorReporter* in_pReporter);

} // namespace quill::compiler::core
