// Tests of masks of type paths: adding, finding, expanding, merging, subtracting, simplifying, errors.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/masktestsupport.h"
#include "core/typefixture.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/values/sharedsortedset.h"

namespace {

using quill::compiler::core::Mask;
using quill::compiler::core::MaskT;
using quill::compiler::core::SharedSortedSet;
using quill::compiler::core::SharedSortedSetPool;
using quill::compiler::core::Type;
using quill::compiler::core::TypePath;
using quill::compiler::core::testing::MakeMask;
using quill::compiler::core::testing::MakePayloadMask;
using quill::compiler::core::testing::MaskText;
using quill::compiler::core::testing::ParsePathText;
using quill::compiler::core::testing::PathText;

// A test item: an int, combined by taking the larger.
struct MaxRules {
    // The answer says whether the kept item changed, and Merge reports it on: item 1 meeting 4
    // becomes 4 and answers true, while 4 meeting 1 stays 4 and answers false. Equal items count
    // as no change.
    static bool Combine(int& io_rItem, const int& in_rOther) {
        if (in_rOther <= io_rItem)
            return false;
        io_rItem = in_rOther;
        return true;
    }
    // Simplify asks this before it folds siblings into their parent; siblings with different items
    // stay separate.
    static bool AreEqual(const int& in_rA, const int& in_rB) { return in_rA == in_rB; }
};
using IntMask = MaskT<int, MaxRules>;

// Raises a runtime error with exactly that text.
void ExpectRuntimeError(const std::function<void()>& in_call, const std::string& in_text) {
    // The whole text is compared, so a test pins which check fired and not merely that something
    // was raised. An exception of another type is not handled here and fails the test by escaping.
    try {
        in_call();
        ADD_FAILURE() << "no exception, expected " << in_text;
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), in_text);
    }
}

// Types used below (see the fixture library): SAB {a: Vec2 {x, y}, b: Int32},
// SABC {a: Vec2, b: Int32, c: Int32}, Shape {pos: Vec2, pts: Vec2 x 4, id: Int32}.
class MaskTest : public coretypetest::TypeFixture {
protected:
    // Builds a mask from text such as "{a.x, b}", with the type looked up by name in the fixture.
    Mask M(const char* in_pType, const char* in_pText) { return MakeMask(T(in_pType), in_pText); }
    // The same for int items, written after a colon: "{a:1, a.x:3}".
    IntMask I(const char* in_pType, const char* in_pText) { return MakePayloadMask<IntMask>(T(in_pType), in_pText); }
    TypePath Path(const char* in_pType, const char* in_pText) { return ParsePathText(T(in_pType), in_pText); }
    // A path below b of SAB, which is an Int32 and has no elements.
    TypePath BelowElementless() { return P("SAB", "b") + &T("Vec2").GetMember(0); }
};

// One row of a table over two masks of one type: the call's resulting mask and answer.
struct TwoMaskCase {
    // One name serves both masks, so each row satisfies the check that the two types are equal.
    const char* mType;
    // The mask the call is made on, and therefore the one that is changed.
    const char* mThis;
    const char* mOther;
    const char* mResult;
    bool mAnswer;
};

TEST_F(MaskTest, ConstructionAndState) {
    const Type lSAB = T("SAB");
    Mask lUndefined;
    EXPECT_FALSE(lUndefined.GetType().IsDefined());
    EXPECT_EQ(MaskText(lUndefined), "{}");

    Mask lWhole(lSAB, true);
    EXPECT_TRUE(lWhole.IsWhole());
    EXPECT_FALSE(lWhole.empty());
    Mask lEmpty(lSAB, false);
    EXPECT_TRUE(lEmpty.empty());
    EXPECT_FALSE(lEmpty.IsWhole());
    EXPECT_FALSE(M("SAB", "{a}").IsWhole());
    // Whole means that the root path is the sole entry. Another entry beside the root makes the
    // answer false, even though the root already covers everything.
    EXPECT_FALSE(M("SAB", "{(root), a}").IsWhole());

    // SetType keeps the entries; Reset and ResetToType drop them.
    Mask lMask = M("SAB", "{a.x, b}");
    // The entries are carried over as they stand; a.x and b name members in both types.
    lMask.SetType(T("SABC"));
    EXPECT_EQ(MaskText(lMask), "{a.x, b}");
    lMask.Reset(lSAB);
    EXPECT_TRUE(lMask.empty());
    EXPECT_TRUE(lMask.GetType() == lSAB);
    lMask.Add(P("SAB", "a"));
    lMask.ResetToType(T("SABC"));
    EXPECT_TRUE(lMask.empty());
    EXPECT_TRUE(lMask.GetType() == T("SABC"));
    lMask.SetWhole();
    EXPECT_TRUE(lMask.IsWhole());
    lMask.ResetWhole(lSAB);
    EXPECT_TRUE(lMask.IsWhole());
    EXPECT_TRUE(lMask.GetType() == lSAB);
    lMask.Clear();
    EXPECT_TRUE(lMask.empty());

    // Copies are independent.
    Mask lOriginal = M("SAB", "{a}");
    Mask lCopy = lOriginal;
    lCopy.Add(P("SAB", "b"));
    EXPECT_EQ(MaskText(lOriginal), "{a}");
    lOriginal = lCopy;
    EXPECT_EQ(MaskText(lOriginal), "{a, b}");

    Mask lLeft = M("SAB", "{a}");
    // The text may list entries in any order; the mask holds them in its own, which is why this
    // one prints as "{a.x, b}" below.
    Mask lRight = M("SAB", "{b, a.x}");
    lLeft.Swap(lRight);
    EXPECT_EQ(MaskText(lLeft), "{a.x, b}");
    EXPECT_EQ(MaskText(lRight), "{a}");
}

