// Tests of the order of a datum's connections: what each access waits for, up to and past 64 of them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "graph/graphfixture.h"
#include "quillcompiler/core/analysis/connectionordering.h"

namespace {

namespace core = quill::compiler::core;
using graphtest::Any;
using graphtest::PathText;

// One access to the datum: a port of the type with read and write masks, connected at a path.
struct Access {
    // Path sets in text form, relative to the port's type: "{}" is empty and "{(root)}" is the
    // whole value. A Vec2 port that writes "{(root)}" and is connected at "a" therefore writes
    // just member a of the datum.
    std::string mRead;
    std::string mWrite;
    // The default is the root path, so the masks name members of the datum directly. A case that
    // connects at a sub-path also sets the port type to the type found there.
    std::string mAt = "*";
    std::string mPortType = "SABC";
};

Access R(std::string in_read) { return {std::move(in_read), "{}"}; }
Access W(std::string in_write) { return {"{}", std::move(in_write)}; }
Access RW(std::string in_both) { return {in_both, in_both}; }

// "k:waits" for every connection entry, then "| path:waits" for every final portion; "-" when an
// entry waits for nothing. The waits are read back from the dependents lists and must agree with
// the wait counts.
std::string TableText(const core::DataTraversalState& in_rState) {
    // The state table holds the connections first and the final portions after them: entry lCount
    // + i belongs to mPortions[i].
    const std::size_t lCount = in_rState.GetConnectionCount();
    const std::size_t lEntries = in_rState.mConnectionDependencyState.size();
    std::vector<std::vector<std::uint64_t>> lWaits(lEntries);
    for (std::size_t lIndex = 0; lIndex < lEntries; ++lIndex)
        for (std::uint64_t lDependent : in_rState.mConnectionDependencyState[lIndex].mDependents) {
            // Portions are end points. They wait for accesses but nothing waits for them, so an
            // index from lCount on must not own dependents.
            EXPECT_LT(lIndex, lCount) << "a portion has dependents";
            // Turns the dependents lists around. lIndex only grows, so each list of waits comes
            // out in ascending order: if entries 0, 1 and 2 all name 3 as dependent, entry 3 reads
            // "0,1,2".
            lWaits[lDependent].push_back(lIndex);
        }
    std::ostringstream lText;
    for (std::size_t lEntry = 0; lEntry < lEntries; ++lEntry) {
        EXPECT_EQ(lWaits[lEntry].size(), in_rState.mConnectionDependencyState[lEntry].mWaitCount) << lEntry;
        // The bar follows the last connection without a space, as in "3:0,1,2| a:3". Without
        // portions the loop ends before this index, so no bar is written.
        if (lEntry == lCount)
            lText << "|";
        if (lEntry != 0)
            lText << " ";
        // A portion is shown by its first path, so it must hold at least one.
        if (lEntry < lCount)
            lText << lEntry;
        else
            lText << PathText(in_rState.mPortions[lEntry - lCount].begin()->first);
        lText << ":";
        for (std::size_t i = 0; i < lWaits[lEntry].size(); ++i)
            lText << (i != 0 ? "," : "") << lWaits[lEntry][i];
        if (lWaits[lEntry].empty())
            lText << "-";
    }
    // Nothing has run right after the setup, so all portions must still be pending.
    EXPECT_EQ(in_rState.mNbPendingPortions, lEntries - lCount);
    return lText.str();
}

class ConnectionOrderingTest : public graphtest::GraphFixture {
protected:
    // A datum of SABC {a: Vec2 {x, y}, b, c} with one operator per access, connected in order.
    core::Data* MakeAccessed(const std::vector<Access>& in_accesses) {
        core::Data* lData = MakeData("d", "SABC");
        int lNumber = 0;
        for (const Access& lAccess : in_accesses) {
            const std::string lName = "o" + std::to_string(lNumber++);
            core::Operator* lOperator =
                MakeOperator(lName.c_str(), {Any("p", lAccess.mPortType, lAccess.mRead, lAccess.mWrite)});
            // The order of the links gives the connection index, so access k of the list is entry
            // k of the table.
            link(lOperator, "p", lData, lAccess.mAt);
        }
        return lData;
    }

