// Tests of move merging: block and strided moves, kept dependencies, same effect on a simulated memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/movemerging.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::vmtest::NameOf;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;

// Checks MergeMoves by building lists of moves, merging them in place and decoding the resulting
// records back into plain values. The first tests compare those values with hand-written
// expectations for blocks, strides, the stride limit and dependent moves. The last test generates
// random lists from a seed, runs each list before and after merging on copies of the same
// simulated memory, and compares all the bytes. Decode serves both kinds of test, so every record
// is read through the same field accessors.
PendingMove Move(Address in_in, Address in_out, std::uint32_t in_size, const std::string& in_origin = "m") {
    return MakePendingMove(Origin(in_origin), MakeMove(in_in, in_out, in_size).GetData());
}

Address S(std::uint32_t in_offset) { return Address::Make(Address::EStatic, in_offset); }
Address T(std::uint32_t in_offset) { return Address::Make(Address::ETemporary, in_offset); }

// The stride and count defaults describe a plain move as one element, so plain and strided moves
// can be compared with == and run by the same loop.
struct Decoded {
    std::uint32_t opcode;
    Address in, out;
    std::uint32_t size;
    std::int64_t inStride = 0, outStride = 0, count = 1;

    bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& io_rOut, const Decoded& in_move) {
    return io_rOut << GetInstructionInfo(in_move.opcode).mMnemonic << " " << std::hex << in_move.in.GetValue() << " -> "
                   << in_move.out.GetValue() << std::dec << " size " << in_move.size << " x" << in_move.count
                   << " (" << in_move.inStride << ", " << in_move.outStride << ")";
}

Decoded Decode(const PendingMove& in_rMove) {
    const std::uint8_t* lRecord = in_rMove.mRecord.data();
    const InstructionInfo& lInfo = GetRecordInfo(lRecord);
    Decoded lMove{GetOpcode(lRecord), GetAddressField(lRecord, FieldId::In), GetAddressField(lRecord, FieldId::Out),
                  static_cast<std::uint32_t>(GetField(lRecord, FieldId::ElementSize))};
    if (lInfo.mFixedElementSize != 0) {
        EXPECT_EQ(lMove.size, lInfo.mFixedElementSize) << "the size field of the 4-byte forms still holds 4";
    }
    // Only strided records have their stride and count fields read; for the others the defaults of
    // one element stay in place.
    if (lInfo.mStrided) {
        lMove.inStride = GetField(lRecord, FieldId::SourceStride);
        lMove.outStride = GetField(lRecord, FieldId::DestinationStride);
        lMove.count = GetField(lRecord, FieldId::ElementCount);
    }
    return lMove;
}

std::vector<Decoded> DecodeAll(const std::vector<PendingMove>& in_rMoves) {
    std::vector<Decoded> lResult;
    for (const PendingMove& lMove : in_rMoves)
        lResult.push_back(Decode(lMove));
    return lResult;
}

TEST(MergeMoves, WordCopiesOfABlockBecomeOneMove) {
    // The words are listed out of order on purpose: sorted by offset they cover bytes 0 to 15 on
    // both sides without a gap, which gives a single 16-byte move. The surviving origin is that of
    // the lowest offset, "a", not that of "c", which stands first in the list.
    std::vector<PendingMove> lMoves = {Move(S(8), T(8), 4, "c"), Move(S(0), T(0), 4, "a"), Move(S(12), T(12), 4, "d"),
                                       Move(S(4), T(4), 4, "b")};
    MergeMoves(lMoves);
    ASSERT_EQ(DecodeAll(lMoves), (std::vector<Decoded>{{7, S(0), T(0), 16}}));
    EXPECT_EQ(NameOf(lMoves[0].mOrigin), "a") << "origin of the first move of the group";
}

TEST(MergeMoves, WordsAtConstantDistancesBecomeOneStridedMove) {
    // The sources lie 16 bytes apart and the destinations 4, so only the destination is contiguous
    // and a block move would not do. The expected record reads: element size 4, source stride 16,
    // destination stride 4, count 4.
    std::vector<PendingMove> lMoves = {Move(S(0), T(100), 4, "first"), Move(S(16), T(104), 4),
                                       Move(S(32), T(108), 4), Move(S(48), T(112), 4)};
    MergeMoves(lMoves);
    ASSERT_EQ(DecodeAll(lMoves), (std::vector<Decoded>{{10, S(0), T(100), 4, 16, 4, 4}}));
    EXPECT_EQ(NameOf(lMoves[0].mOrigin), "first");
}

