// Feeds arbitrary bytes to the item-library loader; when a library loads, the front end builds the
// graphs of every compound and solver in it, and the middle phases of a compile run on them, once
// with graph optimisation and once without, as quillc does. Bad items must end in a reported
// failure: no crash, hang, leak or escaping foreign exception.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/targetplatform.h"

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;

namespace {

// Builds one item and runs the middle phases on it; the graphs are emptied before any is deleted,
// since they refer to each other through bind operators. Whatever the phases raise ends the compile
// as the compile driver ends it.
void BuildAndRunPhases(const dm::ItemLibraryAccessor& in_rLibrary, const dm::ItemID& in_rItem, bool in_bOptimize) {
    quill::compiler::EmptyErrorReporter lReporter;
    quill::compiler::CompileContext lContext;
    lContext.InitTypeDescriptorCache(in_rLibrary);
    quill::compiler::dmfrontend::MemoryModelFrontEnd lFrontEnd(in_rLibrary, lContext.GetTypeTable(), &lReporter);
    lFrontEnd.SetCompileContext(&lContext);
    std::vector<core::HGraph> lGraphs;
    core::HGraph lRoot;
    try {
        lFrontEnd.BuildGraph(lRoot, in_rItem, lGraphs, nullptr);
    } catch (const quill::compiler::InvalidGraphDefinition&) {
    } catch (const quill::compiler::EmptyInstructionException&) {
    } catch (const quill::compiler::CompilerError&) {
    }
    if (lRoot) {
        quill::compiler::OptimizationSettings lSettings;
        lSettings.SetOptimizationEnabled(in_bOptimize);
        try {
            core::RunMiddlePhases(lRoot.Get(), quill::compiler::TargetPlatform(), lSettings, &lFrontEnd, &lReporter,
                                  nullptr);
        } catch (...) {
        }
    }
    for (const core::HGraph& lGraph : lGraphs)
        lGraph->Clear();
    for (const core::HGraph& lGraph : lGraphs)
        delete lGraph.Get();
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
            for (const bool lOptimize : {true, false})
                BuildAndRunPhases(lLibrary, lItem.GetItemID(), lOptimize);
    return 0;
}
