// Tests of the memory compiler: blocks placed per register, shared temporaries, limits and addresses.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/typefixture.h"
#include "quillcompiler/backend/vmbackend/memorycompiler.h"
#include "quillcompiler/backend/vmbackend/vmexceptions.h"
#include "quillcompiler/exceptions.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using coretypetest::RuntimeErrorText;
using quill::compiler::CompilerError;
using quill::compiler::InternalError;
using quill::compiler::TargetPlatform;
using quill::compiler::core::DataID;
using quill::compiler::core::Type;
using quill::compiler::core::TypePath;
using quill::compiler::vmtest::Origin;
using quill::quillvm::Address;
using BlockID = MemoryCompiler::BlockID;

TargetPlatform Platform(std::uint32_t in_code) { return TargetPlatform(Qlw::PlatformDescription{in_code}); }

// A memory compiler of a graph without parameters on Win64.
MemoryCompiler MakeCompiler(std::uint64_t in_parameters = 0, std::uint32_t in_platform = 2) {
    MemoryCompiler lCompiler(Platform(in_platform));
    // Reset sets up the registers: eight fixed ones plus one for each parameter. Without it the
    // compiler has none, and Compile fails its check on the register count.
    lCompiler.Reset(in_parameters);
    return lCompiler;
}

// Compiles into a fresh result each time. The compiler is taken by const reference, so a temporary
// can be passed and a test can go on querying its compiler afterwards.
SCompiledMemory CompileMemory(const MemoryCompiler& in_rCompiler) {
    SCompiledMemory lCompiled;
    in_rCompiler.Compile(lCompiled);
    return lCompiled;
}

// The offset of a block inside its register after compilation.
std::uint32_t OffsetOf(const SCompiledMemory& in_rCompiled, BlockID in_block) {
    // Drops the register part of the address, so a test that cares where a block lives has to
    // check GetRegister itself. at() throws on an id outside the result instead of reading past
    // the end.
    return in_rCompiled.mBlockAddresses.at(in_block).GetOffset();
}

template <class Call>
std::string CompilerErrorText(Call&& in_call) {
    try {
        in_call();
    } catch (const CompilerError& lError) {
        return lError.GetMessage();
    }
    return "<none>";
}

TEST(MemoryCompiler, RaisesRequestedAlignmentsToThePlatformMinimum) {
    struct Case {
        std::uint32_t mPlatform;
        std::uint64_t mRequested;
        std::uint64_t mExpected;
    };
    // The expected value is the larger of the request and the platform's minimum: 16 for codes 2
    // and 5, 128 for codes 4, 6 and 7. A request of 64 on code 7 becomes 128, while 256 stays as
    // it is.
    const Case kCases[] = {
        {2, 4, 16},    {2, 16, 16},   {2, 256, 256}, {5, 4, 16}, // PS2 keeps the common minimum
        {4, 4, 128},   {6, 16, 128},  {7, 64, 128},  {7, 256, 256},
    };
    for (const Case& lCase : kCases) {
        MemoryCompiler lCompiler = MakeCompiler(0, lCase.mPlatform);
        const BlockID lBlock = lCompiler.AddBlock(Address::EStatic, 4, lCase.mRequested);
        EXPECT_EQ(lCompiler.GetAlignment(lBlock), lCase.mExpected)
            << "platform " << lCase.mPlatform << " requested " << lCase.mRequested;
    }
}

TEST(MemoryCompiler, PlacesPermanentBlocksOneAfterAnotherAtTheirAlignments) {
    MemoryCompiler lCompiler = MakeCompiler();
    const BlockID lA = lCompiler.AddBlock(Address::EStatic, 4, 4);   // 16-aligned
    const BlockID lB = lCompiler.AddBlock(Address::EStatic, 20, 16);
    const BlockID lC = lCompiler.AddBlock(Address::EStatic, 1, 128);
    const BlockID lD = lCompiler.AddBlock(Address::EStatic, 8, 16);
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);

    // Each block starts at the end of the one before, aligned up: A ends at 4, so B starts at 16;
    // B ends at 36, so C starts at 128; C ends at 129, so D starts at 144.
    EXPECT_EQ(OffsetOf(lCompiled, lA), 0u);
    EXPECT_EQ(OffsetOf(lCompiled, lB), 16u);
    EXPECT_EQ(OffsetOf(lCompiled, lC), 128u);
    EXPECT_EQ(OffsetOf(lCompiled, lD), 144u);
    // The size is the end of the last block, 144 + 8, and is not rounded up to the register's
    // alignment of 128.
    EXPECT_EQ(lCompiled.mRegisterSizes[Address::EStatic], 152u);
    EXPECT_EQ(lCompiled.mRegisterAlignments[Address::EStatic], 128u);
    EXPECT_EQ(lCompiled.mBlockAddresses[lC].GetRegister(), Address::EStatic);
}

