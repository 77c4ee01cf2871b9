#pragma once

// Helpers of the SIMD-context, resource and pull-dependency evaluation tests: an execution
// condition map under which every written portion runs on every evaluation, and parameters by
// direction.

#include <string>

#include "analyses/evaluatorfixture.h"
#include "quillcompiler/core/graph.h"
#include "quillcompiler/core/operator.h"
#include "quillcompiler/core/simdscopeconverter.h"
#include "quillcompiler/exceptions.h"

namespace evaluator2test {

namespace core = quill::compiler::core;

// Condition 3 on the whole of every writing port of every operator of the graph.
inline core::ExecutionConditionMap AlwaysConditions(const core::Graph& in_rGraph) {
    core::ExecutionConditionMap lConditions;
    for (const auto& [lName, lData] : in_rGraph.GetContainedData()) {
        const auto* lOperator = core::AsA<core::Operator>(lData);
        if (lOperator == nullptr)
            continue;
        for (const core::OperatorPort* lPort : lOperator->GetPorts())
            if (lPort->GetWriteLevel() != core::EAccessLevel_None)
                lConditions.emplace(lPort, core::ExecutionConditionMask(lPort->GetType(), true, {3}));
    }
    return lConditions;
}

// The message of the CompilerError that in_call raises, with the tag of its DataID after " @ ";
// "" when it raises none.
template <class Call>
std::string CompilerErrorText(Call&& in_call) {
    try {
        in_call();
    } catch (const quill::compiler::CompilerError& lError) {
        return lError.GetMessage() + " @ " + static_cast<const std::string&>(lError.GetDataID().GetPostfix());
    }
    return "";
}

class Evaluator2Fixture : public evaluatortest::EvaluatorFixture {
protected:
    // Written from outside (an input) or read from outside (an output), whole.
    core::ParameterData* InputOf(const char* in_pName, const std::string& in_type) {
        return MakeParameter(in_pName, in_type, "{}", "{(root)}");
    }
    core::ParameterData* OutputOf(const char* in_pName, const std::string& in_type) {
        return MakeParameter(in_pName, in_type, "{(root)}", "{}");
    }
    // Opens the container of in_pFrom's type; in_pTo receives the elements.
    core::SIMDScopeConverter* Access(const char* in_pName, core::Data* in_pFrom, core::Data* in_pTo) {
        auto* lOperator = new core::SIMDScopeConverter(graphtest::Id(in_pName), in_pFrom->GetType().GetAsSIMDContainer(),
                                                       in_pFrom->GetType(), in_pTo->GetType(), false, true, true, G());
        lOperator->SetScopeChange(core::EContainerScopeChange_Refine);
        link(lOperator, "container", in_pFrom);
        link(lOperator, "output", in_pTo);
        return lOperator;
    }
    // Fills the container in_pTo from the elements in_pFrom.
    core::SIMDScopeConverter* Fill(const char* in_pName, core::Data* in_pFrom, core::Data* in_pTo) {
        auto* lOperator = new core::SIMDScopeConverter(graphtest::Id(in_pName), in_pTo->GetType().GetAsSIMDContainer(),
                                                       in_pFrom->GetType(), in_pTo->GetType(), true, true, true, G());
        lOperator->SetScopeChange(core::EContainerScopeChange_Coarsen);
        link(lOperator, "element", in_pFrom);
        link(lOperator, "container", in_pTo);
        return lOperator;
    }
};

} // namespace evaluator2test
