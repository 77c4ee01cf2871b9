// DynamicConnectionSet: the sorted connection-index set of data with more than 64 connections.
#pragma once

// The connection set of data with more than 64 connections: the connection indices it holds, in
// increasing order. Its size follows the number of indices held, not the connection count, so a
// datum read by many connections costs per connection what a small one does. Indices are added
// at either end in constant amortised time: a traversal in list order adds ever larger indices,
// one against it ever smaller ones.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace quill::compiler::core {

class DynamicConnectionSet {
public:
    DynamicConnectionSet() = default;
    // An empty set for a datum of that many connections (the count only documents the range).
    explicit DynamicConnectionSet(std::size_t) {}

    std::size_t count() const { return mIndices.size() - mFirst; }
    bool none() const { return count() == 0; }
    bool test(std::size_t in_uIndex) const { return std::binary_search(begin(), end(), in_uIndex); }
    void set(std::size_t in_uIndex) {
        const std::uint64_t lIndex = in_uIndex;
        Unite(&lIndex, &lIndex + 1);
    }

    // The indices in increasing order.
    const std::uint64_t* begin() const { return mIndices.data() + mFirst; }
    const std::uint64_t* end() const { return mIndices.data() + mIndices.size(); }

    // Adds the other's indices; true when one was missing.
    bool Unite(const DynamicConnectionSet& in_rOther) {
        if (&in_rOther == this)
            return false;
        return Unite(in_rOther.begin(), in_rOther.end());
    }

    bool operator==(const DynamicConnectionSet& in_rOther) const {
        return std::equal(begin(), end(), in_rOther.begin(), in_rOther.end());
    }

private:
    // [in_first, in_last) is sorted and outside this set's storage.
    bool Unite(const std::uint64_t* in_first, const std::uint64_t* in_last) {
        if (in_first == in_last)
            return false;
        if (count() == 0 || *in_first > end()[-1]) {
            mIndices.insert(mIndices.end(), in_first, in_last);
            return true;
        }
        const std::size_t lAdded = static_cast<std::size_t>(in_last - in_first);
        if (in_last[-1] < *begin()) {
            ReserveFront(lAdded);
            mFirst -= lAdded;
            std::copy(in_first, in_last, mIndices.begin() + static_cast<std::ptrdiff_t>(mFirst));
            return true;
        }
        if (std::includes(begin(), end(), in_first, in_last))
            return false;
        std::vector<std::uint64_t> lUnion;
        lUnion.reserve(count() + lAdded);
        std::set_union(begin(), end(), in_first, in_last, std::back_inserter(lUnion));
        mIndices.swap(lUnion);
        mFirst = 0;
        return true;
    }

    // Room for at least in_uCount indices before the first one, doubling the room when it runs out.
    void ReserveFront(std::size_t in_uCount) {
        if (mFirst >= in_uCount)
            return;
        const std::size_t lRoom = std::max(in_uCount, count() + 4);
        std::vector<std::uint64_t> lMoved(lRoom);
        lMoved.insert(lMoved.end(), begin(), end());
        mIndices.swap(lMoved);
        mFirst = lRoom;
    }

    // mIndices[mFirst..] hold the indices; the slots before mFirst are room for smaller ones.
    std::vector<std::uint64_t> mIndices;
    std::size_t mFirst = 0;
};

} // namespace quill::compiler::core