TEST(MemoryCompiler, RegistersWithoutBlocksAreEmptyWithAlignmentFour) {
    const SCompiledMemory lCompiled = CompileMemory(MakeCompiler(2));
    // Eight fixed registers and the two parameters asked for.
    ASSERT_EQ(lCompiled.mRegisterSizes.size(), 10u);
    for (std::size_t lRegister = 0; lRegister < 10; ++lRegister) {
        EXPECT_EQ(lCompiled.mRegisterSizes[lRegister], 0u);
        EXPECT_EQ(lCompiled.mRegisterAlignments[lRegister], 4u);
        // The first ids belong to the registers' own root blocks, so an id below the register
        // count addresses the start of that register. Blocks added later get higher ids.
        EXPECT_EQ(lCompiled.mBlockAddresses[lRegister], Address::Make(static_cast<std::uint32_t>(lRegister), 0));
    }
}

TEST(MemoryCompiler, ParameterBlocksLieInTheirParameterRegisters) {
    MemoryCompiler lCompiler = MakeCompiler(2);
    // Both blocks name parameter 1, so they share its register: the second starts at 16 and ends
    // at 24, while the register of parameter 0 stays empty.
    const BlockID lFirst = lCompiler.AddBlock(Address::EParamBase + 1, 16, 16);
    const BlockID lSecond = lCompiler.AddBlock(Address::EParamBase + 1, 8, 16);
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);
    EXPECT_EQ(lCompiled.mBlockAddresses[lFirst], Address::MakeParameter(1, 0));
    EXPECT_EQ(lCompiled.mBlockAddresses[lSecond], Address::MakeParameter(1, 16));
    EXPECT_EQ(lCompiled.mRegisterSizes[Address::EParamBase + 1], 24u);
    EXPECT_EQ(lCompiled.mRegisterSizes[Address::EParamBase], 0u);
}

// Temporaries: a 20-byte permanent block sets the base; a 16-byte and an 8-byte temporary follow.
struct TemporaryPair {
    BlockID mPermanent, mLarge, mSmall;
};

// The order of calls makes the lifetimes: each AddBlock starts a block at the current tick and
// advances the clock, while SetLifetimeEnd records the tick without advancing it. Without overlap
// the small block lives [1, 2) and the large one [2, 3); with overlap they live [1, 3) and [2, 3).
TemporaryPair DeclareTemporaryPair(MemoryCompiler& io_rCompiler, bool in_overlapping) {
    TemporaryPair lPair{};
    // Its lifetime is never ended, which is what makes it permanent and keeps its bytes from being
    // shared.
    lPair.mPermanent = io_rCompiler.AddBlock(Address::ETemporary, 20, 4);
    lPair.mSmall = io_rCompiler.AddBlock(Address::ETemporary, 8, 4);
    if (!in_overlapping)
        io_rCompiler.SetLifetimeEnd(Address::ETemporary, lPair.mSmall);
    lPair.mLarge = io_rCompiler.AddBlock(Address::ETemporary, 16, 4);
    if (in_overlapping)
        io_rCompiler.SetLifetimeEnd(Address::ETemporary, lPair.mSmall);
    io_rCompiler.SetLifetimeEnd(Address::ETemporary, lPair.mLarge);
    return lPair;
}

TEST(MemoryCompiler, TemporariesWithDisjointLifetimesShareBytes) {
    MemoryCompiler lCompiler = MakeCompiler();
    const TemporaryPair lPair = DeclareTemporaryPair(lCompiler, false);
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);
    EXPECT_EQ(OffsetOf(lCompiled, lPair.mPermanent), 0u);
    EXPECT_EQ(OffsetOf(lCompiled, lPair.mLarge), 32u); // the larger one first, at the aligned base
    // The small block's lifetime ends at the tick where the large one starts, so it reuses the
    // same bytes although it was declared first. The register ends at 32 + 16.
    EXPECT_EQ(OffsetOf(lCompiled, lPair.mSmall), 32u);
    EXPECT_EQ(lCompiled.mRegisterSizes[Address::ETemporary], 48u);
}

