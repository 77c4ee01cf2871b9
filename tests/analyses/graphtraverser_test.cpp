// Tests of the graph traverser: walks both ways, locks, nested walks, cycles and misuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyses/traversalfixture.h"
#include "core/typefixture.h"
#include "quillcompiler/core/analysis/datanumbering.h"
#include "quillcompiler/core/graph/traversalmarks.h"

namespace {

namespace core = quill::compiler::core;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using traversaltest::TraversalFixture;

class GraphTraverserTest : public TraversalFixture {
protected:
    // p (input) -> a -> x -> b -> q (output); a and b in DataID order.
    void MakeChain() {
        core::ParameterData* lInput = Input("p");
        core::ParameterData* lOutput = Output("q");
        core::Data* lMiddle = MakeData("x", "SABC");
        core::Operator* lFirst = MakeOperator("a", {In("i", "SABC"), Out("o", "SABC")});
        core::Operator* lSecond = MakeOperator("b", {In("i", "SABC"), Out("o", "SABC")});
        link(lFirst, "i", lInput);
        link(lFirst, "o", lMiddle);
        link(lSecond, "i", lMiddle);
        link(lSecond, "o", lOutput);
    }
};

TEST_F(GraphTraverserTest, ChainForwardAndReverse) {
    MakeChain();
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(Joined(mTraverser.mLog),
              "begin g; activate p; take a; activate x; activate a; complete a; release p:*; complete p; take b; "
              "activate q; activate b; complete b; release x:*; complete x; release q:*; complete q; end g");
    mTraverser.mLog.clear();
    EXPECT_EQ(mTraverser.Traverse(G(), true), 0);
    // Against the data flow b, the reader of x, runs first.
    EXPECT_EQ(Joined(mTraverser.mLog),
              "begin g reverse; activate p; take b; activate x; activate q; activate b; complete b; release q:*; "
              "complete q; take a; activate a; complete a; release p:*; complete p; release x:*; complete x; end g");
    EXPECT_EQ(mTraverser.GetCurrentState(), nullptr);
}

// A lock taken on a's write keeps b waiting until the lock is let go, here while c is visited.
TEST_F(GraphTraverserTest, LockedConnectionCompletesAtItsLastUnlock) {
    core::Data* lMiddle = MakeData("x", "SABC");
    core::Operator* lWriter = MakeOperator("a", {Out("o", "SABC")});
    core::Operator* lReader = MakeOperator("b", {In("i", "SABC"), Out("o", "SABC")});
    core::Operator* lOther = MakeOperator("c", {});
    core::Connection* lWrite = link(lWriter, "o", lMiddle);
    link(lReader, "i", lMiddle);
    link(lReader, "o", Output("q"));
    const auto ReaderIsReady = [&] { return mTraverser.GetCurrentState()->mReadyOperators.count(lReader) == 1; };
    mTraverser.mOnVisit = [&](core::Data* in_pOperator) {
        if (in_pOperator == lWriter) {
            mTraverser.LockConnection(lWrite);
            mTraverser.LockConnection(lWrite);
            EXPECT_EQ(lWrite->GetMark(), core::EConnectionState_LockBase + 2);
        } else if (in_pOperator == lOther) {
            mTraverser.UnlockConnection(lWrite);
            EXPECT_FALSE(ReaderIsReady());
            mTraverser.mLog.push_back("unlock");
            mTraverser.UnlockConnection(lWrite);
            EXPECT_TRUE(ReaderIsReady());
        }
    };
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(Joined(mTraverser.mLog),
              "begin g; take a,c; activate x; activate a; complete a; activate c; unlock; complete c; take b; "
              "activate q; activate b; complete b; release x:*; complete x; release q:*; complete q; end g");
}

// A hook walks another graph. An outer lock let go inside the inner walk acts on the outer
// walk at once: the outer reader becomes ready there, not in the inner walk.
TEST_F(GraphTraverserTest, NestedTraversal) {
    core::Data* lMiddle = MakeData("x", "SABC");
    core::Operator* lWriter = MakeOperator("a", {Out("o", "SABC")});
    core::Operator* lNesting = MakeOperator("b", {});
    core::Operator* lReader = MakeOperator("c", {In("i", "SABC"), Out("o", "SABC")});
    core::Connection* lWrite = link(lWriter, "o", lMiddle);
    link(lReader, "i", lMiddle);
    link(lReader, "o", Output("q"));
    core::Operator* lInner = MakeOperator("n", {In("i", "SABC"), Out("o", "SABC")}, Inner());
    link(lInner, "i", Input("r", Inner()));
    link(lInner, "o", Output("s", Inner()));
    core::GraphTraverser::TraversalState* pOuterState = nullptr;
    mTraverser.mOnVisit = [&](core::Data* in_pOperator) {
        if (in_pOperator == lWriter) {
            mTraverser.LockConnection(lWrite);
        } else if (in_pOperator == lNesting) {
            pOuterState = mTraverser.GetCurrentState();
            EXPECT_EQ(mTraverser.Traverse(Inner(), false), 0);
            EXPECT_EQ(mTraverser.GetCurrentState(), pOuterState);
        } else if (in_pOperator == lInner) {
            EXPECT_EQ(mTraverser.GetCurrentState()->mGraph, Inner());
            mTraverser.UnlockConnection(lWrite);
            mTraverser.mLog.push_back("unlocked");
            EXPECT_EQ(pOuterState->mReadyOperators.count(lReader), 1u);
            EXPECT_TRUE(mTraverser.GetCurrentState()->mReadyOperators.empty());
        }
    };
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(Joined(mTraverser.mLog),
              "begin g; take a,b; activate x; activate a; complete a; activate b; begin h; activate r; take n; "
              "activate s; activate n; unlocked; complete n; release r:*; complete r; release s:*; complete s; "
              "end h; complete b; take c; activate q; activate c; complete c; release x:*; complete x; "
              "release q:*; complete q; end g");
    EXPECT_EQ(mTraverser.GetCurrentState(), nullptr);
}

// a reads x after b writes it, b reads y after a writes it: neither becomes ready.
TEST_F(GraphTraverserTest, TwoOperatorCycle) {
    for (bool lWithParameters : {true, false}) {
        SCOPED_TRACE(lWithParameters);
        core::Graph* lGraph = lWithParameters ? G() : Inner();
        core::Data* lX = lWithParameters ? Output("x") : MakeData("x", "SABC", lGraph);
        core::Data* lY = lWithParameters ? Output("y") : MakeData("y", "SABC", lGraph);
        core::Operator* lA = MakeOperator("a", {In("i", "SABC"), Out("o", "SABC")}, lGraph);
        core::Operator* lB = MakeOperator("b", {In("i", "SABC"), Out("o", "SABC")}, lGraph);
        link(lB, "o", lX);
        link(lA, "i", lX);
        link(lA, "o", lY);
        link(lB, "i", lY);
        mTraverser.mLog.clear();
        // A graph without parameters counts as walked whatever happened.
        EXPECT_EQ(mTraverser.Traverse(lGraph, false), lWithParameters ? -1 : 0);
        EXPECT_EQ(Joined(mTraverser.mLog), lWithParameters ? "begin g; end g" : "begin h; end h");
        EXPECT_EQ(lA->GetMark(), core::EDataState_Waiting);
        EXPECT_EQ(lX->GetMark(), core::EDataState_AllDependenciesReady);
    }
}

TEST_F(GraphTraverserTest, TakeReadySetMustMoveWhatItTakes) {
    MakeChain();
    const char* kText = "!todo.empty() && nbbefore == m_pCurrState->mReadyOperators.size() + todo.size()";
    mTraverser.mTakeAtMost = 0;
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { mTraverser.Traverse(G(), false); }), kText);
    EXPECT_EQ(mTraverser.GetCurrentState(), nullptr);
    mTraverser.mTakeAtMost = 1;
    mTraverser.mLoseOne = true;
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { mTraverser.Traverse(G(), false); }), kText);
    // The failed walks left no state behind: the traverser walks the graph again.
    mTraverser.mLoseOne = false;
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
}

