// Tests of value layouts: built-in types, classes, platform overrides and overflowing layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "rho4/cppservice.h"
#include "host/rho4_testutil.h"

namespace {

using rho4::AttributeDef;
using rho4::consoleInfosType;
using rho4::ITypeAsset;
using rho4::RHOPtr;
using rho4::TypeLayout;
using rho4test::TestId;

// Checks the sizes, alignments and member offsets computed for the types of a database, with
// 8-byte pointers by default and with other platform settings. The fixture defines types through
// its manager and asks the service of that same manager for layouts; mManager is declared before
// mService because members are initialised in that order and the service is obtained from it.
// TypeLayout values are written as size, then alignment. A type whose layout does not fit 64 bits
// can still be defined; the error comes when its layout is asked for.
class Rho4Layout : public testing::Test {
protected:
    RHOPtr<ITypeAsset> T(const rho4::DbObjectId& id) { return db().GetType(id); }
    // The name follows from n, so C14 in a failure message means Class(14, ...). A number must not
    // repeat within a test, not even for an array or enum, since a taken id is refused.
    RHOPtr<ITypeAsset> Class(std::uint32_t n, std::vector<AttributeDef> attributes) {
        return db().DefineClassType(TestId(n), "C" + std::to_string(n), std::move(attributes));
    }
    TypeLayout Layout(const RHOPtr<ITypeAsset>& type, const consoleInfosType& platform = {}) {
        return mService->GetTypeLayout(*type, platform);
    }
    rho4::Database& db() { return mManager->GetDatabase(); }