TEST(MemoryCompiler, TemporariesWithOverlappingLifetimesDoNot) {
    MemoryCompiler lCompiler = MakeCompiler();
    const TemporaryPair lPair = DeclareTemporaryPair(lCompiler, true);
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);
    EXPECT_EQ(OffsetOf(lCompiled, lPair.mLarge), 32u);
    // Alive at the same time as the large block, so it has to go after it: 32 + 16 = 48, and the
    // register ends at 56.
    EXPECT_EQ(OffsetOf(lCompiled, lPair.mSmall), 48u);
    EXPECT_EQ(lCompiled.mRegisterSizes[Address::ETemporary], 56u); // 24 bytes beyond the base
}

TEST(MemoryCompiler, OrdersTemporariesBySizeThenLifetimeLengthThenStart) {
    MemoryCompiler lCompiler = MakeCompiler();
    // All four live at once. Creation order: short 16, long 16, early 32, late 32 (same length).
    const BlockID lShort = lCompiler.AddBlock(Address::ETemporary, 16, 16);
    const BlockID lLong = lCompiler.AddBlock(Address::ETemporary, 16, 16);
    const BlockID lEarly = lCompiler.AddBlock(Address::ETemporary, 32, 16);
    const BlockID lLate = lCompiler.AddBlock(Address::ETemporary, 32, 16);
    lCompiler.SetLifetimeEnd(Address::ETemporary, lShort); // [0, 4)
    lCompiler.SetLifetimeEnd(Address::ETemporary, lEarly); // [2, 4)
    // This block and the two empty ones below are never ended, so they count as permanent; with
    // size 0 they must not move any offset or add to the register size.
    lCompiler.AddBlock(Address::ETemporary, 0, 4);         // a tick of the clock
    lCompiler.SetLifetimeEnd(Address::ETemporary, lLate);  // [3, 5)
    lCompiler.AddBlock(Address::ETemporary, 0, 4);
    lCompiler.AddBlock(Address::ETemporary, 0, 4);
    lCompiler.SetLifetimeEnd(Address::ETemporary, lLong); // [1, 7)
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);

    // The 32-byte blocks go first. Both live two ticks, so the earlier start decides. Of the
    // 16-byte blocks the one living six ticks precedes the one living four, although it was
    // created later.
    EXPECT_EQ(OffsetOf(lCompiled, lEarly), 0u);
    EXPECT_EQ(OffsetOf(lCompiled, lLate), 32u);
    EXPECT_EQ(OffsetOf(lCompiled, lLong), 64u);
    EXPECT_EQ(OffsetOf(lCompiled, lShort), 80u);
    EXPECT_EQ(lCompiled.mRegisterSizes[Address::ETemporary], 96u);
}

TEST(MemoryCompiler, ChoosesTheSmallestGapThatFitsAfterAligning) {
    // The last block lives beside k1 and k2 only: free are [0, 48) and [96, 112).
    struct Case {
        std::uint64_t mAlignment;
        std::uint32_t mExpected;
    };
    // The free gaps are 48 and 16 bytes long. At alignment 16 the smaller one takes the block at
    // 96. At alignment 64 its first aligned offset would be 128, past its end at 112, so the block
    // falls back to offset 0.
    const Case kCases[] = {{16, 96}, {64, 0}}; // the smaller gap, unless aligning leaves no room
    for (const Case& lCase : kCases) {
        MemoryCompiler lCompiler = MakeCompiler();
        const BlockID lG1 = lCompiler.AddBlock(Address::ETemporary, 48, 16);
        const BlockID lK1 = lCompiler.AddBlock(Address::ETemporary, 32, 16);
        const BlockID lK2 = lCompiler.AddBlock(Address::ETemporary, 16, 16);
        const BlockID lG2 = lCompiler.AddBlock(Address::ETemporary, 16, 16);
        lCompiler.SetLifetimeEnd(Address::ETemporary, lG1); // [0, 4)
        lCompiler.SetLifetimeEnd(Address::ETemporary, lG2); // [3, 4)
        // Created at tick 4, exactly where the lifetimes of the first and fourth block end. Ends
        // are exclusive, so their bytes are free for this block; ending them after this line would
        // close both gaps.
        const BlockID lLast = lCompiler.AddBlock(Address::ETemporary, 8, lCase.mAlignment);
        lCompiler.SetLifetimeEnd(Address::ETemporary, lLast); // [4, 5)
        lCompiler.SetLifetimeEnd(Address::ETemporary, lK1);   // [1, 5)
        lCompiler.SetLifetimeEnd(Address::ETemporary, lK2);   // [2, 5)
        const SCompiledMemory lCompiled = CompileMemory(lCompiler);

        EXPECT_EQ(OffsetOf(lCompiled, lG1), 0u);
        EXPECT_EQ(OffsetOf(lCompiled, lK1), 48u);
        // The two 16-byte blocks are ordered by lifetime length, three ticks against one. That
        // puts the short-lived block last, at 96, and its bytes form the upper gap.
        EXPECT_EQ(OffsetOf(lCompiled, lK2), 80u);
        EXPECT_EQ(OffsetOf(lCompiled, lG2), 96u);
        EXPECT_EQ(OffsetOf(lCompiled, lLast), lCase.mExpected) << "alignment " << lCase.mAlignment;
        // The same in both cases: the last block fits a gap and must not raise the top.
        EXPECT_EQ(lCompiled.mRegisterSizes[Address::ETemporary], 112u);
    }
}

