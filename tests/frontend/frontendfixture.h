#pragma once

// A compile context and a front end over a library made by a LibraryBuilder, with a reporter that
// keeps every message.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"

namespace frontendtest {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace fe = quill::compiler::dmfrontend;
using quill::compiler::ErrorReporter;

// What the item library appends to a function's name in display paths.
inline const std::string kQualifier = "compound_specialization";

class RecordingReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_Level, const char* in_pMessage) override { mMessages.emplace_back(in_Level, in_pMessage); }

    std::vector<std::string> Texts(ELevel in_Level) const {
        std::vector<std::string> lTexts;
        for (const auto& lMessage : mMessages)
            if (lMessage.first == in_Level)
                lTexts.push_back(lMessage.second);
        return lTexts;
    }

    std::vector<std::pair<ELevel, std::string>> mMessages;
};

class FrontEndFixture : public ::testing::Test {
protected:
    // Builds the library and the front end; the test fails when the library does not build.
    void Load(const dm::LibraryBuilder& in_rBuilder) {
        auto lResult = in_rBuilder.Build();
        ASSERT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
        mContext = std::make_unique<quill::compiler::CompileContext>();
        mContext->InitTypeDescriptorCache(mLibrary->GetAccessor());
        mFrontEnd = std::make_unique<fe::MemoryModelFrontEnd>(mLibrary->GetAccessor(), mContext->GetTypeTable(),
                                                              &mReporter);
        mFrontEnd->SetCompileContext(mContext.get());
    }

    void TearDown() override {
        for (const core::HGraph& lGraph : mGraphs)
            lGraph->Clear();
        for (const core::HGraph& lGraph : mGraphs)
            delete lGraph.Get();
        mGraphs.clear();
        mFrontEnd.reset();
        mContext.reset();
        mLibrary.reset();
    }

    dm::ItemAccessor Item(const std::string& in_rName) const { return mContext->CollectLibraryItems(in_rName); }

    // BuildGraph of the named item; the graphs made are freed by TearDown.
    core::HGraph Build(const std::string& in_rName) {
        core::HGraph lRoot;
        mFrontEnd->BuildGraph(lRoot, Item(in_rName).GetItemID(), mGraphs, nullptr);
        return lRoot;
    }

    // The node of that name among a compound's nodes (and its input and output nodes).
    static dm::NodeAccessor NodeOf(const dm::CompoundAccessor& in_rCompound, const std::string& in_rName) {
        for (const dm::NodeAccessor& lNode : in_rCompound.GetNodes())
            if (lNode.GetName() == in_rName)
                return lNode;
        if (in_rCompound.GetInputNode().GetName() == in_rName)
            return in_rCompound.GetInputNode();
        if (in_rCompound.GetOutputNode().GetName() == in_rName)
            return in_rCompound.GetOutputNode();
        return dm::NodeAccessor();
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<quill::compiler::CompileContext> mContext;
    std::unique_ptr<fe::MemoryModelFrontEnd> mFrontEnd;
    std::vector<core::HGraph> mGraphs;
    RecordingReporter mReporter;
};

} // namespace frontendtest
