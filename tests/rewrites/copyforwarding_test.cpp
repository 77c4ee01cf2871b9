// Tests of copy forwarding: which writers and readers of a copied portion move to the other datum.
#include "quillcompiler/core/graph/copyforwarding.h"
#include "quillcompiler/core/graph/copies.h"
#include "rewritesfixture.h"

namespace rewritestest {
namespace {

// A copy "k" from S at a to T at a, both of type SAB, with the accesses each test places around it.
class CopyForwardingTest : public RewritesFixture {
protected:
    // Connectors are appended, so the moment of this call decides the test: accesses linked before
    // it stand ahead of the copy, and those linked after it stand behind.
    void MakeCopy(Data* in_pSource, Data* in_pTarget) {
        InsertCopyOperator(*G(), Id("k"), T("Vec2"), mReadEnd, mWriteEnd);
        in_pSource->AppendConnector(mReadEnd, P("SAB", "a"));
        in_pTarget->AppendConnector(mWriteEnd, P("SAB", "a"));
    }
    bool Forward() {
        // Needs both ends set by MakeCopy first. The graph is checked whether or not something
        // moved, so a refusal that leaves damage fails as well.
        const bool lResult = TryForwardConnections(*G(), mReadEnd, mWriteEnd);
        ExpectWellFormed();
        return lResult;
    }

    DataConnector* mReadEnd = nullptr;
    DataConnector* mWriteEnd = nullptr;
};

TEST_F(CopyForwardingTest, EarlierWritersOfTheCopiedPortionMoveToTheTarget) {
    Data* lSource = MakeData("s", "SAB");
    Data* lTarget = MakeData("t", "SAB");
    link(MakeOperator("wx", {Out("v", "Float")}), "v", lSource, "a.x");
    // Lies outside the copied portion a, so it has to stay on the source while the writer of a.x
    // moves.
    link(MakeOperator("wb", {Out("v", "Int32")}), "v", lSource, "b");
    MakeCopy(lSource, lTarget);
    link(MakeOperator("r", {In("v", "Vec2")}), "v", lTarget, "a");
    EXPECT_TRUE(Forward());
    EXPECT_EQ(Connectors(lSource), "wb.v@b | k.read@a");
    // The moved writer stands ahead of the copy's write and keeps its path a.x, since both ends of
    // the copy are at a. The copy itself is not removed.
    EXPECT_EQ(Connectors(lTarget), "wx.v@a.x | k.write@a | r.v@a");
}

TEST_F(CopyForwardingTest, AReaderBeforeTheCopyForwardsTheLaterReadersInstead) {
    Data* lSource = MakeData("s", "SAB");
    Data* lTarget = MakeData("t", "SAB");
    link(MakeOperator("w", {Out("v", "Vec2")}), "v", lSource, "a");
    // This reader needs the value on the source. Moving the writer w to the target would take it
    // away, so the backward direction is refused.
    link(MakeOperator("r0", {In("v", "Vec2")}), "v", lSource, "a");
    MakeCopy(lSource, lTarget);
    link(MakeOperator("ry", {In("v", "Float")}), "v", lTarget, "a.y");
    link(MakeOperator("rb", {In("v", "Int32")}), "v", lTarget, "b");
    EXPECT_FALSE(TryForwardEarlierConnections(*G(), mReadEnd, mWriteEnd));
    EXPECT_TRUE(Forward());
    // The reader of a.y now stands before the copy on the source, where w has already written a.
    // The reader of b stays on the target, because b was not copied.
    EXPECT_EQ(Connectors(lSource), "w.v@a | r0.v@a | ry.v@a.y | k.read@a");
    EXPECT_EQ(Connectors(lTarget), "k.write@a | rb.v@b");
}

TEST_F(CopyForwardingTest, ASourceWrittenFromOutsideIsNotForwardedBackwards) {
    // The masks mark a parameter that the graph reads and does not write, so its value comes from
    // outside and the writer w is not its sole source.
    Data* lSource = MakeParameter("s", "SAB", "{}", "{(root)}");
    Data* lTarget = MakeData("t", "SAB");
    link(MakeOperator("w", {Out("v", "Vec2")}), "v", lSource, "a");
    MakeCopy(lSource, lTarget);
    EXPECT_FALSE(TryForwardEarlierConnections(*G(), mReadEnd, mWriteEnd));
    EXPECT_EQ(Connectors(lSource), "w.v@a | k.read@a");
}

TEST_F(CopyForwardingTest, RefusalsLeaveBothDataUnchanged) {
    Data* lSource = MakeData("s", "SAB");
    Data* lTarget = MakeData("t", "SAB");
    link(MakeOperator("w", {Out("v", "SAB")}), "v", lSource);
    MakeCopy(lSource, lTarget);
    // Blocks the forward direction: moved to the source, its write would change the source instead
    // of the target.
    link(MakeOperator("rw", {InOut("v", "Vec2")}), "v", lTarget, "a");
    // The writer of S writes more than the copied portion; the reader of T also writes it.
    EXPECT_FALSE(Forward());
    EXPECT_EQ(Connectors(lSource), "w.v@* | k.read@a");
    EXPECT_EQ(Connectors(lTarget), "k.write@a | rw.v@a");
}

TEST_F(CopyForwardingTest, ACopyFirstOnItsSourceOrFollowedByAnOverlapIsNotForwardedBackwards) {
    Data* lSource = MakeData("s", "SAB");
    Data* lTarget = MakeData("t", "SAB");
    MakeCopy(lSource, lTarget);
    // Nothing stands before the copy on its source, so there is no writer to move.
    EXPECT_FALSE(TryForwardEarlierConnections(*G(), mReadEnd, mWriteEnd));

    Data* lOther = MakeData("o", "SAB");
    link(MakeOperator("w", {Out("v", "Vec2")}), "v", lOther, "a");
    DataConnector* lRead = nullptr;
    DataConnector* lWrite = nullptr;
    InsertCopyOperator(*G(), Id("k2"), T("Vec2"), lRead, lWrite);
    lOther->AppendConnector(lRead, P("SAB", "a"));
    lTarget->AppendConnector(lWrite, P("SAB", "a"));
    // Linked after the copy and reading a.x, which lies within the copied a. If w moved to the
    // target, this reader would lose the value it depends on.
    link(MakeOperator("rx", {In("v", "Float")}), "v", lOther, "a.x");
    EXPECT_FALSE(TryForwardEarlierConnections(*G(), lRead, lWrite));
    ExpectWellFormed();
}

TEST_F(CopyForwardingTest, FindByNameAnswersTheEndWhenNoPortMatches) {
    const OperatorPortVector lNone;
    EXPECT_EQ(FindByName(lNone, "read"), lNone.end());
    // Two ports share the name b, at the indices 1 and 2, so the last check shows that the first
    // match wins.
    Operator* lOperator = MakeOperator("o", {In("a", "Float"), Out("b", "Float"), In("b", "Float")});
    EXPECT_EQ(FindByName(lOperator->GetPorts(), "c"), lOperator->GetPorts().end());
    EXPECT_EQ(FindByName(lOperator->GetPorts(), "b"), lOperator->GetPorts().begin() + 1);
}

} // namespace
} // namespace rewritestest
