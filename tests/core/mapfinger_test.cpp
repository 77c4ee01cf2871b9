// Tests of the map fingers and of lower-bound look-ups near the ends, against the standard answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "quillcompiler/core/values/mapfinger.h"

namespace {

using quill::compiler::core::LowerBoundNearEnds;
using quill::compiler::core::MapFindFinger;
using quill::compiler::core::MapFinger;
using IntMap = std::map<int, int>;

// Every key sequence gives the map that operator[] gives.
TEST(MapFinger, AgreesWithOperatorBracketInEveryOrder) {
    std::vector<std::vector<int>> lSequences = {
        {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, {3, 3, 1, 1, 5, 5}, {10, 0, 9, 1, 8, 2}, {4, 5, 2, 3, 0, 1}};
    std::mt19937 lRandom(7);
    std::vector<int> lShuffled(200);
    for (int i = 0; i < 200; ++i)
        lShuffled[static_cast<std::size_t>(i)] = (i * 37) % 101;
    std::shuffle(lShuffled.begin(), lShuffled.end(), lRandom);
    lSequences.push_back(lShuffled);
    for (const std::vector<int>& lKeys : lSequences) {
        IntMap lExpected;
        IntMap lActual;
        MapFinger<IntMap> lFinger;
        int lValue = 0;
        for (const int lKey : lKeys) {
            ++lValue;
            lExpected[lKey] += lValue;
            lFinger.At(lActual, lKey) += lValue;
        }
        EXPECT_EQ(lActual, lExpected);
    }
}

// Every look-up answers what find answers, present keys and missing ones, in any order.
TEST(MapFindFinger, AgreesWithFind) {
    const IntMap lMap{{2, 20}, {4, 40}, {6, 60}, {8, 80}};
    const std::vector<int> lKeys = {2, 4, 6, 8, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 2, 8, 5, 5, 4, 3, 6};
    MapFindFinger<IntMap> lFinger;
    for (const int lKey : lKeys) {
        SCOPED_TRACE(lKey);
        EXPECT_EQ(lFinger.Find(lMap, lKey), lMap.find(lKey));
    }
    const IntMap lEmpty;
    EXPECT_EQ(lFinger.Find(lEmpty, 2), lEmpty.end());
}

// The place of a key is lower_bound's, for sets and maps, empty or not.
TEST(LowerBoundNearEnds, AgreesWithLowerBound) {
    std::set<int> lSet{2, 4, 6};
    IntMap lMap{{2, 0}, {4, 0}, {6, 0}};
    for (int lKey = 0; lKey <= 8; ++lKey) {
        SCOPED_TRACE(lKey);
        EXPECT_EQ(LowerBoundNearEnds(lSet, lKey), lSet.lower_bound(lKey));
        EXPECT_EQ(LowerBoundNearEnds(lMap, lKey), lMap.lower_bound(lKey));
    }
    std::set<int> lEmpty;
    EXPECT_EQ(LowerBoundNearEnds(lEmpty, 1), lEmpty.end());
}

// After a reset the finger works on another map, or on the same one emptied.
TEST(MapFinger, ResetForgetsTheMap) {
    IntMap lFirst;
    IntMap lSecond;
    MapFinger<IntMap> lFinger;
    lFinger.At(lFirst, 2) = 20;
    lFinger.At(lSecond, 1) = 10; // another map: the finger starts afresh
    lFirst.swap(lSecond);
    lFinger.Reset();
    lFinger.At(lFirst, 3) = 30;
    EXPECT_EQ(lFirst, (IntMap{{1, 10}, {3, 30}}));
    EXPECT_EQ(lSecond, (IntMap{{2, 20}}));
    lFirst.clear();
    lFinger.Reset();
    lFinger.At(lFirst, 4) = 40;
    EXPECT_EQ(lFirst, (IntMap{{4, 40}}));
}

} // namespace
