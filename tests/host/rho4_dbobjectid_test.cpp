// Tests of DbObjectId: texts parsed and printed, malformed and short texts, order and built-in ids.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "rho4/dbobjectid.h"
#include "rho4/exceptions.h"
#include "rho4/uids.h"

namespace {

using rho4::DbObjectId;

// Pins down the text form and the order of DbObjectId, which holds four 32-bit words. A text must
// have 36 characters, hex digits with dashes at offsets 8, 13, 18 and 23; the other texts tried
// here give an id that is not valid rather than an exception. Printing uses upper case whatever
// the input used, and printed ids parse back to equal ones. Comparison goes by the words, the
// first weighing most, and std::set depends on that order in the test of the built-in ids.
TEST(Rho4DbObjectId, ParsesWordsInTextOrderAndPrintsUpperCase) {
    struct Case {
        const char* text;
        std::uint32_t words[4];
        const char* printed;
    };
    // The words cut across the dash groups. In the first text the second word joins F226 and 4908,
    // the third joins B8AA with the first four digits of the last group, C9BC, and the fourth is
    // the remaining E19865B8.
    const Case cases[] = {
        {"40519BCD-F226-4908-B8AA-C9BCE19865B8", {0x40519BCD, 0xF2264908, 0xB8AAC9BC, 0xE19865B8},
         "40519BCD-F226-4908-B8AA-C9BCE19865B8"},
        {"40519bcd-f226-4908-b8aa-c9bce19865b8", {0x40519BCD, 0xF2264908, 0xB8AAC9BC, 0xE19865B8},
         "40519BCD-F226-4908-B8AA-C9BCE19865B8"},
        {"00000000-0000-0000-0000-000000000000", {0, 0, 0, 0}, "00000000-0000-0000-0000-000000000000"},
        {"FFFFFFFF-ffff-FfFf-fFFF-ffffffffffff", {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
         "FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"},
        {"00000001-0002-0003-0004-000000000005", {1, 0x00020003, 0x00040000, 5},
         "00000001-0002-0003-0004-000000000005"},
    };
    for (const Case& c : cases) {
        const DbObjectId id(c.text);
        ASSERT_TRUE(id.IsValid()) << c.text;
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_EQ(id.GetWord(i), c.words[i]) << c.text << " word " << i;
        EXPECT_EQ(id.GetStr(), c.printed);
        EXPECT_EQ(DbObjectId(std::string_view(c.text)), id);
    }
}

TEST(Rho4DbObjectId, MalformedTextsAreInvalid) {
    const char* const texts[] = {
        "",
        "40519BCD",
        "40519BCD-F226-4908-B8AA-C9BCE19865B",   // 35 characters
        "40519BCD-F226-4908-B8AA-C9BCE19865B80", // 37 characters
        "40519BCD-F226-4908-B8AA_C9BCE19865B8",  // wrong separator
        "40519BCDF-226-4908-B8AA-C9BCE19865B8",  // dash moved
        "40519BCD-F226-4908-B8AA-C9BCE19865BG",  // not hex
        "{0519BCD-F226-4908-B8AA-C9BCE19865B8}",
        " 40519BCD-F226-4908-B8AA-C9BCE19865B8",
    };
    for (const char* text : texts) {
        const DbObjectId id(text);
        // An id that is not valid can still be queried: its text is empty and its first word reads
        // as 0.
        EXPECT_FALSE(id.IsValid()) << '"' << text << '"';
        EXPECT_EQ(id.GetStr(), "");
        EXPECT_EQ(id.GetWord(0), 0u);
    }
    EXPECT_FALSE(DbObjectId(static_cast<const char*>(nullptr)).IsValid());
    EXPECT_FALSE(DbObjectId().IsValid());
    // A text with an embedded 0 within the 36 characters stops there.
    const char embedded[] = "40519BCD-F226\0-4908-B8AA-C9BCE19865B8";
    EXPECT_FALSE(DbObjectId(embedded).IsValid());
}

TEST(Rho4DbObjectId, ShortTextIsNotReadPastItsEnd) {
    // Exactly the bytes of the text: a read past the terminator would be caught by the sanitizer.
    std::vector<char> text = {'4', '0', '5', '1', '9', 'B', 'C', 'D', '\0'};
    EXPECT_FALSE(DbObjectId(text.data()).IsValid());
    // 36 characters and the terminator fill the vector exactly. A is a hex digit and the dashes go
    // to their four places, so this text is accepted with no byte to spare behind it.
    std::vector<char> full(37, 'A');
    full[8] = full[13] = full[18] = full[23] = '-';
    full[36] = '\0';
    EXPECT_TRUE(DbObjectId(full.data()).IsValid());
}

TEST(Rho4DbObjectId, OrdersByTheFourWordsInOrder) {
    // Earlier words outweigh later ones: (1, 0, 0, 0xFFFFFFFF) sorts before (0xFFFFFFFF, 0, 0, 0).
    // The loops compare all 49 ordered pairs, so they also show that no id here is less than
    // itself.
    const std::vector<DbObjectId> ascending = {
        DbObjectId(0, 0, 0, 0),
        DbObjectId(0, 0, 0, 1),
        DbObjectId(0, 0, 1, 0),
        DbObjectId(0, 1, 0, 0),
        DbObjectId(1, 0, 0, 0),
        DbObjectId(1, 0, 0, 0xFFFFFFFF),
        DbObjectId(0xFFFFFFFF, 0, 0, 0),
    };
    for (std::size_t i = 0; i < ascending.size(); ++i) {
        for (std::size_t j = 0; j < ascending.size(); ++j) {
            EXPECT_EQ(ascending[i] == ascending[j], i == j) << i << " " << j;
            EXPECT_EQ(ascending[i] < ascending[j], i < j) << i << " " << j;
            EXPECT_EQ((ascending[i] <=> ascending[j]) == 0, i == j);
        }
    }
    EXPECT_EQ(DbObjectId("00000000-0000-0000-0000-000000000001"), DbObjectId(0, 0, 0, 1));
}

TEST(Rho4DbObjectId, WordIndexPastThreeThrows) {
    EXPECT_THROW(DbObjectId(1, 2, 3, 4).GetWord(4), rho4::DataModelEx::IndexOutOfRange);
}

TEST(Rho4DbObjectId, BuiltinIdsAreValidDistinctAndFree) {
    const DbObjectId ids[] = {
        rho4::UID_BoolType,  rho4::UID_Int8Type,   rho4::UID_UInt8Type,      rho4::UID_Int16Type,
        rho4::UID_UInt16Type, rho4::UID_Int32Type, rho4::UID_UInt32Type,     rho4::UID_Int64Type,
        rho4::UID_UInt64Type, rho4::UID_FloatType, rho4::UID_DoubleType,     rho4::UID_StringType,
        rho4::UID_QuillBlackboard, rho4::UID_QuillAnimationDelta, rho4::UID_QuillAnimationDelta2,
    };
    std::set<DbObjectId> seen;
    for (const DbObjectId& id : ids) {
        EXPECT_TRUE(id.IsValid());
        // The second member of the result is false when the set already holds the id, so a
        // repeated id fails here and prints its text.
        EXPECT_TRUE(seen.insert(id).second) << id.GetStr();
        EXPECT_NE(id, DbObjectId("BF853155-64D6-4D83-99FC-2AF37488FCF7"));
        EXPECT_NE(id, DbObjectId("40519BCD-F226-4908-B8AA-C9BCE19865B8"));
        EXPECT_EQ(DbObjectId(id.GetStr().c_str()), id);
    }
}

} // namespace