    // Forces one set type, while the overload below leaves the choice to
    // SetupConnectionDependencies. Both must give the same text.
    template <class Set>
    static std::string Table(const core::Data* in_pData, bool in_bReverse) {
        core::DataTraversalState lState;
        core::SetupConnectionDependenciesWith<Set>(*in_pData, lState, in_bReverse);
        return TableText(lState);
    }
    static std::string Table(const core::Data* in_pData, bool in_bReverse) {
        core::DataTraversalState lState;
        core::SetupConnectionDependencies(*in_pData, lState, in_bReverse);
        return TableText(lState);
    }
};

// The reverse table is not the forward one mirrored. Its portions wait for the accesses that come
// last when the list is walked backwards, so a whole writer at the front gives the single portion
// "*:0", even where the forward table is split into four.
struct OrderingCase {
    const char* mName;
    std::vector<Access> mAccesses;
    const char* mForward;
    const char* mReverse;
};

// The tables show the rule: a read waits for the last write of its part, and a write waits for
// that write and for the reads since. After W(root), R(a), R(b), a write of a waits for 0 and 1
// but not for 2, because b does not overlap a.
TEST_F(ConnectionOrderingTest, TablesOfConnectorPatterns) {
    const std::vector<OrderingCase> lCases = {
        {"write, two reads, write",
         {W("{a}"), R("{a}"), R("{a}"), W("{a}")},
         "0:- 1:0 2:0 3:0,1,2| a:3",
         "0:1,2,3 1:3 2:3 3:-| a:0"},
        {"an access that neither reads nor writes",
         {W("{a}"), {"{}", "{}"}, R("{a}")},
         "0:- 1:- 2:0| a:0,2",
         "0:2 1:- 2:-| a:0"},
        {"only accesses that neither read nor write", {{"{}", "{}"}, {"{}", "{}"}}, "0:- 1:-", "0:- 1:-"},
        {"disjoint readers after a whole writer, then a writer of one part",
         {W("{(root)}"), R("{a}"), R("{b}"), W("{a}")},
         "0:- 1:0 2:0 3:0,1| a:3 b:0,2 c:0",
         "0:1,2,3 1:3 2:- 3:-| *:0"},
        {"a reader of a part splits the whole writer's entry",
         {W("{(root)}"), R("{a.x}")},
         "0:- 1:0| a.x:0,1 a.y:0 b:0 c:0",
         "0:1 1:-| *:0"},
        {"read-write accesses never wait for themselves", {RW("{a}"), RW("{a}")}, "0:- 1:0| a:1", "0:1 1:-| a:0"},
        {"ports of sub-types connected at sub-paths",
         {{"{}", "{(root)}", "a", "Vec2"}, {"{(root)}", "{}", "b", "Int32"}, R("{(root)}")},
         "0:- 1:- 2:0| a:0,2 b:1,2 c:2",
         "0:2 1:- 2:-| a:0 b:1,2 c:2"},
        {"reads only", {R("{a}"), R("{b}")}, "0:- 1:-| a:0 b:1", "0:- 1:-| a:0 b:1"},
    };
    for (const OrderingCase& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        core::Data* lData = MakeAccessed(lCase.mAccesses);
        EXPECT_EQ(Table(lData, false), lCase.mForward);
        EXPECT_EQ(Table(lData, true), lCase.mReverse);
        EXPECT_EQ(Table<core::DynamicConnectionSet>(lData, false), lCase.mForward);
        EXPECT_EQ(Table<core::DynamicConnectionSet>(lData, true), lCase.mReverse);
        // The next case builds another "d" and "o0" in the same graph.
        mGraph->Clear();
    }
}

// Without connections there is not even a portion for the root. mOrderingBuilt must be set all the
// same, since an empty table alone does not show that the setup ran.
TEST_F(ConnectionOrderingTest, DatumWithoutConnectionsHasAnEmptyTable) {
    core::Data* lData = MakeData("d", "SABC");
    core::DataTraversalState lState;
    core::SetupConnectionDependencies(*lData, lState, false);
    EXPECT_TRUE(lState.mConnectionDependencyState.empty());
    EXPECT_EQ(lState.mNbPendingPortions, 0u);
    EXPECT_TRUE(lState.mOrderingBuilt);
}

// A writer, n - 2 readers and a writer of the whole datum: the word sets end at 64 connections,
// the dynamic sets take over at 65 with the same table.
TEST_F(ConnectionOrderingTest, SixtyFourAndSixtyFiveConnections) {
    for (std::size_t lCount : {std::size_t(64), std::size_t(65)}) {
        SCOPED_TRACE(lCount);
        std::vector<Access> lAccesses{W("{(root)}")};
        // resize keeps the writer at index 0 and fills up with readers. For 64 connections the
        // readers are 1 to 62 and the closing writer is 63.
        lAccesses.resize(lCount - 1, R("{(root)}"));
        lAccesses.push_back(W("{(root)}"));
        core::Data* lData = MakeAccessed(lAccesses);

        std::ostringstream lForward, lReverse;
        lForward << "0:-";
        lReverse << "0:";
        // The bound leaves out the closing writer. Forward, each reader waits for writer 0; in
        // reverse, writer 0 waits for all the readers, and the closing writer is added to its list
        // after the loop.
        for (std::size_t k = 1; k + 1 < lCount; ++k) {
            lForward << " " << k << ":0";
            lReverse << (k != 1 ? "," : "") << k;
        }
        lForward << " " << lCount - 1 << ":";
        for (std::size_t k = 0; k + 1 < lCount; ++k)
            lForward << (k != 0 ? "," : "") << k;
        lForward << "| *:" << lCount - 1;
        lReverse << "," << lCount - 1;
        for (std::size_t k = 1; k + 1 < lCount; ++k)
            lReverse << " " << k << ":" << lCount - 1;
        lReverse << " " << lCount - 1 << ":-| *:0";

        EXPECT_EQ(Table(lData, false), lForward.str());
        EXPECT_EQ(Table(lData, true), lReverse.str());
        EXPECT_EQ(Table<core::DynamicConnectionSet>(lData, false), lForward.str());
        EXPECT_EQ(Table<core::DynamicConnectionSet>(lData, true), lReverse.str());
        // Word sets are asked for by name at both sizes: 64 must still work, and 65 must be
        // refused with the text of the failed condition.
        if (lCount == 64)
            EXPECT_EQ(Table<core::WordConnectionSet>(lData, true), lReverse.str());
        else
            EXPECT_EQ(coretypetest::RuntimeErrorText([&] { Table<core::WordConnectionSet>(lData, false); }),
                      "in_rData.size() <= kMaxWordConnections");
        mGraph->Clear();
    }
}

TEST_F(ConnectionOrderingTest, RecordDependenciesListsDependentsInIndexOrder) {
    core::DataTraversalState lState;
    // With 70 entries, indices 66 and 69 lie beyond a single 64-bit word.
    lState.mConnectionDependencyState.resize(70);
    // Bits 0, 2 and 4 are set, so entry 3 is added to the dependents of these three entries and
    // the count 3 is returned.
    EXPECT_EQ(core::RecordDependencies(lState, 3, core::WordConnectionSet(0b10101)), 3u);
    core::DynamicConnectionSet lWaits(70);
    lWaits.set(66);
    lWaits.set(0);
    EXPECT_EQ(core::RecordDependencies(lState, 69, lWaits), 2u);
    // Entry 0 is waited for in both calls, and its list keeps the order of the calls.
    EXPECT_EQ(lState.mConnectionDependencyState[0].mDependents, (std::vector<std::uint64_t>{3, 69}));
    EXPECT_EQ(lState.mConnectionDependencyState[4].mDependents, (std::vector<std::uint64_t>{3}));
    EXPECT_EQ(lState.mConnectionDependencyState[66].mDependents, (std::vector<std::uint64_t>{69}));
    // The returned count is also stored as the wait count of the dependent entry.
    EXPECT_EQ(lState.mConnectionDependencyState[3].mWaitCount, 3u);
}

} // namespace
