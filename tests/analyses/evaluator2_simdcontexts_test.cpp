// Tests of the SIMD-context evaluation: the contexts that container accesses open and fills close.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "analyses/evaluator2fixture.h"
#include "quillcompiler/core/analysis/simdcontextevaluator.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"

namespace {

namespace core = quill::compiler::core;
using evaluator2test::AlwaysConditions;
using evaluator2test::CompilerErrorText;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using graphtest::Tag;

// Runs the SIMD-context evaluation on a small graph and writes the result as text: for each fill,
// the accesses whose context it closes, or else the message of the container error. Accesses open
// a context, plain operators pass it on from their inputs to their outputs, and fills close the
// innermost one.
class SIMDContextsTest : public evaluator2test::Evaluator2Fixture {
protected:
    // "fill:access,access; fill2:" per entry of the access map, or the container error.
    std::string Run() {
        // The result points to this pool, so the pool has to be declared first and outlive it.
        core::SIMDContextSetPool lPool;
        core::SIMDContextResult lResult;
        lResult.m_pPool = &lPool;
        const core::ExecutionConditionMap lConditions = AlwaysConditions(*G());
        std::string lText;
        // The text is empty when the evaluation raises no error. Otherwise the message ends with
        // "@" and the tag of the operator at fault, and it stands for the whole result.
        const std::string lError = CompilerErrorText([&] {
            core::CSIMDContextEvaluator lEvaluator(nullptr, nullptr);
            EXPECT_EQ(lEvaluator.Evaluate(G(), lConditions, lResult), 0);
        });
        if (!lError.empty())
            return lError;
        // A fill that closes nothing still has an entry and prints as "g:". A graph without fills
        // gives an empty text.
        for (const auto& [lFill, lAccesses] : lResult.mContainerAccessMap) {
            lText += (lText.empty() ? "" : "; ") + Tag(lFill.mOperator) + ":";
            for (std::size_t i = 0; i < lAccesses.size(); ++i)
                lText += (i != 0 ? "," : "") + Tag(lAccesses[i].mOperator) + "/" + lAccesses[i].mPort->GetName();
        }
        return lText;
    }
};

struct SIMDCase {
    const char* mName;
    std::function<void()> mBuild;
    const char* mExpected;
};

TEST_F(SIMDContextsTest, ContextsAndContainerErrors) {
    const std::vector<SIMDCase> lCases = {
        {"no scope change", [this] {
             // p handles the clouds as whole values. Without an access or a fill no context is
             // opened or closed.
             Plain("p", {InputOf("in", "FloatCloud")}, OutputOf("out", "FloatCloud"));
         }, ""},
        {"access then fill closes the context", [this] {
             // a opens the context on e, p carries it over to d, and f finds it there and closes
             // it.
             core::Data* lElement = MakeData("e", "Float");
             Access("a", InputOf("in", "FloatCloud"), lElement);
             core::Data* lDone = MakeData("d", "Float");
             Plain("p", {lElement}, lDone);
             core::Data* lFilled = MakeData("c", "FloatCloud");
             Fill("f", lDone, lFilled);
             // Outside any context again: the second fill closes nothing.
             core::Data* lCopy = MakeData("e2", "Float");
             Plain("q", {lFilled}, lCopy);
             Fill("g", lCopy, OutputOf("out", "FloatCloud"));
         }, "f:a/container; g:"},
        {"nested accesses, one fill per level", [this] {
             // The contexts nest like a stack: a1 opens the outer level, a2 the inner one on the
             // cloud that a1 yields. f1 closes the level opened last, a2, and what it fills is
             // back at one level, which f2 closes.
             core::Data* lInner = MakeData("x", "FloatCloud");
             Access("a1", InputOf("in", "CloudOfClouds"), lInner);
             core::Data* lElement = MakeData("e", "Float");
             Access("a2", lInner, lElement);
             core::Data* lRefilled = MakeData("y", "FloatCloud");
             Fill("f1", lElement, lRefilled);
             Fill("f2", lRefilled, OutputOf("out", "CloudOfClouds"));
         }, "f1:a2/container; f2:a1/container"},
        {"one and two levels meet", [this] {
             // y lies two levels deep and z one level deep. p reads both, so no single stack fits
             // it, and the error names p and not one of the accesses.
             core::Data* lInner = MakeData("x", "FloatCloud");
             Access("a1", InputOf("in", "CloudOfClouds"), lInner);
             core::Data* lDeep = MakeData("y", "Float");
             Access("a2", lInner, lDeep);
             core::Data* lFlat = MakeData("z", "Float");
             Access("a3", InputOf("in2", "FloatCloud"), lFlat);
             Plain("p", {lDeep, lFlat}, MakeData("r", "Float"));
         }, "Container error; multiple types of container stacks not supported (e.g., a node that takes in a "
            "Vector<data> and Vector<Vector<data>>. @ p"},
        {"containers of different names meet", [this] {
             // Equal depth is not enough: both inputs are one level deep, but the container names
             // differ.
             core::Data* lOne = MakeData("x", "Float");
             Access("a1", InputOf("in", "FloatCloud"), lOne);
             core::Data* lOther = MakeData("y", "Float");
             Access("a2", InputOf("in2", "OtherCloud"), lOther);
             Plain("p", {lOne, lOther}, MakeData("r", "Float"));
         }, "Container error; multiple types of container stacks not supported: OtherCloud to FloatCloud @ p"},
        {"fill with an output-only port", [this] {
             // Built by hand because the port c has to be an Out port. The check for the output
             // wants a port that is both read and written, as the InOut cases below show by
             // getting past it.
             graphtest::TestOperator* lFill = MakeOperator("f", {In("e", "Float"), Out("c", "FloatCloud")});
             lFill->SetScopeChange(core::EContainerScopeChange_Coarsen);
             link(lFill, "e", InputOf("in", "Float"));
             link(lFill, "c", OutputOf("out", "FloatCloud"));
         }, "Container error; Operators filling containers need precisely one output. @ f"},
        {"fill without output", [this] {
             graphtest::TestOperator* lFill = MakeOperator("f", {In("e", "Float")});
             lFill->SetScopeChange(core::EContainerScopeChange_Coarsen);
             link(lFill, "e", InputOf("in", "Float"));
         }, "Container error; Operators filling containers need precisely one output. @ f"},
        {"fill of a value that is no container", [this] {
             // The InOut port passes the check for one output, so the next check is reached, which
             // asks for a container type.
             graphtest::TestOperator* lFill = MakeOperator("f", {In("e", "Float"), InOut("c", "Float")});
             lFill->SetScopeChange(core::EContainerScopeChange_Coarsen);
             link(lFill, "e", InputOf("in", "Float"));
             link(lFill, "c", OutputOf("out", "Float"));
         }, "Container error; Operator marked as accessing a container, but no containers were found on the output @ f"},
        {"solver fill of a container that is no singleton", [this] {
             // Output and container type are both accepted here, which leads to the last check, on
             // the kind of container. The operator is a plain one marked as a fill, and not one
             // made by Fill.
             graphtest::TestOperator* lFill = MakeOperator("f", {In("e", "Float"), InOut("c", "FloatCloud")});
             lFill->SetScopeChange(core::EContainerScopeChange_Coarsen);
             link(lFill, "e", InputOf("in", "Float"));
             link(lFill, "c", OutputOf("out", "FloatCloud"));
         }, "Container error; currently only support accessing containers on singletons. @ f"},
        {"solver access of a container that is no singleton", [this] {
             // The counterpart for accesses: Refine marks an operator as opening a context,
             // Coarsen as closing one.
             graphtest::TestOperator* lAccess = MakeOperator("a", {In("c", "FloatCloud"), Out("e", "Float")});
             lAccess->SetScopeChange(core::EContainerScopeChange_Refine);
             link(lAccess, "c", InputOf("in", "FloatCloud"));
             link(lAccess, "e", OutputOf("out", "Float"));
         }, "Container error; currently only support accessing containers on singletons. @ a"},
        {"access without container input", [this] {
             // With a Float on c the access has no container among its inputs, which is reported
             // before the check for singletons.
             graphtest::TestOperator* lAccess = MakeOperator("a", {In("c", "Float"), Out("e", "Float")});
             lAccess->SetScopeChange(core::EContainerScopeChange_Refine);
             link(lAccess, "c", InputOf("in", "Float"));
             link(lAccess, "e", OutputOf("out", "Float"));
         }, "Container error; Operators filling containers need precisely one container input. @ a"},
        {"access with a reading port after the container", [this] {
             // Access makes a valid converter first; the port added at the end then gives it a
             // second input after the container.
             core::SIMDScopeConverter* lAccess = Access("a", InputOf("in", "FloatCloud"), MakeData("e", "Float"));
             lAccess->AppendPort(MakePort(In("extra", "Float")));
             link(lAccess, "extra", InputOf("in2", "Float"));
         }, "Container error; Operators accessing containers need precisely one input. @ a"},
        {"access with a reading port before the container", [this] {
             // The same extra port in front of the container raises no error, so the result
             // depends on the order of the ports. d is not computed from e, so no context reaches
             // f and its entry is empty.
             core::SIMDScopeConverter* lAccess = Access("a", InputOf("in", "FloatCloud"), MakeData("e", "Float"));
             // The qualified name selects the InsertPort of Operator, whatever the converter class
             // declares itself.
             lAccess->Operator::InsertPort(lAccess->GetPorts().begin(), MakePort(In("extra", "Float")));
             link(lAccess, "extra", InputOf("in2", "Float"));
             core::Data* lFilled = MakeData("c", "FloatCloud");
             Fill("f", MakeData("d", "Float"), lFilled);
         }, "f:"},
    };
    for (const SIMDCase& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The cases share names such as "f" and "in", so each gets a new graph. TearDown leads
        // because SetUp has already run once for the test.
        TearDown();
        SetUp();
        lCase.mBuild();
        EXPECT_EQ(Run(), lCase.mExpected);
    }
}

// Stacks order by their number of levels first, then level by level by the accessing operators.
TEST_F(SIMDContextsTest, StackOrder) {
    // Two accesses on the same container type, so that one-level stacks made from them differ in
    // the operator alone.
    core::Data* lElement = MakeData("e", "Float");
    core::SIMDScopeConverter* lFirst = Access("a1", InputOf("in", "FloatCloud"), lElement);
    core::SIMDScopeConverter* lSecond = Access("a2", InputOf("in2", "FloatCloud"), MakeData("e2", "Float"));
    const core::SIMDContainerType lCloud = T("FloatCloud").GetAsSIMDContainer();
    const core::SIMDContextEntry lA{lFirst, lFirst->GetPorts()[0], core::TypePath::kRootPath, lCloud};
    const core::SIMDContextEntry lB{lSecond, lSecond->GetPorts()[0], core::TypePath::kRootPath, lCloud};
    // The first list holds the context ids, the second the levels with one entry each.
    const core::SIMDContextStack lOneA{{0}, {lA}};
    const core::SIMDContextStack lOneB{{0}, {lB}};
    const core::SIMDContextStack lTwo{{0}, {lB, lA}};
    const core::SIMDContextStack lOtherIds{{1}, {lA}};
    EXPECT_LT(core::SIMDContextStack::Compare(lOneA, lOneB), 0);
    // Both stacks have lB as their first level, so the number of levels decides.
    EXPECT_GT(core::SIMDContextStack::Compare(lTwo, lOneB), 0);
    // The ids weigh more than the entries: lB sorts after lA, yet the stack with id 0 comes before
    // the one with id 1.
    EXPECT_LT(core::SIMDContextStack::Compare(lOneB, lOtherIds), 0);
    // Equality goes by content, so a separately built stack compares equal.
    EXPECT_EQ(core::SIMDContextStack::Compare(lOneA, core::SIMDContextStack{{0}, {lA}}), 0);
    // Where one id list is the beginning of the other, the shorter one comes first.
    EXPECT_LT(core::SIMDContextStack::CompareContextIds({0}, {0, 0}), 0);

    core::SIMDContextSetPool lPool;
    // The stacks go in as B, two levels, A, and must come out as A, B, two levels. Merge therefore
    // has to keep the set sorted by Compare and not in the order of insertion.
    core::SIMDContextSet lSet(&lPool, lOneB);
    lSet.Merge(core::SIMDContextSet(&lPool, lTwo));
    lSet.Merge(core::SIMDContextSet(&lPool, lOneA));
    ASSERT_EQ(lSet.size(), 3u);
    EXPECT_EQ(core::SIMDContextStack::Compare(*lSet.begin(), lOneA), 0);
    EXPECT_EQ(core::SIMDContextStack::Compare(*(lSet.begin() + 2), lTwo), 0);
}

} // namespace
