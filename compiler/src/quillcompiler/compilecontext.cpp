// CompileContext: the type descriptor cache, graph creation and the by-name item cache.
#include "quillcompiler/compilecontext.h"

#include "quill/datamodel/builtintypes.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/values/typetable.h"

namespace quill::compiler {

namespace dm = quill::datamodel;

namespace {

// The kinds whose items the cache holds, in lookup order: of two items of one name the earlier
// kind wins.
constexpr dm::ItemType kCachedKinds[] = {dm::QuillType::gPolymorphicSolver, dm::QuillType::gCompound,
                                         dm::QuillType::gGlobalConstant, dm::QuillType::gSolver, dm::LibType::gType};

} // namespace

CompileContext::CompileContext() : mCommandManager(true), mItemCache(8) { mItemCache.max_load_factor(1.0f); }

CompileContext::~CompileContext() { Reset(); }

void CompileContext::Reset() {
    if (mOwnsTypeTable)
        delete mTypeTable;
    mOwnsTypeTable = false;
    mTypeTable = nullptr;
    mDefaultExecuteType = core::Type();
    mDefaultFunctorType = core::Type();
    mBoolType = core::Type();
    mBlackboardType = core::Type();
    mItemCache.clear();
    mLibrary = dm::ItemLibraryAccessor();
}

void CompileContext::InitTypeDescriptorCache(const dm::ItemLibraryAccessor& in_rLibrary, core::TypeTable* in_pTable) {
    Reset();
    mLibrary = in_rLibrary;
    if (in_pTable != nullptr) {
        mTypeTable = in_pTable;
    } else {
        mTypeTable = new core::TypeTable();
        mOwnsTypeTable = true;
    }
    mDefaultExecuteType = mTypeTable->GetTypeByUID(dm::kDefaultExecuteTypeUID, mLibrary);
    mDefaultFunctorType = mDefaultExecuteType.MakeFunctorTypeNoParameters().GetType();
    mBoolType = mTypeTable->GetTypeByUID(dm::kBoolTypeUID, mLibrary);
    mBlackboardType = mTypeTable->GetTypeByUID(dm::kBlackboardTypeUID, mLibrary);
}

core::GraphBuildContext CompileContext::CreateGraph(const core::DataID& in_rName) {
    return CreateGraph(in_rName, mDefaultFunctorType);
}

core::GraphBuildContext CompileContext::CreateGraph(const core::DataID& in_rName, const core::Type& in_rType) {
    core::HGraph lGraph(new core::Graph(in_rName, in_rType));
    mCreatedGraphs.push_back(lGraph);
    return core::MakeGraphBuildContext(lGraph, this);
}

void CompileContext::FillItemCache() {
    for (const dm::ItemType lKind : kCachedKinds) {
        for (const dm::ItemAccessor& lItem : mLibrary.GetTOC(lKind)) {
            lItem.RefreshInterfacePointer();
            std::string lName;
            if (!mLibrary.GetItemName(lItem, lName, true, nullptr))
                continue;
            mItemCache.try_emplace(lName, lItem);
        }
    }
}

dm::ItemAccessor CompileContext::CollectLibraryItems(const std::string& in_rName) {
    auto lFound = mItemCache.find(in_rName);
    if (lFound != mItemCache.end())
        return lFound->second;
    FillItemCache();
    lFound = mItemCache.find(in_rName);
    return lFound != mItemCache.end() ? lFound->second : dm::ItemAccessor();
}

} // namespace quill::compiler
