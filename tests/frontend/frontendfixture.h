// Fixture of the front-end tests: a compile context and front end over a built library, graph probes.
#pragma once

// A compile context and a front end over a library made by a LibraryBuilder, a reporter that
// keeps every message, and helpers that look into the graphs built.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/dmfrontend/memorymodelfrontend.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/exceptions.h"

namespace frontendtest {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace fe = quill::compiler::dmfrontend;
using quill::compiler::ErrorReporter;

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
    std::vector<std::string> Errors() const { return Texts(ELevel_Error); }

    std::vector<std::pair<ELevel, std::string>> mMessages;
};

// The internal tag of the last element, or its front-end postfix when that is empty.
inline std::string TagOf(const core::Data* in_pData) {
    const std::string lPostfix = in_pData->GetName().GetPostfix();
    return lPostfix.empty() ? std::string(in_pData->GetName().GetFrontEndTag()) : lPostfix;
}

// "operator-port writes|reads path" per connector of a datum, in access order ("~" for a
// connector without an operator port, "*" for the whole datum).
inline std::vector<std::string> Accesses(const core::Data* in_pData) {
    std::vector<std::string> lTexts;
    for (const core::Connector* lConnector : *in_pData) {
        const auto* lDataEnd = core::AsA<core::DataConnector>(lConnector);
        const core::OperatorPort* lPort = lDataEnd != nullptr ? lDataEnd->GetOperatorPort() : nullptr;
        std::string lText = lPort != nullptr ? lPort->GetName() : std::string("~");
        lText += (lPort != nullptr && lPort->GetWriteLevel() != 0) ? " writes " : " reads ";
        lText += lConnector->GetPath().IsEmpty() ? std::string("*") : lConnector->GetPath().ToString();
        lTexts.push_back(lText);
    }
    return lTexts;
}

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

    // A fresh library and front end, with the messages of earlier builds dropped.
    void Reload(const dm::LibraryBuilder& in_rBuilder) {
        TearDown();
        mReporter.mMessages.clear();
        Load(in_rBuilder);
    }

    dm::ItemAccessor Item(const std::string& in_rName) const { return mContext->CollectLibraryItems(in_rName); }

    // BuildGraph of the named item; the graphs made are kept and freed by TearDown.
    core::HGraph Build(const std::string& in_rName) {
        core::HGraph lRoot;
        std::vector<core::HGraph> lGraphs;
        mFrontEnd->BuildGraph(lRoot, Item(in_rName).GetItemID(), lGraphs, nullptr);
        mGraphs.insert(mGraphs.end(), lGraphs.begin(), lGraphs.end());
        return lRoot;
    }

    // Builds and expects the build to stop with InvalidGraphDefinition; answers the errors.
    std::vector<std::string> BuildFails(const std::string& in_rName) {
        EXPECT_THROW(Build(in_rName), quill::compiler::InvalidGraphDefinition) << in_rName;
        return mReporter.Errors();
    }

    // "Failed to compile <name>", the last message of a failed build.
    std::string FailedToCompile(const std::string& in_rName) const {
        std::string lName;
        mFrontEnd->GetState().mLibrary.GetItemName(Item(in_rName).GetItemID(), lName, true, nullptr);
        return "Failed to compile " + lName;
    }

    std::string NodePath(const std::string& in_rCompound, const std::string& in_rNode) const {
        for (const dm::NodeAccessor& lNode : dm::CompoundAccessor(Item(in_rCompound)).GetNodes())
            if (lNode.GetName() == in_rNode)
                return mFrontEnd->DisplayPathForMessage(lNode);
        return {};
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

    // Every contained element of the kind, in DataID order.
    template <class T>
    static std::vector<T*> All(const core::Graph* in_pGraph) {
        std::vector<T*> lFound;
        for (const auto& lEntry : in_pGraph->GetContainedData())
            if (T* lObject = core::AsA<T>(lEntry.second))
                lFound.push_back(lObject);
        return lFound;
    }

    // The contained datum (not an operator, not a parameter) whose tag is the text; null when there
    // is none.
    static core::Data* DatumTagged(const core::Graph* in_pGraph, const std::string& in_rTag) {
        for (const auto& lEntry : in_pGraph->GetContainedData())
            if (core::AsA<core::Operator>(lEntry.second) == nullptr &&
                core::AsA<core::ParameterData>(lEntry.second) == nullptr && TagOf(lEntry.second) == in_rTag)
                return lEntry.second;
        return nullptr;
    }

    bool Validates(const core::HGraph& in_graph) {
        return core::ValidateAllDataInitialized(*in_graph.Get(), mFrontEnd.get(), &mReporter) == 0;
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<quill::compiler::CompileContext> mContext;
    std::unique_ptr<fe::MemoryModelFrontEnd> mFrontEnd;
    std::vector<core::HGraph> mGraphs;
    RecordingReporter mReporter;
};

} // namespace frontendtest
