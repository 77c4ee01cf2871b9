// Tests of the value database's values: defaults, comparison, order, handles, clones, setters, visits.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/rho4_testutil.h"

namespace {

using rho4::DataModelEx;
using rho4::IValue;
using rho4::RHOPtr;
using rho4test::MakeNumber;
using rho4test::MakeString;
using rho4test::TestId;

// Fixture with one data model manager and four composite types in its database: a class, a static
// array, a dynamic array and an enum. The helpers named after the types return new, filled values,
// so a test can write an expected value as Pair(6, "changed") and check it with Compare.
// GoogleTest builds a new fixture for each test, so ids 1 to 4 are defined once per database.
class Rho4Value : public testing::Test {
protected:
    // Member and element types are fetched from the same database on purpose: a type with the same
    // id from another database counts as a different type, and the setters refuse its values.
    Rho4Value() {
        mPair = db().DefineClassType(TestId(1), "Pair",
                                     {{"a", db().GetType(rho4::UID_Int32Type)}, {"b", db().GetType(rho4::UID_StringType)}});
        mTriple = db().DefineStaticArrayType(TestId(2), "Triple", db().GetType(rho4::UID_UInt8Type), 3);
        mList = db().DefineArrayType(TestId(3), "List", db().GetType(rho4::UID_Int16Type));
        mMode = db().DefineEnumType(TestId(4), "Mode", {{"Off", 0}, {"On", 1}});
    }

    rho4::Database& db() { return mManager->GetDatabase(); }

    // Attributes are addressed by their position in the definition: 0 is "a", 1 is "b". The setter
    // copies, so the temporary member values may die at the end of each statement.
    RHOPtr<IValue> Pair(std::int32_t a, const std::string& b) {
        RHOPtr<IValue> value = db().CreateValue(*mPair);
        rho4test::SetAttribute(*value, 0, *MakeNumber(db(), rho4::UID_Int32Type, a));
        rho4test::SetAttribute(*value, 1, *MakeString(db(), b));
        return value;
    }
    RHOPtr<IValue> Triple(std::uint8_t x, std::uint8_t y, std::uint8_t z) {
        RHOPtr<IValue> value = db().CreateValue(*mTriple);
        auto& array = dynamic_cast<rho4::IStaticArrayVal&>(*value);
        const std::uint8_t items[] = {x, y, z};
        // The bound matches the element count 3 given to DefineStaticArrayType; index 3 would
        // throw IndexOutOfRange.
        for (std::uint64_t i = 0; i < 3; ++i)
            array.SetElement(i, *MakeNumber(db(), rho4::UID_UInt8Type, items[i]));
        return value;
    }
    // A new dynamic array is empty, so the appended items alone decide its length, and an empty
    // vector gives an empty list.
    RHOPtr<IValue> List(const std::vector<std::int16_t>& items) {
        RHOPtr<IValue> value = db().CreateValue(*mList);
        for (std::int16_t item : items)
            dynamic_cast<rho4::IArrayVal&>(*value).Append(*MakeNumber(db(), rho4::UID_Int16Type, item));
        return value;
    }
    // Accepts integers that the enum does not declare: Mode has only 0 and 1, yet the comparison
    // test uses Mode(-5).
    RHOPtr<IValue> Mode(std::int32_t n) {
        RHOPtr<IValue> value = db().CreateValue(*mMode);
        dynamic_cast<rho4::IEnumVal&>(*value).SetValue(n);
        return value;
    }