TEST(MergeMoves, StridesBeyondSixteenBitsAreNotMerged) {
    // The source distance of 32768 is one more than a signed 16-bit field can hold, so both moves
    // must come out unchanged even though their destinations adjoin.
    std::vector<PendingMove> lMoves = {Move(S(0), T(0), 4), Move(S(32768), T(4), 4)};
    MergeMoves(lMoves);
    EXPECT_EQ(DecodeAll(lMoves), (std::vector<Decoded>{{8, S(0), T(0), 4}, {8, S(32768), T(4), 4}}));

    // The largest distance that still fits, 32767, does merge, and two elements are enough for a
    // strided move. The source stride need not be a multiple of the element size.
    std::vector<PendingMove> lFits = {Move(S(0), T(0), 8), Move(S(32767), T(8), 8)};
    MergeMoves(lFits);
    EXPECT_EQ(DecodeAll(lFits), (std::vector<Decoded>{{9, S(0), T(0), 8, 32767, 8, 2}}));
}

TEST(MergeMoves, DependentMovesKeepTheirOrder) {
    // b reads what a writes; c writes what a reads; d writes what b writes.
    std::vector<PendingMove> lMoves = {Move(S(0), T(0), 8, "a"), Move(T(4), S(100), 2, "b"), Move(S(200), S(4), 1, "c"),
                                       Move(S(64), S(100), 3, "d")};
    MergeMoves(lMoves);
    std::vector<std::string> lOrder;
    for (const PendingMove& lMove : lMoves)
        lOrder.push_back(NameOf(lMove.mOrigin));
    // Both b and c have to stay behind a, and d behind b, since they share bytes: b reads T 4 to 5
    // out of a's T 0 to 7, c overwrites S 4 which a reads, and b and d both write S 100. Nothing
    // ties b to c, so c may come out ahead of b.
    EXPECT_EQ(lOrder, (std::vector<std::string>{"a", "c", "b", "d"}));
    EXPECT_EQ(DecodeAll(lMoves).size(), 4u);
}

TEST(MergeMoves, RejectsInstructionsThatAreNotMoves) {
    EXPECT_THROW(MakePendingMove(Origin("x"), MakeSetStack(0).GetData()), std::invalid_argument);
    // A pointer move has a move-like name but is refused as well, so callers must sort such
    // records out before they build a pending move.
    const InstructionRecord lPointer(VMOpcode::MovePtr);
    EXPECT_THROW(MakePendingMove(Origin("x"), lPointer.GetData()), std::invalid_argument);
}

// Registers of a small VM memory, each byte addressable.
class Memory {
public:
    static constexpr std::uint32_t kRegisterSize = 512;

    // Draws from the caller's generator, so the contents depend on how many numbers were taken
    // before. Random bytes make it likely that a misplaced copy shows up in the comparison.
    explicit Memory(std::mt19937& io_rRandom) {
        std::uniform_int_distribution<int> lByte(0, 255);
        for (std::uint32_t lKind : kKinds) {
            auto& lBytes = mRegisters[lKind];
            lBytes.resize(kRegisterSize);
            for (std::uint8_t& b : lBytes)
                b = static_cast<std::uint8_t>(lByte(io_rRandom));
        }
    }

    // One move as the VM does it: the source is read whole before the destination is written.
    void Copy(Address in_in, Address in_out, std::uint32_t in_size) {
        const auto& lSource = mRegisters.at(in_in.GetRegister());
        auto& lDestination = mRegisters.at(in_out.GetRegister());
        ASSERT_LE(in_in.GetOffset() + in_size, kRegisterSize);
        ASSERT_LE(in_out.GetOffset() + in_size, kRegisterSize);
        // The temporary copy matters when source and destination overlap in one register: copying
        // in place could read bytes that this same move has just written.
        const std::vector<std::uint8_t> lCopy(lSource.begin() + in_in.GetOffset(),
                                              lSource.begin() + in_in.GetOffset() + in_size);
        std::copy(lCopy.begin(), lCopy.end(), lDestination.begin() + in_out.GetOffset());
    }

    // Strided moves element by element.
    void Run(const Decoded& in_move) {
        // Each element is finished before the next is read, so a later element sees what an
        // earlier one wrote. This differs from one block copy of the same bytes when the ranges
        // overlap.
        for (std::int64_t k = 0; k < in_move.count; ++k)
            Copy(in_move.in + k * in_move.inStride, in_move.out + k * in_move.outStride, in_move.size);
    }

    bool operator==(const Memory&) const = default;

    static constexpr std::array<std::uint32_t, 3> kKinds = {Address::EDebug, Address::EStatic, Address::ETemporary};

private:
    std::map<std::uint32_t, std::vector<std::uint8_t>> mRegisters;
};

