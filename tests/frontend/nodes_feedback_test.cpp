// Loop-feedback connections: the loop register, its first value and the loopback copy.

#include <string>
#include <vector>

#include "frontendfixture.h"

namespace frontendtest {
namespace {

class NodesFeedback : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
        b.Solver("Neg").Input("a", "Float").Output("r", "Float").Solve("neg|.|.|.");
        b.Solver("Step").Input("v", "Vec2").Output("w", "Vec2").Solve("step|.|.|.");
        b.StaticArray("Four", "Float", 4);
        b.Solver("StepAll").Input("v", "Four").Output("w", "Four").Solve("stepall|.|.|.");
        // Feedback onto a whole input that a plain connection also writes.
        dm::ItemBuilder lWhole = b.Compound("Whole").Input("a", "Float").Output("r", "Float");
        lWhole.Node(10, "neg", "Neg");
        lWhole.Connect({1, {10, "r", ""}, {10, "a", ""}, true});
        lWhole.Connect({2, {1, "a", ""}, {10, "a", ""}, false});
        lWhole.Connect({4, {10, "r", ""}, {2, "r", ""}, false});
        // Feedback onto one member of an input written whole.
        dm::ItemBuilder lSplit = b.Compound("Split").Input("v", "Vec2").Output("w", "Vec2");
        lSplit.Node(10, "step", "Step");
        lSplit.Connect({1, {1, "v", ""}, {10, "v", ""}, false});
        lSplit.Connect({2, {10, "w", "x"}, {10, "v", "x"}, true});
        lSplit.Connect({3, {10, "w", ""}, {2, "w", ""}, false});
        // Feedback onto two elements of an array input written whole.
        dm::ItemBuilder lElements = b.Compound("Elements").Input("v", "Four").Output("w", "Four");
        lElements.Node(10, "step", "StepAll");
        lElements.Connect({1, {1, "v", ""}, {10, "v", ""}, false});
        lElements.Connect({2, {10, "w", "[1]"}, {10, "v", "[1]"}, true});
        lElements.Connect({3, {10, "w", "[3]"}, {10, "v", "[3]"}, true});
        lElements.Connect({4, {10, "w", ""}, {2, "w", ""}, false});
        Load(b);
    }

    static core::Data* DatumEndingWith(const core::Graph* in_pGraph, const std::string& in_rText) {
        for (const auto& lEntry : in_pGraph->GetContainedData()) {
            const std::string lTag = lEntry.second->GetName().GetFrontEndTag();
            if (lTag.size() >= in_rText.size() && lTag.compare(lTag.size() - in_rText.size(), in_rText.size(), in_rText) == 0)
                return lEntry.second;
        }
        return nullptr;
    }
};

TEST_F(NodesFeedback, WholeTargetTakesItsWritersIntoTheRegister) {
    const core::HGraph lGraph = Build("Whole");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    const core::Data* lRegister = DatumEndingWith(lGraph.Get(), "_quill_loop");
    ASSERT_NE(lRegister, nullptr);
    EXPECT_TRUE(lRegister->IsMemberData());
    // The plain copy into "a" now initialises the register; the register feeds "a"; the loopback
    // copy writes it last.
    const auto lAccesses = Accesses(lRegister);
    ASSERT_EQ(lAccesses.size(), 3u);
    EXPECT_EQ(lAccesses[0], "write writes *");
    EXPECT_EQ(lAccesses[1], "read reads *");
    EXPECT_EQ(lAccesses[2], "write writes *");
    EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

TEST_F(NodesFeedback, MemberTargetSplitsAndTheRegisterIsInitialisedBeforeItsFirstRead) {
    const core::HGraph lGraph = Build("Split");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    const core::Data* lSplit = nullptr;
    for (const auto& lEntry : lGraph->GetContainedData())
        if (std::string(lEntry.second->GetName().GetPostfix()) == "_quill_loop_target_split")
            lSplit = lEntry.second;
    ASSERT_NE(lSplit, nullptr);
    const core::Data* lRegister = DatumEndingWith(lGraph.Get(), "_quill_loopx");
    ASSERT_NE(lRegister, nullptr);
    const auto lAccesses = Accesses(lRegister);
    ASSERT_FALSE(lAccesses.empty());
    EXPECT_EQ(lAccesses.front(), "write writes *");
    EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

TEST_F(NodesFeedback, EachFedBackElementSplitsTheArrayAgain) {
    const core::HGraph lGraph = Build("Elements");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    std::vector<std::vector<std::string>> lSplits;
    for (const auto& lEntry : lGraph->GetContainedData())
        if (std::string(lEntry.second->GetName().GetPostfix()) == "_quill_loop_target_split")
            lSplits.push_back(Accesses(lEntry.second));
    ASSERT_EQ(lSplits.size(), 2u);
    // The first split feeds the node: the init-only copy of [1], the other elements, then the
    // register's [1], all before the node reads.
    EXPECT_EQ(lSplits[0], (std::vector<std::string>{"write writes [1]", "write writes [0]", "write writes [2]",
                                                     "write writes [3]", "write writes [1]", "input reads *"}));
    // The second takes over the copies that read the array: each element is written just before
    // its first reader.
    EXPECT_EQ(lSplits[1], (std::vector<std::string>{"write writes [1]", "read reads [1]", "write writes [0]",
                                                     "read reads [0]", "write writes [2]", "read reads [2]",
                                                     "write writes [3]", "write writes [3]", "read reads [3]",
                                                     "read reads [1]"}));
    EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

} // namespace
} // namespace frontendtest
