// Tests of the value database: built-in and defined types, bad definitions, limits, and its manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rho4/cppservice.h"
#include "host/rho4_testutil.h"

namespace {

using rho4::DataModelEx;
using rho4::DbObjectId;
using rho4::ETypeKind;
using rho4::RHOPtr;
using rho4test::TestId;

// Checks the value database through its manager: which types it holds from the start, how new ones
// are defined or refused, how large values may get, and how long a manager lives. googletest
// builds a fresh fixture, and so a fresh manager, for each TEST_F, so tests may reuse the same
// TestId numbers. Within one test the definitions add up in one database, so ids, counts and cache
// slots depend on the order of the calls. The plain TEST cases at the end create their own
// managers.
class Rho4Database : public testing::Test {
protected:
    rho4::Database& db() { return mManager->GetDatabase(); }

    RHOPtr<rho4::IDataModelMgr> mManager = rho4::CreateDataModelMgr();
};

// The position of a row is also the expected cache index, so a built-in type added in the middle
// would shift the later ones. The built-in types fill slots 0 to 11, and defined types follow from
// 12.
TEST_F(Rho4Database, RegistersTheBuiltinTypesInOrder) {
    struct Case {
        DbObjectId id;
        const char* name;
        ETypeKind kind;
    };
    const Case cases[] = {
        {rho4::UID_BoolType, "Bool", ETypeKind::Bool},       {rho4::UID_Int8Type, "Int8", ETypeKind::Int8},
        {rho4::UID_UInt8Type, "UInt8", ETypeKind::UInt8},    {rho4::UID_Int16Type, "Int16", ETypeKind::Int16},
        {rho4::UID_UInt16Type, "UInt16", ETypeKind::UInt16}, {rho4::UID_Int32Type, "Int32", ETypeKind::Int32},
        {rho4::UID_UInt32Type, "UInt32", ETypeKind::UInt32}, {rho4::UID_Int64Type, "Int64", ETypeKind::Int64},
        {rho4::UID_UInt64Type, "UInt64", ETypeKind::UInt64}, {rho4::UID_FloatType, "Float", ETypeKind::Float},
        {rho4::UID_DoubleType, "Double", ETypeKind::Double}, {rho4::UID_StringType, "String", ETypeKind::String},
    };
    ASSERT_EQ(db().GetTypeCount(), std::size(cases));
    for (std::size_t slot = 0; slot < std::size(cases); ++slot) {
        const auto type = db().GetType(cases[slot].id);
        EXPECT_EQ(type->GetName(), cases[slot].name);
        EXPECT_EQ(type->GetKind(), cases[slot].kind);
        EXPECT_EQ(type->GetDbObjectId(), cases[slot].id);
        EXPECT_EQ(type->GetHandle().mCacheIndex, slot);
        // A handle carries its slot and the instance number of its database, so equal slots in two
        // databases can be told apart.
        EXPECT_EQ(type->GetHandle().mInstanceNumber, db().GetInstanceNumber());
        EXPECT_EQ(db().GetTypeAt(slot), type);
    }
    // FindType yields an empty pointer for an id that is not registered, where GetType throws. The
    // blackboard id serves as a well-formed id that a new database does not hold.
    EXPECT_FALSE(db().FindType(rho4::UID_QuillBlackboard));
    EXPECT_FALSE(db().FindType(DbObjectId()));
    EXPECT_THROW(db().GetType(rho4::UID_QuillBlackboard), DataModelEx::UnknownObject);
    EXPECT_THROW(db().GetTypeAt(std::size(cases)), DataModelEx::IndexOutOfRange);
    EXPECT_NE(rho4::CreateDataModelMgr()->GetDatabase().GetInstanceNumber(), db().GetInstanceNumber());
}

TEST_F(Rho4Database, DefinesTypesWithTheirParts) {
    // Auto has the value 7 at position 2, so a lookup that gave the position instead of the stored
    // integer would fail.
    const auto mode = db().DefineEnumType(TestId(1), "Mode", {{"Off", 0}, {"On", 1}, {"Auto", 7}});
    const auto point = db().DefineClassType(TestId(2), "Point",
                                            {{"x", db().GetType(rho4::UID_FloatType)},
                                             {"mode", mode}});
    const auto points = db().DefineStaticArrayType(TestId(3), "Points", point, 4);
    const auto list = db().DefineArrayType(TestId(4), "PointList", point);

    EXPECT_EQ(mode->GetKind(), ETypeKind::Enum);
    ASSERT_NE(mode->FindEnumValue("Auto"), nullptr);
    EXPECT_EQ(mode->FindEnumValue("Auto")->mValue, 7);
    EXPECT_EQ(mode->FindEnumValue("auto"), nullptr);
    EXPECT_EQ(mode->GetEnumValues().size(), 3u);

    ASSERT_EQ(point->GetAttributeCount(), 2u);
    EXPECT_EQ(point->GetAttribute(1)->GetName(), "mode");
    EXPECT_EQ(point->GetAttribute(1)->GetIndex(), 1u);
    EXPECT_EQ(point->GetAttribute(1)->GetTypeAsset(), mode);
    EXPECT_EQ(point->FindAttributeIndex("x"), 0u);
    EXPECT_FALSE(point->FindAttributeIndex("y").has_value());
    EXPECT_THROW(point->GetAttribute(2), DataModelEx::IndexOutOfRange);
    // Depth counts levels of types: Float is 1, Point is one more than its deepest attribute, so
    // 2, and Points around it is 3.
    EXPECT_EQ(point->GetNestingDepth(), 2u);

    EXPECT_EQ(points->GetElementType(), point);
    EXPECT_EQ(points->GetElementCount(), 4u);
    EXPECT_EQ(points->GetNestingDepth(), 3u);
    EXPECT_EQ(list->GetKind(), ETypeKind::DynamicArray);
    EXPECT_EQ(list->GetElementType(), point);
    EXPECT_EQ(db().FindType(TestId(3)), points);
    // The built-in types end at slot 11, Mode takes 12 and Point 13, which leaves 14 for the third
    // definition.
    EXPECT_EQ(points->GetHandle().mCacheIndex, 14u);
    EXPECT_TRUE(db().Contains(*points));
}

TEST_F(Rho4Database, RejectsBadDefinitions) {
    rho4test::ReportingOff off;
    const auto u8 = db().GetType(rho4::UID_UInt8Type);
    const auto otherManager = rho4::CreateDataModelMgr();
    const auto foreign = otherManager->GetDatabase().GetType(rho4::UID_UInt8Type);
    // Occupies TestId(1) for the first case below; the second case collides with a built-in id
    // instead.
    db().DefineClassType(TestId(1), "Taken", {});

    using Define = void (*)(rho4::Database&, const RHOPtr<rho4::ITypeAsset>&, const RHOPtr<rho4::ITypeAsset>&);
    // Lambdas without captures convert to a plain function pointer, so what a case needs comes in
    // as arguments: the database, its own UInt8 type, and the UInt8 type of another database.
    struct Case {
        const char* what;
        Define define;
    };
    const Case cases[] = {
        {"taken id", [](auto& d, auto&, auto&) { d.DefineClassType(TestId(1), "Again", {}); }},
        {"builtin id", [](auto& d, auto&, auto&) { d.DefineClassType(rho4::UID_Int32Type, "Int", {}); }},
        {"invalid id", [](auto& d, auto&, auto&) { d.DefineClassType(DbObjectId("nope"), "X", {}); }},
        {"zero id", [](auto& d, auto&, auto&) { d.DefineClassType(DbObjectId(0, 0, 0, 0), "X", {}); }},
        {"twice named attribute", [](auto& d, auto& u, auto&) { d.DefineClassType(TestId(9), "X", {{"a", u}, {"a", u}}); }},
        {"unnamed attribute", [](auto& d, auto& u, auto&) { d.DefineClassType(TestId(9), "X", {{"", u}}); }},
        {"missing attribute type", [](auto& d, auto&, auto&) { d.DefineClassType(TestId(9), "X", {{"a", nullptr}}); }},
        {"foreign attribute type", [](auto& d, auto&, auto& f) { d.DefineClassType(TestId(9), "X", {{"a", f}}); }},
        {"twice named enum value", [](auto& d, auto&, auto&) { d.DefineEnumType(TestId(9), "E", {{"A", 0}, {"A", 1}}); }},
        {"unnamed enum value", [](auto& d, auto&, auto&) { d.DefineEnumType(TestId(9), "E", {{"", 0}}); }},
        {"missing element type", [](auto& d, auto&, auto&) { d.DefineStaticArrayType(TestId(9), "A", nullptr, 2); }},
        {"foreign element type", [](auto& d, auto&, auto& f) { d.DefineArrayType(TestId(9), "A", f); }},
    };
    for (const Case& c : cases) {
        // Most cases share TestId(9), which works only if a refused definition leaves nothing
        // behind. Had one registered its type, the next would throw for the taken id and hide its
        // own reason; the count catches that at the row that caused it.
        const std::size_t count = db().GetTypeCount();
        EXPECT_THROW(c.define(db(), u8, foreign), DataModelEx::InvalidDefinition) << c.what;
        EXPECT_EQ(db().GetTypeCount(), count) << c.what;
    }
    EXPECT_FALSE(db().FindType(TestId(9)));
    // Repeated enum integers are allowed.
    EXPECT_NO_THROW(db().DefineEnumType(TestId(10), "E", {{"A", 1}, {"B", 1}}));
}

TEST_F(Rho4Database, LimitsNestingDepth) {
    // UInt8 has depth 1, and each pass wraps the previous type in a class with one attribute, so
    // the type made in a pass is exactly depth levels deep. The depth also serves as a distinct
    // id.
    RHOPtr<rho4::ITypeAsset> type = db().GetType(rho4::UID_UInt8Type);
    for (std::uint32_t depth = 2; depth <= rho4::ITypeAsset::kMaxNestingDepth; ++depth)
        type = db().DefineClassType(TestId(depth), "Level", {{"inner", type}});
    EXPECT_EQ(type->GetNestingDepth(), rho4::ITypeAsset::kMaxNestingDepth);
    EXPECT_THROW(db().DefineClassType(TestId(1000), "Deeper", {{"inner", type}}), DataModelEx::InvalidDefinition);
    EXPECT_THROW(db().DefineStaticArrayType(TestId(1001), "Deeper", type, 1), DataModelEx::InvalidDefinition);
    EXPECT_THROW(db().DefineArrayType(TestId(1002), "Deeper", type), DataModelEx::InvalidDefinition);
    // The deepest accepted value can still be made, compared and laid out.
    const auto value = db().CreateValue(*type);
    EXPECT_EQ(value->Compare(*value->Clone()), 0);
    // Only the UInt8 at the bottom takes room; the classes around it add neither size nor padding.
    EXPECT_EQ(rho4::ICppService::GetCppService(mManager.Get())->GetTypeLayout(*type, {}).mSize, 1u);
}

TEST_F(Rho4Database, CreatesValuesOnlyOfItsOwnTypesAndOfBoundedSize) {
    const auto otherManager = rho4::CreateDataModelMgr();
    const auto foreign = otherManager->GetDatabase().GetType(rho4::UID_Int32Type);
    // The same built-in id is not enough: the type object must come from this database.
    EXPECT_THROW(db().CreateValue(*foreign), DataModelEx::InvalidValueType);
    EXPECT_THROW(db().CreateValue(TestId(77)), DataModelEx::UnknownObject);

    const auto u8 = db().GetType(rho4::UID_UInt8Type);
    const auto large = db().DefineStaticArrayType(TestId(1), "Large", u8, std::uint64_t{1} << 23);
    // Four blocks of 2^23 make 2^25 = 33,554,432 elements. Such a type can be defined; the bound
    // applies when a value of it is made.
    const auto tooLarge = db().DefineStaticArrayType(TestId(2), "TooLarge", large, 4);
    EXPECT_THROW(db().CreateValue(*tooLarge), DataModelEx::InvalidArgument);
    // 2^64 - 1 elements: the check must hold even for a count that leaves no headroom in 64-bit
    // arithmetic.
    const auto absurd = db().DefineStaticArrayType(TestId(3), "Absurd", u8, ~std::uint64_t{0});
    EXPECT_THROW(db().CreateValue(*absurd), DataModelEx::InvalidArgument);

    const auto list = db().DefineArrayType(TestId(4), "List", large);
    // An empty list has no elements yet, so it can be made however large its element type is.
    // Growing it to 3 * 2^23 = 25,165,824 elements is what fails, and the failed Resize must leave
    // it empty.
    const auto value = db().CreateValue(*list);
    EXPECT_THROW(dynamic_cast<rho4::IArrayVal&>(*value).Resize(3), DataModelEx::InvalidArgument);
    EXPECT_EQ(dynamic_cast<rho4::IArrayVal&>(*value).GetElementCount(), 0u);
}

TEST(Rho4DataModelMgr, RecordsTheChangeNotificationSwitch) {
    const auto manager = rho4::CreateDataModelMgr();
    EXPECT_TRUE(manager->AreChangeNotificationsEnabled());
    manager->EnableChangeNotifications(false);
    EXPECT_FALSE(manager->AreChangeNotificationsEnabled());
    EXPECT_EQ(manager->GetChangeNotificationSwitchCount(false), 1u);
    // Notifications are on from the start, but that initial state is not counted as a switch.
    EXPECT_EQ(manager->GetChangeNotificationSwitchCount(true), 0u);
    manager->EnableChangeNotifications(true);
    EXPECT_TRUE(manager->AreChangeNotificationsEnabled());
    EXPECT_EQ(manager->GetChangeNotificationSwitchCount(false), 1u);
    EXPECT_EQ(manager->GetChangeNotificationSwitchCount(true), 1u);
}

TEST(Rho4DataModelMgr, CppServiceBelongsToItsManager) {
    const auto manager = rho4::CreateDataModelMgr();
    EXPECT_EQ(rho4::ICppService::GetCppService(manager.Get())->GetDataModelMgr(), manager);
    rho4test::ReportingOff off;
    EXPECT_THROW(rho4::ICppService::GetCppService(nullptr), rho4::ExBase::NullPtr);
}

TEST(Rho4DataModelMgr, ValuesKeepTheirManagerAlive) {
    RHOPtr<rho4::IValue> value;
    {
        // The local pointer to the manager ends with this scope. Reaching the database through the
        // value afterwards works only if the value shares ownership of the manager.
        const auto manager = rho4::CreateDataModelMgr();
        value = manager->GetDatabase().CreateValue(rho4::UID_Int32Type);
        EXPECT_EQ(value->GetDataModelMgr(), manager);
    }
    EXPECT_EQ(value->GetDataModelMgr()->GetDatabase().GetType(rho4::UID_Int32Type), value->GetTypeAsset());
}

} // namespace
