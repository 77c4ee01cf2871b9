// Tests of type paths: parsing, order, printing, appending across types, copy-on-write, length limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "typefixture.h"

namespace {

using namespace quill::compiler::core;
using coretypetest::RaisesBadlyFormedPath;
using coretypetest::RuntimeErrorText;

class TypePaths : public coretypetest::TypeFixture {};

TEST_F(TypePaths, ParseAccepted) {
    struct Case {
        const char* mType;
        const char* mText;
        const char* mPrinted;
        const char* mSubType;
    };
    const Case kCases[] = {
        {"Shape", "", "", "Shape"},
        {"Shape", "pos.x", "pos.x", "Float"},
        {"Shape", "pts[3].y", "pts[3].y", "Float"},
        {"Shape", "pts[3]y", "pts[3].y", "Float"},
        {"Shape", ".pos..x", "pos.x", "Float"},
        {"Shape", "pos.", "pos", "Vec2"},
        {"Shape", "pts[003]", "pts[3]", "Vec2"},
        {"Shape", "[1]", "pts", "Vec2x4"}, // element 1 of a struct is its second member
        {"Vec2x4", "[0].x", "[0].x", "Float"},
        {"Floats", "[0]", "[0]", "Float"},
        {"Outer", "arr[1].f", "arr[1].f", "Fn"},
        {"Handle", "hi", "hi", nullptr}, // the members of a simple type lead to no type
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mType) + " '" + lCase.mText + "'");
        const TypePath lPath = P(lCase.mType, lCase.mText);
        EXPECT_EQ(lPath.ToString(), lCase.mPrinted);
        const TypeRecord* lExpected = lCase.mSubType != nullptr ? T(lCase.mSubType).GetRecord() : &TypeRecord::GetEmptyRecord();
        EXPECT_EQ(T(lCase.mType).GetSubType(lPath), lExpected);
    }
    EXPECT_TRUE(TypePath::Parse(T("Shape").GetRecord(), nullptr).IsEmpty());
}

TEST_F(TypePaths, ParseRejected) {
    struct Case {
        const char* mType;
        const char* mText;
    };
    const Case kCases[] = {
        {"Shape", "pos.zz"},   {"Shape", "pts[4]"},    {"Shape", "id.x"},  {"Shape", "pos x"},
        {"Shape", "pts[-1]"},  {"Shape", "pts[]"},     {"Shape", "pos]"},  {"Shape", "]"},
        {"Shape", "pts[1a]"},  {"Shape", "pts[0"},     {"Shape", "pts[[0]]"}, {"Shape", "pos-x"},
        {"Shape", "pos.x.y"},  {"Shape", "pts[18446744073709551616]"}, {"Shape", "pts[99999999999999999999]"},
        {"Shape", "[3]"},      {"Float", "[0]"},       {"Vec2x4", "[4]"},  {"Handle", "hi.x"},
        {"Shape", "p\xc3\xa9"},
    };
    for (const Case& lCase : kCases)
        EXPECT_TRUE(RaisesBadlyFormedPath([&] { P(lCase.mType, lCase.mText); })) << lCase.mType << " '" << lCase.mText << "'";

    // A member name applied to an array type.
    EXPECT_EQ(RuntimeErrorText([&] { P("Shape", "pts.x"); }), "GetElementType() == StructMember");
    EXPECT_EQ(RuntimeErrorText([&] { P("WithFnNone", "f"); }), "GetElementType() == StructMember");
}

