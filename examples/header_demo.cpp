// Prints the compiler's versions and the text header that opens a VM binary: the header names the
// binary, its kind, the versions, the target, the runtime modules it needs and its entry function.
#include <cstdio>
#include <string>

#include "quillcompiler/backend/basefunction.h"
#include "quillcompiler/backend/entrynames.h"
#include "quillcompiler/backend/repository.h"
#include "quillcompiler/backend/textheader.h"
#include "quillcompiler/versions.h"

using namespace quill::compiler;
using quill::compute::QuillBinaryKind;

namespace {
struct NoInstructions {};
using DemoFunction = backend::BaseFunction<NoInstructions>;
} // namespace

int main() {
    std::printf("compiler version %u\n", GetCompilerVersion());
    std::printf("backend versions: %s %u, %s %u, %s %u\n\n",
                TargetLanguage::ToPrettyString(TargetLanguage::QuillVM), GetBackendVersion(QuillBinaryKind::VMProgram),
                TargetLanguage::ToPrettyString(TargetLanguage::Cpp), GetBackendVersion(QuillBinaryKind::CppSource),
                TargetLanguage::ToPrettyString(TargetLanguage::LlvmIR), GetBackendVersion(QuillBinaryKind::LlvmBitcode));

    // An entry function with two parameters of 16 and 4 bytes (register kinds 8 and 9).
    const core::DataID entry = core::DataID(core::sharedstring("Main")) +
                               core::sharedstring(backend::GetEvaluateFunctionName(false));
    DemoFunction evaluate(entry, backend::FUNCTION_TYPE_EVALUATE);
    evaluate.mRegisterSizes = {0, 0, 0, 0, 0, 0, 0, 0, 16, 4};
    evaluate.mRequiredModules = {"kestrelcore"};
    backend::Repository<DemoFunction> functions;
    functions.AddItem(entry, &evaluate);

    backend::DataStorage storage;
    backend::WriteBinaryTextHeader("Main", entry, QuillBinaryKind::VMProgram, functions, GetCompilerVersion(),
                                   GetBackendVersion(QuillBinaryKind::VMProgram), TargetPlatform(), storage);
    std::printf("text header (%llu bytes):\n", static_cast<unsigned long long>(storage.GetHeaderSize()));
    std::fwrite(storage.GetBuffer(0), 1, storage.GetHeaderSize(), stdout);
    return 0;
}
