// Tests of sharedstring: shared and fresh string data, appending, concatenation and order.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "quillcompiler/sharedstring.h"

namespace {

using quill::compiler::core::sharedstring;

// c_str() points into the StringData, so equal pointers mean one shared StringData.
const char* DataOf(const sharedstring& s) { return s.c_str(); }

TEST(SharedString, EmptyStringsWithoutTextShareOneStringDataThatOutlivesThem) {
    // Taken once before the loop, so the check after it shows that the same StringData is still in
    // use when the strings of all three rounds are gone.
    const char* lEmpty = DataOf(sharedstring::kEmptyString);
    for (int i = 0; i < 3; ++i) {
        sharedstring lDefault;
        sharedstring lFromNull(static_cast<const char*>(nullptr));
        sharedstring lCleared("abc");
        lCleared.clear();
        EXPECT_EQ(DataOf(lDefault), lEmpty);
        EXPECT_EQ(DataOf(lFromNull), lEmpty);
        EXPECT_EQ(DataOf(lCleared), lEmpty);
    }
    EXPECT_EQ(DataOf(sharedstring()), lEmpty);
    EXPECT_TRUE(sharedstring::kEmptyString.empty());
}

// An empty text does not imply the shared empty StringData: strings built from "" or an empty
// std::string each hold their own. Emptiness therefore has to be tested with empty(), not by
// comparing pointers with kEmptyString.
TEST(SharedString, EmptyTextsGiveFreshStringData) {
    const sharedstring lFromEmptyCString("");
    const sharedstring lFromEmptyString{std::string()};
    EXPECT_TRUE(lFromEmptyCString.empty());
    EXPECT_TRUE(lFromEmptyString.empty());
    EXPECT_NE(DataOf(lFromEmptyCString), DataOf(sharedstring::kEmptyString));
    EXPECT_NE(DataOf(lFromEmptyString), DataOf(sharedstring::kEmptyString));
    EXPECT_NE(DataOf(lFromEmptyCString), DataOf(lFromEmptyString));
}

TEST(SharedString, CopiesShareAndSelfAssignmentKeepsTheText) {
    sharedstring a("abc");
    sharedstring b(a);
    EXPECT_EQ(DataOf(a), DataOf(b));
    sharedstring c;
    c = a;
    EXPECT_EQ(DataOf(c), DataOf(a));
    const sharedstring& self = a;
    // Assigning through a reference to the same object must not drop the text before it is taken
    // over again.
    a = self;
    EXPECT_EQ(std::string(a), "abc");
}

// One way of appending to a string that starts as "abc"; expected is the whole text afterwards,
// not just the added part.
struct AppendCase {
    const char* name;
    std::function<void(sharedstring&)> append;
    const char* expected;
};

TEST(SharedString, AppendingToASharedTextLeavesTheOtherHolderUnchanged) {
    // The last two cases read from the string being extended. For "append own bytes", c_str() + 1
    // with length 2 is "bc", so "abc" becomes "abcbc"; the source bytes must stay readable until
    // they are copied.
    const std::vector<AppendCase> lCases = {
        {"+= sharedstring", [](sharedstring& s) { s += sharedstring("de"); }, "abcde"},
        {"+= std::string", [](sharedstring& s) { s += std::string("de"); }, "abcde"},
        {"+= C string", [](sharedstring& s) { s += "de"; }, "abcde"},
        {"append", [](sharedstring& s) { s.append("dex", 2); }, "abcde"},
        {"+= itself", [](sharedstring& s) { s += s; }, "abcabc"},
        {"append own bytes", [](sharedstring& s) { s.append(s.c_str() + 1, 2); }, "abcbc"},
    };
    for (const AppendCase& c : lCases) {
        const sharedstring lOriginal("abc");
        sharedstring lCopy(lOriginal);
        c.append(lCopy);
        EXPECT_EQ(std::string(lCopy), c.expected) << c.name;
        EXPECT_EQ(std::string(lOriginal), "abc") << c.name;
        // Differing pointers show that the copy moved to StringData of its own instead of writing
        // into the shared one.
        EXPECT_NE(DataOf(lCopy), DataOf(lOriginal)) << c.name;
    }
}

TEST(SharedString, AppendingToAnEmptyStringTakesTheArgument) {
    const sharedstring lAbc("abc");
    sharedstring lShared;
    lShared += lAbc;
    EXPECT_EQ(DataOf(lShared), DataOf(lAbc));

    sharedstring lFromString;
    // The text stays empty, yet the string leaves the shared empty StringData, as if built from
    // the argument.
    lFromString += std::string();
    EXPECT_NE(DataOf(lFromString), DataOf(sharedstring::kEmptyString));

    sharedstring lFromNull("");
    // The opposite direction: the string starts with its own empty StringData and a null argument
    // brings it back to the shared one.
    lFromNull += static_cast<const char*>(nullptr);
    EXPECT_EQ(DataOf(lFromNull), DataOf(sharedstring::kEmptyString));

    sharedstring lFromBytes;
    lFromBytes.append("xyz", 2);
    EXPECT_EQ(std::string(lFromBytes), "xy");
}

TEST(SharedString, AppendingNothingLeavesTheStringAndItsStringDataAlone) {
    sharedstring lText("abc");
    // This second holder makes the pointer check below meaningful: had an append detached lText,
    // the two would differ.
    const sharedstring lOther(lText);
    // A null pointer counts as nothing to append, even with a nonzero length.
    lText.append(nullptr, 5);
    lText.append("xyz", 0);
    lText += static_cast<const char*>(nullptr);
    EXPECT_EQ(DataOf(lText), DataOf(lOther));
    EXPECT_EQ(std::string(lText), "abc");

    sharedstring lEmpty;
    lEmpty.append(nullptr, 3);
    lEmpty.append("xyz", 0);
    EXPECT_EQ(DataOf(lEmpty), DataOf(sharedstring::kEmptyString));
}

TEST(SharedString, ConcatenationWithAnEmptySideSharesTheOtherSide) {
    const sharedstring lAbc("abc");
    // Built from "", so it does not hold the shared empty StringData; the sums below must
    // recognise an empty side by its length.
    const sharedstring lEmpty("");
    EXPECT_EQ(DataOf(sharedstring() + lAbc), DataOf(lAbc));
    EXPECT_EQ(DataOf(lEmpty + lAbc), DataOf(lAbc));
    EXPECT_EQ(DataOf(lAbc + lEmpty), DataOf(lAbc));
    EXPECT_EQ(DataOf(std::string() + lAbc), DataOf(lAbc));

    const sharedstring lJoined = lAbc + sharedstring("def");
    EXPECT_EQ(std::string(lJoined), "abcdef");
    EXPECT_EQ(std::string(std::string("x") + lAbc), "xabc");
    EXPECT_EQ(std::string(lAbc), "abc");
}

struct OrderCase {
    const char* left;
    const char* right;
    int sign;
};

// Reduces a compare() result to -1, 0 or 1, since only its sign matters: -7 gives 0 - 1 = -1.
int Sign(int v) { return (v > 0) - (v < 0); }

TEST(SharedString, ComparisonsFollowTheStandardStringOrder) {
    // Bytes compare as unsigned: "\x80" is 128 and sorts after "a" at 97, though a signed char
    // would make it negative. A prefix sorts before the longer text.
    const OrderCase lCases[] = {
        {"", "", 0},      {"", "a", -1},    {"a", "ab", -1}, {"ab", "b", -1},
        {"abc", "abc", 0}, {"b", "a", 1},   {"\x80", "a", 1}, {"a\xff", "ab", 1},
    };
    for (const OrderCase& c : lCases) {
        const sharedstring l(c.left);
        const sharedstring r(c.right);
        const std::string rs(c.right);
        const std::string ls(c.left);
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(Sign(l.compare(r)), c.sign);
        EXPECT_EQ(Sign(l.compare(rs)), c.sign);
        EXPECT_EQ(Sign(l.compare(c.right)), c.sign);
        EXPECT_EQ(l == r, c.sign == 0);
        EXPECT_EQ(l != r, c.sign != 0);
        EXPECT_EQ(l < r, c.sign < 0);
        EXPECT_EQ(l > r, c.sign > 0);
        EXPECT_EQ(l == rs, c.sign == 0);
        EXPECT_EQ(l != rs, c.sign != 0);
        EXPECT_EQ(l < rs, c.sign < 0);
        EXPECT_EQ(l > rs, c.sign > 0);
        // With the std::string on the left, these use the mirrored operators, which must not swap
        // the order.
        EXPECT_EQ(ls == r, c.sign == 0);
        EXPECT_EQ(ls != r, c.sign != 0);
        EXPECT_EQ(ls < r, c.sign < 0);
        EXPECT_EQ(ls > r, c.sign > 0);
        EXPECT_EQ(l == c.right, c.sign == 0);
        EXPECT_EQ(l < c.right, c.sign < 0);
    }
    // Checked without Sign, so the result against null is exactly 1.
    EXPECT_EQ(sharedstring("a").compare(static_cast<const char*>(nullptr)), 1);
}

TEST(SharedString, ReadsItsText) {
    // The explicit length 3 keeps the bytes after the embedded zero; size() counts all three,
    // while strlen stops after "a".
    const sharedstring lText(std::string("a\0b", 3));
    EXPECT_EQ(lText.size(), 3u);
    EXPECT_FALSE(lText.empty());
    EXPECT_EQ(static_cast<const std::string&>(lText), std::string("a\0b", 3));
    EXPECT_EQ(std::strlen(lText.c_str()), 1u);
}

} // namespace