TEST_F(TypePaths, CompareAndOrder) {
    struct Case {
        const char* mLeft;
        const char* mRight;
        ETypePathRelation mRelation;
    };
    const Case kCases[] = {
        {"pos.x", "pos", ETypePathRelation_Inside},
        {"pos", "pos.x", ETypePathRelation_Contains},
        {"pos", "pos", ETypePathRelation_Equal},
        {"pos.x", "pos.y", ETypePathRelation_Before},
        {"pos", "pts", ETypePathRelation_Before},
        {"pts", "pos", ETypePathRelation_After},
        {"id", "pos.x", ETypePathRelation_Before},
        {"pts[1]", "pts[2].x", ETypePathRelation_Before},
        {"pts[2].x", "pts[1]", ETypePathRelation_After},
        {"", "pos", ETypePathRelation_Contains},
        {"", "", ETypePathRelation_Equal},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(std::string("'") + lCase.mLeft + "' '" + lCase.mRight + "'");
        const TypePath lLeft = P("Shape", lCase.mLeft);
        const TypePath lRight = P("Shape", lCase.mRight);
        const ETypePathRelation lRelation = lCase.mRelation;
        EXPECT_EQ(lLeft.Compare(lRight), lRelation);
        EXPECT_EQ(lLeft < lRight, lRelation == ETypePathRelation_Contains || lRelation == ETypePathRelation_Before);
        EXPECT_EQ(lLeft == lRight, lRelation == ETypePathRelation_Equal);
        EXPECT_EQ(lLeft.IsPrefixOf(lRight), lRelation == ETypePathRelation_Equal || lRelation == ETypePathRelation_Contains);
        EXPECT_EQ(lLeft.Overlaps(lRight),
                  lRelation != ETypePathRelation_Before && lRelation != ETypePathRelation_After);
    }
    // Elements of different types compare by index.
    EXPECT_EQ(P("Vec2x4", "[2]").Compare(P("WithFnPair", "[1]")), ETypePathRelation_After);
    EXPECT_EQ(P("Vec2x4", "[1]").Compare(P("WithFnPair", "[1]")), ETypePathRelation_Equal);

    // A path sorts before its extensions, otherwise by the first differing element.
    std::vector<TypePath> lPaths;
    for (const char* lText : {"pts[3]", "pos.y", "id", "pts[0].x", "", "pos", "pts", "pts[0]", "pos.x"})
        lPaths.push_back(P("Shape", lText));
    std::sort(lPaths.begin(), lPaths.end());
    std::vector<std::string> lTexts;
    for (const TypePath& lPath : lPaths)
        lTexts.push_back(lPath.ToString());
    EXPECT_EQ(lTexts, (std::vector<std::string>{"", "id", "pos", "pos.x", "pos.y", "pts", "pts[0]", "pts[0].x", "pts[3]"}));
}

TEST_F(TypePaths, PrintWindowsAndCuts) {
    const TypePath lPath = P("Shape", "pts[3].y");
    EXPECT_EQ(lPath.GetLength(), 3u);
    EXPECT_EQ(lPath.ToString(1), "[3].y");
    EXPECT_EQ(lPath.ToString(0, 2), "pts[3]");
    EXPECT_EQ(lPath.ToString(2), "y");
    EXPECT_EQ(lPath.ToString(3), "");
    EXPECT_EQ(P("Vec2x4", "[2].x").ToString(), "[2].x");
    EXPECT_EQ(lPath.GetFirst()->GetName(), "pts");
    EXPECT_EQ(lPath.GetLast()->GetName(), "y");

    EXPECT_EQ(lPath.GetParent().ToString(), "pts[3]");
    EXPECT_EQ(lPath.DropFirst().ToString(), "[3].y");
    EXPECT_EQ(P("Shape", "pts").StripPrefix(lPath).ToString(), "[3].y");
    EXPECT_EQ(TypePath::kRootPath.StripPrefix(lPath), lPath);
    EXPECT_EQ(lPath.GetCommonPrefix(P("Shape", "pts[3].x")).ToString(), "pts[3]");
    EXPECT_TRUE(lPath.GetCommonPrefix(P("Shape", "pos")).IsEmpty());
    EXPECT_EQ(lPath.GetPrefix(1).ToString(), "pts");
    EXPECT_EQ(lPath + P("Vec2", ""), lPath);
    EXPECT_EQ(TypePath::kRootPath + lPath, lPath);

    EXPECT_TRUE(TypePath::kRootPath.GetParent().IsEmpty());
    EXPECT_EQ(RuntimeErrorText([] { TypePath::kRootPath.GetLast(); }), "mFirst!=mLast");
    EXPECT_EQ(RuntimeErrorText([] { TypePath::kRootPath.GetFirst(); }), "mFirst!=mLast");
    EXPECT_EQ(RuntimeErrorText([] { TypePath::kRootPath.DropFirst(); }), "mFirst!=mLast");
    EXPECT_EQ(RuntimeErrorText([&] { lPath.StripPrefix(P("Shape", "pos")); }), "GetLength() <= in_rPath.GetLength()");
    EXPECT_EQ(RuntimeErrorText([&] { lPath.GetElement(3); }), "in_uIndex < GetLength()");
}

