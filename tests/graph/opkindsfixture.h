#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/typefixture.h"
#include "quillcompiler/core/connection.h"
#include "quillcompiler/core/functortype.h"
#include "quillcompiler/core/graph.h"
#include "quillcompiler/core/operatorkinds.h"
#include "quillcompiler/core/operatorportkinds.h"
#include "quillcompiler/core/parameterrecord.h"

namespace opkindstest {

using namespace quill::compiler::core;

inline DataID Name(const char* in_pTag) { return DataID(quill::compiler::core::sharedstring(in_pTag)); }

// "name In", "name Out", "name InOut" or "name Any", with "?" after an optional port.
inline std::string PortSpec(const OperatorPort* in_pPort) {
    std::string lKind = "Any";
    if (IsA<OperatorInputPort>(in_pPort))
        lKind = "In";
    else if (IsA<OperatorOutputPort>(in_pPort))
        lKind = "Out";
    else if (IsA<OperatorInputOutputPort>(in_pPort))
        lKind = "InOut";
    return in_pPort->GetName() + " " + lKind + (in_pPort->IsOptional() ? "?" : "");
}

inline std::vector<std::string> PortSpecs(const Operator& in_rOperator) {
    std::vector<std::string> lSpecs;
    for (const OperatorPort* lPort : in_rOperator.GetPorts())
        lSpecs.push_back(PortSpec(lPort));
    return lSpecs;
}

inline std::vector<std::string> PortNames(const Operator& in_rOperator) {
    std::vector<std::string> lNames;
    for (const OperatorPort* lPort : in_rOperator.GetPorts())
        lNames.push_back(lPort->GetName());
    return lNames;
}

// The contained data of a graph as "tag_instance" texts, in DataID order.
inline std::vector<std::string> DataNames(const Graph& in_rGraph) {
    std::vector<std::string> lNames;
    for (const auto& [lName, lData] : in_rGraph.GetContainedData())
        lNames.push_back(static_cast<const std::string&>(lName.GetCompositePostfix()));
    return lNames;
}

// A root graph of a parameterless functor type over the core type fixture library; the graph is
// cleared and deleted before the type table goes.
class OpKindsFixture : public coretypetest::TypeFixture {
protected:
    void SetUp() override {
        TypeFixture::SetUp();
        mRoot = std::make_unique<Graph>(Name("root"), T("Job"));
    }

    void TearDown() override {
        mRoot->Clear();
        mRoot.reset();
        TypeFixture::TearDown();
    }

    // A functor type returning in_return with the given parameters (named as given; the type
    // system presents them with a leading "%").
    FunctorType Functor(const std::string& in_return, const std::vector<std::pair<std::string, std::string>>& in_params) {
        std::vector<ParameterRecordRef> lParameters;
        for (const auto& [lName, lType] : in_params)
            lParameters.push_back(MakeParameterRecord(lName, T(lType)));
        return T(in_return).MakeFunctorType(lParameters);
    }

    // A plain datum of the root graph.
    Data* AddData(const char* in_pTag, const std::string& in_type) { return new Data(Name(in_pTag), T(in_type), mRoot.get()); }

    // A new connection from the port to the datum at the root path.
    static Connection* Link(OperatorPort* in_pPort, Data* in_pData) {
        Connection* const lConnection = new Connection();
        Connection::Connect(lConnection, in_pPort, in_pData);
        return lConnection;
    }

    std::unique_ptr<Graph> mRoot;
};

} // namespace opkindstest
