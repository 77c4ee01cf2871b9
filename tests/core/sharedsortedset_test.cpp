// Tests of shared sorted sets: one body per content, shared runs, pool lifetime, checked against std::set.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "quillcompiler/core/values/sharedsortedset.h"

namespace {

using quill::compiler::core::SharedSortedSet;
using quill::compiler::core::SharedSortedSetPool;

using IntSet = SharedSortedSet<int>;
using IntPool = SharedSortedSetPool<int>;

std::vector<int> Elements(const IntSet& s) { return std::vector<int>(s.begin(), s.end()); }

TEST(SharedSortedSet, EqualContentsShareOneBody) {
    IntPool pool;
    {
        IntSet a(&pool, std::vector<int>{1, 2});
        IntSet b(&pool, std::vector<int>{1, 2});
        EXPECT_EQ(a.GetBody(), b.GetBody());
        EXPECT_EQ(a.GetBody()->mRefCount, 2u);
        a.Release();
        EXPECT_TRUE(a.empty());
        EXPECT_EQ(a.GetPool(), nullptr);
        EXPECT_EQ(pool.GetBodyCount(), 1u);
    }
    EXPECT_EQ(pool.GetBodyCount(), 0u);
}

TEST(SharedSortedSet, OperationsWithItselfAndEmptySets) {
    IntPool pool;
    IntSet a(&pool, std::vector<int>{1, 3});
    EXPECT_FALSE(a.Merge(a));
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 3}));
    IntSet empty;
    EXPECT_FALSE(a.Merge(empty));
    EXPECT_FALSE(a.Subtract(empty));
    EXPECT_TRUE(empty.Merge(a)); // takes the other's body
    EXPECT_EQ(empty.GetBody(), a.GetBody());
    EXPECT_TRUE(a.Subtract(a));
    EXPECT_EQ(a.GetBody(), nullptr);
    EXPECT_EQ(a.begin(), a.end());
}

TEST(SharedSortedSet, InsertSortedKeepsTheBodyWhenNothingIsNew) {
    IntPool pool;
    IntSet a(&pool, std::vector<int>{1, 2, 3});
    const auto* body = a.GetBody();
    EXPECT_FALSE(a.InsertSorted(&pool, std::vector<int>{1, 3}));
    EXPECT_EQ(a.GetBody(), body);
    EXPECT_TRUE(a.InsertSorted(&pool, std::vector<int>{0, 3, 4}));
    EXPECT_EQ(Elements(a), (std::vector<int>{0, 1, 2, 3, 4}));

    IntPool other;
    IntSet fresh;
    EXPECT_TRUE(fresh.InsertSorted(&other, std::vector<int>{5}));
    EXPECT_EQ(fresh.GetPool(), &other);
    EXPECT_FALSE(fresh.InsertSorted(&other, std::vector<int>{}));
}

TEST(SharedSortedSet, GrowingAtTheEndSharesTheRunAndKeepsOlderSets) {
    IntPool pool;
    IntSet a(&pool, std::vector<int>{1, 2});
    IntSet b = a;
    // Grown one element at a time, each new set views a longer part of one run.
    for (int i = 3; i <= 40; ++i)
        EXPECT_TRUE(b.Merge(IntSet(&pool, i)));
    IntSet c = b;
    EXPECT_TRUE(c.Merge(IntSet(&pool, 41)));
    EXPECT_EQ(c.GetBody()->mRun, b.GetBody()->mRun);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 2}));
    EXPECT_EQ(b.size(), 40u);
    EXPECT_EQ(c.size(), 41u);
    // b's run already goes on with 41: another element after b takes a run of its own.
    IntSet d = b;
    EXPECT_TRUE(d.Merge(IntSet(&pool, 50)));
    EXPECT_NE(d.GetBody()->mRun, b.GetBody()->mRun);
    EXPECT_EQ(d.begin()[40], 50);
    EXPECT_EQ(c.begin()[40], 41);
    // A grown set equal to an interned one takes that body and leaves the run as it was.
    IntSet e(&pool, std::vector<int>{7, 8, 9});
    IntSet f(&pool, std::vector<int>{7, 8});
    const std::size_t lRunLength = f.GetBody()->mRun->size();
    EXPECT_TRUE(f.Merge(IntSet(&pool, 9)));
    EXPECT_EQ(f.GetBody(), e.GetBody());
    IntSet g(&pool, std::vector<int>{7, 8});
    EXPECT_EQ(g.GetBody()->mRun->size(), lRunLength);
    EXPECT_EQ(pool.GetBodyCount(), 6u); // a, b, c, d, e (also f) and g
}

TEST(SharedSortedSet, EraseAndRemove) {
    IntPool pool;
    IntSet a(&pool, std::vector<int>{1, 2, 3});
    auto next = a.Erase(a.begin() + 1);
    EXPECT_EQ(*next, 3);
    EXPECT_EQ(Elements(a), (std::vector<int>{1, 3}));
    EXPECT_FALSE(a.Remove(2));
    EXPECT_TRUE(a.Remove(1));
    EXPECT_EQ(a.Erase(a.begin()), nullptr); // the only element: the empty handle
    EXPECT_EQ(a.GetBody(), nullptr);
    EXPECT_EQ(a.GetPool(), nullptr);
    EXPECT_EQ(pool.GetBodyCount(), 0u);
}

// Elements ordered by a key only: two elements with one key are the same element.
struct Named {
    std::string name;
    int payload;
};
struct ByName {
    bool operator()(const Named& a, const Named& b) const { return a.name < b.name; }
};

