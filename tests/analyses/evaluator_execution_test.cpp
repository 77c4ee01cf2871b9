// Tests of the execution evaluation: the conditions of operators and of the portions they write.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "analyses/evaluatorfixture.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/analysis/executionconditionevaluator.h"

namespace {

namespace core = quill::compiler::core;
using evaluatortest::ConditionText;
using evaluatortest::Conditions;
using graphtest::Any;
using graphtest::In;
using graphtest::Out;
using graphtest::Tag;

// In the expected texts 0 stands for not executed, 1 for initialisation and 3 for every
// evaluation. Operator conditions come before the bar and the conditions of written portions after
// it; the two can differ for the same operator.
class ExecutionEvaluatorTest : public evaluatortest::EvaluatorFixture {
protected:
    // "o:3 p:1 | o.out={(root):3}" (operators in DataID order, ports in port order), or the code.
    std::string Evaluate() {
        core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
        core::OperatorExecutionConditionMap lOperators;
        core::ExecutionConditionMap lPorts;
        const int lResult = lEvaluator.Evaluate(G(), lOperators, lPorts);
        // The bare code contains no bar, so a failed evaluation cannot match the text of a
        // successful one.
        if (lResult != 0)
            return std::to_string(lResult);
        std::string lText;
        for (const auto& [lOperator, lCondition] : lOperators)
            lText += (lText.empty() ? "" : " ") + Tag(lOperator) + ":" + std::to_string(lCondition);
        lText += " |";
        for (const auto& [lPort, lMask] : lPorts)
            lText += " " + Tag(lPort->GetOperator()) + "." + lPort->GetName() + "=" + ConditionText(lMask);
        return lText;
    }

