// Fixture of the graph building tests: a compile context over a small library and one root graph.
#pragma once

// A compile context over a small library, one root graph made through it, a front end that names
// data by their tags and a reporter that keeps every message.

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/compilecontext.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphbuildcontext.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"

namespace buildingtest {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
using quill::compiler::ErrorReporter;

// Hands back the unchecked outcome of Build, so the caller has to test it before moving the
// library out. The tests spell out these item and member names in lookups, paths and expected
// texts, so renaming one breaks them. The test of the item cache works its count out from the
// library itself and bears added items.
inline dm::LibraryResult BuildBuildingLibrary() {
    dm::LibraryBuilder b;
    b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
    b.Struct("SABC").Member("a", "Vec2").Member("b", "Int32").Member("c", "Int32");
    b.Struct("Shape").Member("pos", "Vec2").Member("id", "Int32");
    // Nests three levels deep for path tests: inner.a.x goes through an SABC and a Vec2 down to a
    // Float. The members a and b exist both here and in SABC, so a path has to be told apart by
    // its full length and not by its last name.
    b.Struct("SABCHolder").Member("a", "Vec2").Member("b", "Float").Member("inner", "SABC");
    b.Struct("Base").Member("id", "Int32");
    // Repeats the member of Base and declares the relation, which gives a pair of types that are
    // related yet may not be copied into each other in either direction.
    b.Struct("Derived").Member("id", "Int32").IsA("Base");
    b.Reference("FloatRef", "Float");
    b.Functor("Fn", "Float");
    b.Functor("Job", "DefaultExecute");
    b.DynamicArray("Floats", "Float");
    b.Struct("Iter").Member("m_id", "UInt32").Member("m_parentContainer", "UInt32");
    b.SIMDContainer("FloatCloud", {"FloatCloud", "Flt", "Float", "Iter", "Floats", false, false});
    // Differs from FloatCloud in the item name alone, the descriptor being the same down to its
    // first field. OtherCloud changes the first two fields, and CloudOfClouds puts a container
    // where the others have Float.
    b.SIMDContainer("FloatCloudTwin", {"FloatCloud", "Flt", "Float", "Iter", "Floats", false, false});
    b.SIMDContainer("OtherCloud", {"OtherCloud", "Oth", "Float", "Iter", "Floats", false, false});
    b.SIMDContainer("CloudOfClouds", {"CloudOfClouds", "Clouds", "FloatCloud", "Iter", "Floats", false, false});
    b.Struct("CloudHolder").Member("c", "FloatCloud").Member("n", "Int32");
    b.Struct("Managed").Member("v", "Float").Lifespan("Job", "Job", "", "Job");
    b.Struct("HasManaged").Member("k", "Int32").Member("m", "Managed");
    b.Enum("Mode", {{"Off", 0}, {"On", 1}});
    // Items sharing names across kinds: a solver, a compound and a global constant; a solver and a
    // type. The solver comes first in the library.
    b.Solver("Shared").Output("out", "Int32");
    b.Compound("Shared");
    b.GlobalConstant("Shared", "Int32").Value("3");
    // Shares its name with the struct above: an item lookup yields this solver, while a type
    // lookup has to get past it to the struct.
    b.Solver("Vec2").Input("in", "Float").Output("out", "Float");
    b.Solver("Add").Input("a", "Float").Output("r", "Float");
    // The folder becomes part of the name, so this item is found as Tools/Other and not as Other.
    b.Solver("Other").Folder("Tools").Input("a", "Float").Output("r", "Float");
    return b.Build();
}

// Names a datum by its tag: "node " + tag, with " [tags]" when tags are asked for.
class TagFrontEnd : public quill::compiler::IFrontEnd {
public:
    // The unnamed second argument is ignored, so the text depends on the last name element and the
    // flag alone: src gives "node src", or "node src [tags]".
    core::sharedstring GetUserFriendlyName(const core::DataID& in_rDataID, const char*, bool in_bWithTags) const override {
        std::string lName = "node " + static_cast<const std::string&>(in_rDataID.GetPostfix());
        return core::sharedstring(in_bWithTags ? lName + " [tags]" : lName);
    }
    core::sharedstring GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
};

// Overriding one Report would hide the base's other overloads, so the using declaration brings
// them back into view. Messages pile up in call order and nothing clears them; a test that repeats
// a step needs a new reporter for each round.
class RecordingReporter : public ErrorReporter {
public:
    using ErrorReporter::Report;
    // The text is copied into a std::string, so the caller's buffer may go away afterwards, but
    // the pointer must not be null.
    void Report(ELevel in_Level, const char* in_pMessage) override { mMessages.emplace_back(in_Level, in_pMessage); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> lTexts;
        for (const auto& lMessage : mMessages)
            lTexts.push_back(lMessage.second);
        return lTexts;
    }
    // Also true when nothing was reported, so a test has to check the texts as well.
    bool AllErrors() const {
        for (const auto& lMessage : mMessages)
            if (lMessage.first != ErrorReporter::ELevel_Error)
                return false;
        return true;
    }

