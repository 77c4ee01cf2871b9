// The compiler's own phases, in the table the compile driver runs.
#include "quillcompiler/compilephases.h"

#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler {

namespace {

// A phase whose code generation or transformation is not part of this build yet.
[[noreturn]] void Unavailable(const char* in_pWhat) {
    throw CompilerError((std::string(in_pWhat) + " is not available in this build").c_str(), core::DataID());
}

CompilePhases MakeCompilerPhases() {
    CompilePhases lPhases;
    lPhases.mFindCompoundCycle = [](core::Graph*) -> bool { Unavailable("The compound cycle check"); };
    lPhases.mValidate = [](core::Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter) {
        return core::ValidateRecursivelyAllDataInitialized(in_pRoot, in_pFrontEnd, in_pReporter);
    };
    lPhases.mPrecondition = [](core::Graph*, const TargetPlatform&, const OptimizationSettings&, IFrontEnd*, bool*,
                               ErrorReporter*) -> std::int32_t { Unavailable("Preconditioning"); };
    lPhases.mOptimizeParameters = [](core::Graph*, IFrontEnd*, ErrorReporter*) -> std::int32_t {
        Unavailable("Parameter optimisation");
    };
    lPhases.mOptimizeGraph = [](core::Graph*, const TargetPlatform&, const OptimizationSettings&,
                                IFrontEnd*) -> std::int32_t { Unavailable("Graph optimisation"); };
    lPhases.mSimplifyGraphs = [](core::Graph*) -> std::int32_t { Unavailable("Graph simplification"); };
    lPhases.mReplaceSerializeExecuteSolve = [](core::Graph*) -> std::int32_t {
        Unavailable("Serialise-execute replacement");
    };
    lPhases.mVMBackend = [](const BackendRequest&) -> std::int32_t { Unavailable("Code generation for the VM"); };
    lPhases.mCppBackend = [](const BackendRequest&) -> std::int32_t { Unavailable("Code generation for C++"); };
    return lPhases;
}

} // namespace

const CompilePhases& GetCompilerPhases() {
    static const CompilePhases kPhases = MakeCompilerPhases();
    return kPhases;
}

} // namespace quill::compiler
