// Feeds arbitrary bytes to the loader; every compound and solver of a library that loads is compiled
// to a VM program, which is verified and disassembled. A compile may fail with a message, never crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/backend/vmbackend/vmdisassembler.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/compile.h"
#include "quillcompiler/errorreporter.h"
#include "vmbackend/programverifier.h"

namespace dm = quill::datamodel;
namespace qc = quill::compiler;

namespace {

void CompileAndCheck(const dm::ItemLibraryAccessor& in_rLibrary, const dm::ItemID& in_rItem) {
    qc::EmptyErrorReporter lReporter;
    qc::backend::DataStorage lOutput;
    qc::backend::vmbackend::VMProgramDatabase lDatabase;
    const QlwUID lUID("00000000-0000-0000-0000-000000000001", true);
    const std::int32_t lResult = qc::Compile(in_rLibrary, in_rItem, lUID, lUID, qc::TargetPlatform(),
                                             qc::OptimizationSettings(), lOutput, &lDatabase, nullptr, &lReporter);
    if (lResult != 0)
        return;
    // A program the compiler answers with success must be well formed.
    const std::vector<std::string> lProblems = qc::vmverify::VerifyVMProgram(lOutput, lDatabase);
    if (!lProblems.empty()) {
        std::fprintf(stderr, "compiled program is malformed: %s\n", lProblems.front().c_str());
        std::abort();
    }
    std::string lText;
    if (!qc::backend::vmbackend::DisassembleProgram(lDatabase, lOutput.GetBuffer(0), lOutput.GetNeededSize(),
                                                    in_rLibrary, lText, false)) {
        std::fprintf(stderr, "compiled program does not disassemble:\n%s\n", lText.c_str());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_pData, std::size_t in_size) {
    const dm::LibraryResult lLoaded =
        dm::LoadItemLibraryText(std::string_view(reinterpret_cast<const char*>(in_pData), in_size));
    if (lLoaded.mLibrary == nullptr)
        return 0;
    const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
    for (const dm::ItemType lKind : {dm::QuillType::gCompound, dm::QuillType::gSolver})
        for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(lKind))
            CompileAndCheck(lLibrary, lItem.GetItemID());
    return 0;
}
