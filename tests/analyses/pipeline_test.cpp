// Tests of the evaluations run in sequence, in the compiler's orders, over small graphs.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/evaluator2fixture.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/analysis/datadependencyevaluator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/analysis/pulldependencyevaluator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"
#include "quillcompiler/core/analysis/simdcontextevaluator.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"

// The evaluations run one after the other on the same graph, in the orders the compiler uses:
// preconditioning (execution, SIMD contexts, execution, resources, pulls) and optimisation
// (execution, data dependencies). Each must succeed; a few facts of the results are checked.

namespace {

namespace core = quill::compiler::core;
using graphtest::Tag;

// Every result of both orders, kept until the checks have run.
struct PipelineResults {
    core::OperatorExecutionConditionMap mFirstOperators;
    core::ExecutionConditionMap mFirstPorts;
    core::SIMDContextSetPool mSIMDPool;
    core::SIMDContextResult mSIMD;
    core::OperatorExecutionConditionMap mOperators;
    core::ExecutionConditionMap mPorts;
    core::ResourceSetPool mResourcePool;
    core::ResourceDependencyResult mResources;
    std::unique_ptr<core::PullDependencyResult> mPulls;
    core::OperatorExecutionConditionMap mOptimisationOperators;
    core::ExecutionConditionMap mOptimisationPorts;
    core::PortDependencyMap mLayouts;
    core::OperatorLevelMap mLevels;
};

// "%a,%b"
std::string SetText(const core::ResourceSet& in_rSet) {
    std::string lText;
    for (const core::ParameterRecordRef& lResource : in_rSet)
        lText += (lText.empty() ? "" : ",") + static_cast<const std::string&>(lResource->GetName());
    return lText;
}

// The resources of the port's entry per sub-path, "{(root):%r}"; "none" without an entry.
std::string ResourcesOf(const PipelineResults& in_rResults, const core::Port* in_pPort) {
    const auto lEntry = in_rResults.mResources.mPortResourceDependencies.find(in_pPort);
    if (lEntry == in_rResults.mResources.mPortResourceDependencies.end())
        return "none";
    std::string lText;
    for (const auto& [lPath, lItem] : lEntry->second)
        lText += (lText.empty() ? "" : ", ") + core::testing::PathText(lPath) + ":" + SetText(lItem.mResources);
    return "{" + lText + "}";
}

// "fill:access/port; ..." over the container access map.
std::string AccessText(const core::SIMDContextResult& in_rResult) {
    std::string lText;
    for (const auto& [lFill, lAccesses] : in_rResult.mContainerAccessMap) {
        lText += (lText.empty() ? "" : "; ") + Tag(lFill.mOperator) + ":";
        for (std::size_t i = 0; i < lAccesses.size(); ++i)
            lText += (i != 0 ? "," : "") + Tag(lAccesses[i].mOperator) + "/" + lAccesses[i].mPort->GetName();
    }
    return lText;
}

// "name[op,op] ..." over the call groups.
std::string GroupsText(const core::PullDependencyResult& in_rResult) {
    std::string lText;
    for (const core::CallGroup* lGroup : in_rResult.mCallGroupGraph.GetAllGroups()) {
        lText += (lText.empty() ? "" : " ") +
                 static_cast<const std::string&>(lGroup->GetDataID().GetCompositePostfix()) + "[";
        std::string lOperators;
        for (const core::Operator* lOperator : lGroup->GetContainedOperators())
            lOperators += (lOperators.empty() ? "" : ",") + Tag(lOperator);
        lText += lOperators + "]";
    }
    return lText;
}

// The stage's name and code when it answers non-zero.
std::string Failure(const char* in_pStage, int in_code) {
    return in_code == 0 ? "" : std::string(in_pStage) + " answered " + std::to_string(in_code);
}

class PipelineTest : public evaluator2test::Evaluator2Fixture {
protected:
    // Both orders; "" when every evaluation answered 0 and gave every operator a condition, else
    // the first failure (a code, a missing condition or the text of what was raised).
    std::string RunPipeline(PipelineResults& io_rResults) {
        try {
            const std::string lFailure = RunStages(io_rResults);
            if (!lFailure.empty())
                return lFailure;
            // Every run of the execution evaluation gives every operator a condition.
            for (const auto* lConditions :
                 {&io_rResults.mFirstOperators, &io_rResults.mOperators, &io_rResults.mOptimisationOperators}) {
                const std::string lMissing = OperatorsWithoutCondition(*lConditions);
                if (!lMissing.empty())
                    return "operators without an execution condition: " + lMissing;
            }
            return "";
        } catch (const quill::compiler::CompilerError& lError) {
            return "CompilerError: " + lError.GetMessage();
        } catch (const quill::compiler::InternalError& lError) {
            return "InternalError: " + lError.GetMessage();
        } catch (const quill::compiler::Exception&) {
            return "compiler exception";
        } catch (const std::exception& lError) {
            return std::string("std::exception: ") + lError.what();
        }
    }

private:
    // The operators of the graph without an execution condition in the map, by tag.
    std::string OperatorsWithoutCondition(const core::OperatorExecutionConditionMap& in_rConditions) {
        std::string lText;
        for (const auto& [lName, lData] : G()->GetContainedData()) {
            const auto* lOperator = core::AsA<core::Operator>(lData);
            if (lOperator != nullptr && in_rConditions.count(lOperator) == 0)
                lText += (lText.empty() ? "" : ",") + Tag(lOperator);
        }
        return lText;
    }

