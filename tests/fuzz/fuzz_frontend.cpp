// Feeds arbitrary bytes to the item-library loader; when a library loads, the front end builds the
// graphs of every compound and solver in it and the graphs are validated, as quillc does. Bad
// items must end in a reported failure: no crash, hang, leak or escaping foreign exception.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;

namespace {

// Builds and validates one item; the graphs are emptied before any is deleted, since they refer
// to each other through bind operators.
void BuildAndValidate(const dm::ItemLibraryAccessor& in_rLibrary, const dm::ItemID& in_rItem) {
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
    if (lRoot)
        core::ValidateRecursivelyAllDataInitialized(lRoot.Get(), &lFrontEnd, &lReporter);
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
            BuildAndValidate(lLibrary, lItem.GetItemID());
    return 0;
}