TEST_F(TypePaths, AppendingMapsElementsIntoTheLastType) {
    // A member of another struct becomes the member of that name of the path's last type.
    const TypePath lMember = P("Outer", "s") + &T("FnByte").GetMember(0);
    EXPECT_EQ(lMember.ToString(), "s.f");
    EXPECT_EQ(lMember.GetLast()->GetOwner(), T("WithFn").GetRecord());
    EXPECT_EQ(lMember, P("Outer", "s.f"));
    // An index of another array maps when the index exists, and is kept as it is otherwise.
    const TypePath lIndex = P("Outer", "arr") + &T("Vec2x4").GetMember(1);
    EXPECT_EQ(lIndex.GetLast()->GetOwner(), T("WithFnPair").GetRecord());
    const TypePath lForeign = P("Outer", "arr") + &T("Vec2x4").GetMember(3);
    EXPECT_EQ(lForeign.GetLast()->GetOwner(), T("Vec2x4").GetRecord());
    // Appending a path maps each of its elements in turn.
    EXPECT_EQ(P("Outer", "arr") + P("ABC2", "[1]"), P("Outer", "arr[1]"));
    EXPECT_EQ(RuntimeErrorText([&] { P("Shape", "pts") + &T("Vec2").GetMember(0); }), "GetElementType() == StructMember");
    EXPECT_EQ(RuntimeErrorText([] { TypePath().AppendElement(nullptr); }), "in_pElement != nullptr");
}

TEST_F(TypePaths, CopyOnWrite) {
    const TypeElement* lX = &T("Vec2").GetMember(0);
    const TypeElement* lY = &T("Vec2").GetMember(1);

    const TypePath lFull = P("Shape", "pts[3].y");
    TypePath lCopy = lFull;
    lCopy.AppendElement(lX); // Float has no x: appended as it is
    EXPECT_EQ(lFull.ToString(), "pts[3].y");
    EXPECT_EQ(lCopy.ToString(), "pts[3].y.x");

    // A parent shares the node; growing it copies its window and leaves the original alone.
    TypePath lParent = lFull.GetParent();
    lParent.AppendElement(lX);
    EXPECT_EQ(lParent.ToString(), "pts[3].x");
    EXPECT_EQ(lFull.ToString(), "pts[3].y");

    // A private node is cut after the window before growing.
    TypePath lPrivate = P("Shape", "pts[3].y");
    TypePath lShorter = lPrivate.GetParent();
    lPrivate = TypePath::kRootPath;
    lShorter.Reserve(2);
    lShorter.AppendElement(lX);
    EXPECT_EQ(lShorter.ToString(), "pts[3].x");

    TypePath lSelf = P("Shape", "pos");
    const TypePath& lAlias = lSelf;
    lSelf = lAlias;
    lSelf.Append(lSelf);
    EXPECT_EQ(lSelf.GetLength(), 2u);
    TypePath lAssigned;
    lAssigned = lFull;
    EXPECT_EQ(lAssigned, lFull);
    EXPECT_EQ((TypePath::kRootPath + lY).ToString(), "y");
    EXPECT_TRUE(TypePath::kRootPath.IsEmpty());
}

TEST_F(TypePaths, LengthLimit) {
    const TypeElement* lX = &T("Vec2").GetMember(0);
    TypePath lPath = TypePath::kRootPath + lX;
    lPath.Reserve(TypePath::kMaxLength - 1);
    while (lPath.GetLength() < TypePath::kMaxLength)
        lPath.AppendElement(lX);
    EXPECT_THROW(lPath.AppendElement(lX), std::length_error);
    EXPECT_THROW(lPath.Reserve(1), std::length_error);
    EXPECT_THROW(lPath + (TypePath::kRootPath + lX), std::length_error);
    EXPECT_EQ(lPath.GetLength(), TypePath::kMaxLength);

    // A window that starts late in a private node is moved to the front instead of overflowing.
    TypePath lTail = lPath.DropFirst();
    lPath = TypePath::kRootPath;
    lTail.AppendElement(lX);
    EXPECT_EQ(lTail.GetLength(), TypePath::kMaxLength);
    EXPECT_EQ(lTail.GetLast(), lX);
    EXPECT_EQ(lTail.ToString(TypePath::kMaxLength - 2), "x.x");
}

} // namespace