TEST(MemoryCompiler, ConstantsAreLaidOutInDeclarationOrder) {
    MemoryCompiler lCompiler = MakeCompiler();
    const BlockID lA = lCompiler.AddBlock(Address::EConstant, 4, 4);
    const BlockID lB = lCompiler.AddBlock(Address::EConstant, 12, 16);
    const BlockID lC = lCompiler.AddBlock(Address::EConstant, 4, 4);
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);
    EXPECT_EQ(lCompiled.mBlockAddresses[lA], Address::Make(Address::EConstant, 0));
    // By size, as temporaries are ordered, the 12-byte block would come first. Constants keep
    // their order instead: 0, then 4 aligned to 16, then 28 aligned to 32.
    EXPECT_EQ(lCompiled.mBlockAddresses[lB], Address::Make(Address::EConstant, 16));
    EXPECT_EQ(lCompiled.mBlockAddresses[lC], Address::Make(Address::EConstant, 32));
    const std::vector<BlockID> lExpected{lA, lB, lC};
    EXPECT_EQ(lCompiler.GetBlock(lCompiler.GetRootBlock(Address::EConstant)).mSubBlocks, lExpected);
}

// Random temporaries with random lifetimes: blocks whose lifetimes overlap never share a byte.
TEST(MemoryCompiler, RandomTemporariesWithOverlappingLifetimesNeverShareBytes) {
    std::mt19937 lRandom(20240611u);
    // The 4 lies below the platform's minimum, so the checks below ask GetAlignment for the value
    // in effect instead of using the drawn one.
    const std::uint64_t kAlignments[] = {4, 16, 32, 128, 256};
    // Guards against a pass that proves little: a compiler that never shared bytes would satisfy
    // the overlap check in every round.
    bool lSawSharing = false;
    for (int lRound = 0; lRound < 60; ++lRound) {
        MemoryCompiler lCompiler = MakeCompiler();
        // The test's own record of a block's lifetime, kept apart from the compiler's. A block
        // that is never ended keeps kPermanent as its end and so overlaps each block created after
        // it.
        struct Live {
            BlockID mId;
            std::uint64_t mStart;
            std::uint64_t mEnd = MemoryCompiler::kPermanent;
        };
        std::vector<Live> lBlocks;
        // Holds indices into lBlocks and not references, because push_back may move the elements.
        std::vector<std::size_t> lOpen;
        // Mirrors the compiler's clock: one tick for each AddBlock and none for SetLifetimeEnd. If
        // the two drifted apart, the overlap check would judge the wrong lifetimes.
        std::uint64_t lClock = 0;
        const int lSteps = std::uniform_int_distribution<int>(1, 80)(lRandom);
        for (int lStep = 0; lStep < lSteps; ++lStep) {
            // With blocks open, about one step in three ends one of them. The emptiness test comes
            // first, as a modulo by zero would follow otherwise.
            if (!lOpen.empty() && lRandom() % 3 == 0) {
                const std::size_t lPick = lRandom() % lOpen.size();
                Live& lBlock = lBlocks[lOpen[lPick]];
                lCompiler.SetLifetimeEnd(Address::ETemporary, lBlock.mId);
                lBlock.mEnd = lClock;
                lOpen.erase(lOpen.begin() + static_cast<std::ptrdiff_t>(lPick));
                continue;
            }
            const std::uint64_t lSize = lRandom() % 100;
            const std::uint64_t lAlignment = kAlignments[lRandom() % 5];
            // The post-increment stores the tick at which the block starts and then advances, so a
            // block created and ended at once lives for one tick. Blocks of size 0 advance the
            // clock too.
            lBlocks.push_back({lCompiler.AddBlock(Address::ETemporary, lSize, lAlignment), lClock++});
            lOpen.push_back(lBlocks.size() - 1);
        }
        const SCompiledMemory lCompiled = CompileMemory(lCompiler);
        const std::uint64_t lRegisterSize = lCompiled.mRegisterSizes[Address::ETemporary];
        for (std::size_t i = 0; i < lBlocks.size(); ++i) {
            const Address lAddress = lCompiled.mBlockAddresses[lBlocks[i].mId];
            const std::uint64_t lLo = lAddress.GetOffset();
            const std::uint64_t lHi = lLo + lCompiler.GetSize(lBlocks[i].mId);
            ASSERT_EQ(lAddress.GetRegister(), Address::ETemporary);
            ASSERT_EQ(lLo % lCompiler.GetAlignment(lBlocks[i].mId), 0u);
            ASSERT_LE(lHi, lRegisterSize);
            for (std::size_t j = 0; j < i; ++j) {
                const std::uint64_t lOtherLo = lCompiled.mBlockAddresses[lBlocks[j].mId].GetOffset();
                const std::uint64_t lOtherHi = lOtherLo + lCompiler.GetSize(lBlocks[j].mId);
                const bool lLifetimesOverlap =
                    lBlocks[i].mStart < lBlocks[j].mEnd && lBlocks[j].mStart < lBlocks[i].mEnd;
                // Strict on both sides, so blocks that touch do not overlap. An empty block
                // strictly inside another does count: offset 16 within [0, 40) gives 16 < 40 and 0
                // < 16. At either edge it does not.
                const bool lBytesOverlap = lLo < lOtherHi && lOtherLo < lHi;
                ASSERT_FALSE(lLifetimesOverlap && lBytesOverlap) << "round " << lRound << " blocks " << j << ", " << i;
                lSawSharing = lSawSharing || lBytesOverlap;
            }
        }
    }
    EXPECT_TRUE(lSawSharing) << "no two temporaries with disjoint lifetimes shared bytes";
}