// An input without connections is activated in the first pass and completed in the second; a
// plain datum without connections is never activated.
TEST_F(GraphTraverserTest, DataWithoutConnections) {
    Input("p");
    core::Data* lPlain = MakeData("z", "SABC");
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(Joined(mTraverser.mLog), "begin g; activate p; complete p; end g");
    EXPECT_EQ(lPlain->GetMark(), core::EDataState_AllDependenciesReady);
}

// A datum reached only through a connection that neither reads nor writes completes when it is
// activated; the connection's completion afterwards changes nothing.
TEST_F(GraphTraverserTest, ConnectionWithoutAccess) {
    core::Operator* lOperator = MakeOperator("a", {graphtest::Any("n", "SABC", "{}", "{}"), Out("o", "SABC")});
    core::Connection* lNone = link(lOperator, "n", MakeData("x", "SABC"));
    link(lOperator, "o", Output("q"));
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(Joined(mTraverser.mLog), "begin g; take a; activate x; complete x; activate q; activate a; complete a; "
                                       "release q:*; complete q; end g");
    EXPECT_EQ(lNone->GetMark(), core::EConnectionState_Completed);
}

TEST_F(GraphTraverserTest, LockingAndUnlockingOutsideATraversal) {
    core::Operator* lOperator = MakeOperator("a", {Out("o", "SABC")});
    core::Connection* lConnection = link(lOperator, "o", Output("q"));
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(lConnection->GetMark(), core::EConnectionState_Completed);
    mTraverser.UnlockConnection(lConnection);
    EXPECT_EQ(lConnection->GetMark(), core::EConnectionState_Completed);
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { mTraverser.LockConnection(lConnection); }),
              "data >= EConnectionState_LockBase");
    lConnection->SetMark(core::EConnectionState_LockBase);
    mTraverser.LockConnection(lConnection);
    EXPECT_EQ(lConnection->GetMark(), core::EConnectionState_LockBase + 1);
    mTraverser.UnlockConnection(lConnection);
    EXPECT_EQ(lConnection->GetMark(), core::EConnectionState_LockBase + 1);
}

