// Tests of LibRef: independent copies, order and its identifier text.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quill/datamodel/libref.h"

namespace {

using quill::datamodel::ItemID;
using quill::datamodel::LibRef;
using quill::datamodel::LibType;
using quill::datamodel::QuillType;

// All bytes of the UID except the first and the last stay zero. The last one defaults to 1, so
// items made with different first bytes differ in that byte alone.
ItemID MakeItem(quill::datamodel::ItemType type, std::uint8_t first, std::uint8_t last = 1) {
    ItemID::UID lUID = {};
    lUID[0] = first;
    lUID[15] = last;
    return ItemID(type, lUID);
}

// Pushes in list order, so the first element of the list is GetRef(0) and the last one is what
// Pop() removes.
LibRef MakeRef(std::initializer_list<LibRef::Element> elements) {
    LibRef lRef;
    for (const LibRef::Element& e : elements) lRef.Push(e);
    return lRef;
}

// Covers the copy constructor and copy assignment separately, since shared storage in either would
// let a change reach the original.
TEST(DatamodelLibRef, CopiesAreUnchangedByPushAndPopOnAnother) {
    const LibRef lOriginal = MakeRef({{MakeItem(QuillType::gCompound, 1), 0}});
    LibRef lPushed(lOriginal);
    lPushed.Push(MakeItem(QuillType::gSolver, 2), 7);
    LibRef lPopped;
    lPopped = lOriginal;
    lPopped.Pop();
    // The stack is already empty here; popping it again must leave it empty and not fail.
    lPopped.Pop();

    EXPECT_EQ(lOriginal.GetRefCount(), 1u);
    EXPECT_EQ(lPushed.GetRefCount(), 2u);
    EXPECT_EQ(lPushed.GetRef(1).mLocalID, 7u);
    EXPECT_EQ(lPushed.GetRef(0), lOriginal.GetRef(0));
    EXPECT_TRUE(lPopped.IsEmpty());
    EXPECT_THROW(lOriginal.GetRef(1), std::out_of_range);
}

// The list is in ascending order, and the first differing element decides: {a, 0}, {b, 0} comes
// before the shorter {a, 1}.
TEST(DatamodelLibRef, ComparesElementByElementThenShorterFirst) {
    const ItemID a = MakeItem(QuillType::gCompound, 1);
    const ItemID b = MakeItem(QuillType::gCompound, 2);
    const std::vector<LibRef> lOrdered = {
        LibRef(),
        MakeRef({{a, 0}}),
        MakeRef({{a, 0}, {a, 0}}),
        MakeRef({{a, 0}, {b, 0}}),
        MakeRef({{a, 1}}),
        MakeRef({{b, 0}}),
    };
    // Compares each pair in both directions, so the result must change sign with the order and be
    // exactly -1, 0 or 1.
    for (std::size_t i = 0; i < lOrdered.size(); ++i) {
        for (std::size_t j = 0; j < lOrdered.size(); ++j) {
            const int lExpected = i < j ? -1 : i > j ? 1 : 0;
            EXPECT_EQ(LibRef::Compare(lOrdered[i], lOrdered[j]), lExpected) << i << " vs " << j;
        }
    }
    // The loop compares equal stacks only with themselves; these two are built separately.
    EXPECT_EQ(LibRef::Compare(MakeRef({{a, 3}}), MakeRef({{a, 3}})), 0);
}

TEST(DatamodelLibRef, SerializesToAFixedIdentifierText) {
    EXPECT_EQ(LibRef().Serialize(), "");
    const LibRef lRef = MakeRef({{ItemID(QuillType::gCompound, "40519BCD-F226-4908-B8AA-C9BCE19865B8"), 7}});
    // The UID appears without its hyphens, followed by the local ID 7 and a closing underscore.
    EXPECT_EQ(lRef.Serialize(), "L1_18_40519BCDF2264908B8AAC9BCE19865B8_7_");
}

// Texts of different stacks differ, and none is a prefix of another, so a text followed by
// further characters still tells the stack apart.
TEST(DatamodelLibRef, SerializationTellsEveryStackApart) {
    const std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const ItemID a = MakeItem(LibType::gType, 1);
    // Many of these differ only in how digits are grouped, such as local ID 11 against two
    // elements with 1.
    const std::vector<LibRef> lRefs = {
        LibRef(),
        MakeRef({{a, 0}}),
        MakeRef({{a, 1}}),
        MakeRef({{a, 11}}),
        MakeRef({{a, 1}, {a, 1}}),
        MakeRef({{a, 11}, {a, 1}}),
        MakeRef({{a, 1}, {a, 11}}),
        MakeRef({{a, kMax}}),
        MakeRef({{MakeItem(2, 1), 11}}),
        MakeRef({{MakeItem(21, 1), 1}}),
        MakeRef({{MakeItem(1, 0x11), 1}}),
        MakeRef({{MakeItem(1, 1, 0x11), 1}}),
        MakeRef({{MakeItem(0xFFFFFFFF, 0xFF, 0xFF), kMax}}),
        MakeRef({{a, 0}, {a, 0}, {a, 0}}),
    };
    std::set<std::string> lTexts;
    for (const LibRef& lRef : lRefs) {
        const std::string lText = lRef.Serialize();
        // The cast is needed because std::isalnum is undefined for negative char values.
        for (char c : lText)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << lText;
        lTexts.insert(lText);
    }
    // The set merges equal texts, so equal sizes mean that no two stacks share one.
    EXPECT_EQ(lTexts.size(), lRefs.size());
    for (const std::string& lText : lTexts) {
        for (const std::string& lOther : lTexts) {
            // The empty stack's text is a prefix of every text, so it is left out.
            if (lText.empty() || lText == lOther) continue;
            // rfind with position 0 can match only at the start, so 0 means a prefix.
            EXPECT_NE(lOther.rfind(lText, 0), 0u) << lText << " is a prefix of " << lOther;
        }
    }
}

} // namespace
