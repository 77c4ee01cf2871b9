// Tests of cloning a call group: the copies, their names, the map, and the links of the clone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callgroupfixture.h"
#include "quillcompiler/exceptions.h"

namespace callgrouptest {
namespace {

class Clone : public CallGroupFixture {
protected:
    // "op_3 -> op_5, ...": the map with the operators' composite names, in map order.
    static std::string MapText(const OperatorCopyMap& in_rCopies) {
        std::string lText;
        for (const auto& [lSource, lCopy] : in_rCopies)
            lText += (lText.empty() ? "" : ", ") + std::string(lSource->GetName().GetCompositePostfix()) + " -> " +
                     std::string(lCopy->GetName().GetCompositePostfix());
        return lText;
    }
    static std::string OperatorNames(const CallGroup* in_pGroup) {
        std::string lText;
        for (const Operator* lOperator : in_pGroup->GetContainedOperators())
            lText += (lText.empty() ? "" : " ") + std::string(lOperator->GetName().GetCompositePostfix());
        return lText;
    }

    // The text of the InternalError the call raises, "<none>" without one.
    template <class Call>
    static std::string InternalErrorText(Call&& in_call) {
        try {
            in_call();
        } catch (const quill::compiler::InternalError& lError) {
            return lError.GetMessage();
        }
        return "<none>";
    }
};

// A group with two operators, a fetch, a precondition, a child and two parents: the clone has
// copies with new instance numbers, the same counts, and every link on both sides.
TEST_F(Clone, CopiesOperatorsAndLinksBothWays) {
    CallGroup* lLeft = Group("left", {"%a", "%f"});
    CallGroup* lRight = Group("right", {"%a", "%f"});
    CallGroup* lSource = Group("shared", {"%a", "%f"}, {lLeft, lRight});
    CallGroup* lChild = Group("child", {"%a"}, {lSource});
    CallGroup* lPrecondition = Group("pre", {});
    Data* lFunctor = Bind(lPrecondition, {"f"});
    ASSERT_TRUE(lSource->AddPrecondition(lPrecondition, 0));

    Operator* lFirst = MakeOperator("op", {graphtest::Out("out", "Float")});
    Operator* lSecond = MakeOperator("op", {graphtest::In("in", "Float")});
    lSource->AddOperator(lFirst);
    lSource->AddOperator(lSecond);
    lSource->AddOperator(Fetch("fetch", "%a"));
    Check();
    const std::string lSourceCounts = Counts(lSource);
    const std::string lLeftCounts = Counts(lLeft);
    const std::size_t lDataBefore = G()->GetContainedData().size();

    OperatorCopyMap lCopies;
    CallGroup* lClone = lSource->CloneCallGroup(G(), &lCopies);
    Check();

    EXPECT_EQ(Name(lSource), "shared_3");
    EXPECT_EQ(Name(lClone), "shared_6"); // the graph's next instance number
    EXPECT_EQ(G()->GetContainedData().size(), lDataBefore + 3);
    EXPECT_EQ(MapText(lCopies), "op_3 -> op_6, op_4 -> op_7, fetch_5 -> fetch_8");
    EXPECT_EQ(OperatorNames(lClone), "op_6 op_7 fetch_8");
    for (const auto& [lOriginal, lCopy] : lCopies) {
        EXPECT_EQ(mGroups->GetGroupOfOperator(lCopy), lClone);
        EXPECT_EQ(mGroups->GetGroupOfOperator(lOriginal), lSource);
        EXPECT_EQ(lCopy->GetGraph(), G());
        EXPECT_NE(lCopy, lOriginal);
        EXPECT_TRUE(lCopy->GetPorts()[0]->empty()); // copies start unconnected
    }
    EXPECT_FALSE(lClone->AreAllOperatorsTrivial());

    EXPECT_EQ(Counts(lClone), lSourceCounts);
    EXPECT_EQ(Counts(lSource), lSourceCounts);
    EXPECT_EQ(Names(lClone->GetParentGroups()), "left_1 right_2");
    EXPECT_EQ(Names(lLeft->GetChildrenGroups()), "shared_3 shared_6");
    EXPECT_NE(Counts(lLeft), lLeftCounts); // the parents count the clone as a child too
    EXPECT_EQ(Names(lClone->GetChildrenGroups()), "child_4");
    EXPECT_EQ(Names(lChild->GetParentGroups()), "shared_3 shared_6");
    EXPECT_EQ(Names(lClone->GetPreconditions()), "pre_5");
    EXPECT_EQ(Names(lPrecondition->GetPreconditionOf()), "shared_3 shared_6");
    EXPECT_EQ(lFunctor->GetReferenceCount(), 2u);
    EXPECT_EQ(lClone->GetRootBindOp(), nullptr);
    EXPECT_TRUE(lClone->GetSettings().empty());
    EXPECT_TRUE(lClone->GetResourceRecords() == lSource->GetResourceRecords());

    // Leaving one parent each restores the parents' counts.
    lClone->KeepOnlyParents({lRight});
    lSource->DetachFromGroups({lRight});
    Check();
    EXPECT_EQ(Counts(lLeft), lLeftCounts);
    EXPECT_EQ(Names(lLeft->GetChildrenGroups()), "shared_3");
    EXPECT_EQ(Names(lRight->GetChildrenGroups()), "shared_6");
}

// The clone takes the unshared flag from its source and works out triviality from its copies;
// without a map the copies are still made.
TEST_F(Clone, FlagsComeFromTheSourceAndItsCopies) {
    struct Case {
        bool mUnshared;
        bool mTrivialOperators;
    };
    for (const Case& lCase : std::vector<Case>{{false, true}, {true, true}, {true, false}, {false, false}}) {
        SCOPED_TRACE(std::to_string(lCase.mUnshared) + std::to_string(lCase.mTrivialOperators));
        CallGroup* lSource = mGroups->CreateCallGroup(Id("g"), Keys({"%a"}), GroupSet(), lCase.mUnshared, nullptr);
        lSource->AddOperator(Fetch("fetch", "%a"));
        if (!lCase.mTrivialOperators)
            lSource->AddOperator(MakeOperator("solve", {graphtest::Out("out", "Float")}));
        CallGroup* lClone = lSource->CloneCallGroup(G(), nullptr);
        Check();
        EXPECT_EQ(lClone->IsUnshared(), lCase.mUnshared);
        EXPECT_EQ(lClone->AreAllOperatorsTrivial(), lSource->AreAllOperatorsTrivial());
        EXPECT_EQ(lClone->GetContainedOperators().size(), lSource->GetContainedOperators().size());
        EXPECT_TRUE(lClone->GetParentGroups().empty());
    }
}

// A group with a pull record or an argument port shares state the clone would edit: refused.
TEST_F(Clone, RefusesGroupsWithARecordOrAnArgumentPort) {
    CallGroup* lWithRecord = Group("pulled", {"%a"}, {}, Record(7, {"a"}));
    EXPECT_EQ(InternalErrorText([&] { lWithRecord->CloneCallGroup(G(), nullptr); }),
              "Call group pulled_1 has a pull record; it cannot be cloned.");

    Operator* lEval = MakeOperator("eval", {graphtest::In("x", "Float")});
    CallGroup* lArgument = Group("argument", {});
    lArgument->SetParamPort(lEval->GetPorts()[0]);
    EXPECT_EQ(InternalErrorText([&] { lArgument->CloneCallGroup(G(), nullptr); }),
              "Call group argument_2 computes an argument port; it cannot be cloned.");
    lArgument->SetParamPort(nullptr);
    EXPECT_EQ(mGroups->GetAllGroups().size(), 2u); // nothing made
}

} // namespace
} // namespace callgrouptest
