// Tests of ItemID: UID texts parsed and printed, malformed texts, the kind and the order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "quill/datamodel/itemid.h"

namespace {

using quill::datamodel::ItemID;
using quill::datamodel::LibType;
using quill::datamodel::QuillType;

constexpr const char* kUpper = "40519BCD-F226-4908-B8AA-C9BCE19865B8";

TEST(DatamodelItemID, ParsesTheUIDTextAndWritesItBackInUpperCase) {
    const ItemID lUpper(QuillType::gCompound, kUpper);
    const ItemID lLower(QuillType::gCompound, "40519bcd-f226-4908-b8aa-c9bce19865b8");
    EXPECT_TRUE(lUpper.IsValid());
    EXPECT_EQ(lUpper.GetType(), QuillType::gCompound);
    EXPECT_EQ(lUpper.GetUID()[0], 0x40);
    EXPECT_EQ(lUpper.GetUID()[15], 0xB8);
    EXPECT_EQ(lUpper.GetUIDString(), kUpper);
    EXPECT_EQ(lLower, lUpper);
    EXPECT_EQ(ItemID().GetUIDString(), "00000000-0000-0000-0000-000000000000");
}

// Each text is copied into a buffer of exactly its own size, so the sanitizer build catches a
// read past its end.
TEST(DatamodelItemID, RejectsMalformedTextsWithoutReadingPastTheirEnd) {
    const char* const lBad[] = {
        "",
        "40519BCD",
        "40519BCD-F226-4908-B8AA-C9BCE19865B",    // 35 characters
        "40519BCD-F226-4908-B8AA-C9BCE19865B8A",  // 37 characters
        "40519BC-DF226-4908-B8AA-C9BCE19865B8",   // a dash moved by one place
        "40519BCD-F226-4908-B8AA-C9BCE19865BG",
        "40519BCD F226-4908-B8AA-C9BCE19865B8",
        "00000000-0000-0000-0000-000000000000",   // well formed, but the null UID
    };
    for (const char* lText : lBad) {
        const std::size_t lSize = std::strlen(lText) + 1;
        const std::unique_ptr<char[]> lExact(new char[lSize]);
        std::memcpy(lExact.get(), lText, lSize);
        const ItemID lID(LibType::gType, lExact.get());
        EXPECT_FALSE(lID.IsValid()) << lText;
    }
    EXPECT_FALSE(ItemID(LibType::gType, static_cast<const char*>(nullptr)).IsValid());
    EXPECT_FALSE(ItemID::IsUIDText("00000000-0000-0000-0000-00000000000"));
    EXPECT_TRUE(ItemID::IsUIDText("00000000-0000-0000-0000-000000000000"));
}

TEST(DatamodelItemID, NeedsAKind) {
    EXPECT_FALSE(ItemID(LibType::gInvalid, kUpper).IsValid());
    EXPECT_TRUE(ItemID(LibType::gType, kUpper).IsValid());
}

TEST(DatamodelItemID, OrdersByKindThenByUnsignedUIDBytes) {
    ItemID::UID lLow = {};
    ItemID::UID lHigh = {};
    lLow[0] = 0x7F;
    lHigh[0] = 0x80;
    const ItemID lOrdered[] = {
        ItemID(QuillType::gSolver, lLow),
        ItemID(QuillType::gSolver, lHigh),
        ItemID(QuillType::gCompound, lLow),
    };
    for (std::size_t i = 0; i < std::size(lOrdered); ++i) {
        for (std::size_t j = 0; j < std::size(lOrdered); ++j) {
            const int lExpected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(ItemID::Compare(lOrdered[i], lOrdered[j]), lExpected) << i << " vs " << j;
        }
    }
}

} // namespace