    std::string RunStages(PipelineResults& io_rResults) {
        std::string lFailure;
        {
            core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("execution", lEvaluator.Evaluate(G(), io_rResults.mFirstOperators, io_rResults.mFirstPorts));
        }
        if (lFailure.empty()) {
            io_rResults.mSIMD.m_pPool = &io_rResults.mSIMDPool;
            core::CSIMDContextEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("SIMD contexts", lEvaluator.Evaluate(G(), io_rResults.mFirstPorts, io_rResults.mSIMD));
        }
        if (lFailure.empty()) {
            core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("second execution", lEvaluator.Evaluate(G(), io_rResults.mOperators, io_rResults.mPorts));
        }
        if (lFailure.empty()) {
            io_rResults.mResources.m_pPool = &io_rResults.mResourcePool;
            core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("resources", lEvaluator.Evaluate(G(), io_rResults.mPorts, io_rResults.mResources));
        }
        if (lFailure.empty()) {
            io_rResults.mPulls = std::make_unique<core::PullDependencyResult>(&io_rResults.mResourcePool);
            core::CPullDependencyEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("pulls", lEvaluator.Evaluate(G(), io_rResults.mPorts, io_rResults.mResources,
                                                            *io_rResults.mPulls));
        }
        if (lFailure.empty()) {
            core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("optimisation execution",
                               lEvaluator.Evaluate(G(), io_rResults.mOptimisationOperators,
                                                   io_rResults.mOptimisationPorts));
        }
        if (lFailure.empty()) {
            core::CDependencyEvaluator lEvaluator(nullptr, nullptr);
            lFailure = Failure("data dependencies", lEvaluator.Evaluate(G(), io_rResults.mOptimisationPorts,
                                                                        io_rResults.mLayouts, io_rResults.mLevels));
        }
        return lFailure;
    }
};

TEST_F(PipelineTest, PlainChain) {
    core::Data* lFirst = Value("m1", T("Float"));
    Plain("p1", {InputOf("in", "Float")}, lFirst);
    core::Data* lSecond = Value("m2", T("Float"));
    Plain("p2", {lFirst}, lSecond);
    graphtest::TestOperator* lLast = Plain("p3", {lSecond}, OutputOf("out", "Float"));
    PipelineResults lResults;
    ASSERT_EQ(RunPipeline(lResults), "");
    EXPECT_EQ(lResults.mOperators.at(lLast), 3);
    EXPECT_EQ(AccessText(lResults.mSIMD), "");
    EXPECT_EQ(GroupsText(*lResults.mPulls), "g_root_1[p1,p2,p3]");
    EXPECT_EQ(lResults.mLevels.size(), 3u);
}

// Both branches read %x, which the branch functor binds: no resource reaches the outputs, as
// preconditioning requires before the pull evaluation.
TEST_F(PipelineTest, IfWithFunctorBranches) {
    core::Data* lThen = Value("ft", FunctorOfX());
    Plain("mkthen", {Resource("%x"), InputOf("a", "Float")}, lThen);
    core::Data* lElse = Value("fe", FunctorOfX());
    Plain("mkelse", {Resource("%x")}, lElse);
    auto* lIf = new core::IfOperator(graphtest::Id("if"), T("Int32"), FunctorOfX(), T("Float"), G());
    link(lIf, "condition", InputOf("c", "Int32"));
    link(lIf, "then", lThen);
    link(lIf, "else", lElse);
    core::ParameterData* lOut = OutputOf("out", "Float");
    link(lIf, "output", lOut);
    PipelineResults lResults;
    ASSERT_EQ(RunPipeline(lResults), "");
    EXPECT_EQ(lResults.mOperators.at(lIf), 3);
    EXPECT_EQ(ResourcesOf(lResults, lIf->GetPorts()[1]), "{(root):%x}");
    EXPECT_EQ(ResourcesOf(lResults, lOut), "{(root):}");
    const std::string lGroups = GroupsText(*lResults.mPulls);
    EXPECT_NE(lGroups.find("ifthen"), std::string::npos) << lGroups;
    EXPECT_NE(lGroups.find("ifelse"), std::string::npos) << lGroups;
    EXPECT_EQ(lResults.mLevels.count(lIf), 1u);
}

// The argument %x of e is the value of the resource %z; e's result becomes a functor of %z that
// an outer evaluation binds, so no resource reaches the outputs.
TEST_F(PipelineTest, EvaluatedFunctorBoundToAResource) {
    core::Data* lFunctor = Value("fn", FunctorOfX());
    Plain("mk", {Resource("%x")}, lFunctor);
    auto* lEval = new core::EvalFunctorOperator(graphtest::Id("e"), FunctorOfX().GetAsFunctor(), T("Float"), G());
    link(lEval, "functor", lFunctor);
    link(lEval, "%x", Resource("%z"));
    core::Data* lInner = Value("r", T("Float"));
    link(lEval, "output", lInner);
    const core::Type lOfZ = T("Float").MakeFunctorTypeOneParameter(core::MakeParameterRecord("z", T("Float"))).GetType();
    core::Data* lWrapped = Value("fz", lOfZ);
    Plain("wrap", {lInner}, lWrapped);
    auto* lOuter = new core::EvalFunctorOperator(graphtest::Id("o"), lOfZ.GetAsFunctor(), T("Float"), G());
    link(lOuter, "functor", lWrapped);
    link(lOuter, "%z", InputOf("a", "Float"));
    core::ParameterData* lOut = OutputOf("out", "Float");
    link(lOuter, "output", lOut);
    PipelineResults lResults;
    ASSERT_EQ(RunPipeline(lResults), "");
    EXPECT_EQ(lResults.mOperators.at(lEval), 3);
    EXPECT_EQ(ResourcesOf(lResults, lEval), "{(root):%z}");
    EXPECT_EQ(ResourcesOf(lResults, lOut), "{(root):}");
    EXPECT_FALSE(lResults.mPulls->mCallGroupGraph.GetAllGroups().empty());
    EXPECT_EQ(lResults.mLevels.count(lEval), 1u);
}

TEST_F(PipelineTest, ContainerAccessThenFill) {
    core::Data* lElement = MakeData("e", "Float");
    core::SIMDScopeConverter* lAccess = Access("a", InputOf("in", "FloatCloud"), lElement);
    core::Data* lDone = MakeData("d", "Float");
    Plain("p", {lElement}, lDone);
    core::SIMDScopeConverter* lFill = Fill("f", lDone, OutputOf("out", "FloatCloud"));
    PipelineResults lResults;
    ASSERT_EQ(RunPipeline(lResults), "");
    EXPECT_EQ(lResults.mOperators.at(lAccess), 3);
    EXPECT_EQ(lResults.mOperators.at(lFill), 3);
    EXPECT_EQ(AccessText(lResults.mSIMD), "f:a/container");
    EXPECT_EQ(lResults.mLevels.count(lFill), 1u);
}

} // namespace
