// CLifetimeTree: best-fit placement of blocks against the bytes of overlapping lifetimes.
#include "quillcompiler/backend/vmbackend/lifetimetree.h"

#include <optional>
#include <stdexcept>

namespace quill::compiler::backend::vmbackend {

namespace {

// Finds a byte offset for each block by walking a segment tree over the clock range. Place starts
// with the bytes between base and top, lets Query take away those held by overlapping lifetimes,
// picks the smallest gap that fits and records the result through Insert. Insert and Query split
// ranges at the same middle, and both rely on the lifetime overlapping the node they stand on,
// which their tests against the middle keep true.
bool Covers(SLifetime in_lifetime, std::uint64_t in_lo, std::uint64_t in_hi) {
    return in_lifetime.mStart <= in_lo && in_hi <= in_lifetime.mEnd;
}

std::uint64_t Middle(std::uint64_t in_lo, std::uint64_t in_hi) { return in_lo + (in_hi - in_lo) / 2; }

} // namespace

CLifetimeTree::CLifetimeTree(std::uint64_t in_timeRange, std::uint64_t in_base, std::uint64_t in_minAlignment,
                             std::uint64_t in_minSize)
    : mTimeRange(in_timeRange), mBase(in_base), mTop(in_base), mMinAlignment(in_minAlignment), mMinSize(in_minSize),
      mRoot(in_minAlignment, in_minSize) {}

CLifetimeTree::~CLifetimeTree() = default;

std::uint64_t CLifetimeTree::Place(SLifetime in_lifetime, std::uint64_t in_size, std::uint64_t in_alignment) {
    // The descent needs a lifetime of at least one tick that ends inside the root's range, so an
    // empty one is refused.
    if (!(in_lifetime.mStart < in_lifetime.mEnd && in_lifetime.mEnd <= mTimeRange))
        throw std::runtime_error("in_lifetime.mStart < in_lifetime.mEnd && in_lifetime.mEnd <= mTimeRange");
    if (in_size < mMinSize || in_alignment < mMinAlignment)
        throw std::runtime_error("in_size >= mMinSize && in_alignment >= mMinAlignment");

    std::optional<std::uint64_t> lOffset;
    if (mTop > mBase) {
        ByteSet lFree;
        lFree.insert(mBase, mTop);
        Query(&mRoot, 0, mTimeRange, in_lifetime, in_size, lFree);
        std::uint64_t lBestLength = 0;
        for (const auto& [lLo, lHi] : lFree) {
            const std::uint64_t lStart = AlignUp(lLo, in_alignment);
            const std::uint64_t lLength = lHi - lLo;
            // The first test guards the unsigned subtraction against wrapping: the gap [4, 12)
            // aligned to 16 would start at 16, past its end.
            if (lStart > lHi || lHi - lStart < in_size)
                continue;
            // With gaps of 32 bytes at 0 and 16 bytes at 64, a 16-byte block goes to 64.
            if (!lOffset || lLength < lBestLength) {
                lOffset = lStart;
                lBestLength = lLength;
            }
        }
    }
    if (!lOffset) {
        // A gap touching the top is not extended: with 32 bytes free below a top of 128, a 64-byte
        // block starts at 128.
        lOffset = AlignUp(mTop, in_alignment);
        mTop = *lOffset + in_size;
    }
    Insert(mRoot, 0, mTimeRange, in_lifetime, *lOffset, *lOffset + in_size);
    return *lOffset;
}

// Splits the lifetime over the largest nodes it covers: in [0, 8), the lifetime [1, 4) is stored
// at [1, 2) and [2, 4). The left part recurses, the right part continues in the loop.
void CLifetimeTree::Insert(Node& io_rNode, std::uint64_t in_lo, std::uint64_t in_hi, SLifetime in_lifetime,
                           std::uint64_t in_bottom, std::uint64_t in_top) {
    Node* lNode = &io_rNode;
    while (!Covers(in_lifetime, in_lo, in_hi)) {
        lNode->mSubtreeUnion.insert(in_bottom, in_top);
        const std::uint64_t lMid = Middle(in_lo, in_hi);
        if (in_lifetime.mStart < lMid) {
            if (!lNode->mLeft)
                lNode->mLeft = std::make_unique<Node>(mMinAlignment, mMinSize);
            Insert(*lNode->mLeft, in_lo, lMid, in_lifetime, in_bottom, in_top);
        }
        if (in_lifetime.mEnd <= lMid)
            return;
        if (!lNode->mRight)
            lNode->mRight = std::make_unique<Node>(mMinAlignment, mMinSize);
        lNode = lNode->mRight.get();
        in_lo = lMid;
    }
    if (lNode->mLocalBlocks.ismasked(in_bottom, in_top) || lNode->mSubtreeUnion.ismasked(in_bottom, in_top))
        throw std::runtime_error(
            "!in_pNode->mLocalBlocks.ismasked( bottom, top ) && !in_pNode->mSubtreeUnion.ismasked( bottom, top )");
    lNode->mLocalBlocks.insert(in_bottom, in_top);
}

void CLifetimeTree::Query(const Node* in_pNode, std::uint64_t in_lo, std::uint64_t in_hi, SLifetime in_lifetime,
                          std::uint64_t in_minLength, ByteSet& io_rFree) {
    while (in_pNode != nullptr && !io_rFree.empty()) {
        // Local blocks live through the node's whole range, so they overlap a lifetime that
        // touches any part of it.
        io_rFree.SubtractKeepingAtLeast(in_pNode->mLocalBlocks, in_minLength);
        if (Covers(in_lifetime, in_lo, in_hi)) {
            // Here every block below overlaps too. In a partly covered node the union may include
            // blocks that do not, so the children decide.
            io_rFree.SubtractKeepingAtLeast(in_pNode->mSubtreeUnion, in_minLength);
            return;
        }
        const std::uint64_t lMid = Middle(in_lo, in_hi);
        if (in_lifetime.mStart < lMid)
            Query(in_pNode->mLeft.get(), in_lo, lMid, in_lifetime, in_minLength, io_rFree);
        if (in_lifetime.mEnd <= lMid)
            return;
        in_pNode = in_pNode->mRight.get();
        in_lo = lMid;
    }
}

} // namespace quill::compiler::backend::vmbackend
