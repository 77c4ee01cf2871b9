// Builders of data and parameters in a build context, and type look-up by name.
#include "quillcompiler/core/graph/databuilders.h"

#include "quill/datamodel/typedescriptor.h"
#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler::core {

namespace dm = quill::datamodel;

HData CreateData(const GraphBuildContext* in_pContext, const DataID& in_rName, const Type& in_rType) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr)
        return HData();
    return HData(new Data(in_rName, in_rType, lGraph));
}

HParameterData CreateParameterData(const GraphBuildContext* in_pContext, const DataID& in_rName,
                                   const std::string& in_rDisplayName, const std::pair<Mask, Mask>& in_rMasks,
                                   const Type& in_rType) {
    Graph* lGraph = GraphOf(in_pContext);
    if (lGraph == nullptr)
        return HParameterData();
    auto* lParameter = new ParameterData(in_rName, in_rDisplayName, in_rMasks, in_rType, lGraph);
    lGraph->AddParameter(lParameter);
    return HParameterData(lParameter);
}

Type GetTypeByName(const GraphBuildContext* in_pContext, const std::string& in_rName) {
    IItemLibraryContext* lCompile = in_pContext != nullptr ? in_pContext->mCompileContext : nullptr;
    if (lCompile == nullptr || lCompile->GetTypeTable() == nullptr)
        return Type();
    dm::ItemAccessor lItem = lCompile->CollectLibraryItems(in_rName);
    if (lItem.IsValid() && lItem.GetItemID().GetType() != dm::LibType::gType) {
        // An item of another kind took the name first: look among the types alone.
        lItem = dm::ItemAccessor();
        const dm::ItemLibraryAccessor& lLibrary = lCompile->GetItemLibraryAccessor();
        for (const dm::ItemAccessor& lType : lLibrary.GetTOC(dm::LibType::gType)) {
            std::string lName;
            if (lLibrary.GetItemName(lType, lName, true, nullptr) && lName == in_rName) {
                lItem = lType;
                break;
            }
        }
    }
    if (!lItem.IsValid())
        return Type();
    return lCompile->GetTypeTable()->GetType(dm::LowLevelTypeDescriptorAccessor(lItem));
}

} // namespace quill::compiler::core
