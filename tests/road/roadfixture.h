// Items built by the front end for tests of the middle phases, and the checks after every phase.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "frontend/frontendfixture.h"
#include "graph/graphfixture.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphchecks.h"
#include "quillcompiler/core/graph/validation.h"

namespace roadtest {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace fe = quill::compiler::dmfrontend;

inline const std::filesystem::path kExamples =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";

// A datum's name in snapshots: its internal tag, or its front-end tag when that is empty, with its
// instance number ("particle_3", "x__temp___12").
inline std::string NameOf(const core::Data* in_pData) {
    const core::DataID& lName = in_pData->GetName();
    const std::string lComposite = lName.GetCompositePostfix();
    return lName.GetPostfix().empty() ? std::string(lName.GetFrontEndTag()) + lComposite : lComposite;
}

// "op.port@path" for the data end of a connection.
inline std::string DataEndText(const core::Connector* in_pConnector) {
    const core::Connector* lFar = in_pConnector->GetOppositeConnector();
    std::string lText = "~";
    if (lFar != nullptr && lFar->IsAttached()) {
        const auto* lPort = static_cast<const core::OperatorPort*>(lFar->GetPort());
        lText = NameOf(lPort->GetOperator()) + "." + lPort->GetName();
        if (!lFar->GetPath().IsEmpty())
            lText += "/" + lFar->GetPath().ToString();
    }
    return lText + "@" + graphtest::PathText(in_pConnector->GetPath());
}

// Every datum of the graph in DataID order with its connector list in access order.
inline std::string Snapshot(const core::Graph& in_rGraph) {
    std::string lText;
    for (const auto& [lId, lData] : in_rGraph.GetContainedData()) {
        lText += NameOf(lData) + ":";
        for (const core::Connector* lConnector : *lData)
            lText += " " + DataEndText(lConnector);
        lText += "\n";
    }
    return lText;
}

class RoadFixture : public frontendtest::FrontEndFixture {
protected:
    void LoadFile(const std::filesystem::path& in_rPath) {
        mSource = in_rPath.string();
        mSourceIsFile = true;
        dm::LibraryResult lLoaded = dm::LoadItemLibraryFile(in_rPath.string());
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        Adopt(std::move(lLoaded));
    }
    void LoadText(const std::string& in_rText) {
        mSource = in_rText;
        mSourceIsFile = false;
        dm::LibraryResult lLoaded = dm::LoadItemLibraryText(in_rText);
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        Adopt(std::move(lLoaded));
    }

    // Every graph reachable from the root, bound graphs first.
    static std::list<core::Graph*> GraphsOf(core::Graph* in_pRoot) {
        std::list<core::Graph*> lGraphs;
        core::Graph::CollectGraphs(in_pRoot, lGraphs);
        return lGraphs;
    }

    // What must hold after every phase: no connection between graphs, no operator both init-only
    // and term-only, binding i of every call but a termination call feeds parameter i of its
    // graph, and (after optimisation) no unconnected operator port but optional reading ones left out where the
    // graph was built and the compound port of a bind operator without bound graph.
    static void ExpectWellFormed(core::Graph* in_pRoot, bool in_bAllPortsConnected) {
        for (core::Graph* lGraph : GraphsOf(in_pRoot)) {
            const std::string lName = graphtest::Tag(lGraph) + " " + std::string(lGraph->GetName().GetFrontEndTag());
            EXPECT_NO_THROW(core::CheckNoCrossGraphConnections(*lGraph)) << lName;
            for (const auto& [lId, lData] : lGraph->GetContainedData()) {
                const auto* lOperator = core::AsA<core::Operator>(lData);
                if (lOperator == nullptr)
                    continue;
                EXPECT_FALSE(lOperator->IsInitOnly() && lOperator->IsTermOnly()) << frontendtest::TagOf(lOperator);
                if (in_bAllPortsConnected) {
                    const auto* lBinding = core::AsA<core::BindOperator>(lOperator);
                    for (const core::OperatorPort* lPort : lOperator->GetPorts()) {
                        // A bind operator that binds no graph has no compound.
                        const bool lNoCompound = lBinding != nullptr && lPort == lBinding->GetGraphPort();
                        EXPECT_TRUE(!lPort->empty() || lNoCompound ||
                                    (lPort->IsOptional() && lPort->GetReadLevel() != 0))
                            << frontendtest::TagOf(lOperator) << "." << lPort->GetName();
                    }
                }
                const auto* lBind = core::AsA<core::BindOperator>(lData);
                // A termination call shares its bind operator's instance and takes no bindings.
                if (lBind == nullptr || lBind->IsControllerFlagSet() || lBind->IsTermOnly() ||
                    lBind->GetBoundGraph() == nullptr)
                    continue;
                const core::Graph* lBound = lBind->GetBoundGraph();
                ASSERT_EQ(lBind->GetNbBindings(), lBound->GetParameters().size()) << frontendtest::TagOf(lBind);
                for (std::size_t i = 0; i < lBind->GetNbBindings(); ++i)
                    EXPECT_TRUE(lBind->GetPorts()[lBind->GetFirstBindingIndex() + i]->GetType() ==
                                lBound->GetParameters()[i]->GetType())
                        << frontendtest::TagOf(lBind) << " binding " << i;
            }
        }
        EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(in_pRoot, nullptr, nullptr), 0);
    }

    // The same library loaded anew, with a new front end: later graphs lie elsewhere in memory.
    void Reload() {
        TearDown();
        mReporter.mMessages.clear();
        if (mSourceIsFile)
            LoadFile(mSource);
        else
            LoadText(mSource);
    }

private:
    void Adopt(dm::LibraryResult in_loaded) {
        mLibrary = std::move(in_loaded.mLibrary);
        mContext = std::make_unique<quill::compiler::CompileContext>();
        mContext->InitTypeDescriptorCache(mLibrary->GetAccessor());
        mFrontEnd = std::make_unique<fe::MemoryModelFrontEnd>(mLibrary->GetAccessor(), mContext->GetTypeTable(),
                                                              &mReporter);
        mFrontEnd->SetCompileContext(mContext.get());
    }

    std::string mSource;
    bool mSourceIsFile = false;
};

} // namespace roadtest
