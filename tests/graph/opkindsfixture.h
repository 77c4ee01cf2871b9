// Fixture of the operator-kind tests: port lists as texts, functor types and root-path connections.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "graphfixture.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/operatorkinds.h"
#include "quillcompiler/core/values/parameterrecord.h"

namespace opkindstest {

using namespace quill::compiler::core;
using graphtest::Connectors;
using graphtest::Id;

// "name In", "name Out", "name InOut" or "name Any", with "?" after an optional port.
inline std::string PortText(const OperatorPort* in_pPort) {
    std::string lKind = "Any";
    if (IsA<OperatorInputPort>(in_pPort))
        lKind = "In";
    else if (IsA<OperatorOutputPort>(in_pPort))
        lKind = "Out";
    else if (IsA<OperatorInputOutputPort>(in_pPort))
        lKind = "InOut";
    return in_pPort->GetName() + " " + lKind + (in_pPort->IsOptional() ? "?" : "");
}

inline std::vector<std::string> PortTexts(const Operator& in_rOperator) {
    std::vector<std::string> lTexts;
    for (const OperatorPort* lPort : in_rOperator.GetPorts())
        lTexts.push_back(PortText(lPort));
    return lTexts;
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

// The graph fixture with the helpers of the operator-kind tests.
class OpKindsFixture : public graphtest::GraphFixture {
protected:
    // A functor type returning in_return with the given parameters (named as given; the type
    // system presents them with a leading "%").
    FunctorType Functor(const std::string& in_return,
                        const std::vector<std::pair<std::string, std::string>>& in_params) {
        std::vector<ParameterRecordRef> lParameters;
        for (const auto& [lName, lType] : in_params)
            lParameters.push_back(MakeParameterRecord(lName, T(lType)));
        return T(in_return).MakeFunctorType(lParameters);
    }

    // A new connection from the port to the datum at the root path, appended at both ends.
    static Connection* Link(OperatorPort* in_pPort, Data* in_pData) {
        Connection* const lConnection = new Connection();
        Connection::Connect(lConnection, in_pPort, in_pData);
        return lConnection;
    }
};

} // namespace opkindstest
