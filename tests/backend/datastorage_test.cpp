// Tests of DataStorage: chunk alignment, padding and growth, appends, size limits and transfers.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "quillcompiler/datastorage.h"

namespace {

using quill::compiler::backend::DataStorage;
using quill::compiler::backend::kChunkFillByte;

// Checks DataStorage through its public calls alone, comparing its bytes with a pattern that
// depends on the offset, so a byte that lands in the wrong place shows up. The helpers bring a
// storage to a known used size and capacity, and a table of cases then states what one further
// chunk must give. Capacity has no getter, so it is worked out from whether the buffer moves. The
// later tests cover lookups past the end, appends that read from the storage itself, refused
// requests that must leave the contents alone, and transfers that empty their source.
std::uint8_t PatternByte(std::uint64_t in_uOffset) { return static_cast<std::uint8_t>(in_uOffset * 7 + 1); }

// Appends a chunk of pattern bytes with alignment 1.
void AddPattern(DataStorage& io_rStorage, std::uint64_t in_uSize) {
    // Alignment 1 means no padding, so chunks added one after another continue a single pattern
    // counted from offset 0. A size of 0 writes nothing.
    const std::uint64_t lOffset = io_rStorage.AllocateChunk(in_uSize, 1, 0);
    for (std::uint64_t i = 0; i < in_uSize; ++i) {
        *io_rStorage.GetBuffer(lOffset + i) = PatternByte(lOffset + i);
    }
}

// Brings an empty storage to the given used size and capacity with public calls: one chunk when
// both are equal, otherwise a chunk of half the capacity, which the next chunk doubles. So the
// capacity must be even and the used size at least half of it.
void Fill(DataStorage& io_rStorage, std::uint64_t in_uUsed, std::uint64_t in_uCapacity) {
    // A first chunk grows the storage to exactly its own size, so one chunk gives used equal to
    // capacity. The 0 and 0 cases also come through here and leave the storage empty.
    if (in_uUsed == in_uCapacity) {
        AddPattern(io_rStorage, in_uUsed);
        return;
    }
    // A failed ASSERT returns from this helper only; the calling test carries on with a storage
    // that is not in the wanted state.
    ASSERT_EQ(in_uCapacity % 2, 0u);
    ASSERT_GE(in_uUsed, in_uCapacity / 2);
    // For 10 used of 16, the first chunk of 8 gives capacity 8, and the second chunk of 2 no
    // longer fits, which doubles the capacity to 16.
    AddPattern(io_rStorage, in_uCapacity / 2);
    AddPattern(io_rStorage, in_uUsed - in_uCapacity / 2);
}

// One row holds the state before the call, the request and the expected outcome, so Fill and
// ExpectCapacity can both work from it.
struct ChunkCase {
    const char* what;
    std::uint64_t used, capacity, size, alignment;
    // The offset is the used size rounded up to the alignment, and newUsed is that offset plus the
    // size. From 10 used, a size of 5 at alignment 4 gives offset 12 and newUsed 17.
    std::uint64_t offset, newUsed, newCapacity;
};

// The capacity is not visible; it shows in when the buffer moves. Replays the case twice: growing by
// exactly the expected spare room must keep the buffer in place, one byte more must move it.
void ExpectCapacity(const ChunkCase& in_rCase) {
    // With 17 bytes used of 32 the spare room is 15: a further 15 bytes must stay in place and 16
    // must move the buffer. With no spare room the first pass adds a chunk of size 0.
    const std::uint64_t lSpare = in_rCase.newCapacity - in_rCase.newUsed;
    for (std::uint64_t lExtra : {lSpare, lSpare + 1}) {
        // Each pass needs a new storage, because the chunk added by the first pass would already
        // have used up the spare room.
        DataStorage lStorage;
        Fill(lStorage, in_rCase.used, in_rCase.capacity);
        lStorage.AllocateChunk(in_rCase.size, in_rCase.alignment, kChunkFillByte);
        // Kept only as an address to compare and not read through, since growing may replace the
        // buffer.
        const std::uint8_t* lBefore = lStorage.GetBuffer(0);
        lStorage.AllocateChunk(lExtra, 1, 0);
        const bool lMoved = lStorage.GetBuffer(0) != lBefore;
        EXPECT_EQ(lMoved, lExtra > lSpare) << in_rCase.what << ": growing by " << lExtra;
    }
}

TEST(DataStorage, AllocateChunkPadsGrowsAndReserves) {
    // The expected capacities follow one rule: growth takes the larger of twice the old capacity
    // and the old capacity plus the size, plus the alignment too if padding is needed. At 10 of
    // 16, size 30 and alignment 8 give 16 + 30 + 8 = 54, above 32. At 16 of 16, size 1 needs no
    // padding, so 17 loses to 32.
    const ChunkCase cases[] = {
        {"first chunk: no padding, exact growth", 0, 0, 10, 4, 0, 10, 10},
        {"size 0 on empty storage", 0, 0, 0, 16, 0, 0, 0},
        {"size 0 writes only padding", 5, 5, 0, 4, 8, 8, 10},
        {"padding at full capacity grows by size + alignment", 5, 5, 4, 4, 8, 12, 13},
        {"growth by size + alignment when beyond doubling", 10, 16, 30, 8, 16, 46, 54},
        {"padding and chunk fit", 10, 16, 4, 4, 12, 16, 16},
        {"padding fits, chunk does not: doubling", 10, 16, 5, 4, 12, 17, 32},
        {"no padding, chunk exactly fits", 12, 16, 4, 4, 12, 16, 16},
        {"no padding, full: doubling", 16, 16, 1, 16, 16, 17, 32},
        {"no padding, growth by size beyond doubling", 9, 16, 20, 1, 9, 29, 36},
        {"doubling wins over size", 5, 5, 3, 1, 5, 8, 10},
        {"size 0 at full capacity", 16, 16, 0, 1, 16, 16, 16},
    };
    for (const ChunkCase& c : cases) {
        DataStorage lStorage;
        Fill(lStorage, c.used, c.capacity);
        EXPECT_EQ(lStorage.AllocateChunk(c.size, c.alignment, kChunkFillByte), c.offset) << c.what;
        EXPECT_EQ(lStorage.GetNeededSize(), c.newUsed) << c.what;
        // The bytes written before the call must survive a move to a larger buffer.
        for (std::uint64_t i = 0; i < c.used; ++i) {
            ASSERT_EQ(*lStorage.GetBuffer(i), PatternByte(i)) << c.what << ": byte " << i;
        }
        // Runs only for rows where the offset was rounded up; the gap must hold the fill byte that
        // was passed in.
        for (std::uint64_t i = c.used; i < c.offset; ++i) {
            EXPECT_EQ(*lStorage.GetBuffer(i), kChunkFillByte) << c.what << ": byte " << i;
        }
        // The row that stays at capacity 0 has no buffer whose address could be watched.
        if (c.newCapacity != 0) {
            ExpectCapacity(c);
        }
    }
}

TEST(DataStorage, PaddingUsesTheGivenFillByte) {
    DataStorage lStorage;
    lStorage.AllocateChunk(1, 1, 0);
    // Offset 1 rounds up to 8, so bytes 1 to 7 are padding. The first chunk passed a different
    // fill value, which shows that the value of the current call counts.
    EXPECT_EQ(lStorage.AllocateChunk(1, 8, 0x5A), 8u);
    for (std::uint64_t i = 1; i < 8; ++i) {
        EXPECT_EQ(*lStorage.GetBuffer(i), 0x5A);
    }
}

TEST(DataStorage, BufferStartsAtMultipleOf16) {
    DataStorage lStorage;
    // The used size goes 1, 101, 1101, each time beyond twice the old capacity, so every step
    // checks a newly grown buffer.
    for (std::uint64_t lSize : {1u, 100u, 1000u}) {
        lStorage.AllocateChunk(lSize, 1, 0);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lStorage.GetBuffer(0)) % 16, 0u);
    }
}

