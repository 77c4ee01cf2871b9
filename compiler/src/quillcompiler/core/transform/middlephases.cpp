// The road through the middle phases of a compile.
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

bool IsCancelled(const bool* in_pCancel) { return in_pCancel != nullptr && *in_pCancel; }

std::int32_t OptimizeOrSimplify(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                                const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd) {
    if (in_rSettings.GetOptimizationEnabled()) {
        const GraphOptimizer lOptimizer{in_rPlatform, in_rSettings, in_pFrontEnd};
        return OptimizeGraph(lOptimizer, in_pRoot);
    }
    const std::int32_t lResult = SimplifyGraphs(in_pRoot);
    return lResult < 0 ? lResult : ReplaceSerializeExecuteSolve(in_pRoot);
}

} // namespace

std::int32_t RunMiddlePhases(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                             const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd,
                             ErrorReporter* in_pReporter, bool* in_pCancel, const GraphDump& in_rDump) {
    std::list<Graph*> lCyclePath;
    if (FindCompoundCycle(in_pRoot, lCyclePath)) {
        if (in_pReporter != nullptr)
            in_pReporter->Report(ErrorReporter::ELevel_Error, "Cycle detected: A compound is including itself.");
        return -1;
    }
    std::int32_t lResult = ValidateRecursivelyAllDataInitialized(in_pRoot, in_pFrontEnd, in_pReporter);
    if (lResult < 0)
        return lResult;
    lResult = PreconditionGraph(in_pRoot, in_rPlatform, in_rSettings, in_pFrontEnd, in_pCancel, in_pReporter);
    if (lResult < 0)
        return lResult;
    if (IsCancelled(in_pCancel))
        return -1;
    if (in_rPlatform.GetLanguage() == TargetLanguage::QuillVM) {
        lResult = OptimizeParameters(in_pRoot, in_pFrontEnd, in_pReporter);
        if (lResult < 0)
            return lResult;
    }
    if (IsCancelled(in_pCancel))
        return -1;
    lResult = OptimizeOrSimplify(in_pRoot, in_rPlatform, in_rSettings, in_pFrontEnd);
    if (lResult < 0)
        return lResult;
    if (in_rDump)
        in_rDump(*in_pRoot);
    if (ValidateRecursivelyAllDataInitialized(in_pRoot, nullptr, nullptr) != 0)
        throw std::runtime_error("in_pRootGraph->ValidateRecursivelyAllDataInitialized( NULL, NULL ) == Success");
    return IsCancelled(in_pCancel) ? -1 : 0;
}

} // namespace quill::compiler::core
