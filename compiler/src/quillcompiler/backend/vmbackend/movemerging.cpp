// Merging runs of VM moves into fewer plain, four-element and strided moves.
#include "quillcompiler/backend/vmbackend/movemerging.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/intervalset.h"

namespace quill::compiler::backend::vmbackend {

namespace {

using quillvm::Address;

struct PlainMove {
    const core::DataID* mOrigin;
    Address mIn;
    Address mOut;
    std::uint32_t mSize;
};

// Address ranges compare as plain numbers, register kind included; 64 bits so that an end past
// 2^32 stays above its start.
std::uint64_t RangeEnd(Address in_start, std::uint32_t in_size) { return std::uint64_t{in_start.GetValue()} + in_size; }

const InstructionInfo& MoveInfo(const std::uint8_t* in_pRecord) {
    const InstructionInfo& lInfo = GetRecordInfo(in_pRecord);
    if (lInfo.mGroup != InstructionGroup::Move)
        throw std::invalid_argument(std::string("VM instruction ") + lInfo.mMnemonic + " is not a move");
    return lInfo;
}

// The element moves of a pending move, in the order they run.
void AppendElementMoves(const PendingMove& in_rMove, std::vector<PlainMove>& io_rMoves) {
    const std::uint8_t* lRecord = in_rMove.mRecord.data();
    const InstructionInfo& lInfo = MoveInfo(lRecord);
    const std::uint32_t lSize = lInfo.mFixedElementSize != 0
                                    ? lInfo.mFixedElementSize
                                    : static_cast<std::uint32_t>(GetField(lRecord, FieldId::ElementSize));
    const Address lIn = GetAddressField(lRecord, FieldId::In);
    const Address lOut = GetAddressField(lRecord, FieldId::Out);
    if (!lInfo.mStrided) {
        io_rMoves.push_back({&in_rMove.mOrigin, lIn, lOut, lSize});
        return;
    }
    const std::int64_t lInStride = GetField(lRecord, FieldId::SourceStride);
    const std::int64_t lOutStride = GetField(lRecord, FieldId::DestinationStride);
    const std::int64_t lCount = GetField(lRecord, FieldId::ElementCount);
    for (std::int64_t k = 0; k < lCount; ++k)
        io_rMoves.push_back({&in_rMove.mOrigin, lIn + k * lInStride, lOut + k * lOutStride, lSize});
}

// Whether a range of in_size bytes from in_start stays inside its register space.
bool StaysInRegister(Address in_start, std::uint64_t in_size) {
    return in_start.GetOffset() + in_size <= Address::kRegisterSpaceSize;
}

// The largest value given to any range that overlaps a query range, over half-open ranges of a
// fixed set of boundaries. Values only grow, so a node keeps the largest value given to all of it
// and the largest value anywhere below it; nothing is pushed down.
class RangeMaxTree {
public:
    explicit RangeMaxTree(std::vector<std::uint64_t> in_boundaries) : mBoundaries(std::move(in_boundaries)) {
        std::sort(mBoundaries.begin(), mBoundaries.end());
        mBoundaries.erase(std::unique(mBoundaries.begin(), mBoundaries.end()), mBoundaries.end());
        mSegments = mBoundaries.size() > 1 ? mBoundaries.size() - 1 : 0;
        mWhole.assign(4 * mSegments + 4, 0);
        mBelow.assign(4 * mSegments + 4, 0);
    }

    std::uint32_t Query(std::uint64_t in_lo, std::uint64_t in_hi) const {
        const auto [lFirst, lLast] = Segments(in_lo, in_hi);
        return lFirst < lLast ? Query(1, 0, mSegments, lFirst, lLast) : 0;
    }

