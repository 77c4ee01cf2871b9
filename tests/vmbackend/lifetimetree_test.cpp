// The lifetime tree against the placement rule worked out directly, and its growing byte sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "quillcompiler/backend/vmbackend/intervalset.h"
#include "quillcompiler/backend/vmbackend/lifetimetree.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using Intervals = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Input of one placement, with the fields in the order in which Place takes them; the braced
// assignment in the random test relies on this order too.
struct Block {
    SLifetime mLifetime;
    std::uint64_t mSize;
    std::uint64_t mAlignment;
};

// The rule without a tree: the free bytes below the top are those of no placed block whose
// lifetime overlaps; the smallest free gap the block fits in after aligning (the first on ties),
// else the top aligned up.
std::vector<std::uint64_t> PlaceDirectly(const std::vector<Block>& in_rBlocks, std::uint64_t in_base) {
    std::vector<std::uint64_t> lOffsets;
    std::uint64_t lTop = in_base;
    for (std::size_t i = 0; i < in_rBlocks.size(); ++i) {
        const Block& rBlock = in_rBlocks[i];
        IntervalSet<std::uint64_t> lFree;
        // For the first block the top equals the base, so this range is empty and the block goes
        // to the top.
        lFree.insert(in_base, lTop);
        for (std::size_t j = 0; j < i; ++j) {
            const SLifetime lOther = in_rBlocks[j].mLifetime;
            // Half-open lifetimes overlap when each starts before the other ends: [0, 4) and [4,
            // 5) do not, so the later block may reuse those bytes.
            if (lOther.mStart < rBlock.mLifetime.mEnd && rBlock.mLifetime.mStart < lOther.mEnd)
                lFree.erase(lOffsets[j], lOffsets[j] + in_rBlocks[j].mSize);
        }
        std::optional<std::uint64_t> lOffset;
        std::uint64_t lBest = 0;
        for (const auto& [lLo, lHi] : lFree) {
            // The gap is tried from its first aligned byte: [24, 64) at alignment 32 starts at 32
            // and offers 32 bytes, not 40.
            const std::uint64_t lStart = AlignUp(lLo, rBlock.mAlignment);
            // The first test has to come before the subtraction, because aligning can pass the end
            // of the gap and the unsigned difference would then wrap to a huge size.
            if (lStart > lHi || lHi - lStart < rBlock.mSize)
                continue;
            // Gaps are compared by their full length, including bytes lost to aligning. The strict
            // comparison keeps the lowest gap among equals, as iteration runs upwards.
            if (!lOffset || lHi - lLo < lBest) {
                lOffset = lStart;
                lBest = lHi - lLo;
            }
        }
        if (!lOffset) {
            // Bytes skipped by aligning stay available: with the top at 20 and alignment 16 the
            // block starts at 32, and [20, 32) shows up as free for later blocks.
            lOffset = AlignUp(lTop, rBlock.mAlignment);
            lTop = *lOffset + rBlock.mSize;
        }
        lOffsets.push_back(*lOffset);
    }
    return lOffsets;
}

TEST(LifetimeTree, PlacesAsTheRuleSaysWithOrWithoutTheSizeOfItsContent) {
    std::mt19937 lRandom(20240612u);
    const std::uint64_t kAlignments[] = {16, 32, 128, 256};
    for (int lRound = 0; lRound < 3000; ++lRound) {
        std::vector<Block> lBlocks(1 + lRandom() % 40);
        // Even rounds draw lifetimes of 1 to 4 ticks, odd rounds 1 to 30, so both sparse and heavy
        // overlap occur. Starts are at most 59, so ends reach at most 89, within the 128 given to
        // the trees.
        const std::uint64_t lLongest = lRound % 2 == 0 ? 4 : 30;
        for (Block& rBlock : lBlocks) {
            const std::uint64_t lStart = lRandom() % 60;
            // Braced lists are evaluated left to right, which keeps the order of the random draws
            // fixed. Sizes may be 0, so empty blocks are placed as well.
            rBlock = {{lStart, lStart + 1 + lRandom() % lLongest}, lRandom() % (lRound % 3 == 0 ? 20 : 100),
                      kAlignments[lRandom() % 4]};
        }
        // Largest first, as the memory compiler places them.
        std::stable_sort(lBlocks.begin(), lBlocks.end(),
                         [](const Block& in_rA, const Block& in_rB) { return in_rA.mSize > in_rB.mSize; });
        // The minima have to cover the whole round, since a tree made with them refuses any block
        // below either. There is at least one block, so front() is valid.
        std::uint64_t lMinAlignment = lBlocks.front().mAlignment;
        std::uint64_t lMinSize = lBlocks.front().mSize;
        for (const Block& rBlock : lBlocks) {
            lMinAlignment = std::min(lMinAlignment, rBlock.mAlignment);
            lMinSize = std::min(lMinSize, rBlock.mSize);
        }
        const std::vector<std::uint64_t> lExpected = PlaceDirectly(lBlocks, 16);
        CLifetimeTree lPlain(128, 16);
        // This tree knows the minima and may treat gaps too small for any block as taken; the
        // offsets must still equal those of the tree that does not know them.
        CLifetimeTree lJoining(128, 16, lMinAlignment, lMinSize);
        for (std::size_t i = 0; i < lBlocks.size(); ++i) {
            const Block& rBlock = lBlocks[i];
            // Each Place call depends on the blocks placed before it, so both trees must receive
            // them in the order PlaceDirectly used.
            ASSERT_EQ(lPlain.Place(rBlock.mLifetime, rBlock.mSize, rBlock.mAlignment), lExpected[i])
                << "round " << lRound << " block " << i;
            ASSERT_EQ(lJoining.Place(rBlock.mLifetime, rBlock.mSize, rBlock.mAlignment), lExpected[i])
                << "round " << lRound << " block " << i;
        }
    }
}

