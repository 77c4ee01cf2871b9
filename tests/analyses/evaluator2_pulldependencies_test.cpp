// Tests of the pull-dependency evaluation: the call groups it forms, their parents and split operators.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analyses/evaluator2fixture.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/analysis/pulldependencyevaluator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"

namespace {

namespace core = quill::compiler::core;
using evaluator2test::AlwaysConditions;
using graphtest::Tag;

// Names such as "ifthen_2" join the pull point and a number. The numbers grow but may skip: in the
// nested evaluation below, e%x_6 follows efunctor_4.
std::string GroupName(const core::CallGroup* in_pGroup) {
    return static_cast<const std::string&>(in_pGroup->GetDataID().GetCompositePostfix());
}

// Builds a small graph, runs the resource evaluation and then the pull evaluation on it, and
// writes the resulting groups as one line of text. The order is fixed, because the pull evaluation
// takes the resource result as input.
class PullDependenciesTest : public evaluator2test::Evaluator2Fixture {
protected:
    // Makes a functor type that returns Float and takes one Float per name. A parameter "x" binds
    // the resource "%x" inside the functor; an empty list gives the type that the branches use.
    core::Type Functor(const std::vector<const char*>& in_parameters) {
        std::vector<core::ParameterRecordRef> lParameters;
        for (const char* lName : in_parameters)
            lParameters.push_back(core::MakeParameterRecord(lName, T("Float")));
        return T("Float").MakeFunctorType(lParameters).GetType();
    }