    void Raise(std::uint64_t in_lo, std::uint64_t in_hi, std::uint32_t in_value) {
        const auto [lFirst, lLast] = Segments(in_lo, in_hi);
        if (lFirst < lLast)
            Raise(1, 0, mSegments, lFirst, lLast, in_value);
    }

private:
    // The elementary segments [first, last) that a range covers; its ends are boundaries.
    std::pair<std::size_t, std::size_t> Segments(std::uint64_t in_lo, std::uint64_t in_hi) const {
        if (!(in_lo < in_hi))
            return {0, 0};
        const auto lFirst = std::lower_bound(mBoundaries.begin(), mBoundaries.end(), in_lo) - mBoundaries.begin();
        const auto lLast = std::lower_bound(mBoundaries.begin(), mBoundaries.end(), in_hi) - mBoundaries.begin();
        return {static_cast<std::size_t>(lFirst), static_cast<std::size_t>(lLast)};
    }

    std::uint32_t Query(std::size_t in_node, std::size_t in_lo, std::size_t in_hi, std::size_t in_first,
                        std::size_t in_last) const {
        if (in_first <= in_lo && in_hi <= in_last)
            return std::max(mWhole[in_node], mBelow[in_node]);
        const std::size_t lMid = (in_lo + in_hi) / 2;
        std::uint32_t lResult = mWhole[in_node];
        if (in_first < lMid)
            lResult = std::max(lResult, Query(2 * in_node, in_lo, lMid, in_first, in_last));
        if (lMid < in_last)
            lResult = std::max(lResult, Query(2 * in_node + 1, lMid, in_hi, in_first, in_last));
        return lResult;
    }

    void Raise(std::size_t in_node, std::size_t in_lo, std::size_t in_hi, std::size_t in_first, std::size_t in_last,
               std::uint32_t in_value) {
        mBelow[in_node] = std::max(mBelow[in_node], in_value);
        if (in_first <= in_lo && in_hi <= in_last) {
            mWhole[in_node] = std::max(mWhole[in_node], in_value);
            return;
        }
        const std::size_t lMid = (in_lo + in_hi) / 2;
        if (in_first < lMid)
            Raise(2 * in_node, in_lo, lMid, in_first, in_last, in_value);
        if (lMid < in_last)
            Raise(2 * in_node + 1, lMid, in_hi, in_first, in_last, in_value);
    }