TEST(DataStorage, GetBufferIsNullFromTheUsedSizeOn) {
    DataStorage lStorage;
    EXPECT_EQ(lStorage.GetBuffer(0), nullptr);
    lStorage.AllocateChunk(8, 1, 0);
    EXPECT_NE(lStorage.GetBuffer(0), nullptr);
    // Offset 7 is the last used byte and offset 8 the first one refused: the limit is the used
    // size.
    EXPECT_EQ(lStorage.GetBuffer(7), lStorage.GetBuffer(0) + 7);
    EXPECT_EQ(lStorage.GetBuffer(8), nullptr);
    EXPECT_EQ(lStorage.GetBuffer(0x80000000u), nullptr);
    // Not cut down to 32 bits.
    EXPECT_EQ(lStorage.GetBuffer(0x100000000u), nullptr);
    // The largest offset would wrap round to a small one if anything were added to it before the
    // comparison.
    EXPECT_EQ(lStorage.GetBuffer(std::numeric_limits<std::uint64_t>::max()), nullptr);
    const DataStorage& lConst = lStorage;
    EXPECT_EQ(lConst.GetBuffer(3), lStorage.GetBuffer(3));
    EXPECT_EQ(lConst.GetBuffer(8), nullptr);
}

TEST(DataStorage, HeaderSizeMarksTheUsedSize) {
    DataStorage lStorage;
    EXPECT_EQ(lStorage.GetHeaderSize(), 0u);
    lStorage.AllocateChunk(13, 4, kChunkFillByte);
    lStorage.SetHeaderSize();
    // The second chunk is padded from 13 to 16 and ends at 21. The header size must stay at the 13
    // recorded by SetHeaderSize, with neither the padding nor the chunk counted.
    lStorage.AllocateChunk(5, 4, kChunkFillByte);
    EXPECT_EQ(lStorage.GetHeaderSize(), 13u);
    EXPECT_EQ(lStorage.GetNeededSize(), 21u);
}