    // Initialised before the constructor body, which already needs db(). Being declared before the
    // type pointers, it is also released after them.
    RHOPtr<rho4::IDataModelMgr> mManager = rho4::CreateDataModelMgr();
    RHOPtr<rho4::ITypeAsset> mPair, mTriple, mList, mMode;
};

TEST_F(Rho4Value, DefaultsAreZeroEmptyAndDefaultMembers) {
    // The temporary pointer returned by CreateValue lives until the end of the full expression, so
    // the reference obtained from the cast is still valid when GetValue runs. Do not split such a
    // line without keeping the pointer in a variable.
    EXPECT_EQ(dynamic_cast<rho4::INumericVal<bool>&>(*db().CreateValue(rho4::UID_BoolType)).GetValue(), false);
    EXPECT_EQ(dynamic_cast<rho4::INumericVal<double>&>(*db().CreateValue(rho4::UID_DoubleType)).GetValue(), 0.0);
    EXPECT_EQ(dynamic_cast<rho4::INumericVal<std::int8_t>&>(*db().CreateValue(rho4::UID_Int8Type)).GetValue(), 0);
    EXPECT_EQ(dynamic_cast<rho4::IStringVal&>(*db().CreateValue(rho4::UID_StringType)).GetValue(), "");
    EXPECT_EQ(dynamic_cast<rho4::IEnumVal&>(*db().CreateValue(*mMode)).GetValue(), 0);
    // Composite defaults are checked through Compare against values whose members were set
    // explicitly to zero or to the empty string.
    EXPECT_EQ(db().CreateValue(*mPair)->Compare(*Pair(0, "")), 0);
    EXPECT_EQ(db().CreateValue(*mTriple)->Compare(*Triple(0, 0, 0)), 0);
    EXPECT_EQ(dynamic_cast<rho4::IArrayVal&>(*db().CreateValue(*mList)).GetElementCount(), 0u);

    const auto pair = db().CreateValue(*mPair);
    const auto& classValue = dynamic_cast<const rho4::IClassVal&>(*pair);
    ASSERT_EQ(classValue.GetAttributeCount(), 2u);
    EXPECT_EQ(classValue.GetAttribute(1)->GetAttrType()->GetName(), "b");
    EXPECT_EQ(classValue.GetAttribute(1)->GetValue()->GetTypeAsset(), db().GetType(rho4::UID_StringType));
    // The class has two attributes, so 2 is the first index past the end.
    EXPECT_THROW(classValue.GetAttribute(2), DataModelEx::IndexOutOfRange);
}

TEST_F(Rho4Value, ComparesByKindRules) {
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const auto d = [&](double x) { return MakeNumber(db(), rho4::UID_DoubleType, x); };
    const auto f = [&](float x) { return MakeNumber(db(), rho4::UID_FloatType, x); };
    // The expected result is exactly -1, 0 or 1 for a against b, not merely a sign; the loop
    // negates it for the swapped call.
    struct Case {
        const char* what;
        RHOPtr<IValue> a;
        RHOPtr<IValue> b;
        int expected;
    };
    // NaN sorts after infinity and equals every other NaN, which keeps the order total. String
    // bytes count as unsigned: "\xff" is 255 and follows 'a' (97), while as a signed char it would
    // be -1 and come first. Static arrays are decided by the first difference: {1, 2, 3} precedes
    // {1, 3, 0} because 2 < 3 at index 1. Dynamic arrays compare their counts first, so {9, 9}
    // precedes {1, 1, 1} although 9 > 1.
    const Case cases[] = {
        {"doubles", d(1.0), d(2.0), -1},
        {"double equal", d(2.5), d(2.5), 0},
        {"signed zeros", d(-0.0), d(0.0), 0},
        {"NaN after infinity", d(kNan), d(kInf), 1},
        {"number before NaN", d(-kInf), d(kNan), -1},
        {"NaN equals NaN", d(kNan), d(-kNan), 0},
        {"float NaN", f(std::nanf("")), f(3.0f), 1},
        {"float order", f(-1.5f), f(-1.25f), -1},
        {"int8 signed", MakeNumber<std::int8_t>(db(), rho4::UID_Int8Type, -1),
         MakeNumber<std::int8_t>(db(), rho4::UID_Int8Type, 1), -1},
        {"uint64 large", MakeNumber<std::uint64_t>(db(), rho4::UID_UInt64Type, ~0ull),
         MakeNumber<std::uint64_t>(db(), rho4::UID_UInt64Type, 1), 1},
        {"int64 min", MakeNumber<std::int64_t>(db(), rho4::UID_Int64Type, std::numeric_limits<std::int64_t>::min()),
         MakeNumber<std::int64_t>(db(), rho4::UID_Int64Type, 0), -1},
        {"bools", MakeNumber(db(), rho4::UID_BoolType, false), MakeNumber(db(), rho4::UID_BoolType, true), -1},
        {"strings bytewise", MakeString(db(), "a"), MakeString(db(), "\xff"), -1},
        {"string prefix first", MakeString(db(), "ab"), MakeString(db(), "abc"), -1},
        {"string upper before lower", MakeString(db(), "Z"), MakeString(db(), "a"), -1},
        {"strings equal", MakeString(db(), "same"), MakeString(db(), "same"), 0},
        {"enums by integer", Mode(1), Mode(-5), 1},
        {"class first attribute decides", Pair(1, "z"), Pair(2, "a"), -1},
        {"class later attribute", Pair(1, "b"), Pair(1, "a"), 1},
        {"class equal", Pair(3, "x"), Pair(3, "x"), 0},
        {"static arrays element-wise", Triple(1, 2, 3), Triple(1, 3, 0), -1},
        {"dynamic array count first", List({9, 9}), List({1, 1, 1}), -1},
        {"dynamic array elements", List({1, 5}), List({1, 4}), 1},
        {"empty dynamic arrays", List({}), List({}), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a->Compare(*c.b), c.expected) << c.what;
        // Swapping the operands must flip the sign, and equality must hold both ways; a rule that
        // treated one operand specially would fail here.
        EXPECT_EQ(c.b->Compare(*c.a), -c.expected) << c.what << " (reversed)";
    }
}

TEST_F(Rho4Value, DifferentTypesOrderByTypeId) {
    // The numbers 100 and 1 must play no part: once the types differ, the sign comes from the type
    // ids alone.
    const auto int32 = MakeNumber<std::int32_t>(db(), rho4::UID_Int32Type, 100);
    const auto uint32 = MakeNumber<std::uint32_t>(db(), rho4::UID_UInt32Type, 1);
    // Taken from the ids themselves, so the test holds whichever of the two is smaller.
    const bool int32First = rho4::UID_Int32Type < rho4::UID_UInt32Type;
    EXPECT_EQ(int32->Compare(*uint32), int32First ? -1 : 1);
    EXPECT_EQ(uint32->Compare(*int32), int32First ? 1 : -1);
    EXPECT_EQ(Pair(0, "")->Compare(*int32), TestId(1) < rho4::UID_Int32Type ? -1 : 1);

    // One type id in two databases: ordered by database instance, never equal.
    const auto otherManager = rho4::CreateDataModelMgr();
    // Same type id and same number as int32, so only the database can separate them. The fixture's
    // database was created first and sorts first.
    const auto foreign = MakeNumber<std::int32_t>(otherManager->GetDatabase(), rho4::UID_Int32Type, 100);
    EXPECT_EQ(int32->Compare(*foreign), -1);
    EXPECT_EQ(foreign->Compare(*int32), 1);
}

TEST_F(Rho4Value, HandleNamesTheTypeInItsDatabase) {
    // The numbers 1 and 2 differ while the handles must not: a handle identifies the type, not the
    // content of the value.
    const auto a = MakeNumber<std::int32_t>(db(), rho4::UID_Int32Type, 1);
    const auto b = MakeNumber<std::int32_t>(db(), rho4::UID_Int32Type, 2);
    EXPECT_EQ(a->GetHandle(), b->GetHandle());
    EXPECT_EQ(a->GetHandle().mObjectId, rho4::UID_Int32Type);
    // The cache index seen through a value is the one its type asset reports.
    EXPECT_EQ(a->GetHandle().mCacheIndex, db().GetType(rho4::UID_Int32Type)->GetHandle().mCacheIndex);
    EXPECT_EQ(a->GetHandle().mInstanceNumber, db().GetInstanceNumber());
    EXPECT_NE(a->GetHandle(), MakeNumber<std::uint32_t>(db(), rho4::UID_UInt32Type, 1)->GetHandle());
    const auto otherManager = rho4::CreateDataModelMgr();
    // The type id is the same, but the handle also carries the database's instance number, so
    // handles from two databases differ.
    EXPECT_NE(a->GetHandle(), otherManager->GetDatabase().CreateValue(rho4::UID_Int32Type)->GetHandle());
    EXPECT_EQ(a->GetDataModelMgr(), mManager);
}

TEST_F(Rho4Value, CloneIsDeepAndSettersCopy) {
    const auto original = Pair(5, "five");
    const auto copy = original->Clone();
    EXPECT_EQ(copy->Compare(*original), 0);
    // Equal content in a separate object; returning the original itself would pass the comparison
    // above but fail here.
    EXPECT_NE(copy.Get(), original.Get());
    // Replaces the string in the copy only. If the clone shared its members, the original would no
    // longer read "five".
    rho4test::SetAttribute(*copy, 1, *MakeString(db(), "changed"));
    EXPECT_EQ(dynamic_cast<rho4::IStringVal&>(*dynamic_cast<rho4::IClassVal&>(*original).GetAttribute(1)->GetValue())
                  .GetValue(),
              "five");

    // A member's value object can be changed in place.
    auto& member = dynamic_cast<rho4::INumericVal<std::int32_t>&>(
        *dynamic_cast<rho4::IClassVal&>(*copy).GetAttribute(0)->GetValue());
    // GetValue hands out the stored object rather than a copy, so this write lands in the class
    // value and the pair becomes {6, "changed"}.
    member.SetValue(6);
    EXPECT_EQ(copy->Compare(*Pair(6, "changed")), 0);

    // A set element is a copy: changing the source later changes nothing.
    const auto source = MakeNumber<std::uint8_t>(db(), rho4::UID_UInt8Type, 7);
    const auto triple = Triple(0, 0, 0);
    dynamic_cast<rho4::IStaticArrayVal&>(*triple).SetElement(1, *source);
    dynamic_cast<rho4::INumericVal<std::uint8_t>&>(*source).SetValue(8);
    EXPECT_EQ(triple->Compare(*Triple(0, 7, 0)), 0);

    const auto list = List({1, 2});
    const auto listCopy = list->Clone();
    // Growing fills up with default elements: {1, 2} becomes {1, 2, 0}. The clone taken before
    // keeps its two elements. Shrinking to 1 below drops the tail and keeps the front.
    dynamic_cast<rho4::IArrayVal&>(*list).Resize(3);
    EXPECT_EQ(list->Compare(*List({1, 2, 0})), 0);
    EXPECT_EQ(listCopy->Compare(*List({1, 2})), 0);
    dynamic_cast<rho4::IArrayVal&>(*list).Resize(1);
    EXPECT_EQ(list->Compare(*List({1})), 0);
}

TEST_F(Rho4Value, SettersRejectValuesOfOtherTypesAndBadIndexes) {
    const auto pair = Pair(1, "x");
    // The number 1 would fit each member type used below, but there is no conversion: the type of
    // the value has to match exactly.
    const auto wrong = MakeNumber<std::int64_t>(db(), rho4::UID_Int64Type, 1);
    EXPECT_THROW(rho4test::SetAttribute(*pair, 0, *wrong), DataModelEx::InvalidValueType);
    const auto tripleValue = Triple(1, 2, 3);
    auto& triple = dynamic_cast<rho4::IStaticArrayVal&>(*tripleValue);
    EXPECT_THROW(triple.SetElement(0, *wrong), DataModelEx::InvalidValueType);
    // The value has the right type here, so the index alone causes the exception: three elements
    // end at index 2.
    EXPECT_THROW(triple.SetElement(3, *MakeNumber<std::uint8_t>(db(), rho4::UID_UInt8Type, 1)),
                 DataModelEx::IndexOutOfRange);
    EXPECT_THROW(triple.GetElement(3), DataModelEx::IndexOutOfRange);
    const auto listValue = List({});
    auto& list = dynamic_cast<rho4::IArrayVal&>(*listValue);
    EXPECT_THROW(list.Append(*wrong), DataModelEx::InvalidValueType);
    EXPECT_THROW(list.GetElement(0), DataModelEx::IndexOutOfRange);
    // Same type id, other database: a different type.
    const auto otherManager = rho4::CreateDataModelMgr();
    const auto foreign = otherManager->GetDatabase().CreateValue(rho4::UID_Int32Type);
    EXPECT_THROW(rho4test::SetAttribute(*pair, 0, *foreign), DataModelEx::InvalidValueType);
    // Two refused attribute sets came before this. A setter that throws must leave the value as it
    // was.
    EXPECT_EQ(pair->Compare(*Pair(1, "x")), 0);
}

// Records which visit each value kind reaches.
class KindRecorder : public rho4::IPathElementConstVisitor {
public:
    // Stays empty when none of the overrides below is called, which then fails the comparison with
    // the expected name.
    std::string mSeen;

// SIGNATURE can contain commas because they stand inside the parentheses of the parameter list, so
// the preprocessor sees one argument. Returning true sets these visits apart from the inherited
// ones, which return false.
#define RECORD(SIGNATURE, NAME)                                                       \
    bool SIGNATURE override {                                                         \
        mSeen = NAME;                                                                 \
        return true;                                                                  \
    }
    // The numeric visits are overloads that differ only in the argument of INumericVal, so a value
    // has to dispatch with its exact width and signedness. The override keyword in the macro turns
    // a mismatch with the base visitor into a compile error.
    RECORD(VisitClassVal(const rho4::IClassVal&, rho4::VisitControl&), "class")
    RECORD(VisitStaticArrayVal(const rho4::IStaticArrayVal&, rho4::VisitControl&), "static array")
    RECORD(VisitArrayVal(const rho4::IArrayVal&, rho4::VisitControl&), "array")
    RECORD(VisitEnumVal(const rho4::IEnumVal&, rho4::VisitControl&), "enum")
    RECORD(VisitStringVal(const rho4::IStringVal&, rho4::VisitControl&), "string")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::uint64_t>&, rho4::VisitControl&), "u64")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::int64_t>&, rho4::VisitControl&), "i64")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::uint32_t>&, rho4::VisitControl&), "u32")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::int32_t>&, rho4::VisitControl&), "i32")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::uint16_t>&, rho4::VisitControl&), "u16")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::int16_t>&, rho4::VisitControl&), "i16")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::uint8_t>&, rho4::VisitControl&), "u8")
    RECORD(VisitNumericVal(const rho4::INumericVal<std::int8_t>&, rho4::VisitControl&), "i8")
    RECORD(VisitNumericVal(const rho4::INumericVal<double>&, rho4::VisitControl&), "double")
    RECORD(VisitNumericVal(const rho4::INumericVal<float>&, rho4::VisitControl&), "float")
    RECORD(VisitNumericVal(const rho4::INumericVal<bool>&, rho4::VisitControl&), "bool")