// Random move lists with the shapes the generator makes: block copies split into words in any
// order, gathers at constant distances, and unrelated moves that overlap them.
std::vector<PendingMove> RandomMoves(std::mt19937& io_rRandom) {
    std::uniform_int_distribution<int> lShape(0, 3);
    std::uniform_int_distribution<std::uint32_t> lKind(0, Memory::kKinds.size() - 1);
    std::uniform_int_distribution<std::uint32_t> lOffset(0, 60);
    std::uniform_int_distribution<std::uint32_t> lSmall(1, 4);
    std::vector<PendingMove> lMoves;
    const int lGroups = std::uniform_int_distribution<int>(1, 5)(io_rRandom);
    for (int g = 0; g < lGroups; ++g) {
        // Offsets are multiples of 4 up to 240, and source and destination may fall in the same
        // register. Groups therefore often overlap each other, and a group can overlap itself.
        const Address lIn = Address::Make(Memory::kKinds[lKind(io_rRandom)], 4 * lOffset(io_rRandom));
        const Address lOut = Address::Make(Memory::kKinds[lKind(io_rRandom)], 4 * lOffset(io_rRandom));
        const std::uint32_t lSize = std::array<std::uint32_t, 4>{1, 2, 4, 8}[lSmall(io_rRandom) - 1];
        const std::uint32_t lCount = lSmall(io_rRandom) + 1;
        std::vector<PendingMove> lGroup;
        switch (lShape(io_rRandom)) {
        case 0: // a block copied piece by piece
            for (std::uint32_t k = 0; k < lCount; ++k)
                lGroup.push_back(Move(lIn + k * lSize, lOut + k * lSize, lSize, "g" + std::to_string(g)));
            // The list order defines the meaning of the moves, so the shuffled order is the one
            // the merged result must match.
            std::shuffle(lGroup.begin(), lGroup.end(), io_rRandom);
            break;
        case 1: { // constant distances, possibly negative
            const std::int64_t lInStride = std::uniform_int_distribution<int>(-3, 6)(io_rRandom) * 4;
            const std::int64_t lOutStride = std::uniform_int_distribution<int>(-3, 6)(io_rRandom) * 4;
            // The shift by 64 keeps negative strides in range: with at most 5 elements and a
            // stride of -12 the lowest offset is 64 - 48 = 16. The highest end is 304 + 4 * 24 + 8
            // = 408, below the register size of 512.
            const Address lInStart = lIn + 64;
            const Address lOutStart = lOut + 64;
            for (std::uint32_t k = 0; k < lCount; ++k)
                lGroup.push_back(
                    Move(lInStart + k * lInStride, lOutStart + k * lOutStride, lSize, "s" + std::to_string(g)));
            break;
        }
        default: // a single move of any size
            // Sizes run from 5 to 20 bytes, and the source is shifted by 1 to 4 bytes, so it is
            // often unaligned. Two of the four shape numbers lead here.
            lGroup.push_back(Move(lIn + lSmall(io_rRandom), lOut, 4 * lSmall(io_rRandom) + lSmall(io_rRandom), "x"));
            break;
        }
        lMoves.insert(lMoves.end(), lGroup.begin(), lGroup.end());
    }
    return lMoves;
}

// Running the merged moves must leave the memory exactly as running the moves as written.
TEST(MergeMoves, MergedMovesHaveTheSameEffect) {
    for (std::uint32_t lSeed = 0; lSeed < 3000; ++lSeed) {
        // One generator per seed feeds first the moves and then the memory, so the seed in a
        // failure message is enough to rebuild the whole case, as long as that order stays.
        std::mt19937 lRandom(lSeed);
        std::vector<PendingMove> lMoves = RandomMoves(lRandom);
        const Memory lStart(lRandom);

        Memory lAsWritten = lStart;
        for (const PendingMove& lMove : lMoves)
            lAsWritten.Run(Decode(lMove));

        std::vector<PendingMove> lMerged = lMoves;
        MergeMoves(lMerged);
        ASSERT_LE(lMerged.size(), lMoves.size());
        Memory lAfterMerge = lStart;
        for (const PendingMove& lMove : lMerged)
            lAfterMerge.Run(Decode(lMove));
        ASSERT_TRUE(lAfterMerge == lAsWritten) << "seed " << lSeed;

        // Merging merged moves again keeps the effect too.
        std::vector<PendingMove> lTwice = lMerged;
        MergeMoves(lTwice);
        Memory lAfterTwice = lStart;
        for (const PendingMove& lMove : lTwice)
            lAfterTwice.Run(Decode(lMove));
        ASSERT_TRUE(lAfterTwice == lAsWritten) << "seed " << lSeed << ", merged twice";
    }
}

} // namespace
