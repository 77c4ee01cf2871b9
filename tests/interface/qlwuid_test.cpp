// Tests of QlwUID: text round trips, numeric forms, validation, unvalidated parsing, null UIDs, order.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "quillcompiler/qlwuid.h"

namespace {

// The shared UID is written in upper case because GetStr gives upper case, so results can be
// compared with it directly. Its byte B8 occurs twice, at index 8 and at index 15.
constexpr const char* kText = "40519BCD-F226-4908-B8AA-C9BCE19865B8";

// The buffer is filled with 'x' first, so the check on the last character passes only if GetStr
// wrote the terminator itself. Building the string by length keeps an early zero character visible
// as a mismatch.
std::string TextOf(const QlwUID& in_rUID) {
    char lBuffer[QlwUID::kTextLength + 1];
    std::memset(lBuffer, 'x', sizeof lBuffer);
    in_rUID.GetStr(lBuffer);
    EXPECT_EQ(lBuffer[QlwUID::kTextLength], '\0');
    return std::string(lBuffer, QlwUID::kTextLength);
}

TEST(QlwUID, TextRoundTripGivesUpperCase) {
    EXPECT_EQ(TextOf(QlwUID(kText, true)), kText);
    EXPECT_EQ(TextOf(QlwUID("40519bcd-f226-4908-b8aa-c9bce19865b8", true)), kText);
    EXPECT_EQ(TextOf(QlwUID("40519bCD-F226-4908-b8Aa-C9BCE19865B8", false)), kText);
}

TEST(QlwUID, NumericConstructorsEqualTextForm) {
    const QlwUID lFromText(kText, true);
    // The first group is one 32-bit number and the next two are 16-bit values, most significant
    // digits first; the fourth group, B8AA, is passed as the two bytes 0xB8 and 0xAA.
    EXPECT_EQ(QlwUID(0x40519BCDu, 0xF226u, 0x4908u, 0xB8, 0xAA, 0xC9, 0xBC, 0xE1, 0x98, 0x65, 0xB8), lFromText);
    EXPECT_EQ(QlwUID(0x40, 0x51, 0x9B, 0xCD, 0xF2, 0x26, 0x49, 0x08, 0xB8, 0xAA, 0xC9, 0xBC, 0xE1, 0x98, 0x65, 0xB8),
              lFromText);
    const quill::runtime::Array<unsigned char, 16> lArray = {
        {0x40, 0x51, 0x9B, 0xCD, 0xF2, 0x26, 0x49, 0x08, 0xB8, 0xAA, 0xC9, 0xBC, 0xE1, 0x98, 0x65, 0xB8}};
    EXPECT_EQ(QlwUID(lArray), lFromText);
}

TEST(QlwUID, RuntimeUIDConversionsKeepTheBytes) {
    const QlwUID lUID(kText, true);
    const binary::Quill::RuntimeUID lRuntime = lUID;
    EXPECT_EQ(lRuntime.mBytes[0], 0x40);
    EXPECT_EQ(lRuntime.mBytes[15], 0xB8);
    EXPECT_EQ(QlwUID(lRuntime), lUID);

    // Starting from the null UID means the later equality can only come from the assignment.
    QlwUID lAssigned(QlwUID::GetNullUIDStr(), true);
    lAssigned = lRuntime;
    EXPECT_EQ(lAssigned, lUID);
}

TEST(QlwUID, IsUIDAcceptsOnlyTheExactTextForm) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {kText, true},
        {"40519bcd-f226-4908-b8aa-c9bce19865b8", true},
        {"00000000-0000-0000-0000-000000000000", true},
        {"40519BCD-F226-4908-B8AA-C9BCE19865B80", false},  // 37 characters
        {"40519BCD-F226-4908-B8AA-C9BCE19865B", false},    // 35 characters
        {"40519BC-DF226-4908-B8AA-C9BCE19865B8", false},   // dash one place early
        {"40519BCDF-226-4908-B8AA-C9BCE19865B8", false},   // dash one place late
        {"40519BCD-F226-4908-B8AA-C9BCE19865BG", false},   // non-hex digit
        {"40519BCD-F226-4908-B8AA-C9BCE19865-8", false},   // dash in place of a digit
        {"{0519BCD-F226-4908-B8AA-C9BCE19865B8", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        const std::string lShown = c.text != nullptr ? c.text : "(null)";
        EXPECT_EQ(QlwUID::IsUID(c.text), c.valid) << lShown;
        const QlwUID lValidated(c.text, true);
        // Only invalid texts are checked for a null result: the all-zero text is valid, yet it too
        // gives a null UID.
        if (!c.valid) {
            EXPECT_TRUE(lValidated.IsNull()) << lShown;
        }
    }
}

