// Tests of the VM instruction set per opcode: sizes, address operands, byte swapping and fields.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "quillcompiler/backend/vmbackend/instructionfields.h"
#include "quillcompiler/backend/vmbackend/instructionoperands.h"
#include "quillcompiler/backend/vmbackend/instructionset.h"
#include "quillcompiler/backend/vmbackend/instructionswap.h"
#include "vmbackend/vmtestsupport.h"

namespace {

using namespace quill::compiler::backend::vmbackend;
using quill::compiler::vmtest::RandomRecord;
using quill::quillvm::Address;
using quill::quillvm::SDataReq;

// Builds a bind or rebind record that is zero except for its opcode and its two counts, sized by
// the opcode's own size rule. The counts have to be stored because the size and operand calls in
// the tests take them from the bytes. in_values must fit the single count byte: 256 would size the
// record for 256 values but store 0.
std::vector<std::uint8_t> BindRecord(std::uint32_t in_opcode, std::uint32_t in_values, std::uint32_t in_preconditions) {
    std::vector<std::uint8_t> lRecord(GetInstructionInfo(in_opcode).mSize.For({in_values, in_preconditions}));
    StoreU32(lRecord.data(), in_opcode);
    lRecord[kBindValueCountOffset] = static_cast<std::uint8_t>(in_values);
    StoreU16(lRecord.data() + kBindPreconditionCountOffset, static_cast<std::uint16_t>(in_preconditions));
    return lRecord;
}

// Opcodes 25 and 26 are absent from this table because their size depends on counts inside the
// record. An unknown opcode counts as a bare four-byte opcode, so GetInstructionSize still gives a
// number for it.
TEST(InstructionSize, FixedSizesOfEveryOpcode) {
    const std::pair<std::uint32_t, std::size_t> lSizes[] = {
        {0, 4},   {1, 56},  {2, 56},  {3, 56},  {4, 56},  {5, 56},  {6, 4},   {7, 24},  {8, 24},  {9, 24},
        {10, 24}, {11, 16}, {12, 20}, {13, 20}, {14, 20}, {15, 20}, {16, 12}, {17, 24}, {18, 12}, {19, 12},
        {20, 24}, {21, 20}, {22, 8},  {23, 32}, {24, 28}, {27, 28}, {28, 16}, {29, 12}, {30, 8},
        // unknown opcodes
        {31, 4},  {0xDEADBEEF, 4}, {0xFFFFFFFF, 4}};
    for (const auto& [lOpcode, lSize] : lSizes) {
        std::uint8_t lRecord[kMaxFixedInstructionSize] = {};
        StoreU32(lRecord, lOpcode);
        EXPECT_EQ(GetInstructionSize(lRecord), lSize) << "opcode " << lOpcode;
        EXPECT_EQ(ProbeInstructionSize(lRecord, lSize), lSize);
        // One byte less than the record must give no size at all, not a shortened one. For the
        // four-byte records this leaves three bytes, too few even for the opcode.
        EXPECT_FALSE(ProbeInstructionSize(lRecord, lSize - 1).has_value()) << "opcode " << lOpcode;
    }
}

// Each bound value adds 5 bytes (a four-byte address and a one-byte kind) and each precondition
// adds 9 (a functor address, four parameter bytes and an id) to the 40-byte head. So {2, 1} gives
// 40 + 10 + 9 = 59, which is not a multiple of four. The last case sets both counts to the largest
// values their one and two bytes can hold and comes to 591130 bytes.
TEST(InstructionSize, BindAndRebindGrowWithTheirCounts) {
    const struct {
        std::uint32_t values, preconditions;
        std::size_t size;
    } lCases[] = {{0, 0, 40}, {3, 1, 64}, {2, 1, 59}, {255, 65535, 40 + 5 * 255 + 9 * 65535}};
    for (std::uint32_t lOpcode : {25u, 26u}) {
        for (const auto& lCase : lCases) {
            const std::vector<std::uint8_t> lRecord = BindRecord(lOpcode, lCase.values, lCase.preconditions);
            EXPECT_EQ(GetInstructionSize(lRecord.data()), lCase.size);
            EXPECT_EQ(ProbeInstructionSize(lRecord.data(), lRecord.size()), lCase.size);
            EXPECT_FALSE(ProbeInstructionSize(lRecord.data(), lRecord.size() - 1).has_value());
        }
    }
}

TEST(InstructionSize, ProbingNeverReadsPastTheBytesGiven) {
    // A bind cut before its counts, and a record shorter than its opcode.
    const std::vector<std::uint8_t> lBind = BindRecord(25, 0, 0);
    // The head is 40 bytes long, so 39 bytes include the value count at 36 but only half of the
    // precondition count at 38.
    EXPECT_FALSE(ProbeInstructionSize(lBind.data(), 39).has_value());
    EXPECT_FALSE(ProbeInstructionSize(lBind.data(), 3).has_value());
    EXPECT_FALSE(ProbeInstructionSize(lBind.data(), 0).has_value());
    // Counts stored big-endian: b = 1 reads as 256 in host order.
    std::vector<std::uint8_t> lSwapped = BindRecord(25, 3, 0);
    // Only the opcode and the two-byte count are reversed; the value count is a single byte and
    // has no order. Three values and one precondition need 40 + 15 + 9 = 64 bytes, hence the
    // resize from the 55 that BindRecord made for zero preconditions. A count read in host order
    // would ask for 256 entries and make the record look incomplete.
    StoreU32(lSwapped.data(), __builtin_bswap32(25));
    StoreU16(lSwapped.data() + kBindPreconditionCountOffset, __builtin_bswap16(1));
    lSwapped.resize(64);
    EXPECT_EQ(ProbeInstructionSize(lSwapped.data(), lSwapped.size(), StoredOrder::Swapped), 64u);
}

// GetInstructionInfo does not throw for an unknown opcode but returns an entry with mValid false,
// which a caller has to check. GetKnownInstructionInfo and the InstructionRecord constructor throw
// instead, so no record is built for an opcode that has no layout.
TEST(InstructionSet, UnknownOpcodesHaveTheInvalidEntry) {
    EXPECT_FALSE(GetInstructionInfo(31u).mValid);
    EXPECT_STREQ(GetInstructionInfo(31u).mMnemonic, "invalid instruction");
    EXPECT_TRUE(GetInstructionInfo(30u).mValid);
    EXPECT_THROW(GetKnownInstructionInfo(31), std::invalid_argument);
    EXPECT_THROW(InstructionRecord(0x1234u), std::invalid_argument);
    EXPECT_STREQ(GetInstructionInfo(VMOpcode::Move4Strided).mMnemonic, "move4_s");
    EXPECT_STREQ(GetInstructionInfo(VMOpcode::FunctorCall).mMnemonic, "functor call");
}

// Offsets of the address operands in visiting order; true marks the address word of an SDataReq.
using Visits = std::vector<std::pair<std::size_t, bool>>;

// Keeps the offsets in callback order, so comparing two results checks the order of the visits and
// the pair flags as well as the offsets themselves.
Visits CollectVisits(const std::uint8_t* in_pRecord, OperandScope in_scope) {
    Visits lVisits;
    ForEachOperandLocation(in_pRecord, in_scope, [&](const OperandLocation& in_location) {
        lVisits.emplace_back(in_location.mOffset, in_location.mIsDataReq);
    });
    return lVisits;
}

// The visits do not always follow rising offsets: opcode 24 gives 20, 8, 12, 24, and opcode 27
// visits 12 before 8. Sorting them would break a caller that matches addresses by position. An
// SDataReq appears once, at its address word; the size word behind it is not an operand.
TEST(AddressOperands, VisitOrderOfEveryOpcode) {
    // Five pairs lie eight bytes apart from offset 4, followed by a lone address at 44. The fifth
    // pair, at 36, is visited here although byte swapping leaves it alone.
    const Visits lJob = {{4, true}, {12, true}, {20, true}, {28, true}, {36, true}, {44, false}};
    const Visits lInOut = {{4, false}, {8, false}};
    const Visits lFirst = {{4, false}};
    const Visits lBlock = {{4, true}};
    const std::pair<std::uint32_t, Visits> lCases[] = {
        {0, {}},
        {1, lJob},
        {3, lJob},
        {5, lJob},
        {6, {}},
        {7, lInOut},
        {8, lInOut},
        {9, lInOut},
        {10, lInOut},
        {11, lInOut},
        {12, {}},
        {13, {{12, true}}},
        {14, {{12, true}}},
        {15, {{8, true}}},
        {16, {}},
        {17, lInOut},
        {18, lFirst},
        {19, lInOut},
        {20, {{4, true}, {12, false}, {20, false}}},
        {21, {{4, false}, {8, false}, {12, false}}},
        {22, lFirst},
        {23, {{4, false}, {8, false}, {12, false}, {16, false}, {20, false}, {24, true}}},
        {24, {{20, false}, {8, false}, {12, true}, {24, false}}},
        {27, {{12, true}, {8, false}, {20, false}, {24, false}}},
        {28, lBlock},
        {29, lBlock},
        {30, {}},
        {31, {}},
    };
    for (const auto& [lOpcode, lExpected] : lCases) {
        std::uint8_t lRecord[kMaxFixedInstructionSize] = {};
        StoreU32(lRecord, lOpcode);
        EXPECT_EQ(CollectVisits(lRecord, OperandScope::All), lExpected) << "opcode " << lOpcode;
        // For these opcodes the scope makes no difference; it matters for bind and rebind, which
        // carry an embedded functor.
        EXPECT_EQ(CollectVisits(lRecord, OperandScope::FunctionReferences), lExpected) << "opcode " << lOpcode;
    }
}

// Four arrays follow the 40-byte head: value addresses, one-byte value kinds, eight-byte
// precondition entries (functor and parameters) and one-byte precondition ids. With two of each,
// the kinds take 48 and 49, the entries start at 50 and 58, and the ids take 66 and 67. Functor
// addresses can therefore lie at unaligned offsets.
TEST(AddressOperands, BindVisitsTargetValuesPreconditionsThenEmbeddedFunctor) {
    for (std::uint32_t lOpcode : {25u, 26u}) {
        // a = 2, b = 2: values at 40 and 44, precondition functors at 50 and 58.
        const std::vector<std::uint8_t> lRecord = BindRecord(lOpcode, 2, 2);
        const Visits lAll = {{24, true}, {40, false}, {44, false}, {50, false},
                             {58, false}, {4, true},  {12, false}, {20, false}};
        EXPECT_EQ(CollectVisits(lRecord.data(), OperandScope::All), lAll);
        // The last three visits, at 4, 12 and 20, belong to the functor embedded in the head.
        // Because they come last, the narrower scope is simply the first five entries.
        const Visits lReferences(lAll.begin(), lAll.begin() + 5);
        EXPECT_EQ(CollectVisits(lRecord.data(), OperandScope::FunctionReferences), lReferences);
    }
}

TEST(AddressOperands, RemapRewritesEveryOperandAndNothingElse) {
    std::mt19937 lRandom(7);
    std::vector<std::uint8_t> lRecord = RandomRecord(lRandom, ToU32(VMOpcode::GetData));
    const std::vector<std::uint8_t> lBefore = lRecord;
    std::vector<std::uint32_t> lSeen;
    RemapInstructionAddresses(lRecord.data(), [&](Address in_address) {
        lSeen.push_back(in_address.GetValue());
        // Flipping all bits changes every byte of a rewritten word, so a rewritten byte cannot
        // pass for an untouched one. An operand remapped twice would get its old value back and
        // fail the byte check below.
        return Address(in_address.GetValue() ^ 0xFFFFFFFFu);
    });
    // The callback must receive each address as it was before the rewrite, so the expected values
    // are loaded from the saved copy.
    const std::vector<std::uint32_t> lInVisitOrder = {LoadU32(lBefore.data() + 20), LoadU32(lBefore.data() + 8),
                                                      LoadU32(lBefore.data() + 12), LoadU32(lBefore.data() + 24)};
    EXPECT_EQ(lSeen, lInVisitOrder);
    // The address words are 8, 12 (the result pair's address; its size at 16 stays), 20 and 24.
    for (std::size_t i = 0; i < lRecord.size(); ++i) {
        const bool lOperandByte = (i >= 8 && i < 16) || (i >= 20 && i < 28);
        EXPECT_EQ(lRecord[i], lOperandByte ? static_cast<std::uint8_t>(~lBefore[i]) : lBefore[i]) << "byte " << i;
    }
}

// {offset, width} of every field reversed for the big-endian order, besides the opcode.
using Swaps = std::vector<std::pair<std::size_t, std::size_t>>;

Swaps Words(std::initializer_list<std::size_t> in_offsets) {
    Swaps lSwaps;
    for (std::size_t lOffset : in_offsets)
        lSwaps.emplace_back(lOffset, 4);
    return lSwaps;
}

// Builds the expected record independently of the swapping code. The opcode is reversed here for
// every record; a field listed twice would be turned back to its first order.
std::vector<std::uint8_t> ApplySwaps(std::vector<std::uint8_t> in_record, const Swaps& in_swaps) {
    std::reverse(in_record.begin(), in_record.begin() + 4);
    for (const auto& [lOffset, lWidth] : in_swaps)
        std::reverse(in_record.begin() + static_cast<std::ptrdiff_t>(lOffset),
                     in_record.begin() + static_cast<std::ptrdiff_t>(lOffset + lWidth));
    return in_record;
}

TEST(ByteSwapping, SwapsExactlyTheListedFieldsOfEveryOpcode) {
    // The list jumps from 32 to 44, so the pair at 36 to 43 has to keep its host order, as do the
    // last two bytes at 54 and 55.
    Swaps lJob = Words({4, 8, 12, 16, 20, 24, 28, 32, 44, 48});
    lJob.emplace_back(52, 2);
    // The five opcodes using this list have three words and then three two-byte fields at 16, 18
    // and 20. Reversing four bytes at 16 would exchange two neighbouring fields. Bytes 22 and 23
    // stay as they are.
    Swaps lMove = Words({4, 8, 12});
    lMove.insert(lMove.end(), {{16, 2}, {18, 2}, {20, 2}});
    const std::pair<std::uint32_t, Swaps> lCases[] = {
        {0, {}},
        {1, lJob},
        {2, lJob},
        {5, lJob},
        {6, {}},
        {7, lMove},
        {8, lMove},
        {9, lMove},
        {10, lMove},
        {17, lMove},
        {11, Words({4, 8, 12})},
        {12, Words({4, 8, 12, 16})},
        {13, Words({4, 8, 12, 16})},
        {14, Words({4, 8, 12, 16})},
        {15, Words({4, 8, 12, 16})},
        {16, Words({4, 8})},
        {18, Words({4})},
        {19, Words({4, 8})},
        {20, Words({4, 8, 12, 20})},
        {21, Words({4, 8, 12})},
        {22, Words({4})},
        {23, Words({4, 8, 12, 16, 20, 24, 28})},
        {24, Words({4, 8, 12, 16, 20, 24})},
        {27, Words({4, 8, 12, 16, 20, 24})},
        {28, Words({4, 8})},
        {29, Words({4, 8})},
        {30, Words({4})},
        {31, {}},
        {0x01000000, {}},
    };
    std::mt19937 lRandom(11);
    for (const auto& [lOpcode, lSwaps] : lCases) {
        const std::vector<std::uint8_t> lRecord = RandomRecord(lRandom, lOpcode);
        std::vector<std::uint8_t> lSwapped = lRecord;
        // The swap must choose its fields from the opcode as it stands before the reversal. The
        // case 0x01000000 shows why: reversed, it reads as 1, and using a job's 56-byte layout
        // then would touch bytes beyond this four-byte record.
        SwapInstructionBytes(lSwapped.data());
        EXPECT_EQ(lSwapped, ApplySwaps(lRecord, lSwaps)) << "opcode " << lOpcode;
    }
}

// Three values put the kinds at 52 to 54, the first precondition entry at 55 and the second eight
// bytes later at 63. Kinds, parameters and ids are single bytes and keep their order. The head
// between the opcode and b stays in host order even where it holds whole words.
TEST(ByteSwapping, BindSwapsValuesPreconditionFunctorsAndCountOnly) {
    std::mt19937 lRandom(13);
    for (std::uint32_t lOpcode : {25u, 26u}) {
        const std::vector<std::uint8_t> lRecord = RandomRecord(lRandom, lOpcode, {3, 2});
        // values at 40, 44, 48; precondition functors at 55 and 63; b at 38.
        Swaps lSwaps = Words({40, 44, 48, 55, 63});
        lSwaps.emplace_back(38, 2);
        std::vector<std::uint8_t> lSwapped = lRecord;
        SwapInstructionBytes(lSwapped.data());
        EXPECT_EQ(lSwapped, ApplySwaps(lRecord, lSwaps));
    }
}

// Any record of any opcode, bind and rebind with random counts, comes back from big-endian order
// unchanged; a big-endian bind keeps bytes 4 to 37 in host order.
TEST(ByteSwapping, SwapThenUnswapGivesTheRecordBack) {
    std::mt19937 lRandom(20240611);
    std::uniform_int_distribution<std::uint32_t> lValues(0, 12);
    std::uniform_int_distribution<std::uint32_t> lPreconditions(0, 6);
    std::uniform_int_distribution<std::uint32_t> lGarbage(kOpcodeCount, 0xFFFFFFFFu);
    for (int lRound = 0; lRound < 200; ++lRound) {
        for (std::uint32_t lOpcode = 0; lOpcode <= kOpcodeCount; ++lOpcode) {
            // The loop runs one step past the known opcodes and replaces that last value with a
            // random unknown one, so each round covers both sorts.
            const std::uint32_t lCode = lOpcode == kOpcodeCount ? lGarbage(lRandom) : lOpcode;
            const bool lBind = GetInstructionInfo(lCode).mGroup == InstructionGroup::Bind;
            const BindCounts lCounts = lBind ? BindCounts{lValues(lRandom), lPreconditions(lRandom)} : BindCounts{};
            const std::vector<std::uint8_t> lRecord = RandomRecord(lRandom, lCode, lCounts);
            std::vector<std::uint8_t> lCopy = lRecord;
            SwapInstructionBytes(lCopy.data());
            EXPECT_EQ(LoadU32(lCopy.data()), __builtin_bswap32(lCode));
            // The size must also be found while the record is still big-endian, since stored code
            // has to be measured before it can be converted. For a bind this means reading b in
            // reversed order.
            EXPECT_EQ(ProbeInstructionSize(lCopy.data(), lCopy.size(), StoredOrder::Swapped), lRecord.size());
            if (lBind) {
                ASSERT_TRUE(std::equal(lCopy.begin() + 4, lCopy.begin() + 38, lRecord.begin() + 4))
                    << "bind head changed, opcode " << lCode;
            }
            UnswapInstructionBytes(lCopy.data());
            ASSERT_EQ(lCopy, lRecord) << "opcode " << lCode << ", round " << lRound;
        }
    }
}

// The opcode follows from the number of arguments: none gives 1 and two give 3. The record has
// room for four argument pairs, so a fifth argument is refused.
TEST(InstructionFields, JobBuilderFollowsTheArgumentCount) {
    const SDataReq lArguments[] = {{Address::Make(Address::EStatic, 16), 4},
                                   {Address::Make(Address::ETemporary, 0), 8}};
    const InstructionRecord lJob = MakeJob(7, lArguments, Address(), std::nullopt);
    EXPECT_EQ(lJob.GetOpcode(), 3u);
    EXPECT_EQ(lJob.GetSize(), 56u);
    EXPECT_EQ(GetDataReqField(lJob.GetData(), FieldId::Argument1), lArguments[1]);
    for (std::size_t lOffset = 20; lOffset < 44; ++lOffset)
        EXPECT_EQ(lJob.GetData()[lOffset], 0) << "argument pairs 2, 3 and the reserved pair are zero";
    // A missing result port is stored as 0xFFFF and is not left at zero like the unused argument
    // pairs.
    EXPECT_EQ(LoadU16(lJob.GetData() + 52), 0xFFFF);
    EXPECT_EQ(LoadU32(lJob.GetData() + 48), 7u);
    EXPECT_EQ(MakeJob(0, {}, Address(), 2).GetOpcode(), 1u);
    EXPECT_EQ(GetField(MakeJob(0, {}, Address(), 2).GetData(), FieldId::ResultPort), 2);
    const SDataReq lTooMany[5] = {};
    EXPECT_THROW(MakeJob(0, lTooMany, Address(), std::nullopt), std::invalid_argument);
}

// Set reports two sorts of mistake. A value that does not fit is out_of_range: the stride is
// signed, -32768 to 32767, and the element count unsigned, 0 to 65535. A field the opcode does not
// have, or a plain number for an address field such as In, is invalid_argument. Padding cannot be
// set, not even to zero.
TEST(InstructionFields, AccessorsCheckFieldsTypesAndRanges) {
    InstructionRecord lMove(VMOpcode::MoveStrided);
    lMove.Set(FieldId::SourceStride, -32768).Set(FieldId::ElementCount, 65535);
    EXPECT_EQ(GetField(lMove.GetData(), FieldId::SourceStride), -32768);
    EXPECT_EQ(GetField(lMove.GetData(), FieldId::ElementCount), 65535);
    EXPECT_THROW(lMove.Set(FieldId::SourceStride, 32768), std::out_of_range);
    EXPECT_THROW(lMove.Set(FieldId::ElementCount, -1), std::out_of_range);
    EXPECT_THROW(lMove.Set(FieldId::JobName, 1), std::invalid_argument);
    EXPECT_THROW(lMove.Set(FieldId::In, 1), std::invalid_argument);
    EXPECT_THROW(lMove.Set(FieldId::Padding, 0), std::invalid_argument);
    // A plain move has no strides: its bytes 16-23 stay zero.
    EXPECT_THROW(InstructionRecord(VMOpcode::Move).Set(FieldId::SourceStride, 4), std::invalid_argument);

    InstructionRecord lJump = MakeJump(-24);
    // The target is read back with its sign; losing it would turn -24 into a large positive
    // number.
    EXPECT_EQ(GetField(lJump.GetData(), FieldId::Target), -24);
    // Element indices are bounded by the record's own counts.
    const std::vector<std::uint8_t> lBind = BindRecord(25, 1, 0);
    // With one value and no preconditions, 0 is the only valid value index, and for preconditions
    // even 0 is out of range.
    EXPECT_NO_THROW(GetAddressField(lBind.data(), FieldId::BoundValue, 0));
    EXPECT_THROW(GetAddressField(lBind.data(), FieldId::BoundValue, 1), std::out_of_range);
    EXPECT_THROW(GetAddressField(lBind.data(), FieldId::PreconditionFunctor, 0), std::out_of_range);
}

} // namespace