    // Every group as "name<parents>[operators]", the root groups, and the split operators.
    std::string Run() {
        // Both results point to this pool, so it is declared before them and destroyed after them.
        core::ResourceSetPool lPool;
        const core::ExecutionConditionMap lConditions = AlwaysConditions(*G());
        core::ResourceDependencyResult lResources;
        lResources.m_pPool = &lPool;
        core::CResourceDependencyEvaluator lResourceEvaluator(nullptr, nullptr);
        EXPECT_EQ(lResourceEvaluator.Evaluate(G(), lConditions, lResources), 0);
        core::PullDependencyResult lResult(&lPool);
        {
            // The evaluator ends with this block, before the groups are read, so lResult must hold
            // all that the text needs without it.
            core::CPullDependencyEvaluator lEvaluator(nullptr, nullptr);
            EXPECT_EQ(lEvaluator.Evaluate(G(), lConditions, lResources, lResult), 0);
        }
        std::string lText;
        // Groups, parents and operators are printed in the order the graph returns them, without
        // sorting. The expected strings therefore pin that order too.
        for (const core::CallGroup* lGroup : lResult.mCallGroupGraph.GetAllGroups()) {
            lText += (lText.empty() ? "" : " ") + GroupName(lGroup) + "<";
            std::string lParents;
            for (const core::CallGroup* lParent : lGroup->GetParentGroups())
                lParents += (lParents.empty() ? "" : ",") + GroupName(lParent);
            lText += lParents + ">[";
            std::string lOperators;
            for (const core::Operator* lOperator : lGroup->GetContainedOperators())
                lOperators += (lOperators.empty() ? "" : ",") + Tag(lOperator);
            lText += lOperators + "]";
        }
        lText += " roots:";
        for (const core::CallGroup* lGroup : lResult.mCallGroupGraph.GetRootGroups())
            lText += " " + GroupName(lGroup);
        lText += " split:";
        // The text names the operator to split; the mask stored with it is not compared.
        for (const auto& [lOperator, lMask] : lResult.mOperatorsToSplit)
            lText += " " + Tag(lOperator);
        return lText;
    }
};

// mBuild is a function and not a finished graph because the fixture is set up anew before each
// case. It may capture the test object, but no graph objects.
struct PullCase {
    const char* mName;
    std::function<void()> mBuild;
    const char* mExpected;
};

TEST_F(PullDependenciesTest, CallGroups) {
    const std::vector<PullCase> lCases = {
        {"plain operators join the root group; unread ones none", [this] {
             // The output pulls p2, and p2 pulls p1 through m. Nothing reads u, so its writer is
             // reached from nowhere.
             core::Data* lMiddle = Value("m", T("Float"));
             Plain("p1", {InputOf("in", "Float")}, lMiddle);
             Plain("p2", {lMiddle}, OutputOf("out", "Float"));
             Plain("unread", {lMiddle}, Value("u", T("Float")));
         }, "g_root_1<>[p1,p2] roots: g_root_1 split:"},
        {"a required operator nobody reads gets a root group", [this] {
             // req has no output through which it could be pulled; mRequired alone gives it a root
             // group, numbered after the one for the outputs.
             Plain("p", {InputOf("in", "Float")}, OutputOf("out", "Float"));
             Plain("req", {InputOf("in2", "Float")}, nullptr)->mRequired = true;
         }, "g_root_1<>[p] req_2<>[req] roots: g_root_1 req_2 split:"},
        {"conditional branches are pull points", [this] {
             // The condition is pulled along with the if operator and stays in the root group.
             // Each branch value opens a group of its own with the root group as parent, so mkthen
             // and mkelse are kept apart from it.
             const core::Type lBranch = Functor({});
             core::Data* lThen = Value("ft", lBranch);
             Plain("mkthen", {InputOf("a", "Float")}, lThen);
             core::Data* lElse = Value("fe", lBranch);
             Plain("mkelse", {InputOf("b", "Float")}, lElse);
             core::Data* lCondition = Value("c", T("Int32"));
             Plain("mkcond", {InputOf("x", "Float")}, lCondition);
             auto* lIf = new core::IfOperator(graphtest::Id("if"), T("Int32"), lBranch, T("Float"), G());
             link(lIf, "condition", lCondition);
             link(lIf, "then", lThen);
             link(lIf, "else", lElse);
             link(lIf, "output", OutputOf("out", "Float"));
         }, "g_root_1<>[mkcond,if] ifthen_2<g_root_1>[mkthen] ifelse_3<g_root_1>[mkelse] roots: g_root_1 split:"},
        {"every switch value is a pull point of its own", [this] {
             // In contrast to the if operator, the switch stands in no group and is listed as an
             // operator to split. The default and case 1 each get a child group of the root.
             const core::Type lBranch = Functor({});
             core::Data* lDefault = Value("fd", lBranch);
             Plain("mkdefault", {InputOf("a", "Float")}, lDefault);
             core::Data* lOne = Value("f1", lBranch);
             Plain("mkone", {InputOf("b", "Float")}, lOne);
             auto* lSwitch = new core::SwitchOperator(graphtest::Id("sw"), T("Int32"), lBranch, T("Float"), G());
             // The case port has to exist before it can be linked; its name "case_1" carries the
             // value.
             lSwitch->AddCasePort(1);
             link(lSwitch, "expression", InputOf("x", "Int32"));
             link(lSwitch, "default", lDefault);
             link(lSwitch, "case_1", lOne);
             link(lSwitch, "output", OutputOf("out", "Float"));
         }, "g_root_1<>[] swdefault_2<g_root_1>[mkdefault] swcase_1_3<g_root_1>[mkone] roots: g_root_1 split: sw"},
        {"an evaluation binds only the argument its functor uses", [this] {
             // The functor takes x and y, but mk reads just %x. So there is a group e%x and none
             // for %y, although b is linked to it. The e%x group holds no operators because its
             // argument comes straight from an input.
             const core::Type lFunctor = Functor({"x", "y"});
             core::Data* lValue = Value("fn", lFunctor);
             Plain("mk", {Resource("%x")}, lValue);
             auto* lEval = new core::EvalFunctorOperator(graphtest::Id("e"), lFunctor.GetAsFunctor(), T("Float"), G());
             link(lEval, "functor", lValue);
             link(lEval, "%x", InputOf("a", "Float"));
             link(lEval, "%y", InputOf("b", "Float"));
             link(lEval, "output", OutputOf("out", "Float"));
         }, "g_root_1<>[] efunctor_2<g_root_1>[%x,mk] e%x_3<g_root_1>[] roots: g_root_1 split: e"},
        {"a resource value bound as an argument, defined by an enclosing evaluation", [this] {
             // e binds %x to the resource %z, which in turn is bound by o. Since e's result is
             // wrapped into o's functor, e is evaluated inside ofunctor_2, and both of its groups
             // have that group as parent: %z has a value there, but not in the root group.
             const core::Type lOfX = Functor({"x"});
             core::Data* lValue = Value("fn", lOfX);
             Plain("mk", {Resource("%x")}, lValue);
             auto* lEval = new core::EvalFunctorOperator(graphtest::Id("e"), lOfX.GetAsFunctor(), T("Float"), G());
             link(lEval, "functor", lValue);
             link(lEval, "%x", Resource("%z"));
             core::Data* lInner = Value("r", T("Float"));
             link(lEval, "output", lInner);
             const core::Type lOfZ = Functor({"z"});
             core::Data* lWrapped = Value("fz", lOfZ);
             Plain("wrap", {lInner}, lWrapped);
             auto* lOuter = new core::EvalFunctorOperator(graphtest::Id("o"), lOfZ.GetAsFunctor(), T("Float"), G());
             link(lOuter, "functor", lWrapped);
             link(lOuter, "%z", InputOf("a", "Float"));
             link(lOuter, "output", OutputOf("out", "Float"));
         }, "g_root_1<>[o] ofunctor_2<g_root_1>[e,wrap] o%z_3<g_root_1>[] efunctor_4<ofunctor_2>[%x,mk] "
            "e%x_6<ofunctor_2>[%z] roots: g_root_1 split:"},
        {"a functor value is a pull point only for readers after its last write", [this] {
             // The build order is the order of access. r1 and r2 read the value of mk1 before mk2
             // overwrites it, so all three join the root group. r3 reads after the last write and
             // pulls mk2 through the group r3in0_2.
             const core::Type lBranch = Functor({});
             core::Data* lValue = Value("fn", lBranch);
             Plain("mk1", {InputOf("a", "Float")}, lValue);
             Plain("r1", {lValue}, OutputOf("o1", "Float"));
             Plain("r2", {lValue}, OutputOf("o2", "Float"));
             Plain("mk2", {InputOf("b", "Float")}, lValue);
             Plain("r3", {lValue}, OutputOf("o3", "Float"));
         }, "g_root_1<>[mk1,r1,r2,r3] r3in0_2<g_root_1>[mk2] roots: g_root_1 split:"},
        {"state written after its read is pulled for the next evaluation", [this] {
             // step reads s before keep writes it, so the value written by keep is meant for the
             // next evaluation. keep is therefore pulled although no output depends on it.
             core::Data* lState = Value("s", T("Float"));
             lState->SetMemberData(true);
             Plain("first", {InputOf("a", "Float")}, lState)->SetInitOnly(true);
             core::Data* lNext = Value("n", T("Float"));
             Plain("step", {lState}, lNext);
             Plain("out", {lNext}, OutputOf("o", "Float"));
             Plain("keep", {lNext}, lState);
             // Member data as well, but without a reader, so its writer "dead" is not pulled.
             core::Data* lUnread = Value("u", T("Float"));
             lUnread->SetMemberData(true);
             Plain("dead", {lNext}, lUnread);
         }, "g_root_1<>[first,step,out,keep] roots: g_root_1 split:"},
        {"state read after its last write is not pulled for the next evaluation", [this] {
             // Here the last access to s is a read and not the write by keep. The group then holds
             // step and out alone, and "last" is left out too because nobody reads l.
             core::Data* lState = Value("s", T("Float"));
             lState->SetMemberData(true);
             core::Data* lNext = Value("n", T("Float"));
             Plain("step", {lState}, lNext);
             Plain("out", {lNext}, OutputOf("o", "Float"));
             Plain("keep", {lNext}, lState);
             Plain("last", {lState}, Value("l", T("Float")));
         }, "g_root_1<>[step,out] roots: g_root_1 split:"},
    };
    for (const PullCase& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The cases reuse names such as "out" and "fn", so each one needs a fresh graph. The
        // framework has already called SetUp once, which is why TearDown comes first; its own
        // final TearDown ends the last case.
        TearDown();
        SetUp();
        lCase.mBuild();
        EXPECT_EQ(Run(), lCase.mExpected);
    }
}

// The graph's outputs are pulled by the root group, which has no resources: a resource that reaches
// them is undefined, which preconditioning rejects before the pull evaluation.
TEST_F(PullDependenciesTest, UndefinedResourceAtTheOutputsIsRefused) {
    // No functor evaluation stands between p and the output, so nothing binds %r.
    Plain("p", {Resource("%r")}, OutputOf("out", "Float"));
    core::ResourceSetPool lPool;
    const core::ExecutionConditionMap lConditions = AlwaysConditions(*G());
    core::ResourceDependencyResult lResources;
    lResources.m_pPool = &lPool;
    core::CResourceDependencyEvaluator lResourceEvaluator(nullptr, nullptr);
    // The resource evaluation accepts this graph; the error has to come from the pull evaluation.
    // ASSERT stops the test here because the next step needs a valid lResources.
    ASSERT_EQ(lResourceEvaluator.Evaluate(G(), lConditions, lResources), 0);
    core::PullDependencyResult lResult(&lPool);
    core::CPullDependencyEvaluator lEvaluator(nullptr, nullptr);
    try {
        lEvaluator.Evaluate(G(), lConditions, lResources, lResult);
        // FAIL records the failure and returns, so the handler below does not take it for the
        // expected error.
        FAIL() << "no error raised";
    } catch (const std::runtime_error& lError) {
        // The message is the text of the condition that failed.
        EXPECT_STREQ(lError.what(), "addit == in_rResourcesToAdd.end()");
    }
}

} // namespace