#undef RECORD
};

TEST_F(Rho4Value, AcceptCallsTheVisitOfItsKind) {
    struct Case {
        RHOPtr<IValue> value;
        const char* visit;
    };
    // One value for each of the sixteen visits that KindRecorder overrides; a new value kind needs
    // an entry here and a RECORD line above.
    const Case cases[] = {
        {db().CreateValue(rho4::UID_UInt64Type), "u64"}, {db().CreateValue(rho4::UID_Int64Type), "i64"},
        {db().CreateValue(rho4::UID_UInt32Type), "u32"}, {db().CreateValue(rho4::UID_Int32Type), "i32"},
        {db().CreateValue(rho4::UID_UInt16Type), "u16"}, {db().CreateValue(rho4::UID_Int16Type), "i16"},
        {db().CreateValue(rho4::UID_UInt8Type), "u8"},   {db().CreateValue(rho4::UID_Int8Type), "i8"},
        {db().CreateValue(rho4::UID_DoubleType), "double"}, {db().CreateValue(rho4::UID_FloatType), "float"},
        {db().CreateValue(rho4::UID_BoolType), "bool"},  {db().CreateValue(rho4::UID_StringType), "string"},
        {db().CreateValue(*mMode), "enum"},              {db().CreateValue(*mPair), "class"},
        {db().CreateValue(*mTriple), "static array"},    {db().CreateValue(*mList), "array"},
    };
    rho4::VisitControl control;
    // The base visitor can be created directly. Its visits return false, and Accept passes that
    // result on.
    rho4::IPathElementConstVisitor defaults;
    for (const Case& c : cases) {
        // A new recorder for each case, so a name left from the previous one cannot hide a missing
        // visit.
        KindRecorder recorder;
        EXPECT_TRUE(c.value->Accept(recorder, control));
        EXPECT_EQ(recorder.mSeen, c.visit);
        EXPECT_FALSE(c.value->Accept(defaults, control)) << c.visit;
    }
}

} // namespace
