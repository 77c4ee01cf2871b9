// Tests of the CRC-32 of the binaries: its table, its start value and its continuation over ranges.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "quillcompiler/backend/crc32.h"

namespace {

using quill::compiler::backend::Crc32;
using quill::compiler::backend::Crc32Table;

// One table entry computed bit by bit.
std::uint32_t ReferenceEntry(std::uint32_t in_uIndex) {
    std::uint32_t lValue = in_uIndex;
    for (int i = 0; i < 8; ++i) {
        lValue = (lValue >> 1) ^ ((lValue & 1u) != 0 ? 0xEDB88320u : 0u);
    }
    return lValue;
}

TEST(Crc32Table, EntriesOfTheReflectedPolynomial) {
    EXPECT_EQ(Crc32Table[0], 0u);
    EXPECT_EQ(Crc32Table[1], 0x77073096u);
    EXPECT_EQ(Crc32Table[2], 0xEE0E612Cu);
    EXPECT_EQ(Crc32Table[128], 0xEDB88320u);
    EXPECT_EQ(Crc32Table[255], 0x2D02EF8Du);
    for (std::uint32_t i = 0; i < 256; ++i) {
        ASSERT_EQ(Crc32Table[i], ReferenceEntry(i)) << "entry " << i;
    }
}

TEST(Crc32, StartsAtAllOnesWithoutFinalInversion) {
    EXPECT_EQ(Crc32(Crc32Table, nullptr, 0), 0xFFFFFFFFu);
    EXPECT_EQ(Crc32(Crc32Table, "abc", 3), 0xCADBBE3Du);
    // The usual check value of CRC-32 is the complement.
    EXPECT_EQ(~Crc32(Crc32Table, "123456789", 9), 0xCBF43926u);
}

TEST(Crc32, ContinuesOverASecondRange) {
    const std::uint32_t lFirst = Crc32(Crc32Table, "ab", 2);
    EXPECT_EQ(Crc32(Crc32Table, "c", 1, lFirst), Crc32(Crc32Table, "abc", 3));
}

} // namespace