TEST(SharedSortedSet, FindsByTheElementOrderOnly) {
    SharedSortedSetPool<Named, ByName> pool;
    SharedSortedSet<Named, ByName> s(&pool, std::vector<Named>{{"a", 1}, {"b", 2}});
    ASSERT_TRUE(s.Contains(Named{"b", 99}));
    EXPECT_EQ(s.Find(Named{"b", 99})->payload, 2);
    EXPECT_FALSE(s.Contains(Named{"c", 2}));
    SharedSortedSet<Named, ByName> t(&pool, std::vector<Named>{{"a", 7}, {"b", 8}});
    EXPECT_TRUE(s == t); // equal by the order: one body
    EXPECT_EQ(s.GetBody(), t.GetBody());
}

TEST(SharedSortedSet, KeptHandlesLiveWithThePool) {
    IntPool pool;
    IntSet* kept = pool.AddKeptHandle();
    EXPECT_TRUE(kept->empty());
    kept->InsertSorted(&pool, std::vector<int>{4});
    IntSet* second = pool.AddKeptHandle();
    EXPECT_EQ(kept->size(), 1u); // adding another keeps the first in place
    *second = *kept;
    EXPECT_EQ(pool.GetBodyCount(), 1u);
    pool.Clear();
    EXPECT_EQ(pool.GetBodyCount(), 0u);
}

// An order that fails the test when it is used while comparisons are forbidden.
bool gComparisonsForbidden = false;
struct WatchedLess {
    bool operator()(int a, int b) const {
        EXPECT_FALSE(gComparisonsForbidden) << "elements compared";
        return a < b;
    }
};

// The last release of a body finds it by identity: elements that point to objects that are gone
// are never compared.
TEST(SharedSortedSet, ReleaseComparesNoElements) {
    SharedSortedSetPool<int, WatchedLess> pool;
    SharedSortedSet<int, WatchedLess> a(&pool, std::vector<int>{1, 2});
    SharedSortedSet<int, WatchedLess> b(&pool, std::vector<int>{3});
    SharedSortedSet<int, WatchedLess>* kept = pool.AddKeptHandle();
    *kept = a;
    gComparisonsForbidden = true;
    a.Release();
    pool.ReleaseKeptHandles();
    b.Release();
    gComparisonsForbidden = false;
    EXPECT_EQ(pool.GetBodyCount(), 0u);
    SharedSortedSet<int, WatchedLess> c(&pool, std::vector<int>{3}); // the pool is still usable
    EXPECT_EQ(pool.GetBodyCount(), 1u);
}

// Random operations on a few handles, checked against std::set after every step: contents, one
// body per distinct content, counts equal to the live handles.
TEST(SharedSortedSet, RandomOperationsAgreeWithStdSet) {
    std::mt19937 random(12345);
    IntPool pool;
    constexpr int kHandles = 8;
    std::vector<IntSet> sets(kHandles);
    std::vector<std::set<int>> models(kHandles);
    auto randomSorted = [&] {
        std::set<int> values;
        const int count = static_cast<int>(random() % 4);
        for (int i = 0; i < count; ++i)
            values.insert(static_cast<int>(random() % 10));
        return std::vector<int>(values.begin(), values.end());
    };

    for (int step = 0; step < 4000; ++step) {
        const int i = static_cast<int>(random() % kHandles);
        const int j = static_cast<int>(random() % kHandles);
        switch (random() % 7) {
        case 0: {
            const std::vector<int> range = randomSorted();
            const bool expected = !std::includes(models[i].begin(), models[i].end(), range.begin(), range.end());
            EXPECT_EQ(sets[i].InsertSorted(&pool, range), expected);
            models[i].insert(range.begin(), range.end());
            break;
        }
        case 1: {
            std::set<int> merged = models[i];
            merged.insert(models[j].begin(), models[j].end());
            EXPECT_EQ(sets[i].Merge(sets[j]), merged != models[i]);
            models[i] = merged;
            break;
        }
        case 2: {
            std::set<int> rest = models[i];
            for (int v : models[j])
                rest.erase(v);
            EXPECT_EQ(sets[i].Subtract(sets[j]), rest != models[i]);
            models[i] = rest;
            break;
        }
        case 3: {
            const int v = static_cast<int>(random() % 10);
            EXPECT_EQ(sets[i].Remove(v), models[i].erase(v) == 1);
            break;
        }
        case 4:
            sets[i] = sets[j];
            models[i] = models[j];
            break;
        case 5:
            sets[i].Release();
            models[i].clear();
            break;
        case 6: {
            const std::vector<int> range = randomSorted();
            sets[i].SubtractSorted(range);
            for (int v : range)
                models[i].erase(v);
            break;
        }
        }

        std::map<const void*, std::uint64_t> handlesPerBody;
        std::map<std::vector<int>, const void*> bodyPerContent;
        for (int k = 0; k < kHandles; ++k) {
            const std::vector<int> contents = Elements(sets[k]);
            ASSERT_EQ(contents, std::vector<int>(models[k].begin(), models[k].end())) << "step " << step;
            if (contents.empty()) {
                ASSERT_EQ(sets[k].GetBody(), nullptr);
                continue;
            }
            ++handlesPerBody[sets[k].GetBody()];
            const auto [it, inserted] = bodyPerContent.emplace(contents, sets[k].GetBody());
            ASSERT_EQ(it->second, sets[k].GetBody()) << "equal contents in two bodies at step " << step;
        }
        for (const auto& [body, handles] : handlesPerBody)
            ASSERT_EQ(static_cast<const IntSet::Body*>(body)->mRefCount, handles);
        ASSERT_EQ(pool.GetBodyCount(), bodyPerContent.size());
    }
    for (IntSet& s : sets)
        s.Release();
    EXPECT_EQ(pool.GetBodyCount(), 0u);
}

} // namespace
