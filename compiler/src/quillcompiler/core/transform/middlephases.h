// The phases of a compile between graph building and code generation, in their order.
#pragma once

#include <cstdint>
#include <functional>

#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {

class Graph;

// Called with the root graph after the optimisation phases, before the final validation.
using GraphDump = std::function<void(const Graph&)>;

// Runs, on the root graph and every graph bound below it: the compound cycle check (reported as
// "Cycle detected: A compound is including itself.", -1), the validation of every graph (its
// messages, its result), preconditioning, parameter optimisation for the VM target, then graph
// optimisation when the settings enable it, else simplification and serialise-execute replacement;
// the dump when one is given; and the final validation without messages, whose failure raises
// std::runtime_error "in_pRootGraph->ValidateRecursivelyAllDataInitialized( NULL, NULL ) ==
// Success". The cancel flag (null: never set) is read after preconditioning, after parameter
// optimisation and after the final validation and gives -1. 0, or the first negative result of a
// phase unchanged. Exceptions of the phases pass through.
std::int32_t RunMiddlePhases(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                             const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd,
                             ErrorReporter* in_pReporter, bool* in_pCancel, const GraphDump& in_rDump = {});

} // namespace quill::compiler::core
