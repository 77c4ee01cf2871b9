// Fixture that builds small core graphs over the type library and prints connector lists as one line.
#pragma once

// Builds small core graphs in a few lines over the real constructors, and prints a datum's
// connector list as one line: "w1.write@a | r2.read@*" names, in access order, each connection's
// operator and port and the data-end path ("*" for the root path, "~" for a detached far end).

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "core/masktestsupport.h"
#include "core/typefixture.h"
#include "quillcompiler/core/graph/anyaccessport.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/graphdatainstance.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"

namespace graphtest {

namespace core = quill::compiler::core;

// An operator kind with whatever ports a test gives it; its properties are settable.
class TestOperator : public core::CRTTIHierarchyClass<TestOperator, core::Operator> {
public:
    static constexpr char kClassName[] = "graphtest::TestOperator";

    TestOperator(const core::DataID& in_rName, core::Graph* in_pOwner) : CRTTIHierarchyClass(in_rName, in_pOwner) {}
    TestOperator(const TestOperator&) = default;

    TestOperator* Clone() const override { return new TestOperator(*this); }
    bool IsDeterministic() const override { return mDeterministic; }
    bool WritesExternal() const override { return mWritesExternal; }
    bool IsRequired() const override { return mRequired; }

    bool mDeterministic = true;
    bool mWritesExternal = false;
    bool mRequired = false;
};

// A port of a test operator: kind "in", "out", "inout", or "any" with read and write masks in
// the text form of core/masktestsupport.h ("{a.x, b}", "{(root)}", "{}").
struct PortSpec {
    std::string mName;
    std::string mKind;
    std::string mType;
    std::string mRead = "{}";
    std::string mWrite = "{}";
};

inline PortSpec In(std::string in_name, std::string in_type) { return {std::move(in_name), "in", std::move(in_type)}; }
inline PortSpec Out(std::string in_name, std::string in_type) { return {std::move(in_name), "out", std::move(in_type)}; }
inline PortSpec InOut(std::string in_name, std::string in_type) {
    return {std::move(in_name), "inout", std::move(in_type)};
}
inline PortSpec Any(std::string in_name, std::string in_type, std::string in_read, std::string in_write) {
    return {std::move(in_name), "any", std::move(in_type), std::move(in_read), std::move(in_write)};
}

// A DataID of one element carrying the tag.
inline core::DataID Id(const char* in_pTag) { return core::DataID(core::sharedstring(in_pTag)); }

// The tag a datum was named with (without its instance number).
inline std::string Tag(const core::Data* in_pData) { return static_cast<const std::string&>(in_pData->GetName().GetPostfix()); }

inline std::string PathText(const core::TypePath& in_rPath) { return in_rPath.IsEmpty() ? "*" : in_rPath.ToString(); }

// "op.port@path" for one data-end connector.
inline std::string ConnectorText(const core::Connector* in_pConnector) {
    const core::Connector* lFar = in_pConnector->GetOppositeConnector();
    std::string lText = "~";
    if (lFar != nullptr && lFar->IsAttached()) {
        const auto* lPort = static_cast<const core::OperatorPort*>(lFar->GetPort());
        lText = (lPort->GetOperator() != nullptr ? Tag(lPort->GetOperator()) : std::string("?")) + "." + lPort->GetName();
        if (!lFar->GetPath().IsEmpty())
            lText += "/" + lFar->GetPath().ToString();
    }
    return lText + "@" + PathText(in_pConnector->GetPath());
}

// The datum's connector list in order, joined by " | "; "" without connectors.
inline std::string Connectors(const core::Data* in_pData) {
    std::ostringstream lText;
    bool lFirst = true;
    for (const core::Connector* lConnector : *in_pData) {
        lText << (lFirst ? "" : " | ") << ConnectorText(lConnector);
        lFirst = false;
    }
    return lText.str();
}

// Every datum of the graph and of its nested graphs, in DataID order, with its connector list.
inline std::string Snapshot(const core::Graph& in_rGraph) {
    std::string lText;
    for (const auto& [lName, lData] : in_rGraph.GetContainedData()) {
        lText += std::string(lName.GetCompositePostfix()) + ": " + Connectors(lData) + "\n";
        if (const auto* lNested = core::AsA<core::Graph>(lData))
            lText += "{\n" + Snapshot(*lNested) + "}\n";
    }
    return lText;
}

// Owns one graph over the type fixture's library; the graph is cleared and deleted at tear-down.
class GraphFixture : public coretypetest::TypeFixture {
protected:
    void SetUp() override {
        TypeFixture::SetUp();
        mGraph = std::make_unique<core::Graph>(Id("g"), T("Job"));
    }

