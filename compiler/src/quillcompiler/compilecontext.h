// CompileContext: how a compile's builders reach the item library, its types and its graphs.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "quill/datamodel/accessor.h"
#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/handles.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/dataid.h"
#include "tzn/fwk/commandmanager.h"

namespace quill::compiler {

namespace core {
class TypeTable;
}

// The one object through which the builders of a compile reach the item library: the library's
// accessor, the compile's TypeTable, a few types looked up once, a cache of library items by
// name and the graphs created through it. The graphs are not freed here: whoever lists them
// (the front end, the driver) frees them.
class CompileContext final : public core::IItemLibraryContext {
public:
    CompileContext();
    ~CompileContext();
    CompileContext(const CompileContext&) = delete;
    CompileContext& operator=(const CompileContext&) = delete;

    // Resets, points the context at the caller's library and takes the given table (not owned)
    // or, without one, a table of its own; then looks up the cached types. A failing lookup leaves
    // as that lookup's exception.
    void InitTypeDescriptorCache(const datamodel::ItemLibraryAccessor& in_rLibrary, core::TypeTable* in_pTable = nullptr);
    // Deletes an owned table and clears the accessor.
    void Reset();

    // A new graph of that name and type (by default the parameterless functor type returning the
    // default-execute type), listed in the created graphs.
    core::GraphBuildContext CreateGraph(const core::DataID& in_rName);
    core::GraphBuildContext CreateGraph(const core::DataID& in_rName, const core::Type& in_rType);

    // The item of that name (with its folder path) among the polymorphic solvers, compounds,
    // global constants, solvers and types, looked for in that kind order; an empty accessor when
    // there is none. The first item of a name wins.
    datamodel::ItemAccessor CollectLibraryItems(const std::string& in_rName) override;

    const datamodel::ItemLibraryAccessor& GetItemLibraryAccessor() const override { return mLibrary; }
    core::TypeTable* GetTypeTable() const override { return mTypeTable; }
    const core::Type& GetDefaultExecuteType() const { return mDefaultExecuteType; }
    const core::Type& GetDefaultFunctorType() const { return mDefaultFunctorType; }
    const core::Type& GetBoolType() const { return mBoolType; }
    const core::Type& GetBlackboardType() const { return mBlackboardType; }
    const std::vector<core::HGraph>& GetCreatedGraphs() const { return mCreatedGraphs; }
    std::size_t GetCachedItemCount() const { return mItemCache.size(); }

private:
    void FillItemCache();

    datamodel::ItemLibraryAccessor mLibrary;
    tzn::fwk::CommandManager mCommandManager;
    bool mOwnsTypeTable = false;
    core::TypeTable* mTypeTable = nullptr;
    core::Type mDefaultExecuteType;
    core::Type mDefaultFunctorType;
    core::Type mBoolType;
    core::Type mBlackboardType;
    std::unordered_map<std::string, datamodel::ItemAccessor> mItemCache;
    std::vector<core::HGraph> mCreatedGraphs;
};

} // namespace quill::compiler
