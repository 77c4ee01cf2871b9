// The VM backend as one step: generation, post-bytecode optimisation, text header and binary.
#include "quillcompiler/backend/vmbackend/vmprogram.h"

#include <string>

#include "quillcompiler/backend/backendversions.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/backend/textheader.h"
#include "quillcompiler/backend/vmbackend/bytecodegenerator.h"
#include "quillcompiler/backend/vmbackend/postbytecodeoptimizer.h"
#include "quillcompiler/backend/vmbackend/vmbinarybuilder.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/versions.h"

namespace quill::compiler::backend::vmbackend {

int CompileVMProgram(core::Graph* in_pRootGraph, const core::Type& in_rBoolType, const TargetPlatform& in_rPlatform,
                     const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter,
                     const QlwUID& in_rFirstUID, const QlwUID& in_rSecondUID, DataStorage& io_rOutput,
                     VMProgramDatabase& io_rDatabase) {
    if (in_pRootGraph == nullptr || in_pFrontEnd == nullptr)
        return -1;
    ByteCodeGenerator lGenerator(in_rPlatform, true, in_rBoolType, in_pFrontEnd, in_pReporter);
    if (!lGenerator.Generate(in_pRootGraph))
        return -1;
    if (in_rSettings.GetPostBytecodeEnabled()) {
        PostBytecodeOptimizer lOptimizer(in_rSettings, lGenerator.GetClassRepository(), in_pReporter);
        const int lResult = lOptimizer.Run();
        if (lResult < 0)
            return lResult;
    }
    const core::DataID& rRoot = in_pRootGraph->GetName();
    const std::string lBinaryName = in_pFrontEnd->GetUserFriendlyName(rRoot, "|", false);
    WriteBinaryTextHeader(lBinaryName, rRoot + core::sharedstring(GetEvaluateFunctionName(false)),
                          quill::compute::QuillBinaryKind::VMProgram, lGenerator.GetFunctionRepository(),
                          GetCompilerVersion(), VMBackendVersion(), in_rPlatform, io_rOutput);
    VMBinaryBuilder lBuilder(lGenerator.GetFunctionRepository(), lGenerator.GetClassRepository(),
                             lGenerator.GetJobNames(), in_rPlatform, &io_rDatabase);
    return lBuilder.Build(rRoot, in_rFirstUID, in_rSecondUID, io_rOutput, in_rBoolType) ? 0 : -1;
}

} // namespace quill::compiler::backend::vmbackend