    std::vector<std::pair<ELevel, std::string>> mMessages;
};

inline core::DataID Id(const char* in_pTag) { return core::DataID(core::sharedstring(in_pTag)); }

// Gives the last element of the name, not the whole of it; two data with different leading
// elements can show the same tag.
inline std::string Tag(const core::Data* in_pData) {
    return static_cast<const std::string&>(in_pData->GetName().GetPostfix());
}

// "op.port@path" per connector of the datum, in access order, joined by " | ".
inline std::string Connectors(const core::Data* in_pData) {
    std::string lText;
    for (const core::Connector* lConnector : *in_pData) {
        // The cast yields null for a connector of another kind, which then takes the same branch
        // as a connector without a port.
        const auto* lDataEnd = core::AsA<core::DataConnector>(lConnector);
        const core::OperatorPort* lPort = lDataEnd != nullptr ? lDataEnd->GetOperatorPort() : nullptr;
        if (!lText.empty())
            lText += " | ";
        // A connector with no port or no operator is written as "~" instead of being skipped, so
        // that it still shows its place in the order.
        lText += lPort != nullptr && lPort->GetOperator() != nullptr
                     ? Tag(lPort->GetOperator()) + "." + lPort->GetName()
                     : std::string("~");
        // The root path prints as "*", which keeps it visible: a read of the whole datum by port p
        // of e1 becomes "e1.p@*".
        lText += "@" + (lConnector->GetPath().IsEmpty() ? std::string("*") : lConnector->GetPath().ToString());
    }
    return lText;
}

class BuildingFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto lResult = BuildBuildingLibrary();
        // A failed assertion leaves SetUp at once with mContext still null, which is why TearDown
        // tests it.
        ASSERT_TRUE(lResult) << lResult.mError.ToString();
        // The library must sit in its member before the accessor is taken from it, because the
        // context goes on reading it during the test.
        mLibrary = std::move(lResult.mLibrary);
        mContext = std::make_unique<quill::compiler::CompileContext>();
        mContext->InitTypeDescriptorCache(mLibrary->GetAccessor());
        // Needs the type cache filled above, since a graph made without a type gets the context's
        // default functor type. The root graph is the first in the context's list of created
        // graphs.
        mBuild = mContext->CreateGraph(Id("root"));
    }

    // The graphs the context made are the caller's to free; they go before the table and the
    // library they point into.
    void TearDown() override {
        if (mContext) {
            // Two passes, so that every graph is already empty when the first one is deleted.
            for (const core::HGraph& lGraph : mContext->GetCreatedGraphs())
                lGraph->Clear();
            for (const core::HGraph& lGraph : mContext->GetCreatedGraphs())
                delete lGraph.Get();
        }
        mContext.reset();
        mLibrary.reset();
    }

    core::Graph* G() const { return mBuild.mGraph; }
    const core::GraphBuildContext* B() const { return &mBuild; }
    // The check does not stop the test: an unknown name is recorded as a failure and the undefined
    // type is still returned. Tests that expect a name to be missing call GetTypeByName directly.
    core::Type T(const std::string& in_name) const {
        const core::Type lType = core::GetTypeByName(&mBuild, in_name);
        EXPECT_TRUE(lType.IsDefined()) << "no type " << in_name;
        return lType;
    }
    core::TypePath P(const std::string& in_type, const char* in_pText) const { return T(in_type).ParsePath(in_pText); }

    // The datum belongs to the root graph's contents, so the pointer is good until that graph is
    // cleared.
    core::Data* MakeData(const char* in_pName, const std::string& in_type) const {
        return core::CreateData(B(), Id(in_pName), T(in_type)).Get();
    }

    // A solver call with plain ports given as (name, kind "in"/"out"/"inout", type).
    core::CallSolverOperator* MakeCall(const char* in_pName,
                                       std::vector<std::pair<std::string, std::pair<std::string, std::string>>> in_ports) const {
        auto* lCall = new core::CallSolverOperator(Id(in_pName), true, false, false, "@fn", "", G());
        // Ports are added in list order, so GetPorts()[i] is the port described by in_ports[i].
        for (const auto& [lPortName, lKindType] : in_ports) {
            const core::Type lType = T(lKindType.second);
            core::OperatorPort* lPort = nullptr;
            // Any kind other than "in" and "out" ends up as a read-write port, a misspelt one
            // included.
            if (lKindType.first == "in")
                lPort = new core::OperatorInputPort(lPortName.c_str(), lType);
            else if (lKindType.first == "out")
                lPort = new core::OperatorOutputPort(lPortName.c_str(), lType);
            else
                lPort = new core::OperatorInputOutputPort(lPortName.c_str(), lType);
            lCall->AddPort(lPort);
        }
        return lCall;
    }

    // Operators of the kind in the root graph.
    template <class Kind>
    std::vector<Kind*> All() const {
        // Follows the order of the graph's contents; tests check the size before they take an
        // element by index.
        std::vector<Kind*> lFound;
        for (const auto& lEntry : G()->GetContainedData())
            if (Kind* lOperator = core::AsA<Kind>(lEntry.second))
                lFound.push_back(lOperator);
        return lFound;
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::unique_ptr<quill::compiler::CompileContext> mContext;
    core::GraphBuildContext mBuild;
    TagFrontEnd mFrontEnd;
    RecordingReporter mReporter;
};

} // namespace buildingtest
