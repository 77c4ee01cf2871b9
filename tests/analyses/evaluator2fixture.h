// Fixture of the SIMD-context, resource and pull-dependency evaluation tests.
#pragma once

// Helpers of the SIMD-context, resource and pull-dependency evaluation tests: an execution
// condition map under which every written portion runs on every evaluation, and parameters by
// direction.

#include <string>
#include <vector>

#include "analyses/evaluatorfixture.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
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
    core::Data* Value(const char* in_pName, const core::Type& in_rType) {
        return new core::Data(graphtest::Id(in_pName), in_rType, G());
    }
    // A datum of the type holding the resource %name (of the type), written by its
    // GetResourceOperator.
    core::Data* Resource(const char* in_pName, const core::Type& in_rType) {
        auto* lGet = new core::GetResourceOperator(graphtest::Id(in_pName), core::MakeParameterRecord(in_pName, in_rType),
                                                   G());
        core::Data* lValue = Value(in_pName, in_rType);
        link(lGet, "value", lValue);
        return lValue;
    }
    core::Data* Resource(const char* in_pName, const std::string& in_type = "Float") {
        return Resource(in_pName, T(in_type));
    }
    // A plain operator reading the inputs and, unless in_pOut is null, writing in_pOut at the path.
    graphtest::TestOperator* Plain(const char* in_pName, const std::vector<core::Data*>& in_inputs, core::Data* in_pOut,
                                   const std::string& in_outPath = "*") {
        graphtest::TestOperator* lOperator = MakeOperator(in_pName, {});
        for (std::size_t i = 0; i < in_inputs.size(); ++i) {
            const std::string lPort = "in" + std::to_string(i);
            lOperator->AddPort(new core::OperatorInputPort(lPort.c_str(), in_inputs[i]->GetType()));
            link(lOperator, lPort, in_inputs[i]);
        }
        if (in_pOut != nullptr) {
            const core::Type lOutType(in_pOut->GetType().GetTable(),
                                      in_pOut->GetType().GetSubType(PathIn(in_pOut, in_outPath)));
            lOperator->AddPort(new core::OperatorOutputPort("out", lOutType));
            link(lOperator, "out", in_pOut, in_outPath);
        }
        return lOperator;
    }
    // A functor returning Float with one Float parameter %x.
    core::Type FunctorOfX() {
        return T("Float").MakeFunctorTypeOneParameter(core::MakeParameterRecord("x", T("Float"))).GetType();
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