TEST(LifetimeTree, RefusesABlockBelowTheSizeOrAlignmentItWasMadeFor) {
    // The last two arguments are the least alignment, 16, and the least size, 8; the two calls
    // below break one each.
    CLifetimeTree lTree(8, 0, 16, 8);
    EXPECT_THROW(lTree.Place({0, 1}, 4, 16), std::runtime_error);
    EXPECT_THROW(lTree.Place({0, 1}, 8, 4), std::runtime_error);
    // Offset 0 for the same lifetime also shows that the refused calls left no bytes occupied.
    EXPECT_EQ(lTree.Place({0, 1}, 8, 16), 0u);
}

TEST(GrowingIntervalSet, JoinsAcrossGapsNoPieceFitsAndFindsLongGapsOfAStretch) {
    // Pieces of at least 8 bytes at multiples of 16.
    GrowingIntervalSet<std::uint64_t> lSet(16, 8);
    lSet.insert(0, 56);
    lSet.insert(64, 120);  // [56, 64) holds no aligned piece of 8
    lSet.insert(136, 150); // [120, 136): 128 + 8 fits
    lSet.insert(200, 210); // [150, 200): long
    EXPECT_EQ(Intervals(lSet.begin(), lSet.end()), (Intervals{{0, 120}, {136, 150}, {200, 210}}));
    // The joined bytes were never inserted, yet they count as taken from then on.
    EXPECT_TRUE(lSet.ismasked(56, 64));
    Intervals lGaps;
    // The room after the last interval is not reported, although the stretch runs on to 1000.
    lSet.ForEachGapOfAtLeast(8, 0, 1000, [&](std::uint64_t in_lo, std::uint64_t in_hi) { lGaps.emplace_back(in_lo, in_hi); });
    // Sorted first because the order in which gaps are visited is not part of what is tested.
    std::sort(lGaps.begin(), lGaps.end());
    EXPECT_EQ(lGaps, (Intervals{{120, 136}, {150, 200}}));
    lGaps.clear();
    lSet.ForEachGapOfAtLeast(20, 0, 1000, [&](std::uint64_t in_lo, std::uint64_t in_hi) { lGaps.emplace_back(in_lo, in_hi); });
    EXPECT_EQ(lGaps, (Intervals{{150, 200}}));
    lGaps.clear();
    // The stretch is half-open: the gap starting at 120 lies before 121, and the one starting at
    // 150 is at its exclusive end.
    lSet.ForEachGapOfAtLeast(8, 121, 150, [&](std::uint64_t in_lo, std::uint64_t in_hi) { lGaps.emplace_back(in_lo, in_hi); });
    EXPECT_TRUE(lGaps.empty()) << "a gap is found by where it starts";
    // Filling a gap joins what it separated.
    lSet.insert(150, 200);
    EXPECT_EQ(Intervals(lSet.begin(), lSet.end()), (Intervals{{0, 120}, {136, 210}}));

    IntervalSet<std::uint64_t> lFree;
    lFree.insert(0, 300);
    // What remains of [0, 300) is [120, 136) and [210, 300), 16 and 90 bytes long, both at least
    // 12.
    lFree.SubtractKeepingAtLeast(lSet, 12);
    EXPECT_EQ(Intervals(lFree.begin(), lFree.end()), (Intervals{{120, 136}, {210, 300}}));
    // Nothing new is removed here, but the limit applies to pieces that were already free, so the
    // 16-byte one goes.
    lFree.SubtractKeepingAtLeast(lSet, 20);
    EXPECT_EQ(Intervals(lFree.begin(), lFree.end()), (Intervals{{210, 300}}));
}

} // namespace
