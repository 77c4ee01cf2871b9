// Tests of VM addresses: register kind and offset, wrapping addition, order and printing.
#include <gtest/gtest.h>

#include <cstdint>

#include "quillcompiler/backend/vmbackend/vmaddress.h"

namespace {

using quill::quillvm::AddOffset;
using quill::quillvm::Address;
using quill::quillvm::FormatRegisterKind;

// Checks how a 32-bit VM address is taken apart, added to, ordered and printed. The register kind
// sits in the top 8 bits and the byte offset in the low 24, so 0x08000010 is kind 8 with offset
// 16. The tests share no state; they build addresses from raw numbers or through Make and compare
// the results.
TEST(VMAddress, SplitsIntoRegisterKindAndOffset) {
    const Address lParameter(0x08000010u);
    EXPECT_EQ(lParameter.GetRegister(), Address::EParamBase);
    EXPECT_EQ(lParameter.GetOffset(), 16u);
    EXPECT_EQ(Address::MakeParameter(0, 16), lParameter);
    EXPECT_EQ(Address::Make(Address::EVirtual, 3).GetValue(), 0x02000003u);
    EXPECT_TRUE(Address().IsNull());
    EXPECT_FALSE(Address::Make(Address::EStatic, 0).IsNull());
}

TEST(VMAddress, AdditionWrapsTheOffsetAndKeepsTheKind) {
    struct Case {
        Address start;
        std::int64_t bytes;
        Address expected;
    };
    // Offsets count modulo 2^24 and carry nothing into the kind: 2^24 - 8 plus 16 gives 8, and 4
    // minus 8 gives 2^24 - 4. Adding 2^32 changes nothing, as it is a multiple of 2^24.
    const Case lCases[] = {
        {Address::Make(Address::ETemporary, (1u << 24) - 8), 16, Address::Make(Address::ETemporary, 8)},
        {Address::Make(Address::EStatic, 4), -8, Address::Make(Address::EStatic, (1u << 24) - 4)},
        {Address::Make(255, 0xFFFFFF), 1, Address::Make(255, 0)},
        {Address::Make(Address::EUser, 1), std::int64_t{1} << 32, Address::Make(Address::EUser, 1)},
        {Address::Make(Address::EConstant, 0x4C), 0, Address::Make(Address::EConstant, 0x4C)},
    };
    for (const Case& lCase : lCases) {
        EXPECT_EQ(AddOffset(lCase.start, lCase.bytes), lCase.expected)
            << lCase.start.GetValue() << " + " << lCase.bytes;
        EXPECT_EQ(lCase.start + lCase.bytes, lCase.expected);
        Address lInPlace = lCase.start;
        lInPlace += lCase.bytes;
        EXPECT_EQ(lInPlace, lCase.expected);
    }
}

TEST(VMAddress, OrdersAsUnsignedNumbers) {
    EXPECT_LT(Address::Make(Address::EConstant, 0xFFFFFF), Address::Make(Address::EVirtual, 0));
    // A signed comparison would put 0x80000000 first, as a negative number.
    EXPECT_LT(Address(0x7FFFFFFFu), Address(0x80000000u));
}

TEST(VMAddress, RegisterKindsPrintAsLetters) {
    const char* const lLetters[] = {"u", "c", "v", "d", "s", "k", "t"};
    for (std::uint32_t lKind = 0; lKind < 7; ++lKind)
        EXPECT_EQ(FormatRegisterKind(lKind), lLetters[lKind]);
    // From kind 7 on, the number in brackets is the kind minus 8.
    EXPECT_EQ(FormatRegisterKind(7), "p[-1]");
    EXPECT_EQ(FormatRegisterKind(Address::EParamBase), "p[0]");
    EXPECT_EQ(FormatRegisterKind(255), "p[247]");
}

} // namespace
