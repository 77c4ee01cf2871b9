// IntervalSet: a sorted set of disjoint half-open intervals that merges what touches.
#pragma once

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <utility>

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

    // Removes the intervals of a growing set and then every interval shorter than in_minLength.
    // Costs what the kept intervals cost, not what the other set holds: its gaps are found by
    // length.
    template <class TOther>
    void SubtractKeepingAtLeast(const TOther& in_rOther, T in_minLength);

private:
    Map mIntervals;
};

// An interval set that only grows, with the gaps between its intervals filed by length class
// (gaps of [2^c, 2^(c+1)) bytes in class c), so that the long gaps of a stretch are found
// without walking its intervals. Made for a kind of content (every piece at least in_minSize long
// and starting at a multiple of in_alignment), it also joins intervals across a gap no such piece
// fits in: the set then covers more points, but the same room for its kind of content.
template <class T>
class GrowingIntervalSet {
public:
    using Map = typename IntervalSet<T>::Map;
    using const_iterator = typename Map::const_iterator;

    explicit GrowingIntervalSet(T in_alignment = 1, T in_minSize = 0)
        : mAlignment(in_alignment < 1 ? 1 : in_alignment), mMinSize(in_minSize) {}

    void insert(T in_lo, T in_hi) {
        if (!(in_lo < in_hi))
            return;
        auto lFirst = mIntervals.upper_bound(in_lo);
        if (lFirst != mIntervals.begin() && Joins(std::prev(lFirst)->second, in_lo))
            --lFirst;
        T lLo = in_lo;
        T lHi = in_hi;
        if (lFirst != mIntervals.end() && lFirst->first < lLo)
            lLo = lFirst->first;
        auto lLast = lFirst;
        while (lLast != mIntervals.end() && (lLast->first < lLo || Joins(lHi, lLast->first))) {
            lHi = std::max(lHi, lLast->second);
            ++lLast;
        }
        const bool lHasPrevious = lFirst != mIntervals.begin();
        const bool lHasNext = lLast != mIntervals.end();
        // The gaps around and between the joined intervals go.
        if (lFirst == lLast) {
            if (lHasPrevious && lHasNext)
                EraseGap(std::prev(lFirst)->second, lLast->first);
        } else {
            if (lHasPrevious)
                EraseGap(std::prev(lFirst)->second, lFirst->first);
            for (auto lIt = lFirst; std::next(lIt) != lLast; ++lIt)
                EraseGap(lIt->second, std::next(lIt)->first);
            if (lHasNext)
                EraseGap(std::prev(lLast)->second, lLast->first);
        }
        mIntervals.erase(lFirst, lLast);
        const auto lNew = mIntervals.emplace(lLo, lHi).first;
        if (lHasPrevious)
            AddGap(std::prev(lNew)->second, lLo);
        if (std::next(lNew) != mIntervals.end())
            AddGap(lHi, std::next(lNew)->first);
    }

    bool ismasked(T in_lo, T in_hi) const {
        if (!(in_lo < in_hi))
            return false;
        auto lIt = mIntervals.lower_bound(in_hi);
        if (lIt == mIntervals.begin())
            return false;
        return in_lo < std::prev(lIt)->second;
    }

    bool empty() const { return mIntervals.empty(); }
    std::size_t size() const { return mIntervals.size(); }
    const_iterator begin() const { return mIntervals.begin(); }
    const_iterator end() const { return mIntervals.end(); }
    // The first interval that ends after in_lo.
    const_iterator FirstEndingAfter(T in_lo) const {
        auto lIt = mIntervals.upper_bound(in_lo);
        if (lIt != mIntervals.begin() && in_lo < std::prev(lIt)->second)
            --lIt;
        return lIt;
    }
    // One past the last interval that starts before in_hi.
    const_iterator EndStartingBefore(T in_hi) const { return mIntervals.lower_bound(in_hi); }

    // Calls in_rVisit (lo, hi) for every gap of at least in_minLength bytes that starts in
    // [in_from, in_to), by length class and then by position.
    template <class TVisit>
    void ForEachGapOfAtLeast(T in_minLength, T in_from, T in_to, TVisit&& in_rVisit) const {
        auto lGap = mGaps.lower_bound({ClassOf(std::max<T>(in_minLength, 1)), in_from});
        while (lGap != mGaps.end()) {
            const auto [lClass, lStart] = *lGap;
            // Within a class the gaps go by position: skip to the stretch, and past it to the
            // next class.
            if (lStart < in_from) {
                lGap = mGaps.lower_bound({lClass, in_from});
                continue;
            }
            if (!(lStart < in_to)) {
                lGap = mGaps.lower_bound({lClass + 1, in_from});
                continue;
            }
            const T lEnd = mIntervals.upper_bound(lStart)->first;
            if (!(lEnd - lStart < in_minLength))
                in_rVisit(lStart, lEnd);
            ++lGap;
        }
    }

private:
    // Whether intervals ending at in_end and starting at in_start are one: they touch or overlap,
    // or no piece fits between them.
    bool Joins(T in_end, T in_start) const {
        if (!(in_end < in_start))
            return true;
        const T lAligned = (in_end + mAlignment - 1) / mAlignment * mAlignment;
        return lAligned < in_end || in_start < lAligned || in_start - lAligned < mMinSize;
    }
    static std::size_t ClassOf(T in_length) {
        std::size_t lClass = 0;
        while (in_length > 1) {
            in_length >>= 1;
            ++lClass;
        }
        return lClass;
    }
    void AddGap(T in_lo, T in_hi) { mGaps.emplace(ClassOf(in_hi - in_lo), in_lo); }
    void EraseGap(T in_lo, T in_hi) { mGaps.erase({ClassOf(in_hi - in_lo), in_lo}); }

    T mAlignment;
    T mMinSize;
    Map mIntervals;
    std::set<std::pair<std::size_t, T>> mGaps; // {length class, start}
};

template <class T>
template <class TOther>
void IntervalSet<T>::SubtractKeepingAtLeast(const TOther& in_rOther, T in_minLength) {
    Map lKept;
    const auto lKeep = [&](T in_lo, T in_hi) {
        if (in_lo < in_hi && !(in_hi - in_lo < in_minLength))
            lKept.emplace(in_lo, in_hi);
    };
    for (const auto& [lLo, lHi] : mIntervals) {
        const auto lFirst = in_rOther.FirstEndingAfter(lLo);
        const auto lEnd = in_rOther.EndStartingBefore(lHi);
        if (lFirst == lEnd || !(lFirst->first < lHi)) {
            lKeep(lLo, lHi);
            continue;
        }
        const auto lLast = std::prev(lEnd);
        // Before the first interval, after the last, and the gaps between them.
        lKeep(lLo, std::max(lLo, lFirst->first));
        lKeep(std::min(lHi, lLast->second), lHi);
        in_rOther.ForEachGapOfAtLeast(in_minLength, lFirst->second, lLast->second, lKeep);
    }
    mIntervals.swap(lKept);
}

} // namespace quill::compiler::backend::vmbackend
