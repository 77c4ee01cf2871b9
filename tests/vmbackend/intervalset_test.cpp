// Tests of IntervalSet: merging inserts, masking, subtraction, checked against a set of points.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "quillcompiler/backend/vmbackend/intervalset.h"

namespace {

using quill::compiler::backend::vmbackend::IntervalSet;
using Intervals = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Copies the stored pairs in iteration order, so a comparison checks the order and the exact
// split: [10, 25) kept as two touching pieces would not equal one pair.
Intervals Contents(const IntervalSet<std::uint64_t>& in_rSet) { return Intervals(in_rSet.begin(), in_rSet.end()); }

TEST(IntervalSet, InsertMergesOverlappingAndTouchingIntervals) {
    IntervalSet<std::uint64_t> lSet;
    lSet.insert(10, 20);
    lSet.insert(30, 40);
    // An empty interval has to leave no entry behind, or iteration would yield a pair with no
    // points.
    lSet.insert(5, 5);
    EXPECT_EQ(Contents(lSet), (Intervals{{10, 20}, {30, 40}}));
    // Ends are exclusive, so 20 is the first point after [10, 20) and the two join without sharing
    // a point.
    lSet.insert(20, 25);
    EXPECT_EQ(Contents(lSet), (Intervals{{10, 25}, {30, 40}}));
    // Reaches into both stored intervals and fills [25, 30) between them, which leaves one entry.
    lSet.insert(12, 31);
    EXPECT_EQ(Contents(lSet), (Intervals{{10, 40}}));
    lSet.insert(0, 100);
    EXPECT_EQ(Contents(lSet), (Intervals{{0, 100}}));
}

TEST(IntervalSet, IsMaskedMeansSharingAPoint) {
    IntervalSet<std::uint64_t> lSet;
    lSet.insert(10, 20);
    lSet.insert(30, 40);
    EXPECT_TRUE(lSet.ismasked(19, 21));
    EXPECT_TRUE(lSet.ismasked(0, 100));
    EXPECT_TRUE(lSet.ismasked(35, 36));
    EXPECT_FALSE(lSet.ismasked(20, 30)) << "touching is not intersecting";
    EXPECT_FALSE(lSet.ismasked(0, 10));
    EXPECT_FALSE(lSet.ismasked(40, 50));
    EXPECT_FALSE(lSet.ismasked(15, 15)) << "an empty interval intersects nothing";
}

TEST(IntervalSet, SubtractSplitsIntervals) {
    IntervalSet<std::uint64_t> lSet;
    lSet.insert(0, 100);
    IntervalSet<std::uint64_t> lHoles;
    lHoles.insert(10, 20);
    lHoles.insert(50, 60);
    // This hole runs past the end of the set; it cuts [90, 100) and must add nothing beyond 100.
    lHoles.insert(90, 120);
    lSet.subtract(lHoles);
    EXPECT_EQ(Contents(lSet), (Intervals{{0, 10}, {20, 50}, {60, 90}}));
    // The erased range also covers the gaps at [10, 20), [50, 60) and [90, 100), which must do no
    // harm.
    lSet.erase(0, 100);
    EXPECT_TRUE(lSet.empty());
}

// Against a bitmap of 64 points.
TEST(IntervalSet, AgreesWithAPointSet) {
    // The fixed seed repeats the same rounds on each run, so a reported round and point can be
    // reproduced.
    std::mt19937 lRandom(5);
    // Both bounds are inclusive: 64 is drawn as an exclusive end, and the loops below stop before
    // using it as an index.
    std::uniform_int_distribution<std::uint64_t> lPoint(0, 64);
    for (int lRound = 0; lRound < 300; ++lRound) {
        IntervalSet<std::uint64_t> lSet;
        std::vector<bool> lPoints(64, false);
        for (int lStep = 0; lStep < 8; ++lStep) {
            std::uint64_t lLo = lPoint(lRandom);
            std::uint64_t lHi = lPoint(lRandom);
            if (lHi < lLo)
                std::swap(lLo, lHi);
            // Steps 2 and 5 erase, the other six insert, so each erase meets earlier content and
            // is followed by more inserts.
            const bool lErase = lStep % 3 == 2;
            if (lErase)
                lSet.erase(lLo, lHi);
            else
                lSet.insert(lLo, lHi);
            for (std::uint64_t p = lLo; p < lHi; ++p)
                lPoints[p] = !lErase;
        }
        for (std::uint64_t p = 0; p < 64; ++p)
            ASSERT_EQ(lSet.ismasked(p, p + 1), lPoints[p]) << "round " << lRound << ", point " << p;
        // Zero doubles as "no interval yet". That works because a stored interval is not empty, so
        // a real end is at least 1. The strict comparison below also rejects neighbours that
        // merely touch.
        std::uint64_t lPreviousEnd = 0;
        for (const auto& [lLo, lHi] : lSet) {
            ASSERT_LT(lLo, lHi);
            ASSERT_TRUE(lPreviousEnd == 0 || lPreviousEnd < lLo) << "stored intervals are apart";
            lPreviousEnd = lHi;
        }
    }
}

} // namespace
