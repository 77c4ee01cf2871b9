// Tests of gathering a datum's packed accesses into runs, the portions around them, and connector moves.
#include <string>
#include <vector>

#include "quillcompiler/core/graph/segregation.h"
#include "rewritesfixture.h"

namespace rewritestest {
namespace {

// The connectors of a range as in Connectors(), "" when empty.
std::string RangeText(Port::ConnectorRange in_range) {
    std::string lText;
    // The range came by value, so stepping its first iterator leaves the caller's range as it was.
    for (; in_range.first != in_range.second; ++in_range.first)
        lText += (lText.empty() ? "" : " | ") + graphtest::ConnectorText(*in_range.first);
    return lText;
}

// One access of D (of type SAB): its operator lies in B when it is packed, reads (In) or writes
// (Out) or both (InOut) the member at the path.
struct Access {
    const char* mName;
    bool mPacked;
    // "in" or "out"; any other text makes a port that both reads and writes.
    const char* mKind;
    const char* mPath;
};

// mAccesses is the list before the call and mOrder the whole list after it; the two runs are the
// packed stretches of mOrder. An empty mSecondRun means that one run was enough.
struct SegregationCase {
    const char* mTitle;
    std::vector<Access> mAccesses;
    const char* mOrder;
    const char* mFirstRun;
    const char* mSecondRun;
};

// Test names show the case's title, not the bytes of the parameter.
void PrintTo(const SegregationCase& in_rCase, std::ostream* out_pStream) { *out_pStream << in_rCase.mTitle; }

// The TEST_F tests below share MakeShared() but must not call GetParam(), which has a value only
// in TEST_P tests.
class SegregationTest : public RewritesFixture, public ::testing::WithParamInterface<SegregationCase> {
protected:
    Data* MakeShared(const std::vector<Access>& in_rAccesses) {
        Data* lData = MakeData("d", "SAB");
        for (const Access& lAccess : in_rAccesses) {
            // Gives the port the type of the member: a is a Vec2, and any other path is taken as
            // an Int32.
            const std::string lType = std::string(lAccess.mPath) == "a" ? "Vec2" : "Int32";
            const std::string lKind = lAccess.mKind;
            graphtest::PortSpec lSpec = lKind == "in" ? In("v", lType) : lKind == "out" ? Out("v", lType) : InOut("v", lType);
            link(MakeOperator(lAccess.mName, {lSpec}, lAccess.mPacked ? B() : G()), "v", lData, lAccess.mPath);
        }
        return lData;
    }
};

TEST_P(SegregationTest, GathersThePackedAccesses) {
    const SegregationCase& lCase = GetParam();
    Data* lData = MakeShared(lCase.mAccesses);
    Port::ConnectorRange lFirst;
    Port::ConnectorRange lSecond;
    const CSharedDataHomogenizationRule lRule(B());
    SegregateConnectors(lData, lFirst, lSecond, lRule, nullptr, nullptr, nullptr);
    EXPECT_EQ(Connectors(lData), lCase.mOrder);
    EXPECT_EQ(RangeText(lFirst), lCase.mFirstRun);
    EXPECT_EQ(RangeText(lSecond), lCase.mSecondRun);
    // The runs may touch only when nothing stands between them. In
    // LastAcceptedConflictsWithStanding x.v@a lies between, so both sides are false; an empty
    // second run has to start where the first one ends.
    EXPECT_EQ(lFirst.second == lSecond.first, std::string(lCase.mSecondRun).empty() ||
                                                  RangeText({lFirst.second, lSecond.first}).empty());
}

// Two accesses conflict when they overlap and at least one writes; such a pair keeps its order. In
// SecondPassMovesFreeRejectedAfterTheRun x reads what a1 wrote and c overwrites it, so x stays
// between and c opens a second run. e reads c's value and joins that run. z reads the b that a2
// wrote, so it cannot go before the first run, but it conflicts with neither c nor e and moves
// behind them.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SegregationTest,
    ::testing::Values(
        SegregationCase{"ConflictWithFirstOnly",
                        {{"a", true, "in", "a"}, {"x", false, "out", "a"}, {"b", true, "in", "b"}},
                        "a.v@a | b.v@b | x.v@a", "a.v@a | b.v@b", ""},
        SegregationCase{"NoConflictMovesBefore",
                        {{"a", true, "in", "a"}, {"x", false, "in", "a"}, {"b", true, "in", "b"}},
                        "x.v@a | a.v@a | b.v@b", "a.v@a | b.v@b", ""},
        SegregationCase{"ThreeAcceptedAfterConflict",
                        {{"a", true, "in", "a"}, {"x", false, "out", "a"}, {"b", true, "in", "b"}, {"c", true, "out", "b"}},
                        "a.v@a | b.v@b | c.v@b | x.v@a", "a.v@a | b.v@b | c.v@b", ""},
        SegregationCase{"LastAcceptedConflictsWithStanding",
                        {{"a", true, "out", "a"}, {"x", false, "in", "a"}, {"c", true, "out", "a"}},
                        "a.v@a | x.v@a | c.v@a", "a.v@a", "c.v@a"},
        SegregationCase{"FreeAccessesJoinTheFirstRun",
                        {{"a", true, "out", "a"}, {"x", false, "in", "a"}, {"c", true, "out", "a"}, {"y", false, "in", "b"}, {"e", true, "in", "b"}},
                        "y.v@b | a.v@a | e.v@b | x.v@a | c.v@a", "a.v@a | e.v@b", "c.v@a"},
        SegregationCase{"SecondPassMovesFreeRejectedAfterTheRun",
                        {{"a1", true, "out", "a"}, {"a2", true, "out", "b"}, {"x", false, "in", "a"}, {"c", true, "out", "a"}, {"z", false, "in", "b"}, {"e", true, "in", "a"}},
                        "a1.v@a | a2.v@b | x.v@a | c.v@a | e.v@a | z.v@b", "a1.v@a | a2.v@b", "c.v@a | e.v@a"},
        SegregationCase{"NothingAccepted", {{"x", false, "in", "a"}, {"y", false, "out", "b"}}, "x.v@a | y.v@b", "", ""}),
    [](const ::testing::TestParamInfo<SegregationCase>& in_rInfo) { return std::string(in_rInfo.param.mTitle); });

// x writes the member that a reads, and y reads the member that b writes, so neither may cross the
// run, and each shows up only in the portions of its own side.
TEST_F(SegregationTest, GathersPortionsBeforeInsideAndAfter) {
    Data* lData = MakeShared({{"x", false, "out", "a"}, {"a", true, "in", "a"}, {"b", true, "out", "b"}, {"y", false, "in", "b"}});
    Port::ConnectorRange lFirst;
    Port::ConnectorRange lSecond;
    PortionsAccessed lInside = NoPortions(lData->GetType());
    PortionsAccessed lBefore = NoPortions(lData->GetType());
    PortionsAccessed lAfter = NoPortions(lData->GetType());
    const CSharedDataHomogenizationRule lRule(B());
    SegregateConnectors(lData, lFirst, lSecond, lRule, &lInside, &lBefore, &lAfter);
    EXPECT_EQ(quill::compiler::core::testing::MaskText(lInside.mReads), "{a}");
    EXPECT_EQ(quill::compiler::core::testing::MaskText(lInside.mWrites), "{b}");
    EXPECT_EQ(quill::compiler::core::testing::MaskText(lBefore.mWrites), "{a}");
    EXPECT_EQ(quill::compiler::core::testing::MaskText(lAfter.mReads), "{b}");
    EXPECT_TRUE(lBefore.mReads.empty());
    EXPECT_TRUE(lAfter.mWrites.empty());
}

TEST_F(SegregationTest, FindAcceptedConnectorRun) {
    Data* lNone = MakeShared({{"x", false, "in", "a"}});
    Port::ConnectorRange lBefore;
    Port::ConnectorRange lRun;
    const CSharedDataHomogenizationRule lRule(B());
    EXPECT_TRUE(FindAcceptedConnectorRun(*lNone, lRule, lBefore, lRun));
    // Having no packed access counts as success, with the run empty at end().
    EXPECT_TRUE(lRun.first == lNone->end() && lRun.second == lNone->end() && lBefore.first == lNone->end());

    Data* lSplit = MakeShared({{"x", false, "in", "a"}, {"a", true, "in", "a"}, {"y", false, "in", "b"}, {"b", true, "in", "b"}});
    // All four accesses only read, so nothing conflicts, yet the answer is false: position decides
    // here, and y stands between a and b. The run is then the first packed stretch, and lBefore is
    // empty at its start although x stands ahead of it.
    EXPECT_FALSE(FindAcceptedConnectorRun(*lSplit, lRule, lBefore, lRun));
    EXPECT_EQ(RangeText(lRun), "a.v@a");
    EXPECT_TRUE(lBefore.first == lRun.first && lBefore.second == lRun.first);
}

TEST_F(SegregationTest, MoveOwnerConnectorsKeepsOrderAndPaths) {
    Data* lData = MakeShared({{"a", true, "in", "a"}, {"x", false, "in", "a"}, {"b", true, "out", "b"}});
    // The copy has d's type, so the paths a and b stay valid on it, and it lies in B, so the moved
    // connectors no longer cross graphs.
    Data* lCopy = MakeData("copy", "SAB", B());
    MoveOwnerConnectors(lData, lCopy, B());
    EXPECT_EQ(Connectors(lData), "x.v@a");
    EXPECT_EQ(Connectors(lCopy), "a.v@a | b.v@b");
    ExpectWellFormed();
}

} // namespace
} // namespace rewritestest
