// Look-ups in ordered sets and maps that start near the ends or at the entry found last.
#pragma once

// Look-ups in ordered sets and maps that start where keys met in order belong. The evaluations
// visit operators in DataID order, ascending or descending, and connectors list paths in order,
// so a key mostly belongs at an end of its container or next to the one found last, and is found
// or placed there without a search from the root. Any other key costs an ordinary look-up.

#include <iterator>

namespace quill::compiler::core {

// Where the key belongs in an ordered set or map: its entry, or the entry it would precede. A key
// past either end, as keys that come in order are, is placed without a search; the answer is an
// exact hint for an insertion.
template <class Container, class Key>
auto LowerBoundNearEnds(Container& io_rContainer, const Key& in_rKey) -> decltype(io_rContainer.begin()) {
    const auto KeyOf = [](const auto& in_rEntry) -> const auto& {
        if constexpr (requires { in_rEntry.first; })
            return in_rEntry.first;
        else
            return in_rEntry;
    };
    const auto lLess = io_rContainer.key_comp();
    if (io_rContainer.empty() || lLess(KeyOf(*std::prev(io_rContainer.end())), in_rKey))
        return io_rContainer.end();
    if (!lLess(KeyOf(*io_rContainer.begin()), in_rKey))
        return io_rContainer.begin();
    return io_rContainer.lower_bound(in_rKey);
}

// Finds or inserts map entries near the entry found last.
template <class Map>
class MapFinger {
public:
    using iterator = typename Map::iterator;
    using key_type = typename Map::key_type;

    // Forgets the entry found last. Needed whenever the map is swapped, cleared, or loses the
    // entry.
    void Reset() { m_pMap = nullptr; }

    // The entry of the key in the map, inserted default-constructed when missing (operator[]).
    typename Map::mapped_type& At(Map& io_rMap, const key_type& in_rKey) {
        if (m_pMap != &io_rMap) {
            m_pMap = &io_rMap;
            mFinger = io_rMap.end();
        }
        mFinger = Locate(io_rMap, in_rKey);
        return mFinger->second;
    }

private:
    iterator Locate(Map& io_rMap, const key_type& in_rKey) const {
        const auto lLess = io_rMap.key_comp();
        if (mFinger != io_rMap.end()) {
            if (lLess(mFinger->first, in_rKey)) {
                const iterator lNext = std::next(mFinger);
                if (lNext == io_rMap.end() || lLess(in_rKey, lNext->first))
                    return io_rMap.try_emplace(lNext, in_rKey);
                if (!lLess(lNext->first, in_rKey))
                    return lNext;
            } else if (!lLess(in_rKey, mFinger->first)) {
                return mFinger;
            } else if (mFinger == io_rMap.begin() || lLess(std::prev(mFinger)->first, in_rKey)) {
                return io_rMap.try_emplace(mFinger, in_rKey);
            }
        }
        if (io_rMap.empty() || lLess(std::prev(io_rMap.end())->first, in_rKey))
            return io_rMap.try_emplace(io_rMap.end(), in_rKey);
        if (lLess(in_rKey, io_rMap.begin()->first))
            return io_rMap.try_emplace(io_rMap.begin(), in_rKey);
        return io_rMap.try_emplace(in_rKey).first;
    }

    Map* m_pMap = nullptr;
    iterator mFinger{};
};

// Finds entries of an ordered map that is only read, next to the entry found last when the key
// is there, else by an ordinary lookup.
template <class Map>
class MapFindFinger {
public:
    using const_iterator = typename Map::const_iterator;
    using key_type = typename Map::key_type;

    // Needed whenever the map is swapped, cleared, or loses the entry found last.
    void Reset() { m_pMap = nullptr; }

    // The entry of the key, or the map's end.
    const_iterator Find(const Map& in_rMap, const key_type& in_rKey) {
        if (m_pMap != &in_rMap) {
            m_pMap = &in_rMap;
            mFinger = in_rMap.end();
        }
        mFinger = Locate(in_rMap, in_rKey);
        return mFinger;
    }

private:
    const_iterator Locate(const Map& in_rMap, const key_type& in_rKey) const {
        const auto lLess = in_rMap.key_comp();
        if (mFinger != in_rMap.end()) {
            if (lLess(mFinger->first, in_rKey)) {
                const const_iterator lNext = std::next(mFinger);
                if (lNext != in_rMap.end() && !lLess(in_rKey, lNext->first))
                    return !lLess(lNext->first, in_rKey) ? lNext : in_rMap.find(in_rKey);
                return in_rMap.end();
            }
            if (!lLess(in_rKey, mFinger->first))
                return mFinger;
            if (mFinger == in_rMap.begin())
                return in_rMap.end();
            const const_iterator lPrevious = std::prev(mFinger);
            if (!lLess(lPrevious->first, in_rKey))
                return !lLess(in_rKey, lPrevious->first) ? lPrevious : in_rMap.find(in_rKey);
            return in_rMap.end();
        }
        return in_rMap.find(in_rKey);
    }

    const Map* m_pMap = nullptr;
    const_iterator mFinger{};
};

} // namespace quill::compiler::core
