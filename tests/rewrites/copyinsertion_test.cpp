// Tests of portion copies inserted between two data of the rewrite fixture's graph.
#include "quillcompiler/core/graph/copies.h"
#include "rewritesfixture.h"

namespace rewritestest {
namespace {

using CopyInsertionTest = RewritesFixture;

TEST_F(CopyInsertionTest, PortionCopiesStandInMaskOrderBeforeThePositions) {
    Data* lSource = MakeData("s", "SABC");
    Data* lTarget = MakeData("t", "SABC");
    // These readers are linked first, so that the begin iterators used as positions point at them
    // and the copies have something to stand before.
    link(MakeOperator("rs", {In("v", "SABC")}), "v", lSource);
    link(MakeOperator("rt", {In("v", "SABC")}), "v", lTarget);
    Port::ConnectorRange lRange;
    // The mask holds two separate members, so two copies are made, and each is named from the
    // source, the given text and its path, as in s_pc_a.
    InsertPortionCopies(*G(), lRange, true, M("SABC", "{a, c}"), "_pc_", lSource, lSource->begin(), lTarget,
                        lTarget->begin(), TypePath::kRootPath, TypePath::kRootPath);
    EXPECT_EQ(Connectors(lSource), "s_pc_a.read@a | s_pc_c.read@c | rs.v@*");
    EXPECT_EQ(Connectors(lTarget), "s_pc_a.write@a | s_pc_c.write@c | rt.v@*");
    // The range is half open and covers the new connectors on the target: it starts at the write
    // of a and ends at the older reader rt, which is not part of it.
    EXPECT_TRUE(lRange.first == lTarget->begin() && lRange.second == std::prev(lTarget->end()));
    ExpectWellFormed();
}

TEST_F(CopyInsertionTest, AnEmptyMaskMakesNoCopy) {
    Data* lSource = MakeData("s", "SABC");
    Data* lTarget = MakeData("t", "SABC");
    Port::ConnectorRange lRange;
    InsertPortionCopies(*G(), lRange, false, M("SABC", "{}"), "_pc_", lSource, lSource->end(), lTarget,
                        lTarget->end(), TypePath::kRootPath, TypePath::kRootPath);
    // The range is set even when nothing is inserted. Both ends are the given target position, so
    // a caller can loop over it without a special case.
    EXPECT_TRUE(lRange.first == lTarget->end() && lRange.second == lTarget->end());
    EXPECT_EQ(G()->GetContainedData().size(), 4u); // b, p, s, t
}

} // namespace
} // namespace rewritestest