TEST(MemoryCompiler, AcceptsUpTo256RegistersAndNamesTheLimit) {
    SCompiledMemory lCompiled;
    // The eight fixed registers and 248 parameters make exactly 256, the largest count accepted.
    MakeCompiler(248).Compile(lCompiled);
    EXPECT_EQ(lCompiled.mRegisterSizes.size(), 256u);

    try {
        MakeCompiler(249).Compile(lCompiled);
        // Reached when nothing was thrown. Without it the test would pass silently, since the
        // expectations sit in the handler.
        FAIL() << "257 registers compiled";
    } catch (const InternalError& lError) {
        EXPECT_EQ(lError.GetMessage(), "Compilation uses too many registers (257, maximum of 256)");
        // The limit concerns the whole compilation, so the error names no single piece of data.
        EXPECT_FALSE(lError.GetDataID().IsValid());
    }
    // Reset is left out on purpose: the compiler has no registers, and Compile must report that
    // instead of indexing them.
    const MemoryCompiler lWithoutRegisters(Platform(2));
    // The expected text is the checked condition itself, spelled as in the source, so rewording
    // such a condition means updating the tests that quote it.
    EXPECT_EQ(RuntimeErrorText([&] { lWithoutRegisters.Compile(lCompiled); }),
              "mRegisterContext.size() >= quill::quillvm::Address::EParamBase");
}

TEST(MemoryCompiler, RefusesMemoryBeyondARegisterSpace) {
    constexpr std::uint64_t kSpace = Address::kRegisterSpaceSize;
    MemoryCompiler lCompiler = MakeCompiler();
    // A block that is too large by itself is refused as soon as it is added, one byte over the
    // limit being enough.
    EXPECT_EQ(CompilerErrorText([&] { lCompiler.AddBlock(Address::EStatic, kSpace + 1, 16); }),
              "Compilation uses too much memory (16777217 bytes, maximum of 16777216)");

    // Each block fits, together they do not: offsets would wrap.
    lCompiler.AddBlock(Address::EStatic, kSpace / 2, 16);
    lCompiler.AddBlock(Address::EStatic, kSpace / 2 + 16, 16);
    // The sum is known only on compiling, so the error comes from there: 8388608 + 8388624 =
    // 16777232. The block refused earlier is not part of it.
    EXPECT_EQ(CompilerErrorText([&] { CompileMemory(lCompiler); }),
              "Compilation uses too much memory (16777232 bytes, maximum of 16777216)");
}