TEST(QlwUID, UnvalidatedParsingCountsBadOrMissingDigitsAs255) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // The expected bytes fit (high << 4) | low cut to eight bits, with 255 for a bad digit. "G0"
    // gives 0xFF0, cut to F0; "4G" gives 0x40 | 0xFF, which is FF, where a sum would give 3F.
    const Case cases[] = {
        {"G0519BCD-F226-4908-B8AA-C9BCE19865B8", "F0519BCD-F226-4908-B8AA-C9BCE19865B8"},
        {"4G519BCD-F226-4908-B8AA-C9BCE19865B8", "FF519BCD-F226-4908-B8AA-C9BCE19865B8"},
        // Dashes are not checked; only the digit positions are read.
        {"40519BCDxF226x4908xB8AAxC9BCE19865B8", kText},
        // A shorter text is read up to its end only.
        {"40519BCD", "40519BCD-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        {"40519BCD-F2", "40519BCD-F2FF-FFFF-FFFF-FFFFFFFFFFFF"},
        {"4", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        {"", "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        // Characters after the 36th are ignored.
        {"40519BCD-F226-4908-B8AA-C9BCE19865B8ZZZ", kText},
    };
    for (const Case& c : cases) {
        // Copy into an exactly sized heap block so that reading past the end is caught.
        const std::string lText = c.text;
        char* lExact = new char[lText.size() + 1];
        std::memcpy(lExact, lText.c_str(), lText.size() + 1);
        // EXPECT_EQ carries on after a mismatch, so the block is still freed.
        EXPECT_EQ(TextOf(QlwUID(lExact, false)), c.expected) << '"' << lText << '"';
        delete[] lExact;
    }
}

// A null pointer gives the null UID in both modes, unlike an empty text, which gives all FF bytes
// when parsed without validation.
TEST(QlwUID, NullTextGivesNullUID) {
    EXPECT_TRUE(QlwUID(nullptr, false).IsNull());
    EXPECT_TRUE(QlwUID(nullptr, true).IsNull());
}

TEST(QlwUID, NullUIDAndItsText) {
    EXPECT_STREQ(QlwUID::GetNullUIDStr(), "00000000-0000-0000-0000-000000000000");
    const QlwUID lNull(QlwUID::GetNullUIDStr(), true);
    EXPECT_TRUE(lNull.IsNull());
    EXPECT_EQ(TextOf(lNull), QlwUID::GetNullUIDStr());
    EXPECT_FALSE(QlwUID(kText, true).IsNull());
    // Only the last of the sixteen bytes is set, so a null test that stopped early would fail
    // here.
    EXPECT_FALSE(QlwUID(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1).IsNull());
}

TEST(QlwUID, GetStrWithNullBufferWritesNothing) {
    const QlwUID lUID(kText, true);
    lUID.GetStr(nullptr);
    EXPECT_EQ(TextOf(lUID), kText);
}

TEST(QlwUID, EqualityAndOrderFollowTheBytes) {
    // lLow is larger than lMid in every byte but the first, so the first differing byte must
    // decide. Comparing whole words loaded on a little-endian machine would order them the other
    // way round.
    const QlwUID lLow(0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF);
    const QlwUID lMid(0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00);
    const QlwUID lHigh(0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01);
    EXPECT_LT(lLow, lMid);
    EXPECT_LT(lMid, lHigh);
    EXPECT_GT(lHigh, lLow);
    EXPECT_EQ(lMid, QlwUID("02000000-0000-0000-0000-000000000000", true));
    EXPECT_NE(lMid, lHigh);
    // The order must be strict, as sorted containers require: no UID is less than itself.
    EXPECT_FALSE(lMid < lMid);
}

} // namespace
