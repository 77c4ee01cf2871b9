// Fixture of the evaluator tests: payload masks as texts and connections at sub-paths.
#pragma once

// Helpers of the evaluator tests: payload masks as texts ("{a.x:3, b:1}"), masks from texts, and
// connections that address a sub-path at the operator end too.

#include <sstream>
#include <string>

#include "analyses/traversalfixture.h"
#include "core/masktestsupport.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/analysis/payloadmasks.h"

namespace evaluatortest {

namespace core = quill::compiler::core;

// "{a.x:3, b:1}" in mask order.
inline std::string ConditionText(const core::ExecutionConditionMask& in_rMask) {
    std::ostringstream lText;
    lText << '{';
    bool lFirst = true;
    for (const auto& lEntry : in_rMask) {
        lText << (lFirst ? "" : ", ") << core::testing::PathText(lEntry.first) << ':' << lEntry.second.mCondition;
        lFirst = false;
    }
    lText << '}';
    return lText.str();
}

// The reverse of ConditionText over the type.
inline core::ExecutionConditionMask Conditions(const core::Type& in_rType, const std::string& in_text) {
    core::ExecutionConditionMask lMask(in_rType);
    for (const std::string& lPart : core::testing::SplitMaskText(in_text)) {
        const std::size_t lColon = lPart.rfind(':');
        lMask.Add(core::testing::ParsePathText(in_rType, lPart.substr(0, lColon)),
                  {std::stoi(lPart.substr(lColon + 1))});
    }
    return lMask;
}

class EvaluatorFixture : public traversaltest::TraversalFixture {
protected:
    // A connection from the port at in_opPath to the datum at in_dataPath, appended at both ends.
    core::Connection* LinkAt(core::Operator* in_pOperator, const std::string& in_port, const std::string& in_opPath,
                             core::Data* in_pData, const std::string& in_dataPath) {
        core::OperatorPort* lPort = PortOf(in_pOperator, in_port);
        auto* lConnection = new core::Connection();
        lPort->AppendConnector(lConnection->GetOperatorConnector(),
                               in_opPath == "*" ? core::TypePath::kRootPath
                                                : lPort->GetType().ParsePath(in_opPath.c_str()));
        in_pData->AppendConnector(lConnection->GetDataConnector(), PathIn(in_pData, in_dataPath));
        return lConnection;
    }
};

} // namespace evaluatortest