TEST(MemoryCompiler, RefusesVirtualAddressesBeyondTheOffsetBits) {
    MemoryCompiler lCompiler = MakeCompiler();
    Address lAddress;
    // The two halves lie in different registers, so neither register is too large. Virtual
    // addresses are counted across registers, and there the second half brings the total to
    // 16777216, two above the limit.
    const BlockID lHalf = lCompiler.AddBlock(Address::EStatic, Address::kRegisterSpaceSize / 2, 16);
    lCompiler.DeclareNamedVirtual(lAddress, Origin("first"), lHalf, Type());
    const BlockID lRest = lCompiler.AddBlock(Address::ETemporary, Address::kRegisterSpaceSize / 2, 16);
    EXPECT_EQ(CompilerErrorText([&] { lCompiler.DeclareNamedVirtual(lAddress, Origin("second"), lRest, Type()); }),
              "Compilation declares too much data (16777216 bytes, maximum of 16777214)");
    // A refused declaration must not leave its name behind, or the name would lead to an address
    // that was never assigned.
    EXPECT_FALSE(lCompiler.HasName(Origin("second")));
}

TEST(MemoryCompiler, VirtualAddressesStartAtOneAndNeverRepeat) {
    MemoryCompiler lCompiler = MakeCompiler();
    const BlockID lEmptyA = lCompiler.AddBlock(Address::EStatic, 0, 16);
    const BlockID lEmptyB = lCompiler.AddBlock(Address::EStatic, 0, 16);
    const BlockID lFull = lCompiler.AddBlock(Address::EStatic, 12, 16);
    Address lA, lB, lC, lD;
    lCompiler.DeclareNamedVirtual(lA, Origin("a"), lEmptyA, Type());
    lCompiler.DeclareNamedVirtual(lB, Origin("b"), lEmptyB, Type());
    lCompiler.DeclareNamedVirtual(lC, Origin("c"), lFull, Type());
    // Declares a block that already has a name. The new name gets an address of its own, so one
    // block can be reached from several virtual addresses.
    lCompiler.DeclareNamedVirtual(lD, Origin("d"), lEmptyA, Type());
    EXPECT_EQ(lA, Address(1));
    EXPECT_EQ(lB, Address(2)); // a size-0 block still takes one address
    EXPECT_EQ(lC, Address(3));
    // The 12-byte block takes 3 to 14, so the next free address is 15.
    EXPECT_EQ(lD, Address(15));

    // A value no lookup here returns, so the check for 0 shows that the offset was really written.
    std::uint64_t lOffset = 99;
    EXPECT_EQ(lCompiler.GetBlockOfVirtualAddress(lA, &lOffset), lEmptyA);
    EXPECT_EQ(lOffset, 0u);
    EXPECT_EQ(lCompiler.GetBlockOfVirtualAddress(lB), lEmptyB);
    // Any address inside a declaration finds its block: 10 lies in the range starting at 3, so the
    // offset is 7.
    EXPECT_EQ(lCompiler.GetBlockOfVirtualAddress(Address(10), &lOffset), lFull);
    EXPECT_EQ(lOffset, 7u);
    EXPECT_EQ(lCompiler.GetBlockOfName(Origin("b")), lEmptyB);
    // An unknown name is an ordinary answer here, whereas GetAddress throws for one.
    EXPECT_EQ(lCompiler.GetBlockOfName(Origin("unknown")), MemoryCompiler::INVALID_BLOCKID);
}

