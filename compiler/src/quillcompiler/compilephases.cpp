// The compiler's own phases, in the table the compile driver runs.
#include "quillcompiler/compilephases.h"

#include "quillcompiler/backend/vmbackend/vmprogram.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler {

namespace {

// A phase whose code generation or transformation is not part of this build yet.
[[noreturn]] void Unavailable(const char* in_pWhat) {
    throw CompilerError((std::string(in_pWhat) + " is not available in this build").c_str(), core::DataID());
}

CompilePhases MakeCompilerPhases() {
    const core::MiddlePhases& lMiddle = core::GetMiddlePhases();
    CompilePhases lPhases;
    lPhases.mFindCompoundCycle = lMiddle.mFindCompoundCycle;
    lPhases.mValidate = lMiddle.mValidate;
    lPhases.mPrecondition = lMiddle.mPrecondition;
    lPhases.mOptimizeParameters = lMiddle.mOptimizeParameters;
    lPhases.mOptimizeGraph = lMiddle.mOptimizeGraph;
    lPhases.mSimplifyGraphs = lMiddle.mSimplifyGraphs;
    lPhases.mReplaceSerializeExecuteSolve = lMiddle.mReplaceSerializeExecuteSolve;
    lPhases.mVMBackend = [](const BackendRequest& in_rRequest) -> std::int32_t {
        return backend::vmbackend::CompileVMProgram(in_rRequest.mRoot, *in_rRequest.mBoolType, *in_rRequest.mPlatform,
                                                    *in_rRequest.mSettings, in_rRequest.mFrontEnd,
                                                    in_rRequest.mReporter, *in_rRequest.mFirstUID,
                                                    *in_rRequest.mSecondUID, *in_rRequest.mStorage,
                                                    *in_rRequest.mDatabase);
    };
    lPhases.mCppBackend = [](const BackendRequest&) -> std::int32_t { Unavailable("Code generation for C++"); };
    return lPhases;
}

} // namespace

const CompilePhases& GetCompilerPhases() {
    static const CompilePhases kPhases = MakeCompilerPhases();
    return kPhases;
}

} // namespace quill::compiler
