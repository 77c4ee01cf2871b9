// Tests of the resource-dependency evaluation: the resources each port and operator need per sub-path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "analyses/evaluator2fixture.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"

namespace {

namespace core = quill::compiler::core;
using evaluator2test::AlwaysConditions;
using graphtest::In;
using graphtest::Out;

// "%a,%b"
std::string SetText(const core::ResourceSet& in_rSet) {
    // The names keep the set's own order, which the expected strings rely on. An empty set gives
    // an empty text.
    std::string lText;
    for (const core::ParameterRecordRef& lResource : in_rSet)
        lText += (lText.empty() ? "" : ",") + static_cast<const std::string&>(lResource->GetName());
    return lText;
}

// "{a:%r, b:}"
std::string ResourceText(const core::ResourceDependencyMask& in_rMask) {
    // A mask without entries gives "{}", while a path whose set is empty still appears, as "b:".
    std::string lText;
    for (const auto& [lPath, lItem] : in_rMask)
        lText += (lText.empty() ? "" : ", ") + core::testing::PathText(lPath) + ":" + SetText(lItem.mResources);
    return "{" + lText + "}";
}

// Evaluates a graph that a case has built and shows two views of the result: what one port needs
// per sub-path, and what one operator needs in total.
class ResourceDependenciesTest : public evaluator2test::Evaluator2Fixture {
protected:
    // The port's entry and the operator's set: "{...} / %a,%b".
    std::string Run(const core::Port* in_pPort, const core::Operator* in_pOperator) {
        // The result points to this pool, so the pool is declared first and outlives it. The text
        // is built while both still exist.
        core::ResourceSetPool lPool;
        core::ResourceDependencyResult lResult;
        lResult.m_pPool = &lPool;
        const core::ExecutionConditionMap lConditions = AlwaysConditions(*G());
        core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
        EXPECT_EQ(lEvaluator.Evaluate(G(), lConditions, lResult), 0);
        std::string lText;
        // "none" means that the port has no entry at all, which differs from "{}", an entry
        // without resources.
        if (in_pPort != nullptr) {
            const auto lEntry = lResult.mPortResourceDependencies.find(in_pPort);
            lText = lEntry != lResult.mPortResourceDependencies.end() ? ResourceText(lEntry->second) : "none";
        }
        // A null operator leaves out the slash as well, so such a case expects just the braces.
        if (in_pOperator != nullptr) {
            const auto lSet = lResult.mOperatorResourceDependencies.find(in_pOperator);
            lText += " / " + (lSet != lResult.mOperatorResourceDependencies.end() ? SetText(*lSet->second) : "none");
        }
        return lText;
    }
};

struct ResourceCase {
    const char* mName;
    // The port whose entry and the operator whose set are shown.
    std::function<std::pair<const core::Port*, const core::Operator*>()> mBuild;
    const char* mExpected;
};

TEST_F(ResourceDependenciesTest, DependenciesPerSubPath) {
    const std::vector<ResourceCase> lCases = {
        {"no resources", [this]() -> std::pair<const core::Port*, const core::Operator*> {
             core::ParameterData* lOut = OutputOf("out", "Float");
             return {lOut, Plain("p", {InputOf("in", "Float")}, lOut)};
         }, "{} / "},
        {"a resource reaches the read part of an output", [this]() -> std::pair<const core::Port*, const core::Operator*> {
             // The output asks for member a of SABC alone, so %r is recorded at a and not at the
             // root.
             core::ParameterData* lOut = MakeParameter("out", "SABC", "{a}", "{}");
             return {lOut, Plain("p", {Resource("%r")}, lOut)};
         }, "{a:%r} / %r"},
        {"a functor input drops the functor's parameters", [this]() -> std::pair<const core::Port*, const core::Operator*> {
             // The functor's parameter x binds %x, so a reader of the functor value does not
             // depend on it. %y is no parameter and reaches p.
             core::Data* lFunctor = Value("fn", FunctorOfX());
             Plain("mk", {Resource("%x"), Resource("%y")}, lFunctor);
             return {lFunctor, Plain("p", {lFunctor}, OutputOf("out", "Float"))};
         }, "none / %y"},
        {"a functor evaluation binds the argument's resources", [this]() -> std::pair<const core::Port*, const core::Operator*> {
             // The evaluation swaps %x for whatever is linked to its argument. mk needs %x and %y;
             // without the parameter %y is left, and the argument adds %z, which gives "%y,%z".
             core::Data* lFunctor = Value("fn", FunctorOfX());
             Plain("mk", {Resource("%x"), Resource("%y")}, lFunctor);
             auto* lEval = new core::EvalFunctorOperator(graphtest::Id("e"), FunctorOfX().GetAsFunctor(), T("Float"), G());
             link(lEval, "functor", lFunctor);
             link(lEval, "%x", Resource("%z"));
             core::ParameterData* lOut = OutputOf("out", "Float");
             link(lEval, "output", lOut);
             return {lOut, nullptr};
         }, "{(root):%y,%z}"},
        {"a copy keeps the dependency per member", [this]() -> std::pair<const core::Port*, const core::Operator*> {
             // Just member a is written from a resource. The copy connects whole structs, yet the
             // dependency must stay at a: a result of "{(root):%r}" would wrongly burden b and c.
             core::Data* lStruct = Value("s", T("SABC"));
             Plain("wa", {Resource("%r", "Vec2")}, lStruct, "a");
             Plain("wb", {InputOf("in", "Int32")}, lStruct, "b");
             auto* lCopy = new core::CopyOperator(graphtest::Id("c"), T("SABC"), G());
             link(lCopy, "read", lStruct);
             core::ParameterData* lOut = OutputOf("out", "SABC");
             link(lCopy, "write", lOut);
             return {lOut, nullptr};
         }, "{a:%r}"},
        {"a conditional: the condition on the whole, branches without their parameters",
         [this]() -> std::pair<const core::Port*, const core::Operator*> {
             // Each branch first loses its parameter: the then branch keeps %y of %x and %y, and
             // the else branch keeps %w. The condition adds %c, and the union applies to the whole
             // output because any of the three can change all of it.
             core::Data* lThen = Value("ft", FunctorOfX());
             Plain("mkthen", {Resource("%x"), Resource("%y")}, lThen);
             core::Data* lElse = Value("fe", FunctorOfX());
             Plain("mkelse", {Resource("%w")}, lElse);
             auto* lIf = new core::IfOperator(graphtest::Id("if"), T("Int32"), FunctorOfX(), T("Float"), G());
             link(lIf, "condition", Resource("%c", "Int32"));
             link(lIf, "then", lThen);
             link(lIf, "else", lElse);
             core::ParameterData* lOut = OutputOf("out", "Float");
             link(lIf, "output", lOut);
             return {lOut, nullptr};
         }, "{(root):%c,%w,%y}"},
        {"a switch", [this]() -> std::pair<const core::Port*, const core::Operator*> {
             // The case functors take no parameters, so nothing is dropped: %d and %k pass through
             // and join %c of the expression.
             const core::Type lCase = T("Float").MakeFunctorTypeNoParameters().GetType();
             core::Data* lDefault = Value("fd", lCase);
             Plain("mkdefault", {Resource("%d")}, lDefault);
             core::Data* lOne = Value("f1", lCase);
             Plain("mkone", {Resource("%k")}, lOne);
             auto* lSwitch = new core::SwitchOperator(graphtest::Id("sw"), T("Int32"), lCase, T("Float"), G());
             // Creates the port that the link to "case_1" below looks up by name.
             lSwitch->AddCasePort(1);
             link(lSwitch, "expression", Resource("%c", "Int32"));
             link(lSwitch, "default", lDefault);
             link(lSwitch, "case_1", lOne);
             core::ParameterData* lOut = OutputOf("out", "Float");
             link(lSwitch, "output", lOut);
             return {lSwitch, nullptr};
         }, "{(root):%c,%d,%k}"},
    };
    for (const ResourceCase& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // Starts each case on an empty graph, since names such as "out" and "fn" recur. TearDown
        // comes first because the framework has already run SetUp.
        TearDown();
        SetUp();
        // The returned pointers refer to objects of the current graph, so they are good until the
        // next TearDown and are used at once.
        const auto [lPort, lOperator] = lCase.mBuild();
        EXPECT_EQ(Run(lPort, lOperator), lCase.mExpected);
    }
}

} // namespace
