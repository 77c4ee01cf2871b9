// The compound cycle check over graphs that bind each other.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <vector>

#include "quillcompiler/core/transform/compoundcycle.h"
#include "transform/transformfixture.h"

namespace {

using namespace transformtest;

// Builds small graphs that bind one another and checks two results of the compound cycle search:
// its verdict and the path it leaves in the caller's list. An expected path starts at the root and
// ends with the graph that closes the cycle, which therefore stands in it twice. The first test
// runs a table of nestings, and the later ones grow long chains of levels to test shared graphs
// and great depth.
class CompoundCycleTest : public TransformFixture {
protected:
    // "g a b a": the tags of the path's graphs in order.
    static std::string PathText(const std::list<core::Graph*>& in_rPath) {
        std::string lText;
        for (const core::Graph* lGraph : in_rPath)
            lText += (lText.empty() ? "" : " ") + Tag(lGraph);
        return lText;
    }
};

TEST_F(CompoundCycleTest, PathsOfSmallNestings) {
    struct Case {
        const char* mName;
        std::function<void()> mBuild;
        bool mCycle;
        const char* mPath;
    };
    // The builders run only when the loop below calls them, so each makes its graphs in the
    // fixture set up for its own case, not while the table is filled.
    const Case lCases[] = {
        {"a root without bind operators", [] {}, false, ""},
        {"a compound that binds itself",
         [&] {
             core::Graph* lA = NewGraph("a");
             Bind(G(), lA);
             Bind(lA, lA);
         },
         true, "g a a"},
        {"a cycle through two compounds below a third",
         [&] {
             core::Graph* lA = NewGraph("a");
             core::Graph* lB = NewGraph("b");
             core::Graph* lC = NewGraph("c");
             Bind(G(), lA);
             Bind(lA, lB);
             Bind(lB, lC);
             // The cycle itself is b c b; g and a only lead to it, yet they belong to the expected
             // path.
             Bind(lC, lB);
         },
         true, "g a b c b"},
        {"the root bound again below itself",
         [&] {
             core::Graph* lA = NewGraph("a");
             Bind(G(), lA);
             Bind(lA, G());
         },
         true, "g a g"},
        {"one compound bound twice side by side",
         [&] {
             core::Graph* lA = NewGraph("a");
             Bind(G(), lA, false, {}, "first");
             Bind(G(), lA, false, {}, "second");
         },
         false, ""},
        {"a self-binding compound reached only through a controller",
         [&] {
             core::Graph* lA = NewGraph("a");
             Bind(G(), lA, true);
             Bind(lA, lA);
         },
         false, ""},
        {"a controller that binds its own graph",
         [&] {
             core::Graph* lA = NewGraph("a");
             Bind(G(), lA);
             Bind(lA, lA, true);
         },
         false, ""},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        // The framework has already set the fixture up once, so it is torn down first. Without a
        // fresh root, the self-binding compound of an earlier case would still be bound below it
        // and make the later acyclic cases fail.
        TearDown();
        SetUp();
        lCase.mBuild();
        std::list<core::Graph*> lPath;
        EXPECT_EQ(core::FindCompoundCycle(G(), lPath), lCase.mCycle);
        EXPECT_EQ(PathText(lPath), lCase.mPath);
    }
}

// Thirty levels that each bind the next twice make 2^30 paths to the bottom; each graph is
// searched once.
TEST_F(CompoundCycleTest, DiamondsAreSearchedOnce) {
    core::Graph* lAbove = G();
    for (int lLevel = 0; lLevel < 30; ++lLevel) {
        core::Graph* lNext = NewGraph("level");
        Bind(lAbove, lNext, false, {}, "left");
        Bind(lAbove, lNext, false, {}, "right");
        lAbove = lNext;
    }
    std::list<core::Graph*> lPath;
    EXPECT_FALSE(core::FindCompoundCycle(G(), lPath));
    // The bottom binding the middle closes a cycle that is still found.
    Bind(lAbove, mGraphs[14].get());
    EXPECT_TRUE(core::FindCompoundCycle(G(), lPath));
    // The root, the thirty levels down to the bottom, and the middle graph a second time: 32
    // entries. The list also served the search above, so nothing of that one may remain in it.
    EXPECT_EQ(lPath.size(), 1u + 30u + 1u);
    EXPECT_EQ(lPath.front(), G());
    EXPECT_EQ(lPath.back(), mGraphs[14].get());
}

// Deep nesting needs no call stack in proportion to it.
TEST_F(CompoundCycleTest, TenThousandLevels) {
    core::Graph* lAbove = G();
    for (int lLevel = 0; lLevel < 10000; ++lLevel) {
        core::Graph* lNext = NewGraph("level");
        Bind(lAbove, lNext);
        lAbove = lNext;
    }
    std::list<core::Graph*> lPath;
    EXPECT_FALSE(core::FindCompoundCycle(G(), lPath));
    Bind(lAbove, lAbove);
    EXPECT_TRUE(core::FindCompoundCycle(G(), lPath));
    // The root, 10000 levels, and the bottom once more for its binding of itself.
    EXPECT_EQ(lPath.size(), 10002u);
}

} // namespace
