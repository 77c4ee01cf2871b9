// The compile driver's phases with the middle phases passing the front end's graphs on unchanged.
#pragma once

#include "quillcompiler/compilephases.h"

namespace cppgentest {

// The middle phases are not in this build: they pass the front end's graphs on unchanged; the
// validation and the backends are the compiler's own.
inline quill::compiler::CompilePhases PassThroughPhases() {
    namespace qc = quill::compiler;
    qc::CompilePhases lPhases = qc::GetCompilerPhases();
    lPhases.mFindCompoundCycle = [](qc::core::Graph*) { return false; };
    lPhases.mPrecondition = [](qc::core::Graph*, const qc::TargetPlatform&, const qc::OptimizationSettings&,
                               qc::IFrontEnd*, bool*, qc::ErrorReporter*) { return 0; };
    lPhases.mOptimizeParameters = [](qc::core::Graph*, qc::IFrontEnd*, qc::ErrorReporter*) { return 0; };
    lPhases.mOptimizeGraph = [](qc::core::Graph*, const qc::TargetPlatform&, const qc::OptimizationSettings&,
                                qc::IFrontEnd*) { return 0; };
    lPhases.mSimplifyGraphs = [](qc::core::Graph*) { return 0; };
    lPhases.mReplaceSerializeExecuteSolve = [](qc::core::Graph*) { return 0; };
    return lPhases;
}

} // namespace cppgentest
