// The road through the middle phases of a compile, and the compiler's own phases.
#include "quillcompiler/core/transform/middlephases.h"

#include <list>
#include <stdexcept>

#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/core/transform/compoundcycle.h"
#include "quillcompiler/core/transform/graphoptimizer.h"
#include "quillcompiler/core/transform/graphsimplification.h"
#include "quillcompiler/core/transform/parameteroptimizer.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/transform/serializeexecutereplacement.h"

namespace quill::compiler::core {

namespace {

// Drives a graph through the passes between graph building and code generation, with the order and
// the stop conditions held here and the passes themselves reached through a table of callables.
// GetMiddlePhases hands out one shared table, and RunMiddlePhases calls its entries one after
// another on the same root graph. A negative result ends the run at once with that code, and a
// cancel request ends it with -1. Nothing is rolled back in either case, so the caller keeps the
// graph as the passes run so far left it.
bool IsCancelled(const bool* in_pCancel) { return in_pCancel != nullptr && *in_pCancel; }

MiddlePhases MakeMiddlePhases() {
    MiddlePhases lPhases;
    lPhases.mFindCompoundCycle = [](Graph* in_pRoot) {
        std::list<Graph*> lPath;
        return FindCompoundCycle(in_pRoot, lPath);
    };
    lPhases.mValidate = ValidateRecursivelyAllDataInitialized;
    lPhases.mPrecondition = PreconditionGraph;
    lPhases.mOptimizeParameters = OptimizeParameters;
    lPhases.mOptimizeGraph = [](Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                                const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd) {
        return OptimizeGraph(GraphOptimizer{in_rPlatform, in_rSettings, in_pFrontEnd}, in_pRoot);
    };
    lPhases.mSimplifyGraphs = SimplifyGraphs;
    lPhases.mReplaceSerializeExecuteSolve = ReplaceSerializeExecuteSolve;
    return lPhases;
}

} // namespace

const MiddlePhases& GetMiddlePhases() {
    // Built on the first call and constant from then on, so the reference can serve as the default
    // argument of RunMiddlePhases.
    static const MiddlePhases kPhases = MakeMiddlePhases();
    return kPhases;
}

std::int32_t RunMiddlePhases(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                             const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd,
                             ErrorReporter* in_pReporter, bool* in_pCancel, const GraphDump& in_rDump,
                             const MiddlePhases& in_rPhases) {
    // A table passed in needs every entry that the run reaches: calling an empty std::function
    // throws std::bad_function_call.
    if (in_rPhases.mFindCompoundCycle(in_pRoot)) {
        if (in_pReporter != nullptr)
            in_pReporter->Report(ErrorReporter::ELevel_Error, "Cycle detected: A compound is including itself.");
        return -1;
    }
    if (const std::int32_t lResult = in_rPhases.mValidate(in_pRoot, in_pFrontEnd, in_pReporter); lResult < 0)
        return lResult;
    if (const std::int32_t lResult =
            in_rPhases.mPrecondition(in_pRoot, in_rPlatform, in_rSettings, in_pFrontEnd, in_pCancel, in_pReporter);
        lResult < 0)
        return lResult;
    // The result is tested before the flag, so a preconditioning that fails while a cancel is
    // pending returns its own code, not -1.
    if (IsCancelled(in_pCancel))
        return -1;
    if (in_rPlatform.GetLanguage() == TargetLanguage::QuillVM) {
        if (const std::int32_t lResult = in_rPhases.mOptimizeParameters(in_pRoot, in_pFrontEnd, in_pReporter);
            lResult < 0)
            return lResult;
    }
    if (IsCancelled(in_pCancel))
        return -1;
    if (in_rSettings.GetOptimizationEnabled()) {
        if (const std::int32_t lResult = in_rPhases.mOptimizeGraph(in_pRoot, in_rPlatform, in_rSettings, in_pFrontEnd);
            lResult < 0)
            return lResult;
    } else {
        if (const std::int32_t lResult = in_rPhases.mSimplifyGraphs(in_pRoot); lResult < 0)
            return lResult;
        if (const std::int32_t lResult = in_rPhases.mReplaceSerializeExecuteSolve(in_pRoot); lResult < 0)
            return lResult;
    }
    // The dump comes before the last check, so a graph that then fails validation has still been
    // dumped.
    if (in_rDump)
        in_rDump(*in_pRoot);
    // Any result but 0 throws here, while the first validation lets a positive one pass. The flag
    // is read only afterwards, so a cancel during optimisation does not hide a broken graph.
    if (in_rPhases.mValidate(in_pRoot, nullptr, nullptr) != 0)
        throw std::runtime_error("in_pRootGraph->ValidateRecursivelyAllDataInitialized( NULL, NULL ) == Success");
    return IsCancelled(in_pCancel) ? -1 : 0;
}

} // namespace quill::compiler::core