    RHOPtr<rho4::IDataModelMgr> mManager = rho4::CreateDataModelMgr();
    RHOPtr<rho4::ICppService> mService = rho4::ICppService::GetCppService(mManager.Get());
};

TEST_F(Rho4Layout, BuiltinTypes) {
    struct Case {
        rho4::DbObjectId id;
        TypeLayout pointer8;
        TypeLayout pointer4;
    };
    const Case cases[] = {
        {rho4::UID_BoolType, {1, 1}, {1, 1}},     {rho4::UID_Int8Type, {1, 1}, {1, 1}},
        {rho4::UID_UInt8Type, {1, 1}, {1, 1}},    {rho4::UID_Int16Type, {2, 2}, {2, 2}},
        {rho4::UID_UInt16Type, {2, 2}, {2, 2}},   {rho4::UID_Int32Type, {4, 4}, {4, 4}},
        {rho4::UID_UInt32Type, {4, 4}, {4, 4}},   {rho4::UID_Int64Type, {8, 8}, {8, 8}},
        {rho4::UID_UInt64Type, {8, 8}, {8, 8}},   {rho4::UID_FloatType, {4, 4}, {4, 4}},
        {rho4::UID_DoubleType, {8, 8}, {8, 8}},   {rho4::UID_StringType, {8, 8}, {4, 4}},
    };
    consoleInfosType platform32;
    platform32.mPointerSize = 4;
    for (const Case& c : cases) {
        EXPECT_EQ(Layout(T(c.id)), c.pointer8) << T(c.id)->GetName();
        EXPECT_EQ(Layout(T(c.id), platform32), c.pointer4) << T(c.id)->GetName();
    }
    const auto dynamic = db().DefineArrayType(TestId(1), "Ints", T(rho4::UID_Int32Type));
    // A dynamic array takes 12 bytes at alignment 4 with either pointer size; among the built-in
    // types only String follows mPointerSize.
    EXPECT_EQ(Layout(dynamic), (TypeLayout{12, 4}));
    EXPECT_EQ(Layout(dynamic, platform32), (TypeLayout{12, 4}));
    const auto enumType = db().DefineEnumType(TestId(2), "Mode", {{"Off", 0}, {"On", 1}});
    EXPECT_EQ(Layout(enumType), (TypeLayout{4, 4}));
}

TEST_F(Rho4Layout, ClassesAlignMembersAndRoundUpTheirSize) {
    const auto u8 = T(rho4::UID_UInt8Type);
    const auto u16 = T(rho4::UID_UInt16Type);
    const auto u32 = T(rho4::UID_UInt32Type);
    const auto f64 = T(rho4::UID_DoubleType);
    const auto mixed = Class(10, {{"a", u8}, {"b", u32}, {"c", f64}});
    const auto tail = Class(11, {{"d", f64}, {"e", u8}});
    const auto shorts = Class(12, {{"a", u8}, {"b", u16}, {"c", u8}});
    const auto empty = Class(13, {});
    const auto nested = Class(14, {{"x", u8}, {"inner", shorts}, {"y", u8}});
    const auto u8x3 = db().DefineStaticArrayType(TestId(15), "U8x3", u8, 3);
    const auto mixedx2 = db().DefineStaticArrayType(TestId(16), "Mixedx2", mixed, 2);
    const auto withArrays = Class(17, {{"bytes", u8x3}, {"pair", mixedx2}, {"last", u16}});
    const auto withEmpty = Class(18, {{"e", empty}, {"a", u8}, {"e2", empty}});
    const auto withString = Class(19, {{"a", u8}, {"s", T(rho4::UID_StringType)}});

    struct Case {
        RHOPtr<ITypeAsset> type;
        TypeLayout layout;
        std::vector<std::uint64_t> offsets;
    };
    // Offsets round up to the member's alignment, and the size to the largest alignment. In
    // nested, x ends at 1, inner (6 bytes, alignment 2) runs from 2 to 8, y ends at 9, and the
    // size becomes 10. In withArrays, bytes ends at 3, pair runs from 8 to 40, last ends at 42,
    // and the size becomes 48. An empty class takes no room, so in withEmpty e and a share offset
    // 0.
    const Case cases[] = {
        {mixed, {16, 8}, {0, 4, 8}},
        {tail, {16, 8}, {0, 8}},
        {shorts, {6, 2}, {0, 2, 4}},
        {empty, {0, 1}, {}},
        {nested, {10, 2}, {0, 2, 8}},
        {withArrays, {48, 8}, {0, 8, 40}},
        {withEmpty, {1, 1}, {0, 0, 1}},
        {withString, {16, 8}, {0, 8}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Layout(c.type), c.layout) << c.type->GetName();
        EXPECT_EQ(mService->GetAttributeOffsets(*c.type, {}), c.offsets) << c.type->GetName();
    }
    EXPECT_EQ(Layout(u8x3), (TypeLayout{3, 1}));
    EXPECT_EQ(Layout(mixedx2), (TypeLayout{32, 8}));
    // Without elements the size is 0, but the element's alignment of 8 remains.
    EXPECT_EQ(Layout(db().DefineStaticArrayType(TestId(20), "None", mixed, 0)), (TypeLayout{0, 8}));
    EXPECT_THROW(mService->GetAttributeOffsets(*u8x3, {}), rho4::DataModelEx::InvalidValueType);
}

TEST_F(Rho4Layout, PlatformOverrideWinsOnItsPlatformOnly) {
    const auto i32 = T(rho4::UID_Int32Type);
    const auto holder = Class(30, {{"a", T(rho4::UID_UInt8Type)}, {"b", i32}});
    const auto holderx2 = db().DefineStaticArrayType(TestId(31), "Holderx2", holder, 2);
    // Set after holder and its array were defined, yet their layouts must follow it: on platform
    // 7, b moves from offset 4 to 8 and holder grows from 8 to 16 bytes.
    i32->SetPlatformLayout(7, TypeLayout{8, 8});

    consoleInfosType seven;
    seven.mPlatformCode = 7;
    EXPECT_EQ(Layout(i32, seven), (TypeLayout{8, 8}));
    EXPECT_EQ(Layout(holder, seven), (TypeLayout{16, 8}));
    EXPECT_EQ(mService->GetAttributeOffsets(*holder, seven), (std::vector<std::uint64_t>{0, 8}));
    EXPECT_EQ(Layout(holderx2, seven), (TypeLayout{32, 8}));
    EXPECT_EQ(Layout(holder), (TypeLayout{8, 4})); // platform 0 keeps the computed layout

    // An override of the class itself replaces its size but not its member offsets.
    holder->SetPlatformLayout(7, TypeLayout{32, 16});
    EXPECT_EQ(Layout(holder, seven), (TypeLayout{32, 16}));
    EXPECT_EQ(mService->GetAttributeOffsets(*holder, seven), (std::vector<std::uint64_t>{0, 8}));
    // The array multiplies the overridden size of its element: 2 * 32.
    EXPECT_EQ(Layout(holderx2, seven), (TypeLayout{64, 16}));

    holder->RemovePlatformLayout(7);
    // Back to the size computed from the members, which is 16 and not 8 because the override of
    // Int32 is still in place.
    EXPECT_EQ(Layout(holder, seven), (TypeLayout{16, 8}));
    EXPECT_FALSE(holder->FindPlatformLayout(7).has_value());
}

TEST_F(Rho4Layout, BadOverridesAndPlatformsAreRejected) {
    const auto i32 = T(rho4::UID_Int32Type);
    EXPECT_THROW(i32->SetPlatformLayout(1, TypeLayout{4, 0}), rho4::DataModelEx::InvalidDefinition);
    // 12 is a multiple of 3, so the alignment itself is at fault: 3 is not a power of two. In the
    // next case 4 is one, but the size 6 is not a multiple of it.
    EXPECT_THROW(i32->SetPlatformLayout(1, TypeLayout{12, 3}), rho4::DataModelEx::InvalidDefinition);
    EXPECT_THROW(i32->SetPlatformLayout(1, TypeLayout{6, 4}), rho4::DataModelEx::InvalidDefinition);
    EXPECT_FALSE(i32->FindPlatformLayout(1).has_value());
    consoleInfosType odd;
    odd.mPointerSize = 2;
    // Int32 contains no pointer, yet the pointer size of the platform is still checked.
    EXPECT_THROW(Layout(i32, odd), rho4::DataModelEx::InvalidArgument);
}

TEST_F(Rho4Layout, OverflowingLayoutsThrow) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const auto f64 = T(rho4::UID_DoubleType);
    // kMax is 2^64 - 1, so this is 2^61 - 1 elements or 2^64 - 8 bytes, the largest multiple of 8
    // that fits. One element more would make 2^64.
    const auto huge = db().DefineStaticArrayType(TestId(40), "Huge", f64, kMax / 8);
    EXPECT_EQ(Layout(huge).mSize, (kMax / 8) * 8);
    const auto tooHuge = db().DefineStaticArrayType(TestId(41), "TooHuge", f64, kMax / 8 + 1);
    EXPECT_THROW(Layout(tooHuge), rho4::DataModelEx::LayoutOverflow);
    // The sum of two members, and the padding after a member, overflow as well.
    const auto twoHuge = Class(42, {{"a", huge}, {"b", huge}});
    EXPECT_THROW(Layout(twoHuge), rho4::DataModelEx::LayoutOverflow);
    const auto bytes = db().DefineStaticArrayType(TestId(43), "Bytes", T(rho4::UID_UInt8Type), kMax);
    // The first member ends at 2^64 - 1, and aligning b to 8 would need offset 2^64, so the
    // overflow comes before the size of b is added.
    const auto padded = Class(44, {{"a", bytes}, {"b", f64}});
    EXPECT_THROW(Layout(padded), rho4::DataModelEx::LayoutOverflow);
    EXPECT_THROW(mService->GetAttributeOffsets(*padded, {}), rho4::DataModelEx::LayoutOverflow);
    // Members end at the last byte; rounding the size up to 8 overflows.
    const auto lessBytes = db().DefineStaticArrayType(TestId(45), "LessBytes", T(rho4::UID_UInt8Type), kMax - 8);
    // 8 + (2^64 - 9) = 2^64 - 1 still fits, but the next multiple of 8 does not.
    const auto rounded = Class(46, {{"a", f64}, {"b", lessBytes}});
    EXPECT_THROW(Layout(rounded), rho4::DataModelEx::LayoutOverflow);
}

} // namespace