TEST(DataStorage, AppendCopiesBytesAfterPadding) {
    DataStorage lStorage;
    const std::uint8_t lFirst[] = {1, 2, 3};
    const std::uint8_t lSecond[] = {4, 5};
    EXPECT_EQ(lStorage.Append(lFirst, sizeof lFirst, 4), 0u);
    EXPECT_EQ(lStorage.Append(lSecond, sizeof lSecond, 4), 4u);
    // Null data is accepted when the size is 0, and the result is the current end of the storage.
    EXPECT_EQ(lStorage.Append(nullptr, 0, 1), 6u);
    const std::vector<std::uint8_t> lExpected = {1, 2, 3, kChunkFillByte, 4, 5};
    ASSERT_EQ(lStorage.GetNeededSize(), lExpected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(lStorage.GetBuffer(0), lStorage.GetBuffer(0) + 6), lExpected);
}

TEST(DataStorage, AppendOfNullDataWithSizeThrows) {
    DataStorage lStorage;
    EXPECT_THROW(lStorage.Append(nullptr, 1, 1), std::invalid_argument);
    // The refusal must come before any space is reserved.
    EXPECT_EQ(lStorage.GetNeededSize(), 0u);
}

TEST(DataStorage, AppendOfStorageAligns4) {
    DataStorage lOther;
    const std::uint8_t lBytes[] = {9, 8, 7};
    lOther.Append(lBytes, sizeof lBytes, 1);

    DataStorage lStorage;
    lStorage.AllocateChunk(1, 1, 0);
    // This overload takes no alignment and uses 4: from 1 used byte the data goes to offset 4,
    // behind three bytes of padding, and ends at 7.
    EXPECT_EQ(lStorage.Append(lOther), 4u);
    EXPECT_EQ(lStorage.GetNeededSize(), 7u);
    EXPECT_EQ(*lStorage.GetBuffer(1), kChunkFillByte);
    EXPECT_EQ(std::memcmp(lStorage.GetBuffer(4), lBytes, sizeof lBytes), 0);
}

TEST(DataStorage, AppendOfEmptyStorageAddsOnlyPadding) {
    DataStorage lStorage;
    lStorage.AllocateChunk(5, 1, 0);
    const DataStorage lEmpty;
    // The padding from 5 to 8 is written even though no data follows it.
    EXPECT_EQ(lStorage.Append(lEmpty), 8u);
    EXPECT_EQ(lStorage.GetNeededSize(), 8u);
    for (std::uint64_t i = 5; i < 8; ++i) {
        EXPECT_EQ(*lStorage.GetBuffer(i), kChunkFillByte);
    }
}

TEST(DataStorage, AppendOfItselfDuplicatesWhileGrowing) {
    DataStorage lStorage;
    AddPattern(lStorage, 6);
    const std::uint8_t* lBefore = lStorage.GetBuffer(0);
    // Source and target are the same object, so both its size and its buffer change during the
    // call. The number of bytes to copy must be the 6 from before: they go to offset 8 and end at
    // 14.
    EXPECT_EQ(lStorage.Append(lStorage), 8u);
    EXPECT_NE(lStorage.GetBuffer(0), lBefore) << "the case is meant to move the buffer";
    ASSERT_EQ(lStorage.GetNeededSize(), 14u);
    for (std::uint64_t i = 0; i < 6; ++i) {
        EXPECT_EQ(*lStorage.GetBuffer(8 + i), PatternByte(i));
    }
}

TEST(DataStorage, AppendFromOwnBufferWhileGrowing) {
    DataStorage lStorage;
    AddPattern(lStorage, 10);
    const std::uint8_t* lBefore = lStorage.GetBuffer(0);
    // The source pointer lies inside the buffer that this call replaces, as the storage is full at
    // 10 bytes. The copied bytes must still be those from offsets 3 to 7.
    EXPECT_EQ(lStorage.Append(lStorage.GetBuffer(3), 5, 1), 10u);
    EXPECT_NE(lStorage.GetBuffer(0), lBefore) << "the case is meant to move the buffer";
    for (std::uint64_t i = 0; i < 5; ++i) {
        EXPECT_EQ(*lStorage.GetBuffer(10 + i), PatternByte(3 + i));
    }
}