TEST_F(MaskTest, AddKeepsAnEqualPathAndDoesNotCheckNesting) {
    IntMask lMask(T("SAB"));
    lMask.Add(P("SAB", "a"), 1);
    // The path is already present, so the call returns the position of the existing entry, whose
    // item is still 1 and not the 2 passed in.
    const auto lPosition = lMask.Add(P("SAB", "a"), 2);
    EXPECT_EQ(lPosition->second, 1);
    // a.x goes in although a already covers it. A caller that needs entries not to nest has to
    // test for overlap before adding, or use Merge or AddAll, which keep paths apart.
    lMask.Add(P("SAB", "a.x"), 3);
    EXPECT_EQ(MaskText(lMask), "{a:1, a.x:3}");
}

// Find accepts an entry that equals, contains or lies inside the path, while FindCovering accepts
// one that equals or contains it. In {a.x, b}, looking up a finds a.x but has no covering entry.
// When several entries lie inside the path, the rows expect the first: the root finds a.x and not
// b.
TEST_F(MaskTest, FindAndFindCovering) {
    struct Case {
        const char* mMask;
        const char* mPath;
        const char* mFound;    // "-" for none
        const char* mCovering; // "-" for none
    };
    const Case kCases[] = {
        {"{a.x, b}", "a", "a.x", "-"},      {"{a.x, b}", "a.x", "a.x", "a.x"}, {"{a.x, b}", "a.y", "-", "-"},
        {"{a.x, b}", "b", "b", "b"},        {"{a.x, b}", "(root)", "a.x", "-"}, {"{a}", "a.x", "a", "a"},
        {"{(root)}", "a.y", "(root)", "(root)"}, {"{b}", "a", "-", "-"},       {"{}", "a", "-", "-"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mMask) + " at " + c.mPath);
        const Mask lMask = M("SAB", c.mMask);
        const TypePath lPath = Path("SAB", c.mPath);
        const auto lFound = lMask.Find(lPath);
        const auto lCovering = lMask.FindCovering(lPath);
        // An end position has no entry to read, so it is turned into "-" before the path is
        // touched.
        EXPECT_EQ(lFound == lMask.end() ? "-" : PathText(lFound->first), c.mFound);
        EXPECT_EQ(lCovering == lMask.end() ? "-" : PathText(lCovering->first), c.mCovering);
        // Contains agrees with Find and not with FindCovering: {a.x, b} "contains" a although a.y
        // is missing. Use FindCovering to ask whether a path is covered completely.
        EXPECT_EQ(lMask.Contains(lPath), std::string(c.mFound) != "-");
    }
}

TEST_F(MaskTest, ExpandSplitsOneLevelAndMovesToTheFirstChildInMaskOrder) {
    // Shape declares pos, pts, id; in mask order id comes first.
    Mask lShape(T("Shape"), true);
    // The position is passed in and changed. Expand replaces the entry it points at by that
    // entry's children, so the position is moved to the first child to stay usable.
    auto lPosition = lShape.begin();
    EXPECT_TRUE(lShape.Expand(lPosition));
    EXPECT_EQ(MaskText(lShape), "{id, pos, pts}");
    EXPECT_EQ(PathText(lPosition->first), "id");
    lPosition = lShape.Find(P("Shape", "pts"));
    EXPECT_TRUE(lShape.Expand(lPosition));
    EXPECT_EQ(MaskText(lShape), "{id, pos, pts[0], pts[1], pts[2], pts[3]}");
    EXPECT_EQ(PathText(lPosition->first), "pts[0]");

    // No elements: false and nothing changed.
    lPosition = lShape.begin();
    EXPECT_FALSE(lShape.Expand(lPosition));
    EXPECT_EQ(PathText(lPosition->first), "id");
    // Still id, pos and the four elements of pts: 1 + 1 + 4 = 6.
    EXPECT_EQ(lShape.size(), 6u);

    // A dynamic array pointer has one element.
    Mask lFloats(T("Floats"), true);
    lPosition = lFloats.begin();
    EXPECT_TRUE(lFloats.Expand(lPosition));
    EXPECT_EQ(MaskText(lFloats), "{[0]}");

    // The item is copied into every child.
    IntMask lItems = I("SAB", "{(root):4}");
    auto lItemPosition = lItems.begin();
    EXPECT_TRUE(lItems.Expand(lItemPosition));
    EXPECT_EQ(MaskText(lItems), "{a:4, b:4}");
}

