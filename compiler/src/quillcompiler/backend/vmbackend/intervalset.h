// IntervalSet: a sorted set of disjoint half-open intervals that merges what touches.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>

namespace quill::compiler::backend::vmbackend {

// An ordered set of half-open intervals [lo, hi). Inserting merges overlapping or touching
// intervals, so the stored intervals are disjoint, apart and sorted.
template <class T>
class IntervalSet {
public:
    using Map = std::map<T, T>; // lo -> hi
    using const_iterator = typename Map::const_iterator;

    // An empty interval adds nothing.
    void insert(T in_lo, T in_hi) {
        if (!(in_lo < in_hi))
            return;
        auto lIt = mIntervals.upper_bound(in_lo);
        if (lIt != mIntervals.begin()) {
            const auto lPrevious = std::prev(lIt);
            if (!(lPrevious->second < in_lo)) {
                in_lo = lPrevious->first;
                in_hi = std::max(in_hi, lPrevious->second);
                mIntervals.erase(lPrevious);
            }
        }
        while (lIt != mIntervals.end() && !(in_hi < lIt->first)) {
            in_hi = std::max(in_hi, lIt->second);
            lIt = mIntervals.erase(lIt);
        }
        mIntervals.emplace(in_lo, in_hi);
    }

    // Whether any stored interval shares a point with [lo, hi); never for an empty interval.
    bool ismasked(T in_lo, T in_hi) const {
        if (!(in_lo < in_hi))
            return false;
        auto lIt = mIntervals.lower_bound(in_hi);
        if (lIt == mIntervals.begin())
            return false;
        return in_lo < std::prev(lIt)->second;
    }

    // Removes [lo, hi), splitting the intervals it cuts.
    void erase(T in_lo, T in_hi) {
        if (!(in_lo < in_hi))
            return;
        auto lIt = mIntervals.upper_bound(in_lo);
        if (lIt != mIntervals.begin())
            --lIt;
        while (lIt != mIntervals.end() && lIt->first < in_hi) {
            const T lLo = lIt->first;
            const T lHi = lIt->second;
            if (!(in_lo < lHi)) {
                ++lIt;
                continue;
            }
            lIt = mIntervals.erase(lIt);
            if (lLo < in_lo)
                mIntervals.emplace(lLo, in_lo);
            if (in_hi < lHi)
                lIt = mIntervals.emplace(in_hi, lHi).first;
        }
    }

    // Removes every interval of the other set.
    void subtract(const IntervalSet& in_rOther) {
        for (const auto& [lLo, lHi] : in_rOther.mIntervals)
            erase(lLo, lHi);
    }

    bool empty() const { return mIntervals.empty(); }
    void clear() { mIntervals.clear(); }
    std::size_t size() const { return mIntervals.size(); }
    const_iterator begin() const { return mIntervals.begin(); }
    const_iterator end() const { return mIntervals.end(); }

    bool operator==(const IntervalSet&) const = default;

private:
    Map mIntervals;
};

} // namespace quill::compiler::backend::vmbackend
