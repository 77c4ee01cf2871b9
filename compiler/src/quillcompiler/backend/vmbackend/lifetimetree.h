// CLifetimeTree: places blocks so that only blocks with disjoint lifetimes share bytes.
#pragma once

#include <cstdint>
#include <memory>

#include "quillcompiler/backend/vmbackend/intervalset.h"

namespace quill::compiler::backend::vmbackend {

// A half-open range [mStart, mEnd) of lifetime clock ticks.
struct SLifetime {
    std::uint64_t mStart = 0;
    std::uint64_t mEnd = 0;
};

// Places blocks with lifetimes in the bytes above a base: two blocks whose lifetimes overlap never
// share a byte, blocks whose lifetimes do not overlap may. A segment tree over the clock range
// [0, T) records, per node, the bytes of blocks whose lifetime covers the node's whole range and
// the union of the bytes of blocks stored below it; nodes are made on demand.
class CLifetimeTree {
public:
    using ByteSet = IntervalSet<std::uint64_t>;
    using PlacedBytes = GrowingIntervalSet<std::uint64_t>;

    // in_timeRange: T, every lifetime must lie inside [0, T). in_base: the lowest byte to use.
    // Every block placed is at least in_minSize bytes long and at least in_minAlignment aligned:
    // bytes no such block fits in count as taken, which changes no placement.
    CLifetimeTree(std::uint64_t in_timeRange, std::uint64_t in_base, std::uint64_t in_minAlignment = 1,
                  std::uint64_t in_minSize = 0);
    ~CLifetimeTree();

    CLifetimeTree(const CLifetimeTree&) = delete;
    CLifetimeTree& operator=(const CLifetimeTree&) = delete;

    // The offset of a block of the lifetime, size and alignment: the aligned start of the
    // smallest free gap below the top that holds it (the first in address order on ties), else
    // the top aligned up, which then moves to the block's end.
    std::uint64_t Place(SLifetime in_lifetime, std::uint64_t in_size, std::uint64_t in_alignment);

    // One past the highest byte in use; the base while nothing is placed above it.
    std::uint64_t GetTop() const { return mTop; }

private:
    struct Node {
        Node(std::uint64_t in_alignment, std::uint64_t in_minSize)
            : mLocalBlocks(in_alignment, in_minSize), mSubtreeUnion(in_alignment, in_minSize) {}
        PlacedBytes mLocalBlocks;
        PlacedBytes mSubtreeUnion;
        std::unique_ptr<Node> mLeft;
        std::unique_ptr<Node> mRight;
    };

    void Insert(Node& io_rNode, std::uint64_t in_lo, std::uint64_t in_hi, SLifetime in_lifetime,
                std::uint64_t in_bottom, std::uint64_t in_top);
    // Removes from io_rFree the bytes of every block whose lifetime overlaps in_lifetime, and the
    // free stretches shorter than in_minLength, which no block of that size fits.
    static void Query(const Node* in_pNode, std::uint64_t in_lo, std::uint64_t in_hi, SLifetime in_lifetime,
                      std::uint64_t in_minLength, ByteSet& io_rFree);

    std::uint64_t mTimeRange;
    std::uint64_t mBase;
    std::uint64_t mTop;
    std::uint64_t mMinAlignment;
    std::uint64_t mMinSize;
    Node mRoot;
};

// in_value rounded up to a multiple of in_alignment (an alignment of 0 counts as 1).
constexpr std::uint64_t AlignUp(std::uint64_t in_value, std::uint64_t in_alignment) {
    if (in_alignment <= 1)
        return in_value;
    return (in_value + in_alignment - 1) / in_alignment * in_alignment;
}

} // namespace quill::compiler::backend::vmbackend
