// The compiler's own phases, in the table the compile driver runs.
#include "quillcompiler/compilephases.h"

#include "quillcompiler/backend/backendversions.h"
#include "quillcompiler/backend/cppbackend/cppbinarytool.h"
#include "quillcompiler/backend/cppbackend/cppgenerator.h"
#include "quillcompiler/backend/cppbackend/llvmbinarytool.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/backend/textheader.h"
#include "quillcompiler/backend/vmbackend/vmprogram.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/versions.h"

namespace quill::compiler {

namespace {

// The C++ and LLVM IR targets: the translation unit, behind the text header. The LLVM IR tool
// runs before anything is written, so that a failing tool leaves the storage as it was.
std::int32_t RunCppBackend(const BackendRequest& in_rRequest) {
    using namespace backend::cppbackend;
    // The platform selects both the generated language and the tool, so this one function serves
    // two targets. The request's pointers are dereferenced without a check and must be set; the
    // reporter is the exception, as it is tested before use here.
    const TargetPlatform& rPlatform = *in_rRequest.mPlatform;
    const bool lLlvm = rPlatform.GetLanguage() == TargetLanguage::LlvmIR;
    CppGenerator lGenerator(rPlatform, true, *in_rRequest.mBoolType, in_rRequest.mFrontEnd, *in_rRequest.mLibrary,
                            in_rRequest.mReporter);
    // Generation has to succeed first, since the source text written next and the function
    // repository used further down both come from this generator.
    if (!lGenerator.Generate(in_rRequest.mRoot))
        return -1;
    std::string lSource;
    if (!lGenerator.WriteProgram(lSource, rPlatform))
        return -1;
    // The entry is looked up by the root graph's name followed by the evaluate function's suffix,
    // so this key has to match the name under which the generator registered the function.
    const core::DataID lEntry = in_rRequest.mRoot->GetName() + core::sharedstring(backend::GetEvaluateFunctionName(false));
    const Function* lEntryFunction = lGenerator.GetFunctionRepository().FindItem(lEntry);
    const std::string lBinaryName = in_rRequest.mFrontEnd->GetUserFriendlyName(in_rRequest.mRoot->GetName(), "|", false);

    // The tool fills a storage of its own, because the header must come first in the request's
    // storage yet is written only once the tool has succeeded.
    backend::DataStorage lProgram;
    const bool lBuilt = lLlvm ? LlvmBinaryTool().BuildBinary(lEntryFunction, lSource, *in_rRequest.mFirstUID,
                                                             *in_rRequest.mSecondUID, lProgram, rPlatform,
                                                             *in_rRequest.mBoolType)
                              : CppBinaryTool().BuildBinary(lEntryFunction, lSource, *in_rRequest.mFirstUID,
                                                            *in_rRequest.mSecondUID, lProgram, rPlatform,
                                                            *in_rRequest.mBoolType);
    if (!lBuilt) {
        // Only a failure of the LLVM tool gets its message here. The text comes from a static
        // call, as the temporary tool object is already gone.
        if (lLlvm && in_rRequest.mReporter != nullptr)
            in_rRequest.mReporter->Report(ErrorReporter::ELevel_Error,
                                          "LLVM bitcode generation failed: " + LlvmBinaryTool::GetLastError());
        return -1;
    }
    backend::WriteBinaryTextHeader(lBinaryName, lEntry,
                                   lLlvm ? quill::compute::QuillBinaryKind::LlvmBitcode
                                         : quill::compute::QuillBinaryKind::CppSource,
                                   lGenerator.GetFunctionRepository(), GetCompilerVersion(), CppBackendVersion(),
                                   rPlatform, *in_rRequest.mStorage);
    // An empty program leaves just the header in the storage, and no buffer is requested for it.
    if (lProgram.GetNeededSize() != 0)
        in_rRequest.mStorage->Append(lProgram.GetBuffer(0), lProgram.GetNeededSize(), 1);
    return 0;
}

// Copies the middle phases out of their own table and adds the two backends, which take a single
// request instead of separate arguments.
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
    // Unpacks the request into the argument list of the VM compiler. The database is dereferenced
    // as well, so a null one is not allowed on this path, while the root, front end and reporter
    // are handed on as pointers.
    lPhases.mVMBackend = [](const BackendRequest& in_rRequest) -> std::int32_t {
        return backend::vmbackend::CompileVMProgram(in_rRequest.mRoot, *in_rRequest.mBoolType, *in_rRequest.mPlatform,
                                                    *in_rRequest.mSettings, in_rRequest.mFrontEnd,
                                                    in_rRequest.mReporter, *in_rRequest.mFirstUID,
                                                    *in_rRequest.mSecondUID, *in_rRequest.mStorage,
                                                    *in_rRequest.mDatabase);
    };
    lPhases.mCppBackend = RunCppBackend;
    return lPhases;
}

} // namespace

const CompilePhases& GetCompilerPhases() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference. Initialisation of a local static runs once even when several threads arrive
    // together.
    static const CompilePhases kPhases = MakeCompilerPhases();
    return kPhases;
}

} // namespace quill::compiler
