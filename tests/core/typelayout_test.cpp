// Tests of type layout: sizes, alignments, path offsets, property prefixes and sub-path collection.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/values/type.h"
#include "typefixture.h"

namespace {

using namespace quill::compiler::core;
using coretypetest::RuntimeErrorText;

class TypeLayout : public coretypetest::TypeFixture {};

TEST_F(TypeLayout, SizesAndAlignments) {
    struct Case {
        const char* mType;
        std::int32_t mSize;
        std::int32_t mAlignment;
    };
    const Case kCases[] = {
        {"Fn", 56, 8},
        {"WithFn", 60, 8},          // 56 + 4, not rounded up
        {"WithFnReversed", 64, 8},  // align-up(4, 8) + 56
        {"FnByte", 57, 8},
        {"WithFnPair", 128, 8},     // 2 x align-up(60, 8)
        {"WithFn3", 192, 8},
        {"WithFnNone", 0, 8},       // nothing inside: the data model's
        {"Outer", 196, 8},          // 64, then 64 + 128, then + 4
        {"DoubleByte", 16, 8},      // no functor inside: the data model's, not 9
        {"FnBox", 64, 8},           // a simple type keeps the data model's size
        {"Floats", 12, 4},
        {"WithFnList", 12, 4},
        {"FloatRef", 8, 8},
        {"FloatCloud", 0, 1},
        {"CloudOfClouds", 0, 1},
        {"Handle", 8, 4},
        {"Shape", 44, 4},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        const Type lType = T(lCase.mType);
        EXPECT_EQ(lType.GetSize(mPlatform), lCase.mSize);
        EXPECT_EQ(lType.GetAlignment(mPlatform), lCase.mAlignment);
        // Cached: a second platform does not change the answer.
        EXPECT_EQ(lType.GetSize(quill::compiler::TargetPlatform(Qlw::PlatformDescription{1})), lCase.mSize);
    }
    EXPECT_EQ(Type().GetSize(mPlatform), 0);
}

TEST_F(TypeLayout, PathOffsets) {
    struct Case {
        const char* mType;
        const char* mPath;
        std::uint64_t mBase;
        std::uint64_t mOffset;
    };
    const Case kCases[] = {
        {"WithFn", "x", 0, 56},
        {"WithFn", "f", 0, 0},
        {"WithFnReversed", "f", 0, 8},
        {"WithFn3", "[2]", 0, 128},
        {"WithFnPair", "[1].x", 0, 120},
        {"Outer", "arr[1].x", 0, 184},
        {"Outer", "n", 0, 192},
        {"Shape", "pts[3].y", 0, 36},
        {"Shape", "pts[3].y", 100, 136},
        {"Shape", "", 5, 5},
        {"Floats", "[0]", 3, 4},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mType) + " " + lCase.mPath);
        std::uint64_t lOffset = 0;
        EXPECT_TRUE(T(lCase.mType).GetPathOffset(P(lCase.mType, lCase.mPath), lCase.mBase, &lOffset, mPlatform));
        EXPECT_EQ(lOffset, lCase.mOffset);
    }
    std::uint64_t lOffset = 1;
    EXPECT_TRUE(T("WithFn").GetPathOffset(P("WithFn", "x"), mPlatform, &lOffset));
    EXPECT_EQ(lOffset, 56u);
}

TEST_F(TypeLayout, ForeignElementsAndUndefinedSubTypes) {
    // An element of another type does not belong here: false, and the offset stays at base.
    std::uint64_t lOffset = 0;
    EXPECT_FALSE(T("SAB").GetMemberOffset(T("Vec2").GetMember(0), 7, &lOffset, mPlatform));
    EXPECT_EQ(lOffset, 7u);
    EXPECT_FALSE(T("Vec2x4").GetMemberOffset(T("Vec2").GetMember(0), 7, &lOffset, mPlatform));
    EXPECT_FALSE(T("Handle").GetMemberOffset(T("Handle").GetMember(0), 7, &lOffset, mPlatform));
    // A foreign member, and the members of a simple type, lead to no type.
    EXPECT_EQ(RuntimeErrorText([&] { T("SAB").GetPathOffset(P("SABC", "c"), 0, &lOffset, mPlatform); }),
              "pSubType->IsDefined()");
    EXPECT_EQ(RuntimeErrorText([&] { T("Handle").GetPathOffset(P("Handle", "lo"), 0, &lOffset, mPlatform); }),
              "pSubType->IsDefined()");
}

