// Feeds arbitrary bytes to the item-library loader; when a library loads, every compound and solver
// in it is compiled to C++ through the driver (the middle phases pass the graphs on unchanged).
// Every item must end in a program or a reported failure: no crash, hang or leak.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cppgen/passthroughphases.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"

namespace dm = quill::datamodel;
namespace qc = quill::compiler;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* in_pData, std::size_t in_size) {
    const dm::LibraryResult lLoaded =
        dm::LoadItemLibraryText(std::string_view(reinterpret_cast<const char*>(in_pData), in_size));
    if (lLoaded.mLibrary == nullptr)
        return 0;
    static const qc::CompilePhases kPhases = cppgentest::PassThroughPhases();
    const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
    qc::TargetPlatform lPlatform;
    lPlatform.SetLanguage(qc::TargetLanguage::Cpp);
    qc::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(false);
    const QlwUID lUID{"00112233-4455-6677-8899-aabbccddeeff", true};
    for (const dm::ItemType lKind : {dm::QuillType::gCompound, dm::QuillType::gSolver}) {
        for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(lKind)) {
            qc::backend::DataStorage lStorage;
            qc::EmptyErrorReporter lReporter;
            qc::CompileWithPhases(lLibrary, lItem.GetItemID(), lUID, lUID, lPlatform, lSettings, lStorage, nullptr,
                                  nullptr, &lReporter, kPhases);
        }
    }
    return 0;
}