TEST(DataStorage, NonPowerOfTwoAlignmentThrows) {
    DataStorage lStorage;
    lStorage.AllocateChunk(1, 1, 0);
    // Zero is refused like 3, although it has no bit set that would break the usual mask
    // arithmetic.
    EXPECT_THROW(lStorage.AllocateChunk(1, 0, 0), std::invalid_argument);
    EXPECT_THROW(lStorage.AllocateChunk(1, 3, 0), std::invalid_argument);
    EXPECT_EQ(lStorage.GetNeededSize(), 1u);
}

// Each request would need 2^31 bytes or more; it must fail before allocating anything or writing
// padding.
TEST(DataStorage, RequestsReaching2To31BytesThrowAndChangeNothing) {
    struct Case {
        const char* what;
        std::uint64_t used, size, alignment;
    };
    // In the third row 3 is padded to 4, and 4 + 0x7FFFFFFC is exactly 2^31. In the fourth, 4 plus
    // the largest 64-bit value wraps to 3, which would look as if it fitted. The last two ask for
    // no bytes, yet the padding alone would reach the limit.
    const Case cases[] = {
        {"2^31 bytes on empty storage", 0, 0x80000000u, 1},
        {"chunk ending at 2^31", 1, 0x7FFFFFFFu, 1},
        {"padding pushes the end to 2^31", 3, 0x7FFFFFFCu, 4},
        {"size that wraps 64 bits", 3, std::numeric_limits<std::uint64_t>::max(), 4},
        {"alignment of 2^31", 1, 0, 0x80000000u},
        {"alignment of 2^63", 1, 0, std::uint64_t{1} << 63},
    };
    for (const Case& c : cases) {
        DataStorage lStorage;
        AddPattern(lStorage, c.used);
        // The alignments here are all powers of two, so the error must be the one for length and
        // not the one for a bad argument.
        EXPECT_THROW(lStorage.AllocateChunk(c.size, c.alignment, kChunkFillByte), std::length_error) << c.what;
        ASSERT_EQ(lStorage.GetNeededSize(), c.used) << c.what;
        for (std::uint64_t i = 0; i < c.used; ++i) {
            EXPECT_EQ(*lStorage.GetBuffer(i), PatternByte(i)) << c.what;
        }
    }
}

TEST(DataStorage, TransferConstructionEmptiesTheSource) {
    DataStorage lSource;
    AddPattern(lSource, 5);
    lSource.SetHeaderSize();
    const std::uint8_t* lBuffer = lSource.GetBuffer(0);

    // Constructing from a non-const storage hands the buffer over instead of copying it, which the
    // unchanged address shows.
    DataStorage lTarget(lSource);
    EXPECT_EQ(lTarget.GetBuffer(0), lBuffer);
    EXPECT_EQ(lTarget.GetNeededSize(), 5u);
    EXPECT_EQ(lTarget.GetHeaderSize(), 5u);
    EXPECT_EQ(lSource.GetNeededSize(), 0u);
    EXPECT_EQ(lSource.GetBuffer(0), nullptr);
    // The source is as after Detach: it keeps its header size and still works.
    EXPECT_EQ(lSource.GetHeaderSize(), 5u);
    EXPECT_EQ(lSource.AllocateChunk(3, 4, kChunkFillByte), 0u);
}

TEST(DataStorage, TransferAssignmentReplacesTheTarget) {
    DataStorage lSource;
    AddPattern(lSource, 5);
    DataStorage lTarget;
    AddPattern(lTarget, 40);

    // The target's own 40 bytes are dropped, and the source is emptied just as in construction.
    lTarget = lSource;
    EXPECT_EQ(lTarget.GetNeededSize(), 5u);
    EXPECT_EQ(*lTarget.GetBuffer(4), PatternByte(4));
    EXPECT_EQ(lSource.GetNeededSize(), 0u);
    EXPECT_EQ(lSource.GetBuffer(0), nullptr);

    // Assigning through a reference makes this a self-assignment. Without a check for it, the
    // transfer would empty the very storage it should fill.
    DataStorage& lAlias = lTarget;
    lTarget = lAlias;
    EXPECT_EQ(lTarget.GetNeededSize(), 5u);
    EXPECT_EQ(*lTarget.GetBuffer(4), PatternByte(4));
}

} // namespace