TEST(MemoryCompiler, ResolvesVirtualAddressesToBlockAddressPlusOffset) {
    MemoryCompiler lCompiler = MakeCompiler(1);
    const BlockID lStatic = lCompiler.AddBlock(Address::EStatic, 8, 16);
    const BlockID lParam = lCompiler.AddBlock(Address::EParamBase, 4, 16);
    const BlockID lArray = lCompiler.AddBlock(Address::EParamBase, 40, 16);
    Address lStaticAddress, lParamAddress, lArrayAddress;
    lCompiler.DeclareNamedVirtual(lStaticAddress, Origin("s"), lStatic, Type());
    lCompiler.DeclareNamedVirtual(lParamAddress, Origin("p"), lParam, Type());
    lCompiler.DeclareNamedVirtual(lArrayAddress, Origin("arr"), lArray, Type());
    const SCompiledMemory lCompiled = CompileMemory(lCompiler);
    // One past the last virtual address in use: the declarations take 1 to 8, 9 to 12 and 13 to
    // 52, so this is 53.
    EXPECT_EQ(lCompiled.m_largestVirtual, Address(1 + 8 + 4 + 40));

    struct Case {
        Address mVirtual;
        Address mFinal;
    };
    // In the last case the array's block follows the 4-byte one in the same register, aligned to
    // 16. Offset 36 inside it therefore resolves to 16 + 36 = 52.
    const Case kCases[] = {
        {lStaticAddress, Address::Make(Address::EStatic, 0)},
        {AddOffset(lStaticAddress, 5), Address::Make(Address::EStatic, 5)},
        {lParamAddress, Address::MakeParameter(0, 0)},
        {AddOffset(lArrayAddress, 36), Address::MakeParameter(0, 52)},
    };
    for (const Case& lCase : kCases) {
        Address lAddress = lCase.mVirtual;
        lCompiled.ResolveVirtualAddress(lAddress);
        EXPECT_EQ(lAddress, lCase.mFinal) << "virtual " << lCase.mVirtual.GetValue();
        // The block's final address plus the offset inside the declaration, by the one rule.
        std::uint64_t lOffset = 0;
        // Works out the same address by a second route, block lookup plus offset, so the compiled
        // table and the compiler's own lookup cannot disagree unnoticed.
        const BlockID lBlock = lCompiler.GetBlockOfVirtualAddress(lCase.mVirtual, &lOffset);
        EXPECT_EQ(lAddress, AddOffset(lCompiled.mBlockAddresses[lBlock], static_cast<std::int64_t>(lOffset)));
    }
    // Address zero comes before the first declaration, at 1, and belongs to no block. It passes
    // through unchanged instead of failing.
    Address lZero;
    lCompiled.ResolveVirtualAddress(lZero);
    EXPECT_EQ(lZero, Address(0));

    Address lConstant = Address::Make(Address::EConstant, 4);
    EXPECT_EQ(RuntimeErrorText([&] { lCompiled.ResolveVirtualAddress(lConstant); }),
              "io_rAddress.GetRegister() == quillvm::Address::EUser || io_rAddress.GetRegister() == "
              "quillvm::Address::EVirtual");
    // The bound is exclusive, so the first unused address is already refused.
    Address lBeyond = lCompiled.m_largestVirtual;
    EXPECT_EQ(RuntimeErrorText([&] { lCompiled.ResolveVirtualAddress(lBeyond); }), "io_rAddress < m_largestVirtual");
    // A function's address passes the check on the register but not the bound, so callers have to
    // keep function addresses away from this method.
    Address lFunction = Address::Make(Address::EVirtual, 3);
    EXPECT_EQ(RuntimeErrorText([&] { lCompiled.ResolveVirtualAddress(lFunction); }),
              "io_rAddress < m_largestVirtual");
}

TEST(MemoryCompiler, FunctionNamesGetTheirRepositoryIndex) {
    MemoryCompiler lCompiler = MakeCompiler();
    Address lAddress;
    lCompiler.DeclareFunctionVirtual(lAddress, Origin("f_EVALUATE"), 3);
    // The index itself becomes the offset in the virtual register; no block is involved and no
    // data address is used up.
    EXPECT_EQ(lAddress, Address::Make(Address::EVirtual, 3));
    Address lFound;
    lCompiler.GetAddress(lFound, Origin("f_EVALUATE"), TypePath::kRootPath);
    EXPECT_EQ(lFound, lAddress);
    // No block was given for the function, and the lookup answers with id 0.
    EXPECT_EQ(lCompiler.GetBlockOfName(Origin("f_EVALUATE")), 0u);
    // A name can be declared once; a different index does not make the second declaration
    // acceptable.
    EXPECT_EQ(RuntimeErrorText([&] { lCompiler.DeclareFunctionVirtual(lAddress, Origin("f_EVALUATE"), 4); }),
              "mVirtualAddress.find(in_rName)==mVirtualAddress.end()");
}