    core::CopyOperator* MakeCopy(const char* in_pName, const std::string& in_type) {
        return new core::CopyOperator(graphtest::Id(in_pName), T(in_type), G());
    }
};

TEST_F(ExecutionEvaluatorTest, ConditionsOfOperatorsAndWrittenPortions) {
    struct Case {
        const char* mName;
        std::function<void()> mBuild;
        const char* mExpected;
    };
    const Case lCases[] = {
        {"a required operator that writes nothing read runs always",
         [&] {
             // No one reads d, so the written portion stays empty; the 3 of the operator comes
             // from mRequired and not from a demand.
             auto* lOperator = MakeOperator("o", {Out("out", "SABC")});
             lOperator->mRequired = true;
             link(lOperator, "out", MakeData("d", "SABC"));
         },
         "o:3 | o.out={}"},
        {"a required operator demanded at initialisation keeps 1",
         [&] {
             auto* lWriter = MakeOperator("o", {Out("out", "SABC")});
             lWriter->mRequired = true;
             auto* lReader = MakeOperator("q", {In("in", "SABC"), Out("out", "SABC")});
             // The reader runs at initialisation and so demands d at 1. That demand stands,
             // although the same flag on the writer gives 3 in the case above, where nothing reads
             // d.
             lReader->SetInitOnly(true);
             core::Data* lD = MakeData("d", "SABC");
             link(lWriter, "out", lD);
             link(lReader, "in", lD);
             link(lReader, "out", Output("y"));
         },
         "o:1 q:1 | o.out={(root):1} q.out={(root):3}"},
        {"an init-only operator demanded always runs at 1 and demands its inputs at 1",
         [&] {
             auto* lWriter = MakeOperator("p", {Out("out", "SABC")});
             auto* lReader = MakeOperator("q", {In("in", "SABC"), Out("out", "SABC")});
             // The output y demands q.out at 3, and the port's mask keeps that 3. The operator
             // itself is limited to 1, and it is this lower value that passes through d to p.
             lReader->SetInitOnly(true);
             core::Data* lD = MakeData("d", "SABC");
             link(lWriter, "out", lD);
             link(lReader, "in", lD);
             link(lReader, "out", Output("y"));
         },
         "p:1 q:1 | p.out={(root):1} q.out={(root):3}"},
        {"a copy demands of its source only the member its target is demanded on",
         [&] {
             auto* lWriter = MakeOperator("p", {Out("out", "SABC")});
             core::CopyOperator* lCopy = MakeCopy("c", "SABC");
             // The reader takes b alone, so t is demanded on b, the copy maps that to b of s, and
             // p.out gets b:3. The members a and c have no entry at all, rather than an entry of
             // 0.
             auto* lReader = MakeOperator("q", {Any("in", "SABC", "{b}", "{}"), Out("out", "SABC")});
             core::Data* lSource = MakeData("s", "SABC");
             core::Data* lTarget = MakeData("t", "SABC");
             link(lWriter, "out", lSource);
             link(lCopy, "read", lSource);
             link(lCopy, "write", lTarget);
             link(lReader, "in", lTarget);
             link(lReader, "out", Output("y"));
         },
         "p:3 c:3 q:3 | p.out={b:3} c.write={b:3} q.out={(root):3}"},
        {"an init-only copy lowers what it demands",
         [&] {
             auto* lWriter = MakeOperator("p", {Out("out", "SABC")});
             core::CopyOperator* lCopy = MakeCopy("c", "SABC");
             lCopy->SetInitOnly(true);
             core::Data* lSource = MakeData("s", "SABC");
             link(lWriter, "out", lSource);
             link(lCopy, "read", lSource);
             link(lCopy, "write", Output("y"));
         },
         "p:1 c:1 | p.out={(root):1} c.write={(root):3}"},
        {"a parameter read from outside on one member demands only that member",
         [&] { link(MakeOperator("p", {Out("out", "SABC")}), "out", MakeParameter("y", "SABC", "{a}", "{}")); },
         "p:3 | p.out={a:3, b:0, c:0}"},
        {"a parameter not read from outside demands nothing",
         [&] { link(MakeOperator("p", {Out("out", "SABC")}), "out", MakeParameter("y", "SABC", "{}", "{}")); },
         "p:0 | p.out={(root):0}"},
        {"an operator whose output nobody reads demands nothing of its inputs",
         [&] {
             // The last datum has no reader, so the ports show "{}". In the case above, a
             // parameter that is not read from outside gives an explicit entry of 0 instead; the
             // operator's condition is 0 either way.
             auto* lWriter = MakeOperator("p", {Out("out", "SABC")});
             auto* lReader = MakeOperator("q", {In("in", "SABC"), Out("out", "SABC")});
             core::Data* lD = MakeData("d", "SABC");
             link(lWriter, "out", lD);
             link(lReader, "in", lD);
             link(lReader, "out", MakeData("unread", "SABC"));
         },
         "p:0 q:0 | p.out={} q.out={}"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        lCase.mBuild();
        EXPECT_EQ(Evaluate(), lCase.mExpected);
    }
}

TEST_F(ExecutionEvaluatorTest, FailureLeavesTheCallersMapsAndTheEvaluatorHoldsNothing) {
    // The operator reads and writes the output through two ports: neither access can go first.
    auto* lOperator = MakeOperator("o", {In("in", "SABC"), Out("out", "SABC")});
    core::ParameterData* lY = Output("y");
    link(lOperator, "out", lY);
    link(lOperator, "in", lY);
    core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
    // The seeded 2 makes an untouched map recognisable: the failing call must neither clear it nor
    // write results of its own into it.
    core::OperatorExecutionConditionMap lOperators{{lOperator, 2}};
    core::ExecutionConditionMap lPorts;
    EXPECT_EQ(lEvaluator.Evaluate(G(), lOperators, lPorts), -1);
    ASSERT_EQ(lOperators.size(), 1U);
    EXPECT_EQ(lOperators.begin()->second, 2);

    // The same object on a good graph gives only that graph's results.
    TearDown();
    SetUp();
    link(MakeOperator("p", {Out("out", "SABC")}), "out", Output("y"));
    // The seeded key belongs to the graph that was torn down, so it goes before the count. With
    // one operator and one written port in the new graph, any leftover from the failed run would
    // raise a size above 1.
    lOperators.clear();
    EXPECT_EQ(lEvaluator.Evaluate(G(), lOperators, lPorts), 0);
    EXPECT_EQ(lOperators.size(), 1U);
    EXPECT_EQ(lPorts.size(), 1U);
}

TEST_F(ExecutionEvaluatorTest, WriteOnlyPortionByLevel) {
    // The conditions are filled in by hand, without an evaluation. "part" writes a and b but also
    // reads a, so b is all it can yield; c has a condition there but is not written, so it cannot
    // appear.
    auto* lOperator = MakeOperator("o", {Any("part", "SABC", "{a}", "{a, b}"), Out("whole", "SABC"),
                                         In("in", "SABC"), Out("missing", "SABC")});
    core::ExecutionConditionMap lConditions;
    lConditions[PortOf(lOperator, "part")] = Conditions(T("SABC"), "{a:3, b:1, c:1}");
    lConditions[PortOf(lOperator, "whole")] = Conditions(T("SABC"), "{a:3, b:1, c:0}");
    struct Case {
        const char* mPort;
        std::int32_t mLevel;
        bool mWithin;
        const char* mExpected;
    };
    // With mWithin true the result holds portions whose condition is at most the level, with false
    // those above it. For "whole" at level 1, b:1 and c:0 are within and a:3 is above; at level 0
    // just c remains.
    const Case lCases[] = {
        {"part", 3, true, "{b}"},   // only the part it writes without reading
        {"part", 1, false, "{}"},   // b is executed at 1
        {"whole", 1, true, "{b, c}"},
        {"whole", 1, false, "{a}"},
        {"whole", 0, true, "{c}"},
        {"in", 3, true, "{}"},      // writes nothing
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(std::string(lCase.mPort) + " at " + std::to_string(lCase.mLevel));
        core::Mask lPortion;
        core::GetWriteOnlyPortion(lConditions, lCase.mLevel, PortOf(lOperator, lCase.mPort), lPortion, lCase.mWithin);
        EXPECT_EQ(core::testing::MaskText(lPortion), lCase.mExpected);
    }
    core::Mask lPortion;
    // A port that writes needs an entry in the condition map, and "missing" has none, so the
    // lookup raises an error. "in" has no entry either but gives an empty portion above, because
    // it writes nothing.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] {
                  core::GetWriteOnlyPortion(lConditions, 3, PortOf(lOperator, "missing"), lPortion, true);
              }),
              "lookup != end()");
}

} // namespace