TEST_F(TypeLayout, FindPropertyPrefix) {
    struct Case {
        const char* mType;
        ETypeProperty mProperty;
        const char* mPath;
        bool mFound;
        const char* mPrefix;
    };
    const Case kCases[] = {
        {"Outer", ETypeProperty_Functor, "s.f", true, "s.f"},
        {"Outer", ETypeProperty_Functor, "arr[1].f", true, "arr[1].f"},
        {"Outer", ETypeProperty_Functor, "s.x", false, ""},
        {"Outer", ETypeProperty_Functor, "n", false, ""},
        {"Outer", ETypeProperty_Functor, "s", false, ""},
        {"Fn", ETypeProperty_Functor, "", true, ""},
        {"Holder", ETypeProperty_Reference, "r", true, "r"},
        {"Holder", ETypeProperty_Reference, "d[0]", false, ""},
        {"HasManaged", ETypeProperty_Constructor, "m.v", true, "m"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mType) + " " + lCase.mPath);
        TypePath lPrefix = P("Shape", "pos.x");
        EXPECT_EQ(T(lCase.mType).FindPropertyPrefix(lCase.mProperty, 0, P(lCase.mType, lCase.mPath), &lPrefix),
                  lCase.mFound);
        if (lCase.mFound) {
            EXPECT_EQ(lPrefix.ToString(), lCase.mPrefix);
        }
    }
}

TEST_F(TypeLayout, CollectSubPaths) {
    struct Case {
        const char* mType;
        ETypeProperty mProperty;
        std::vector<std::pair<std::string, std::string>> mFound; // path, type name
    };
    const Case kCases[] = {
        {"WithFnPair", ETypeProperty_Functor, {{"[0].f", "Fn"}, {"[1].f", "Fn"}}},
        {"Outer", ETypeProperty_Functor, {{"s.f", "Fn"}, {"arr[0].f", "Fn"}, {"arr[1].f", "Fn"}}},
        {"Fn", ETypeProperty_Functor, {{"", "Fn"}}},
        {"FnBox", ETypeProperty_Functor, {{"f", "Fn"}}},
        {"WithFnNone", ETypeProperty_Functor, {}},
        {"WithFnList", ETypeProperty_Functor, {}},
        {"Vec2", ETypeProperty_Functor, {}},
        {"HasManaged", ETypeProperty_Constructor, {{"m", "Managed"}}},
        {"CloudOfClouds", ETypeProperty_SIMDContainer, {{"", "CloudOfClouds"}}},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        std::vector<std::pair<TypePath, Type>> lFound;
        T(lCase.mType).CollectSubPaths(lCase.mProperty, TypePath::kRootPath, lFound);
        ASSERT_EQ(lFound.size(), lCase.mFound.size());
        for (std::size_t i = 0; i < lFound.size(); ++i) {
            EXPECT_EQ(lFound[i].first.ToString(), lCase.mFound[i].first);
            EXPECT_EQ(lFound[i].second, T(lCase.mFound[i].second));
            // The members of a simple type are collected, though they lead to no sub-type.
            if (!T(lCase.mType).IsASimpleType()) {
                EXPECT_EQ(T(lCase.mType).GetSubType(lFound[i].first), lFound[i].second.GetRecord());
            }
        }
    }
    // Found paths start with the prefix and are appended to what the vector holds.
    std::vector<std::pair<TypePath, Type>> lFound(1);
    T("WithFnPair").CollectSubPaths(ETypeProperty_Functor, P("Outer", "arr"), lFound);
    ASSERT_EQ(lFound.size(), 3u);
    EXPECT_EQ(lFound[1].first.ToString(), "arr[0].f");
    EXPECT_EQ(lFound[2].first.ToString(), "arr[1].f");
    EXPECT_EQ(T("Outer").GetSubType(lFound[2].first), T("Fn").GetRecord());
}

} // namespace