    std::vector<std::uint64_t> mBoundaries;
    std::size_t mSegments = 0;
    std::vector<std::uint32_t> mWhole;
    std::vector<std::uint32_t> mBelow;
};

// Whether no move reads or writes what an earlier one writes, or writes what an earlier one reads:
// the usual case, checked on merged interval sets before anything heavier is built.
bool AreIndependent(const std::vector<PlainMove>& in_rMoves) {
    IntervalSet<std::uint64_t> lReads;
    IntervalSet<std::uint64_t> lWrites;
    for (const PlainMove& lMove : in_rMoves) {
        const std::uint64_t lInLo = lMove.mIn.GetValue();
        const std::uint64_t lInHi = RangeEnd(lMove.mIn, lMove.mSize);
        const std::uint64_t lOutLo = lMove.mOut.GetValue();
        const std::uint64_t lOutHi = RangeEnd(lMove.mOut, lMove.mSize);
        if (lWrites.ismasked(lInLo, lInHi) || lReads.ismasked(lOutLo, lOutHi) || lWrites.ismasked(lOutLo, lOutHi))
            return false;
        lReads.insert(lInLo, lInHi);
        lWrites.insert(lOutLo, lOutHi);
    }
    return true;
}

// Splits the moves into batches that run one after another. A move joins the first batch in which
// no earlier move of the list still waiting reads what it writes or writes what it reads or
// writes; that is the batch after the latest such earlier move's batch. Within a batch the moves
// keep their list order.
std::vector<std::vector<PlainMove>> SplitIntoBatches(const std::vector<PlainMove>& in_rMoves) {
    if (AreIndependent(in_rMoves))
        return {in_rMoves};
    std::vector<std::uint64_t> lBoundaries;
    lBoundaries.reserve(4 * in_rMoves.size());
    for (const PlainMove& lMove : in_rMoves) {
        lBoundaries.push_back(lMove.mIn.GetValue());
        lBoundaries.push_back(RangeEnd(lMove.mIn, lMove.mSize));
        lBoundaries.push_back(lMove.mOut.GetValue());
        lBoundaries.push_back(RangeEnd(lMove.mOut, lMove.mSize));
    }
    // Batch numbers (from 1) of the earlier moves, by the ranges they read and write.
    RangeMaxTree lReads(lBoundaries);
    RangeMaxTree lWrites(std::move(lBoundaries));
    std::vector<std::vector<PlainMove>> lBatches;
    for (const PlainMove& lMove : in_rMoves) {
        const std::uint64_t lInLo = lMove.mIn.GetValue();
        const std::uint64_t lInHi = RangeEnd(lMove.mIn, lMove.mSize);
        const std::uint64_t lOutLo = lMove.mOut.GetValue();
        const std::uint64_t lOutHi = RangeEnd(lMove.mOut, lMove.mSize);
        const std::uint32_t lBatch =
            1 + std::max({lWrites.Query(lInLo, lInHi), lReads.Query(lOutLo, lOutHi), lWrites.Query(lOutLo, lOutHi)});
        lReads.Raise(lInLo, lInHi, lBatch);
        lWrites.Raise(lOutLo, lOutHi, lBatch);
        if (lBatches.size() < lBatch)
            lBatches.resize(lBatch);
        lBatches[lBatch - 1].push_back(lMove);
    }
    return lBatches;
}

// Sorted by source, then destination; moves continuing the previous group on both sides join it.
void CoalesceBatch(std::vector<PlainMove>& io_rBatch, std::vector<PlainMove>& io_rResult) {
    std::stable_sort(io_rBatch.begin(), io_rBatch.end(), [](const PlainMove& in_a, const PlainMove& in_b) {
        return in_a.mIn != in_b.mIn ? in_a.mIn < in_b.mIn : in_a.mOut < in_b.mOut;
    });
    for (std::size_t i = 0; i < io_rBatch.size();) {
        PlainMove lGroup = io_rBatch[i++];
        while (i < io_rBatch.size()) {
            const PlainMove& lNext = io_rBatch[i];
            const std::uint64_t lJoined = std::uint64_t{lGroup.mSize} + lNext.mSize;
            const bool lContinues = lNext.mIn == lGroup.mIn + lGroup.mSize && lNext.mOut == lGroup.mOut + lGroup.mSize;
            if (!lContinues || lJoined > std::numeric_limits<std::uint32_t>::max() ||
                !StaysInRegister(lGroup.mIn, lJoined) || !StaysInRegister(lGroup.mOut, lJoined))
                break;
            lGroup.mSize = static_cast<std::uint32_t>(lJoined);
            ++i;
        }
        io_rResult.push_back(lGroup);
    }
}

constexpr std::int64_t kMaxStride = std::numeric_limits<std::int16_t>::max();
constexpr std::int64_t kMinStride = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kMaxStridedCount = std::numeric_limits<std::uint16_t>::max();

bool FitsStride(std::int64_t in_stride) { return in_stride >= kMinStride && in_stride <= kMaxStride; }

std::int64_t OffsetDistance(Address in_from, Address in_to) {
    return std::int64_t{in_to.GetOffset()} - std::int64_t{in_from.GetOffset()};
}

// Element k of a run starting at in_start: its offset must stay above 0 for a negative stride and
// inside the register space for a positive one.
bool ElementOffsetValid(Address in_start, std::int64_t in_stride, std::int64_t in_k) {
    const std::int64_t lOffset = std::int64_t{in_start.GetOffset()} + in_k * in_stride;
    if (in_stride < 0)
        return lOffset > 0;
    return lOffset < static_cast<std::int64_t>(Address::kRegisterSpaceSize);
}

PendingMove Encode(const PlainMove& in_rMove, std::int64_t in_inStride, std::int64_t in_outStride,
                   std::int64_t in_count) {
    const bool lWord = in_rMove.mSize == 4;
    const bool lStrided = in_count > 1;
    const VMOpcode lOpcode = lStrided ? (lWord ? VMOpcode::Move4Strided : VMOpcode::MoveStrided)
                                      : (lWord ? VMOpcode::Move4 : VMOpcode::Move);
    InstructionRecord lRecord(lOpcode);
    lRecord.Set(FieldId::In, in_rMove.mIn)
        .Set(FieldId::Out, in_rMove.mOut)
        .Set(FieldId::ElementSize, std::int64_t{in_rMove.mSize});
    if (lStrided) {
        lRecord.Set(FieldId::SourceStride, in_inStride)
            .Set(FieldId::DestinationStride, in_outStride)
            .Set(FieldId::ElementCount, in_count);
    }
    PendingMove lResult{*in_rMove.mOrigin, {}};
    std::copy_n(lRecord.GetData(), kMoveInstructionSize, lResult.mRecord.begin());
    return lResult;
}

// Consecutive moves of one size at constant source and destination distances become one strided
// move; every other move stays a single move.
std::vector<PendingMove> FormStrides(const std::vector<PlainMove>& in_rMoves) {
    std::vector<PendingMove> lResult;
    for (std::size_t i = 0; i < in_rMoves.size();) {
        const PlainMove& lFirst = in_rMoves[i];
        std::int64_t lCount = 1;
        std::int64_t lInStride = 0;
        std::int64_t lOutStride = 0;
        if (i + 1 < in_rMoves.size()) {
            const PlainMove& lSecond = in_rMoves[i + 1];
            lInStride = OffsetDistance(lFirst.mIn, lSecond.mIn);
            lOutStride = OffsetDistance(lFirst.mOut, lSecond.mOut);
            if (lFirst.mIn.GetRegister() == lSecond.mIn.GetRegister() &&
                lFirst.mOut.GetRegister() == lSecond.mOut.GetRegister() && lFirst.mSize == lSecond.mSize &&
                FitsStride(lInStride) && FitsStride(lOutStride)) {
                lCount = 2;
                while (i + lCount < in_rMoves.size() && lCount < kMaxStridedCount) {
                    const PlainMove& lNext = in_rMoves[i + lCount];
                    if (!ElementOffsetValid(lFirst.mIn, lInStride, lCount) ||
                        !ElementOffsetValid(lFirst.mOut, lOutStride, lCount) || lNext.mSize != lFirst.mSize ||
                        lNext.mIn != lFirst.mIn + lCount * lInStride || lNext.mOut != lFirst.mOut + lCount * lOutStride)
                        break;
                    ++lCount;
                }
            }
        }
        lResult.push_back(Encode(lFirst, lInStride, lOutStride, lCount));
        i += static_cast<std::size_t>(lCount);
    }
    return lResult;
}

} // namespace

PendingMove MakePendingMove(const core::DataID& in_rOrigin, const std::uint8_t* in_pRecord) {
    MoveInfo(in_pRecord);
    PendingMove lMove{in_rOrigin, {}};
    std::copy_n(in_pRecord, kMoveInstructionSize, lMove.mRecord.begin());
    return lMove;
}

void MergeMoves(std::vector<PendingMove>& io_rMoves) {
    std::vector<PlainMove> lRemaining;
    for (const PendingMove& lMove : io_rMoves)
        AppendElementMoves(lMove, lRemaining);
    std::vector<PlainMove> lCoalesced;
    for (std::vector<PlainMove>& lBatch : SplitIntoBatches(lRemaining))
        CoalesceBatch(lBatch, lCoalesced);
    std::vector<PendingMove> lMerged = FormStrides(lCoalesced);
    io_rMoves.swap(lMerged);
}

} // namespace quill::compiler::backend::vmbackend