// Removing part of an entry splits it on the way down. For {(root)} without a.x, the root becomes
// a and b, a becomes a.x and a.y, and dropping a.x leaves {a.y, b}. The answer says whether
// anything covered was taken away; a path the mask does not touch leaves it unchanged.
TEST_F(MaskTest, Remove) {
    struct Case {
        const char* mMask;
        const char* mPath;
        const char* mResult;
        bool mAnswer;
    };
    const Case kCases[] = {
        {"{(root)}", "(root)", "{}", true},
        {"{(root)}", "a", "{b}", true},
        {"{(root)}", "a.x", "{a.y, b}", true},
        {"{a.x, a.y, b}", "a", "{b}", true},
        {"{a, b}", "a", "{b}", true},
        {"{a.x, b}", "(root)", "{}", true},
        {"{a}", "b", "{a}", false},
        {"{a.x}", "a.y", "{a.x}", false},
        {"{}", "a", "{}", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mMask) + " remove " + c.mPath);
        Mask lMask = M("SAB", c.mMask);
        EXPECT_EQ(lMask.Remove(Path("SAB", c.mPath)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

TEST_F(MaskTest, Subtract) {
    const TwoMaskCase kCases[] = {
        {"SAB", "{(root)}", "{a}", "{b}", true},
        {"SAB", "{(root)}", "{a.x}", "{a.y, b}", true},
        {"SAB", "{a, b}", "{a.x}", "{a.y, b}", true},
        {"SAB", "{a.x}", "{a}", "{}", true},
        {"SAB", "{a.x, a.y, b}", "{a, b}", "{}", true},
        {"SAB", "{a.x, a.y, b}", "{b}", "{a.x, a.y}", true},
        {"SAB", "{(root)}", "{(root)}", "{}", true},
        {"SAB", "{a.x, b}", "{a.y}", "{a.x, b}", false},
        {"SAB", "{b}", "{a}", "{b}", false},
        {"SAB", "{}", "{a}", "{}", false},
        {"SAB", "{a}", "{}", "{a}", false},
        {"Shape", "{pts}", "{pts[1].y, pts[2]}", "{pts[0], pts[1].x, pts[3]}", true},
    };
    for (const TwoMaskCase& c : kCases) {
        SCOPED_TRACE(std::string(c.mThis) + " - " + c.mOther);
        Mask lMask = M(c.mType, c.mThis);
        EXPECT_EQ(lMask.Subtract(M(c.mType, c.mOther)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

// For masks without items the answer says whether the covered region grew, not whether the entries
// changed. Merging a into {(root)} splits the root into {a, b} and still answers false, so a
// caller must not take false to mean that positions or entry counts are as before.
TEST_F(MaskTest, Merge) {
    const TwoMaskCase kCases[] = {
        // The entries inside the other's path stay; the rest of it is covered beside them.
        {"SAB", "{a}", "{(root)}", "{a, b}", true},
        {"SAB", "{a.x, b}", "{a}", "{a.x, a.y, b}", true},
        {"Shape", "{pts[2].x}", "{pts}", "{pts[0], pts[1], pts[2].x, pts[2].y, pts[3]}", true},
        // Already covered, only more finely: no change.
        {"SAB", "{a.x, a.y, b}", "{(root)}", "{a.x, a.y, b}", false},
        // An entry containing the other's path is split; nothing is added.
        {"SAB", "{(root)}", "{a}", "{a, b}", false},
        {"SAB", "{a}", "{b}", "{a, b}", true},
        {"SAB", "{b}", "{a.x}", "{a.x, b}", true},
        {"SAB", "{a.x}", "{a.y, b}", "{a.x, a.y, b}", true},
        {"SAB", "{a}", "{a}", "{a}", false},
        {"SAB", "{}", "{a}", "{a}", true},
        {"SAB", "{a}", "{}", "{a}", false},
    };
    for (const TwoMaskCase& c : kCases) {
        SCOPED_TRACE(std::string(c.mThis) + " + " + c.mOther);
        Mask lMask = M(c.mType, c.mThis);
        EXPECT_EQ(lMask.Merge(M(c.mType, c.mOther)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

TEST_F(MaskTest, MergeTakesAMaskOfADerivedType) {
    Mask lBase(T("Base"));
    // Derived IsA Base, so its mask may go into a mask of Base. The opposite direction is refused,
    // since Base is neither the same type nor derived from Derived.
    EXPECT_TRUE(lBase.Merge(Mask(T("Derived"), true)));
    EXPECT_TRUE(lBase.IsWhole());
    Mask lDerived(T("Derived"));
    ExpectRuntimeError([&] { lDerived.Merge(Mask(T("Base"), true)); },
                       "in_rOther.GetType() == GetType() || in_rOther.GetType().IsA( GetType() )");
}

// Nesting counts in both directions: a.x meets a whichever side it is on. An empty mask meets
// nothing.
TEST_F(MaskTest, Intersects) {
    struct Case {
        const char* mThis;
        const char* mOther;
        bool mAnswer;
    };
    const Case kCases[] = {
        {"{a.x}", "{a}", true},      {"{a}", "{a.x}", true},       {"{a}", "{b}", false},
        {"{(root)}", "{b}", true},   {"{a.x}", "{a.y, b}", false}, {"{a.y}", "{a.x, a.y}", true},
        {"{a.x, b}", "{a.y}", false}, {"{}", "{a}", false},         {"{a}", "{}", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mThis) + " with " + c.mOther);
        EXPECT_EQ(M("SAB", c.mThis).Intersects(M("SAB", c.mOther)), c.mAnswer);
    }
}

// The answer says whether part of mOther was cut away, not whether this mask grew. {a.x} within
// {a} fits completely and answers false although a.x is added; {a} within {a.x} loses a.y and
// answers true.
TEST_F(MaskTest, AddIntersection) {
    struct Case {
        const char* mThis;
        const char* mOther;
        const char* mMask;
        const char* mResult;
        bool mAnswer;
    };
    const Case kCases[] = {
        {"{}", "{a.x}", "{a}", "{a.x}", false},
        {"{}", "{a}", "{a.x}", "{a.x}", true},
        // a is passed over before b; c, after the mask's last entry, does not count.
        {"{}", "{a, c}", "{b}", "{}", true},
        {"{}", "{c}", "{b}", "{}", false},
        {"{}", "{(root)}", "{a.y, c}", "{a.y, c}", true},
        {"{}", "{a, b, c}", "{a, b, c}", "{a, b, c}", false},
        {"{}", "{b}", "{}", "{}", false},
        // Into a mask that already has entries: the region is added, nothing nests.
        {"{b}", "{a.x}", "{a}", "{a.x, b}", false},
        {"{a}", "{a.x}", "{(root)}", "{a}", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mThis) + " + " + c.mOther + " within " + c.mMask);
        Mask lMask = M("SABC", c.mThis);
        // What lies behind the last entry of the limiting mask is dropped without being reported,
        // so false does not prove that the whole of mOther was kept.
        EXPECT_EQ(lMask.AddIntersection(M("SABC", c.mOther), M("SABC", c.mMask)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

// Answers by the same rule as AddIntersection, so false does not mean unchanged: {a} within {}
// loses its only entry and still answers false, because an empty mask has no entry for a to be
// passed over before. Callers that need to know about a change must compare the masks.
TEST_F(MaskTest, IntersectWith) {
    const TwoMaskCase kCases[] = {
        {"SAB", "{(root)}", "{a.x, b}", "{a.x, b}", true},
        {"SAB", "{a.x, b}", "{(root)}", "{a.x, b}", false},
        {"SAB", "{a}", "{b}", "{}", true},
        // b lies after the mask's last entry: dropped without counting.
        {"SAB", "{a.x, b}", "{a}", "{a.x}", false},
        {"SAB", "{a}", "{}", "{}", false},
    };
    for (const TwoMaskCase& c : kCases) {
        SCOPED_TRACE(std::string(c.mThis) + " within " + c.mOther);
        Mask lMask = M(c.mType, c.mThis);
        EXPECT_EQ(lMask.IntersectWith(M(c.mType, c.mOther)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

// The part of mOther below mFrom is added below mTo: with a to c, a.x becomes c.x. True means that
// mOther had something outside mFrom. Unlike AddIntersection, this counts entries behind the path
// too: {a.x, b} copied from a answers true because of b, and {b} answers true although nothing is
// copied.
TEST_F(MaskTest, CopySubMaskAndAddPortion) {
    struct Case {
        const char* mThis;
        const char* mOther;
        const char* mFrom;
        const char* mTo;
        const char* mResult;
        bool mAnswer;
    };
    const Case kCases[] = {
        // c is an Int32: the copied x keeps Vec2's element.
        {"{}", "{a.x, b}", "a", "c", "{c.x}", true},
        {"{}", "{(root)}", "a", "c", "{c}", true},
        {"{}", "{a}", "a", "a", "{a}", false},
        {"{}", "{a, b}", "a", "c", "{c}", true},
        {"{}", "{a.x, a.y}", "a", "a", "{a.x, a.y}", false},
        {"{}", "{a.x, a.y}", "a", "c", "{c.x, c.y}", false},
        {"{}", "{a.x}", "(root)", "(root)", "{a.x}", false},
        {"{}", "{b}", "a", "c", "{}", true},
        {"{}", "{}", "a", "c", "{}", false},
        // Into a mask that already covers the target.
        {"{c}", "{a.x}", "a", "c", "{c}", false},
        {"{b}", "{a.x, c}", "a", "a", "{a.x, b}", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mOther) + " from " + c.mFrom + " to " + c.mTo);
        Mask lMask = M("SABC", c.mThis);
        EXPECT_EQ(lMask.CopySubMask(M("SABC", c.mOther), Path("SABC", c.mFrom), Path("SABC", c.mTo)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
        // With equal source and target paths the copy is the same as AddPortion, so these rows are
        // run again through it on a fresh mask and must give the same result and answer. One side
        // is made a std::string because comparing two char pointers would compare addresses.
        if (std::string(c.mFrom) == c.mTo) {
            Mask lPortion = M("SABC", c.mThis);
            EXPECT_EQ(lPortion.AddPortion(M("SABC", c.mOther), Path("SABC", c.mFrom)), c.mAnswer);
            EXPECT_EQ(MaskText(lPortion), c.mResult);
        }
    }
}

// The mask is cut down in place to what it covers below the path, splitting an entry that is
// larger: {a} kept to a.x becomes {a.x}. Here the answer does match a change of the mask,
// including {b} kept to a, which becomes empty.
TEST_F(MaskTest, KeepPortion) {
    struct Case {
        const char* mMask;
        const char* mPath;
        const char* mResult;
        bool mAnswer;
    };
    const Case kCases[] = {
        {"{a.x, b}", "a", "{a.x}", true}, {"{(root)}", "a", "{a}", true}, {"{a}", "a", "{a}", false},
        {"{a}", "a.x", "{a.x}", true},    {"{b}", "a", "{}", true},       {"{}", "a", "{}", false},
        {"{a.x, a.y}", "a", "{a.x, a.y}", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mMask) + " keep " + c.mPath);
        Mask lMask = M("SAB", c.mMask);
        EXPECT_EQ(Mask::KeepPortion(lMask, Path("SAB", c.mPath)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
        // The type survives even when no entry does.
        EXPECT_TRUE(lMask.GetType() == T("SAB"));
    }
}

// Siblings fold into their parent when each element of the parent is present, and folding goes on
// upwards within one call. In the long Shape row, pts[3].x and pts[3].y give pts[3], the four
// elements give pts, pos.x and pos.y give pos, and id, pos and pts give the root. In SABC, {a.x,
// a.y, b} stops at {a, b} because c is missing.
TEST_F(MaskTest, Simplify) {
    struct Case {
        const char* mType;
        const char* mMask;
        const char* mResult;
        bool mAnswer;
    };
    const Case kCases[] = {
        {"SAB", "{a, b}", "{(root)}", true},
        // a.x and a.y fold into a, then a and b into the root.
        {"SAB", "{a.x, a.y, b}", "{(root)}", true},
        {"SAB", "{a.x, a.y}", "{a}", true},
        {"SAB", "{a.x, b}", "{a.x, b}", false},
        {"SAB", "{(root)}", "{(root)}", false},
        {"SAB", "{}", "{}", false},
        {"SABC", "{a.x, a.y, b}", "{a, b}", true},
        {"Shape", "{pts[0], pts[1], pts[2], pts[3]}", "{pts}", true},
        {"Shape", "{pts[0].x, pts[0].y, pts[1]}", "{pts[0], pts[1]}", true},
        {"Shape", "{id, pos.x, pos.y, pts[0], pts[1], pts[2], pts[3].x, pts[3].y}", "{(root)}", true},
        {"Floats", "{[0]}", "{(root)}", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.mType) + " " + c.mMask);
        Mask lMask = M(c.mType, c.mMask);
        EXPECT_EQ(lMask.Simplify(), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

TEST_F(MaskTest, WholeMinusAThenSimplifyGivesTheWholeAgain) {
    Mask lMask(T("SAB"), true);
    EXPECT_TRUE(lMask.Subtract(M("SAB", "{a}")));
    EXPECT_EQ(MaskText(lMask), "{b}");
    lMask.Add(P("SAB", "a"));
    // Adding a beside b leaves two entries that cover everything but are not the root, so IsWhole
    // needs the fold first.
    EXPECT_TRUE(lMask.Simplify());
    EXPECT_TRUE(lMask.IsWhole());
}

TEST_F(MaskTest, SplittingAnEntryWithoutElementsRaisesFalse) {
    const TypePath lBelow = BelowElementless();
    ASSERT_EQ(lBelow.ToString(), "b.x");
    Mask lMask = M("SAB", "{b}");
    // b would have to be split to take b.x out of it, but an Int32 has no elements to split into.
    // The text is the literal condition of the failed check.
    ExpectRuntimeError([&] { lMask.Remove(lBelow); }, "false");
    Mask lOther(T("SAB"));
    // Add takes the path without checking it against the type, so the failure shows up later, in
    // the operation that has to split.
    lOther.Add(lBelow);
    ExpectRuntimeError([&] { M("SAB", "{b}").Subtract(lOther); }, "false");
    ExpectRuntimeError([&] { M("SAB", "{b}").Merge(lOther); }, "false");
}

TEST_F(MaskTest, SimplifyRaisesWhenAParentHasAnUndefinedType) {
    // Handle is a simple type: the types reached through its members are undefined.
    Mask lMask(T("Holder"));
    // The entry is h.lo.x, whose parent is h.lo. Folding needs the parent's type to know its
    // elements, and that type is undefined here.
    lMask.Add(P("Holder", "h.lo") + &T("Vec2").GetMember(0));
    ExpectRuntimeError([&] { lMask.Simplify(); }, "lType.IsDefined()");
    // The members of a simple type themselves still fold.
    Mask lHandle = M("Holder", "{h.hi, h.lo}");
    // Here the parent is h itself, whose type is defined, so its two members can be counted and
    // folded.
    EXPECT_TRUE(lHandle.Simplify());
    EXPECT_EQ(MaskText(lHandle), "{h}");
}

TEST_F(MaskTest, EveryOperationOnAnUndefinedTypeRaises) {
    const Type lSAB = T("SAB");
    const TypePath lA = P("SAB", "a");
    // Its type is defined and so differs from the undefined one as well. The expected text
    // therefore also shows that the check of mType comes before the comparison of the two types.
    const Mask lOther(lSAB, true);
    const std::vector<std::pair<const char*, std::function<void(Mask&)>>> kOperations = {
        {"Clear", [](Mask& m) { m.Clear(); }},
        {"Reset", [](Mask& m) { m.Reset(Type()); }},
        {"SetWhole", [](Mask& m) { m.SetWhole(); }},
        {"ResetWhole", [](Mask& m) { m.ResetWhole(Type()); }},
        {"Swap", [](Mask& m) { Mask lPeer; m.Swap(lPeer); }},
        {"empty", [](Mask& m) { (void)m.empty(); }},
        {"IsWhole", [](Mask& m) { (void)m.IsWhole(); }},
        {"Add", [&](Mask& m) { m.Add(lA); }},
        {"AddAll", [&](Mask& m) { m.AddAll(lOther); }},
        {"AddAll item", [&](Mask& m) { m.AddAll(lOther, {}); }},
        {"Find", [&](Mask& m) { m.Find(lA); }},
        {"FindCovering", [&](Mask& m) { m.FindCovering(lA); }},
        {"Contains", [&](Mask& m) { (void)m.Contains(lA); }},
        {"Expand", [](Mask& m) { auto lPosition = m.begin(); m.Expand(lPosition); }},
        {"Remove", [&](Mask& m) { m.Remove(lA); }},
        {"Subtract", [&](Mask& m) { m.Subtract(lOther); }},
        {"Intersects", [&](Mask& m) { (void)m.Intersects(lOther); }},
        {"AddIntersection", [&](Mask& m) { m.AddIntersection(lOther, lOther); }},
        {"IntersectWith", [&](Mask& m) { m.IntersectWith(lOther); }},
        {"Merge", [&](Mask& m) { m.Merge(lOther); }},
        {"Simplify", [](Mask& m) { m.Simplify(); }},
        {"CopySubMask", [&](Mask& m) { m.CopySubMask(lOther, lA, lA); }},
        {"AddPortion", [&](Mask& m) { m.AddPortion(lOther, lA); }},
        {"KeepPortion", [&](Mask& m) { Mask::KeepPortion(m, lA); }},
    };
    // Each operation gets a mask of its own, so one that changed entries before raising could not
    // influence the next.
    for (const auto& lCase : kOperations) {
        SCOPED_TRACE(lCase.first);
        // Whole, so that Expand has an entry to work on.
        Mask lMask(Type(), true);
        ExpectRuntimeError([&] { lCase.second(lMask); }, "mType.IsDefined()");
    }
    // Construction, copying and SetType work without a type.
    Mask lMask(Type(), true);
    Mask lCopy = lMask;
    // Giving the copy a type is enough to make it usable: IsWhole raised without one and now
    // answers, with the root entry kept from construction.
    lCopy.SetType(lSAB);
    EXPECT_TRUE(lCopy.IsWhole());
}

TEST_F(MaskTest, OperationsOnMasksOfDifferentTypesRaise) {
    Mask lMask(T("SAB"), true);
    const Mask lOther(T("SABC"), true);
    const Mask lSame(T("SAB"), true);
    ExpectRuntimeError([&] { lMask.Subtract(lOther); }, "in_rMask.GetType() == GetType()");
    ExpectRuntimeError([&] { (void)lMask.Intersects(lOther); }, "in_rOther.GetType() == GetType()");
    Mask lPeer(T("SABC"));
    ExpectRuntimeError([&] { lMask.Swap(lPeer); }, "in_rOther.GetType() == GetType()");
    // IntersectWith raises the same text as AddIntersection, with the mask itself in the role of
    // in_rOther.
    const char* kIntersection = "in_rOther.GetType() == GetType() && in_rOther.GetType() == in_rMask.GetType()";
    ExpectRuntimeError([&] { lMask.AddIntersection(lOther, lOther); }, kIntersection);
    // The first mask passes its half of the condition and the second fails the other half, so both
    // arguments are shown to be checked.
    ExpectRuntimeError([&] { lMask.AddIntersection(lSame, lOther); }, kIntersection);
    ExpectRuntimeError([&] { lMask.IntersectWith(lOther); }, kIntersection);
    ExpectRuntimeError([&] { lMask.Merge(lOther); },
                       "in_rOther.GetType() == GetType() || in_rOther.GetType().IsA( GetType() )");
    // A failed check leaves the mask as it was.
    EXPECT_TRUE(lMask.IsWhole());
}

// Each call here passes the mask as its own argument, so the operation reads entries from the
// object it is changing. An implementation that edits while iterating over the argument can lose
// its position or see its own additions; these cases guard against that.
TEST_F(MaskTest, OperationsWithTheMaskItself) {
    Mask lMask = M("SAB", "{a.x, b}");
    EXPECT_FALSE(lMask.Merge(lMask));
    EXPECT_EQ(MaskText(lMask), "{a.x, b}");
    EXPECT_TRUE(lMask.Intersects(lMask));
    lMask.AddAll(lMask);
    EXPECT_EQ(MaskText(lMask), "{a.x, b}");
    // The answer is true although no path is new. Together with the false for an empty argument in
    // the next test, it must not be read as "the mask changed".
    EXPECT_TRUE(lMask.AddAll(lMask, {}));
    EXPECT_EQ(MaskText(lMask), "{a.x, b}");
    EXPECT_FALSE(lMask.IntersectWith(lMask));
    EXPECT_EQ(MaskText(lMask), "{a.x, b}");
    // b lies behind a, the last entry of the limiting mask, and is therefore not reported as cut.
    EXPECT_FALSE(lMask.AddIntersection(lMask, M("SAB", "{a}")));
    EXPECT_EQ(MaskText(lMask), "{a.x, b}");
    Mask lWithin = M("SAB", "{a}");
    EXPECT_FALSE(lWithin.AddIntersection(M("SAB", "{a.x, b}"), lWithin));
    EXPECT_EQ(MaskText(lWithin), "{a}");
    EXPECT_TRUE(lMask.Subtract(lMask));
    EXPECT_EQ(MaskText(lMask), "{}");
    // The mask is empty by now, so there is no overlap left to report.
    EXPECT_FALSE(lMask.Subtract(lMask));
    EXPECT_FALSE(lMask.Intersects(lMask));

    Mask lCopySource = M("SABC", "{a.x, b}");
    // Source and target are the same object: a.x is read from it while c.x is added to it. True
    // comes from b, which lies outside a.
    EXPECT_TRUE(lCopySource.CopySubMask(lCopySource, P("SABC", "a"), P("SABC", "c")));
    EXPECT_EQ(MaskText(lCopySource), "{a.x, b, c.x}");
    // Nothing is added, since b is already there; true again reports the entries outside b, a.x
    // and c.x.
    EXPECT_TRUE(lCopySource.AddPortion(lCopySource, P("SABC", "b")));
    EXPECT_EQ(MaskText(lCopySource), "{a.x, b, c.x}");
}

// The added path is split around what is present: adding a to {a.x} brings in a.y alone. In the
// opposite case an entry that covers the added path is left in one piece, so the whole mask stays
// whole, where Merge would split it.
TEST_F(MaskTest, AddAllKeepsPathsApart) {
    Mask lMask = M("SAB", "{a.x}");
    lMask.AddAll(M("SAB", "{a}"));
    EXPECT_EQ(MaskText(lMask), "{a.x, a.y}");
    lMask.AddAll(M("SAB", "{a.y, b}"));
    EXPECT_EQ(MaskText(lMask), "{a.x, a.y, b}");
    Mask lWhole(T("SAB"), true);
    lWhole.AddAll(M("SAB", "{a.x}"));
    EXPECT_TRUE(lWhole.IsWhole());

    // This mask's items stay where it already has entries.
    IntMask lItems = I("SAB", "{a.x:1}");
    // The root with item 2 is broken up around a.x, giving a.y and b the item 2, while a.x keeps
    // its 1. The items are not combined as in Merge.
    lItems.AddAll(I("SAB", "{(root):2}"));
    EXPECT_EQ(MaskText(lItems), "{a.x:1, a.y:2, b:2}");
    IntMask lOneItem = I("SAB", "{a.x:1}");
    // This form takes the paths from the mask and the item from the second argument, so 7 and 8
    // are ignored and both new entries get 5.
    EXPECT_TRUE(lOneItem.AddAll(I("SAB", "{a.y:7, b:8}"), 5));
    EXPECT_EQ(MaskText(lOneItem), "{a.x:1, a.y:5, b:5}");
    EXPECT_FALSE(lOneItem.AddAll(IntMask(T("SAB")), 5));
}

TEST_F(MaskTest, PayloadItemsTravelWithTheirEntries) {
    IntMask lRemoved = I("SAB", "{(root):3}");
    // Each split hands the item down: root:3 becomes a:3 and b:3, a:3 becomes a.x:3 and a.y:3, and
    // then a.x is dropped.
    EXPECT_TRUE(lRemoved.Remove(P("SAB", "a.x")));
    EXPECT_EQ(MaskText(lRemoved), "{a.y:3, b:3}");

    IntMask lSubtracted = I("SAB", "{(root):3}");
    // The subtracted mask contributes its paths alone; its item 9 has no effect.
    EXPECT_TRUE(lSubtracted.Subtract(I("SAB", "{a:9}")));
    EXPECT_EQ(MaskText(lSubtracted), "{b:3}");

    IntMask lIntersection(T("SAB"));
    // Items come from the first argument and the limits from the second: a:7 cut down to a.x keeps
    // 7, and the limiting mask's 1s are not used. True because a.y was cut off.
    EXPECT_TRUE(lIntersection.AddIntersection(I("SAB", "{a:7, b:2}"), I("SAB", "{a.x:1, b:1}")));
    EXPECT_EQ(MaskText(lIntersection), "{a.x:7, b:2}");

    IntMask lCopy(T("SABC"));
    EXPECT_TRUE(lCopy.CopySubMask(I("SABC", "{a.x:1, a.y:2, b:3}"), P("SABC", "a"), P("SABC", "c")));
    EXPECT_EQ(MaskText(lCopy), "{c.x:1, c.y:2}");
    IntMask lWholeCopy(T("SABC"));
    // The root covers a, so the target c gets one entry with the root's item 6.
    EXPECT_TRUE(lWholeCopy.CopySubMask(I("SABC", "{(root):6}"), P("SABC", "a"), P("SABC", "c")));
    EXPECT_EQ(MaskText(lWholeCopy), "{c:6}");
}

// Where entries meet, the finer paths win and the items are combined. {(root):1} with {a:4} splits
// into a:1 and b:1, then a takes 4. The answer is true when the region grew or a combined item
// changed, so {(root):4} with {a:1} answers false even though it was split.
TEST_F(MaskTest, PayloadMergeCombinesItemsWhereEntriesMeet) {
    const TwoMaskCase kCases[] = {
        {"SAB", "{a:1}", "{(root):2}", "{a:2, b:2}", true},
        {"SAB", "{a:5}", "{(root):2}", "{a:5, b:2}", true},
        {"SAB", "{(root):1}", "{a:4}", "{a:4, b:1}", true},
        {"SAB", "{(root):4}", "{a:1}", "{a:4, b:4}", false},
        {"SAB", "{a:1}", "{a:3}", "{a:3}", true},
        {"SAB", "{a:2, b:2}", "{a:2, b:2}", "{a:2, b:2}", false},
        {"SAB", "{a.x:1, b:6}", "{a:3, b:2}", "{a.x:3, a.y:3, b:6}", true},
        {"SAB", "{a.x:3, a.y:2, b:2}", "{(root):2}", "{a.x:3, a.y:2, b:2}", false},
        {"SAB", "{a.x:3, a.y:1, b:2}", "{(root):2}", "{a.x:3, a.y:2, b:2}", true},
    };
    for (const TwoMaskCase& c : kCases) {
        SCOPED_TRACE(std::string(c.mThis) + " + " + c.mOther);
        IntMask lMask = I(c.mType, c.mThis);
        EXPECT_EQ(lMask.Merge(I(c.mType, c.mOther)), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

// Items must be equal at each level. With a.x:1, a.y:1 and b:2 the first fold gives a:1, and the
// second stops because 1 and 2 differ.
TEST_F(MaskTest, PayloadSimplifyFoldsOnlyEqualItems) {
    struct Case {
        const char* mMask;
        const char* mResult;
        bool mAnswer;
    };
    const Case kCases[] = {
        {"{a.x:1, a.y:1, b:1}", "{(root):1}", true},
        {"{a.x:1, a.y:1, b:2}", "{a:1, b:2}", true},
        {"{a.x:1, a.y:2, b:1}", "{a.x:1, a.y:2, b:1}", false},
        {"{a:3, b:3}", "{(root):3}", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mMask);
        IntMask lMask = I("SAB", c.mMask);
        EXPECT_EQ(lMask.Simplify(), c.mAnswer);
        EXPECT_EQ(MaskText(lMask), c.mResult);
    }
}

// Interned sets as items: union where entries meet, equal contents fold.
struct SetRules {
    static bool Combine(SharedSortedSet<int>& io_rItem, const SharedSortedSet<int>& in_rOther) {
        // Passes on whether the set gained elements, which lets a repeated mask Merge answer
        // false.
        return io_rItem.Merge(in_rOther);
    }
    static bool AreEqual(const SharedSortedSet<int>& in_rA, const SharedSortedSet<int>& in_rB) { return in_rA == in_rB; }
};
using SetMask = MaskT<SharedSortedSet<int>, SetRules>;

// Elements are written without a separator, so "a:12" means the set of 1 and 2, not the number
// twelve. This stays readable for single-digit elements.
std::string SetMaskText(const SetMask& in_rMask) {
    std::string lText = "{";
    for (const auto& lEntry : in_rMask) {
        if (lText.size() > 1)
            lText += ", ";
        lText += PathText(lEntry.first) + ":";
        for (int lElement : lEntry.second)
            lText += std::to_string(lElement);
    }
    return lText + "}";
}

TEST_F(MaskTest, CountedItemsAreSharedMergedAndReleased) {
    SharedSortedSetPool<int> lPool;
    {
        const SharedSortedSet<int> lOne(&lPool, 1);
        const SharedSortedSet<int> lTwo(&lPool, 2);
        SetMask lMask(T("SAB"));
        lMask.Add(P("SAB", "a.x"), lOne);
        // The third argument becomes the item of the root entry, so lOther covers the whole type
        // with the set {2}.
        SetMask lOther(T("SAB"), true, lTwo);
        EXPECT_TRUE(lMask.Merge(lOther));
        // a.x had {1} and is united with {2}; a.y and b were not covered and take {2} as it is.
        EXPECT_EQ(SetMaskText(lMask), "{a.x:12, a.y:2, b:2}");
        EXPECT_FALSE(lMask.Merge(lOther));
        // a.x holds {1, 2} and a.y holds {2}, so the two cannot fold yet.
        EXPECT_FALSE(lMask.Simplify());
        // The item is changed in place through the position. a.y now equals a.x in content, so
        // they fold into a, while b still differs and keeps the root from forming.
        lMask.Find(P("SAB", "a.y"))->second.Merge(lOne);
        EXPECT_TRUE(lMask.Simplify());
        EXPECT_EQ(SetMaskText(lMask), "{a:12, b:2}");
        SetMask lCopy(T("SAB"));
        EXPECT_TRUE(lCopy.CopySubMask(lMask, P("SAB", "a"), P("SAB", "b")));
        EXPECT_EQ(SetMaskText(lCopy), "{b:12}");
        EXPECT_TRUE(lMask.Remove(P("SAB", "a")));
        // Three distinct contents are still held: {1} by lOne, {2} by lTwo and the entry b, and
        // {1, 2} by lCopy, although lMask has dropped its entry for it. Equal contents count once
        // however many holders they have.
        EXPECT_EQ(lPool.GetBodyCount(), 3u);
    }
    // The inner block ends first, so the sets and masks are destroyed and must have given back
    // their bodies. The pool is declared outside the block because they refer to it until then.
    EXPECT_EQ(lPool.GetBodyCount(), 0u);
}

// Masks over Shape checked against their regions: the sets of leaf paths they cover.
class MaskRegionTest : public MaskTest {
protected:
    // The fixture's own set-up runs before T is used, and mType is set before CollectPaths, which
    // reads it to look up subtypes.
    void SetUp() override {
        MaskTest::SetUp();
        mType = T("Shape");
        CollectPaths(TypePath::kRootPath);
    }

    // Walks the type depth first. Each path, the root included, goes into mPaths, and those whose
    // type has no elements also go into mLeaves: id is a leaf, pos is not.
    void CollectPaths(const TypePath& in_rPath) {
        mPaths.push_back(in_rPath);
        const auto& lElements = mType.GetSubType(in_rPath)->GetElements();
        if (lElements.empty())
            mLeaves.push_back(in_rPath);
        // The element is bound by reference because its address becomes a step of the path; the
        // address of a loop copy would dangle once the iteration ends.
        for (const auto& lElement : lElements)
            CollectPaths(in_rPath + &lElement);
    }

    // Random paths that do not nest, each either added whole or left out.
    Mask RandomMask(std::mt19937& io_rRandom) {
        Mask lMask(mType);
        // Zero tries give an empty mask, and drawing the root first gives a whole one, since
        // everything drawn later overlaps it. Both extremes can thus turn up among the rounds.
        const int lTries = std::uniform_int_distribution<int>(0, 10)(io_rRandom);
        for (int i = 0; i < lTries; ++i) {
            // The distribution includes both ends, hence size() - 1. The root is collected first,
            // so the list is not empty here.
            const TypePath& lPath = mPaths[std::uniform_int_distribution<std::size_t>(0, mPaths.size() - 1)(io_rRandom)];
            // The overlap test has to be done here because Add would accept a nested path.
            bool lFree = true;
            for (const auto& lEntry : lMask)
                lFree = lFree && !lEntry.first.Overlaps(lPath);
            if (lFree)
                lMask.Add(lPath);
        }
        return lMask;
    }

    // Iterates and compares prefixes without using the mask's search or set operations, so the
    // expected regions do not depend on the code under test. Two masks with different entries but
    // the same coverage give equal regions, as {pos} and {pos.x, pos.y} do.
    std::set<std::string> Region(const Mask& in_rMask) const {
        std::set<std::string> lRegion;
        for (const TypePath& lLeaf : mLeaves)
            for (const auto& lEntry : in_rMask)
                if (lEntry.first.IsPrefixOf(lLeaf))
                    lRegion.insert(lLeaf.ToString());
        return lRegion;
    }

    static void ExpectPathsApart(const Mask& in_rMask) {
        // lB starts behind lA, so each pair is looked at once and no entry is compared with
        // itself.
        for (auto lA = in_rMask.begin(); lA != in_rMask.end(); ++lA)
            for (auto lB = std::next(lA); lB != in_rMask.end(); ++lB)
                EXPECT_FALSE(lA->first.Overlaps(lB->first)) << MaskText(in_rMask);
    }

    Type mType;
    std::vector<TypePath> mPaths;
    std::vector<TypePath> mLeaves;
};

std::set<std::string> Minus(const std::set<std::string>& in_rA, const std::set<std::string>& in_rB) {
    std::set<std::string> lResult;
    for (const std::string& lLeaf : in_rA)
        if (in_rB.count(lLeaf) == 0)
            lResult.insert(lLeaf);
    return lResult;
}

TEST_F(MaskRegionTest, TwoMaskOperationsComputeRegionsAndKeepPathsApart) {
    // The fixed seed repeats the same engine sequence on each run, but standard libraries may draw
    // different numbers from it. The trace in the loop therefore prints both masks.
    std::mt19937 lRandom(20240611);
    for (int lRound = 0; lRound < 400; ++lRound) {
        const Mask lA = RandomMask(lRandom);
        const Mask lB = RandomMask(lRandom);
        SCOPED_TRACE(MaskText(lA) + " and " + MaskText(lB));
        const std::set<std::string> lRegionA = Region(lA);
        const std::set<std::string> lRegionB = Region(lB);
        const std::set<std::string> lOnlyA = Minus(lRegionA, lRegionB);
        // What remains of A after taking away the part found in A alone is the common part. With A
        // covering pos.x and id and B covering id, lOnlyA is pos.x and lBoth is id.
        const std::set<std::string> lBoth = Minus(lRegionA, lOnlyA);
        std::set<std::string> lUnion = lRegionA;
        lUnion.insert(lRegionB.begin(), lRegionB.end());

        EXPECT_EQ(lA.Intersects(lB), !lBoth.empty());

        Mask lSubtracted = lA;
        EXPECT_EQ(lSubtracted.Subtract(lB), !lBoth.empty());
        EXPECT_EQ(Region(lSubtracted), lOnlyA);
        ExpectPathsApart(lSubtracted);

        Mask lMerged = lA;
        // Compared by region, because a merge may split entries without growing and must then
        // answer false.
        EXPECT_EQ(lMerged.Merge(lB), lUnion != lRegionA);
        EXPECT_EQ(Region(lMerged), lUnion);
        ExpectPathsApart(lMerged);

        Mask lAdded = lA;
        lAdded.AddAll(lB);
        EXPECT_EQ(Region(lAdded), lUnion);
        ExpectPathsApart(lAdded);

        Mask lIntersected = lA;
        // The answer is left out of the check, since it does not report what is dropped behind the
        // last entry of lB.
        lIntersected.IntersectWith(lB);
        EXPECT_EQ(Region(lIntersected), lBoth);
        ExpectPathsApart(lIntersected);

        Mask lAccumulated = lB;
        // Adds the common part of A and B to B, which covers it already, so the region must not
        // change.
        lAccumulated.AddIntersection(lA, lB);
        EXPECT_EQ(Region(lAccumulated), lRegionB);
        ExpectPathsApart(lAccumulated);

        Mask lSimplified = lMerged;
        lSimplified.Simplify();
        EXPECT_EQ(Region(lSimplified), lUnion);
        ExpectPathsApart(lSimplified);
        Mask lAgain = lSimplified;
        // One call has to reach the final form: a second call finding something to fold would mean
        // the first stopped too early.
        EXPECT_FALSE(lAgain.Simplify());
        // When each leaf is covered, folding must go all the way up to the single root entry.
        if (lUnion.size() == mLeaves.size()) {
            EXPECT_TRUE(lSimplified.IsWhole());
        }
    }
}

} // namespace
