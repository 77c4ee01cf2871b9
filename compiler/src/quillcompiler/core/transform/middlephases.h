// The phases of a compile between graph building and code generation, in their order.
#pragma once

#include <cstdint>
#include <functional>

#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {

class Graph;

// The phases the road runs, as a table: the compiler's own by default, stand-ins in tests of the
// compile driver. Each answers 0 or a negative code; the cycle check whether a compound includes
// itself.
struct MiddlePhases {
    std::function<bool(Graph* in_pRoot)> mFindCompoundCycle;
    std::function<std::int32_t(Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)> mValidate;
    std::function<std::int32_t(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, bool* in_pCancel,
                               ErrorReporter* in_pReporter)>
        mPrecondition;
    std::function<std::int32_t(Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)>
        mOptimizeParameters;
    std::function<std::int32_t(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd)>
        mOptimizeGraph;
    std::function<std::int32_t(Graph* in_pRoot)> mSimplifyGraphs;
    std::function<std::int32_t(Graph* in_pRoot)> mReplaceSerializeExecuteSolve;
};

// The compiler's own: FindCompoundCycle, ValidateRecursivelyAllDataInitialized, PreconditionGraph,
// OptimizeParameters, OptimizeGraph (with a GraphOptimizer of the platform, the settings and the
// front end), SimplifyGraphs and ReplaceSerializeExecuteSolve.
const MiddlePhases& GetMiddlePhases();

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
                             ErrorReporter* in_pReporter, bool* in_pCancel, const GraphDump& in_rDump = {},
                             const MiddlePhases& in_rPhases = GetMiddlePhases());

} // namespace quill::compiler::core