TEST(MemoryCompiler, ChecksItsPreconditions) {
    MemoryCompiler lCompiler = MakeCompiler();
    const BlockID lStatic = lCompiler.AddBlock(Address::EStatic, 4, 16);
    Address lAddress;
    lCompiler.DeclareNamedVirtual(lAddress, Origin("x"), lStatic, Type());

    // Each entry pairs a condition's text with a call that breaks it. The two SetLifetimeEnd cases
    // show the order of the checks: naming the static register fails at once, even for a block
    // that lives there, and naming the temporary one fails on the block's own register. The last
    // case asks for a parameter register in a compiler made without parameters.
    const std::pair<std::string, std::function<void()>> kCases[] = {
        {"mVirtualAddress.find(in_rName)==mVirtualAddress.end()",
         [&] { lCompiler.DeclareNamedVirtual(lAddress, Origin("x"), lStatic, Type()); }},
        {"reg == quill::quillvm::Address::ETemporary", [&] { lCompiler.SetLifetimeEnd(Address::EStatic, lStatic); }},
        {"mBlockInfos[in_blockId].mRegister == reg", [&] { lCompiler.SetLifetimeEnd(Address::ETemporary, lStatic); }},
        {"in_rAddress.GetRegister() == quillvm::Address::EUser || in_rAddress.GetRegister() == "
         "quillvm::Address::EVirtual",
         [&] { lCompiler.GetBlockOfVirtualAddress(Address::Make(Address::EStatic, 1)); }},
        {"lookup != mVirtualIDToBlockID.begin()", [&] { MakeCompiler().GetBlockOfVirtualAddress(Address(1)); }},
        {"in_blockId < mBlockInfos.size()", [&] { lCompiler.GetRegister(99); }},
        {"in_register < mRegisterContext.size()", [&] { lCompiler.AddBlock(Address::EParamBase, 4, 16); }},
    };
    for (const auto& [lText, lCall] : kCases)
        EXPECT_EQ(RuntimeErrorText(lCall), lText);
    // An unknown name raises its own exception type and not a failed condition, so a caller can
    // catch it separately.
    EXPECT_THROW(lCompiler.GetAddress(lAddress, Origin("unknown"), TypePath::kRootPath), NoIdFound);
}

class MemoryCompilerTypes : public coretypetest::TypeFixture {};

TEST_F(MemoryCompilerTypes, AddressesOfMembersAddTheirOffsets) {
    MemoryCompiler lCompiler = MakeCompiler();
    const Type lShape = T("Shape");
    const Type lFunctor = T("Fn");
    const BlockID lShapeBlock = lCompiler.AddBlock(Address::EStatic, lShape.GetSize(mPlatform), 16);
    const BlockID lFunctorBlock = lCompiler.AddBlock(Address::EStatic, lFunctor.GetSize(mPlatform), 16);
    // Declared below with an empty Type, so the compiler has a size for it but no members to look
    // up.
    const BlockID lRawBlock = lCompiler.AddBlock(Address::EStatic, 16, 16);
    Address lShapeAddress, lFunctorAddress, lRawAddress;
    lCompiler.DeclareNamedVirtual(lShapeAddress, Origin("shape"), lShapeBlock, lShape);
    lCompiler.DeclareNamedVirtual(lFunctorAddress, Origin("fn"), lFunctorBlock, lFunctor);
    lCompiler.DeclareNamedVirtual(lRawAddress, Origin("raw"), lRawBlock, Type());

    struct Case {
        const char* mName;
        TypePath mPath;
        Address mExpected;
    };
    // A member's address is the declaration's address plus the member's offset: for pts[1].y the
    // array's start, one element and the member inside it add up to 20. The root path adds
    // nothing, and it is the path that works for the functor and the untyped block too.
    const Case kCases[] = {
        {"shape", TypePath::kRootPath, lShapeAddress},
        {"shape", P("Shape", "pts[1].y"), AddOffset(lShapeAddress, 8 + 8 + 4)},
        {"shape", P("Shape", "id"), AddOffset(lShapeAddress, 40)},
        {"fn", TypePath::kRootPath, lFunctorAddress},
        {"raw", TypePath::kRootPath, lRawAddress},
    };
    for (const Case& lCase : kCases) {
        Address lAddress;
        lCompiler.GetAddress(lAddress, Origin(lCase.mName), lCase.mPath);
        EXPECT_EQ(lAddress, lCase.mExpected) << lCase.mName << " " << lCase.mPath.ToString();
    }

    Address lAddress;
    // Neither the functor nor the untyped block has members to step into, so a path that is not
    // empty is refused instead of being taken as offset 0.
    EXPECT_EQ(RuntimeErrorText([&] { lCompiler.GetAddress(lAddress, Origin("fn"), P("Vec2", "x")); }),
              "in_rSubPath.empty()");
    EXPECT_EQ(RuntimeErrorText([&] { lCompiler.GetAddress(lAddress, Origin("raw"), P("Vec2", "y")); }),
              "in_rSubPath.empty()");
}

} // namespace