TEST_F(GraphTraverserTest, ConnectionsMustStayInTheGraph) {
    core::Operator* lOperator = MakeOperator("a", {Out("o", "SABC")});
    link(lOperator, "o", MakeData("x", "SABC", Inner()));
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { mTraverser.Traverse(G(), false); }),
              "(*connit)->GetConnection()->GetDataConnector()->GetData()->GetGraph() == in_pGraph");
    EXPECT_EQ(mTraverser.GetCurrentState(), nullptr);
}

// Per-datum state sits at each datum's place in the contained data; a datum of another graph has
// no place there, even when its own number is in range.
TEST_F(GraphTraverserTest, DataAreNumberedInContainedOrder) {
    MakeChain();
    core::Data* lOther = MakeData("y", "SABC", Inner());
    core::DataNumbering lNumbering;
    lNumbering.Assign(Inner());
    lNumbering.Assign(G());
    ASSERT_EQ(lNumbering.size(), G()->GetContainedData().size());
    std::size_t lPlace = 0;
    for (const auto& lEntry : G()->GetContainedData())
        EXPECT_EQ(lNumbering.IndexOf(lEntry.second), lPlace++);
    EXPECT_EQ(lOther->GetDenseIndex(), 0u);
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { lNumbering.IndexOf(lOther); }),
              "The datum is not one of the walked graph's data");
    EXPECT_EQ(mTraverser.Traverse(G(), false), 0);
    EXPECT_EQ(mTraverser.Traverse(G(), true), 0);
}

// A datum's value stays where it is while others come and go; an erased one comes back default.
TEST_F(GraphTraverserTest, SparseValuesComeBackDefaultAfterErase) {
    MakeChain();
    core::DataNumbering lNumbering;
    lNumbering.Assign(G());
    core::SparseDataMap<std::string> lValues(lNumbering);
    lValues.Reset();
    std::vector<core::Data*> lData;
    for (const auto& lEntry : G()->GetContainedData())
        lData.push_back(lEntry.second);
    ASSERT_GE(lData.size(), 3u);
    std::string& rFirst = lValues[lData[0]];
    rFirst = "a";
    lValues[lData[1]] = "b";
    lValues.erase(lData[1]);
    lValues.erase(lData[1]);
    lValues[lData[2]] = "c";
    EXPECT_EQ(&lValues[lData[0]], &rFirst);
    EXPECT_EQ(lValues[lData[0]], "a");
    EXPECT_EQ(lValues[lData[1]], "");
    EXPECT_EQ(lValues[lData[2]], "c");
    lValues.Reset();
    EXPECT_EQ(lValues[lData[0]], "");
}

} // namespace