    void TearDown() override {
        if (mGraph)
            mGraph->Clear();
        mGraph.reset();
        TypeFixture::TearDown();
    }

    core::Graph* G() { return mGraph.get(); }

    core::Mask M(const std::string& in_type, const std::string& in_text) {
        return core::testing::MakeMask(T(in_type), in_text);
    }

    core::Data* MakeData(const char* in_pName, const std::string& in_type, core::Graph* in_pOwner = nullptr) {
        return new core::Data(Id(in_pName), T(in_type), in_pOwner != nullptr ? in_pOwner : G());
    }

    core::ConstantData* MakeConstant(const char* in_pName, const std::string& in_type,
                                     const core::DataValue& in_rValue = core::DataValue()) {
        return new core::ConstantData(Id(in_pName), in_rValue, T(in_type), G());
    }

    // A parameter with the caller's read and write masks, appended to the parameter list.
    core::ParameterData* MakeParameter(const char* in_pName, const std::string& in_type, const std::string& in_read,
                                       const std::string& in_write, core::Graph* in_pOwner = nullptr) {
        core::Graph* lOwner = in_pOwner != nullptr ? in_pOwner : G();
        auto* lParameter = new core::ParameterData(Id(in_pName), in_pName,
                                                   {M(in_type, in_read), M(in_type, in_write)}, T(in_type), lOwner);
        lOwner->AddParameter(lParameter);
        return lParameter;
    }

    core::OperatorPort* MakePort(const PortSpec& in_rSpec) {
        const core::Type lType = T(in_rSpec.mType);
        const char* lName = in_rSpec.mName.c_str();
        if (in_rSpec.mKind == "in")
            return new core::OperatorInputPort(lName, lType);
        if (in_rSpec.mKind == "out")
            return new core::OperatorOutputPort(lName, lType);
        if (in_rSpec.mKind == "inout")
            return new core::OperatorInputOutputPort(lName, lType);
        return core::CreateOperatorPort(lName, {M(in_rSpec.mType, in_rSpec.mRead), M(in_rSpec.mType, in_rSpec.mWrite)},
                                        core::Mask(lType), lType);
    }

    TestOperator* MakeOperator(const char* in_pName, std::initializer_list<PortSpec> in_ports,
                               core::Graph* in_pOwner = nullptr) {
        auto* lOperator = new TestOperator(Id(in_pName), in_pOwner != nullptr ? in_pOwner : G());
        for (const PortSpec& lSpec : in_ports)
            lOperator->AddPort(MakePort(lSpec));
        return lOperator;
    }

    // The port of that name; fails the test when there is none.
    static core::OperatorPort* PortOf(core::Operator* in_pOperator, const std::string& in_name) {
        const auto lPort = core::FindByName(in_pOperator->GetPorts(), in_name);
        EXPECT_NE(lPort, in_pOperator->GetPorts().end()) << "no port " << in_name;
        return lPort != in_pOperator->GetPorts().end() ? *lPort : nullptr;
    }

    // The path a text names in the datum's type; "*" is the root path.
    static core::TypePath PathIn(const core::Data* in_pData, const std::string& in_path) {
        return in_path == "*" ? core::TypePath::kRootPath : in_pData->GetType().ParsePath(in_path.c_str());
    }

    // A new connection from the operator's port to the datum at the path, appended at both ends
    // (so calls in access order give the datum's order).
    core::Connection* link(core::Operator* in_pOperator, const std::string& in_port, core::Data* in_pData,
                           const std::string& in_path = "*") {
        auto* lConnection = new core::Connection();
        core::Connection::Connect(lConnection, PortOf(in_pOperator, in_port), in_pData, PathIn(in_pData, in_path));
        return lConnection;
    }

    std::unique_ptr<core::Graph> mGraph;
};

} // namespace graphtest
