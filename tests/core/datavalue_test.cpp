// Tests of DataValue: undefined values, order across types and databases, and binary forms.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "quillcompiler/datavalue.h"
#include "rho4/database.h"
#include "rho4/datamodelmgr.h"
#include "rho4/uids.h"

namespace {

using quill::compiler::backend::DataStorage;
using quill::compiler::core::DataValue;

// Creates typed database values, wraps them in DataValue and checks equality, strict order and the
// bytes they are written as. Values owns the manager behind its database, so a test declares it
// before the DataValues made from it and they are destroyed first. The platform descriptions
// select the byte order for the size and Binarize calls, and the same record is written for both
// to compare the results.
const Qlw::PlatformDescription kWin64{2};
const Qlw::PlatformDescription kPs3Ppu{6}; // big-endian

// Each instance has a manager and database of its own, so two of them in one test give values
// whose type ids are equal but whose types belong to different databases.
struct Values {
    rho4::RHOPtr<rho4::IDataModelMgr> manager = rho4::CreateDataModelMgr();
    rho4::Database& db() { return manager->GetDatabase(); }

    DataValue Int32(std::int32_t v) {
        auto value = db().CreateValue(rho4::UID_Int32Type);
        rho4::DynamicPtrCast<rho4::INumericVal<std::int32_t>>(value)->SetValue(v);
        return DataValue(value.Get());
    }
    DataValue Float(float v) {
        auto value = db().CreateValue(rho4::UID_FloatType);
        rho4::DynamicPtrCast<rho4::INumericVal<float>>(value)->SetValue(v);
        return DataValue(value.Get());
    }
    // A class {u8 a; u32 b; double c} (16 bytes, alignment 8) with a = 1, b = 0x01020304, c = 0.
    DataValue Record() {
        // The id is shared by all instances, but the type has to exist in each database. It is
        // looked up first so that a second call on the same database reuses the class instead of
        // defining it again.
        static const rho4::DbObjectId id("7A1C7C69-8E36-4A4E-9B1F-3B4C7E1D2A01");
        rho4::RHOPtr<rho4::ITypeAsset> type = db().FindType(id);
        if (!type) {
            type = db().DefineClassType(id, "Record",
                                        {{"a", db().GetType(rho4::UID_UInt8Type)},
                                         {"b", db().GetType(rho4::UID_UInt32Type)},
                                         {"c", db().GetType(rho4::UID_DoubleType)}});
        }
        auto value = rho4::DynamicPtrCast<rho4::IClassVal>(db().CreateValue(*type));
        // Attribute indexes follow the order of the definition: 0 is a and 1 is b. Nothing is
        // written to c, and the expected bytes rely on it being zero.
        rho4::DynamicPtrCast<rho4::INumericVal<std::uint8_t>>(value->GetAttribute(0)->GetValue())->SetValue(1);
        rho4::DynamicPtrCast<rho4::INumericVal<std::uint32_t>>(value->GetAttribute(1)->GetValue())->SetValue(0x01020304);
        return DataValue(value.Get());
    }
};

TEST(DataValue, UndefinedValues) {
    Values v;
    const DataValue five = v.Int32(5);
    EXPECT_FALSE(DataValue::kInvalidValue.IsDefined());
    EXPECT_TRUE(DataValue::kInvalidValue == DataValue());
    // Two undefined values are equal, so neither may be less than the other; a strict order
    // requires this.
    EXPECT_FALSE(DataValue::kInvalidValue < DataValue());
    EXPECT_FALSE(DataValue() == five);
    EXPECT_FALSE(five == DataValue());
    EXPECT_TRUE(DataValue() < five);
    EXPECT_FALSE(five < DataValue());
}

TEST(DataValue, DistinctObjectsOfOneTypeCompareByContent) {
    Values v;
    // The values a and b come from separate CreateValue calls, so comparing object addresses would
    // not make them equal.
    const DataValue a = v.Int32(5), b = v.Int32(5), c = v.Int32(7);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_FALSE(a == c);
    EXPECT_TRUE(a < c);
    EXPECT_FALSE(c < a);
}

TEST(DataValue, DifferentTypesOrderByTypeId) {
    Values v;
    // UID_Int32Type (6414F34D-...) is below UID_FloatType (AADB30B5-...).
    const DataValue i = v.Int32(9), f = v.Float(1.0f);
    EXPECT_FALSE(i == f);
    EXPECT_TRUE(i < f);
    EXPECT_FALSE(f < i);
}

// The same type id in two databases: the values never share one key, and the order is strict.
TEST(DataValue, EqualTypeIdsOfTwoDatabasesStillOrderStrictly) {
    Values first, second;
    const DataValue a = first.Int32(5), b = second.Int32(5);
    EXPECT_FALSE(a == b);
    // Exactly one direction must hold. If both were false, an ordered container would take the two
    // unequal values for one key. Which one comes first is left open.
    EXPECT_NE(a < b, b < a);
}

TEST(DataValue, BinarizeOfUndefinedWritesNothing) {
    DataStorage storage;
    // The two bytes already stored make a stray write or padding visible: the size must still be 2
    // afterwards.
    storage.Append("ab", 2, 1);
    EXPECT_FALSE(DataValue().Binarize(kWin64, storage));
    EXPECT_EQ(storage.GetNeededSize(), 2u);
    EXPECT_EQ(DataValue().ComputeBinarizedSize(kWin64), 0u);
}

struct SizeCase {
    const char* name;
    Qlw::PlatformDescription platform;
    std::uint64_t expected;
};

TEST(DataValue, BinarizedSizesArePaddedToSixteen) {
    Values v;
    const DataValue i = v.Int32(1), r = v.Record();
    // The Int32 takes 4 bytes and is padded to 16. The record takes 1 + 3 padding + 4 + 8 = 16
    // already and gains nothing. The 48-byte stream header is not part of this size.
    for (const SizeCase& c : {SizeCase{"little-endian", kWin64, 16}, SizeCase{"big-endian", kPs3Ppu, 16}}) {
        EXPECT_EQ(i.ComputeBinarizedSize(c.platform), c.expected) << c.name;
        EXPECT_EQ(r.ComputeBinarizedSize(c.platform), c.expected) << c.name;
        EXPECT_EQ(r.ComputeBinarizedSize(quill::compiler::TargetPlatform(c.platform)), c.expected) << c.name;
    }
}

// Binarize appends the writer's whole stream; the value lies right after the 48-byte header, in
// the platform's byte order.
TEST(DataValue, BinarizeWritesTheValueInTargetByteOrder) {
    Values v;
    const DataValue r = v.Record();
    // Byte 0 is a, bytes 1 to 3 are padding, 4 to 7 hold b and 8 to 15 hold c. Only b differs
    // between the two platforms: 0x01020304 is stored as 4, 3, 2, 1 or as 1, 2, 3, 4.
    const std::vector<std::uint8_t> little = {1, 0, 0, 0, 4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<std::uint8_t> big = {1, 0, 0, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0};
    for (const auto& [platform, expected] : {std::pair{kWin64, little}, std::pair{kPs3Ppu, big}}) {
        DataStorage storage;
        storage.Append("x", 1, 1);
        ASSERT_TRUE(r.Binarize(platform, storage));
        // Alignment 1: the stream starts right after the byte already there.
        ASSERT_GE(storage.GetNeededSize(), 1u + 48u + expected.size());
        // Offset 49 skips the byte stored beforehand and the header. The size check above must
        // come first, as the comparison reads 16 bytes from here.
        const std::uint8_t* payload = storage.GetBuffer(1 + 48);
        EXPECT_EQ(std::vector<std::uint8_t>(payload, payload + expected.size()), expected)
            << "platform " << platform.mCode;
    }
}

TEST(DataValue, StringsHaveNoBinaryForm) {
    Values v;
    const DataValue s(v.db().CreateValue(rho4::UID_StringType).Get());
    DataStorage storage;
    EXPECT_THROW(s.ComputeBinarizedSize(kWin64), rho4::DataModelEx::InvalidValueType);
    EXPECT_THROW(s.Binarize(kWin64, storage), rho4::DataModelEx::InvalidValueType);
    // The exception has to come before anything is appended, so a failed call leaves no partial
    // stream behind.
    EXPECT_EQ(storage.GetNeededSize(), 0u);
}

} // namespace
