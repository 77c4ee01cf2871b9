// Builds one item of a library with the front end for a benchmark, validates the graphs on
// request and frees them when it goes. Any error message or failure throws, so a benchmark never
// times a build that went wrong.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"

namespace quill::bench {

class ThrowingReporter : public compiler::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_Level, const char* in_pMessage) override {
        if (in_Level == ELevel_Error)
            throw std::runtime_error(in_pMessage != nullptr ? in_pMessage : "error");
    }
};

class BuiltItem {
public:
    BuiltItem(datamodel::ItemLibrary& in_rLibrary, const std::string& in_rItemName)
        : mFrontEnd(in_rLibrary.GetAccessor(), InitContext(in_rLibrary), &mReporter) {
        mFrontEnd.SetCompileContext(&mContext);
        const datamodel::ItemAccessor lItem = mContext.CollectLibraryItems(in_rItemName);
        mFrontEnd.BuildGraph(mRoot, lItem.GetItemID(), mGraphs, nullptr);
        if (!mRoot)
            throw std::runtime_error("the graphs of " + in_rItemName + " did not build");
    }
    BuiltItem(const BuiltItem&) = delete;
    BuiltItem& operator=(const BuiltItem&) = delete;
    ~BuiltItem() {
        for (const compiler::core::HGraph& lGraph : mGraphs)
            lGraph->Clear();
        for (const compiler::core::HGraph& lGraph : mGraphs)
            delete lGraph.Get();
    }

    compiler::ErrorReporter& GetReporter() { return mReporter; }

    void Validate() {
        if (compiler::core::ValidateRecursivelyAllDataInitialized(mRoot.Get(), &mFrontEnd, &mReporter) != 0)
            throw std::runtime_error("the graphs did not validate");
    }

    compiler::core::Graph* GetRoot() const { return mRoot.Get(); }
    compiler::dmfrontend::MemoryModelFrontEnd& GetFrontEnd() { return mFrontEnd; }
    const compiler::core::Type& GetBoolType() const { return mContext.GetBoolType(); }

private:
    compiler::core::TypeTable* InitContext(datamodel::ItemLibrary& in_rLibrary) {
        mContext.InitTypeDescriptorCache(in_rLibrary.GetAccessor());
        return mContext.GetTypeTable();
    }

    ThrowingReporter mReporter;
    compiler::CompileContext mContext;
    compiler::dmfrontend::MemoryModelFrontEnd mFrontEnd;
    std::vector<compiler::core::HGraph> mGraphs;
    compiler::core::HGraph mRoot;
};

} // namespace quill::bench
