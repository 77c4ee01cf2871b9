// Tests of the data model's types: descriptors, layouts, IsA, views, find-or-create, UIDs and values.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "datamodel_testlibrary.h"
#include "quill/datamodel/builtintypes.h"
#include "rho4/binarywriter.h"
#include "rho4/cppservice.h"
#include "rho4/uids.h"
#include "rho4_testutil.h"

namespace {

using namespace quill::datamodel;
using datamodeltest::kWin32;
using datamodeltest::kWin64;

// Adds nothing to the shared fixture; it gives the tests below their suite name.
class DataModelTypes : public datamodeltest::LibraryFixture {};

TEST_F(DataModelTypes, DescriptorKinds) {
    // Enums, functors, containers and references all count as simple. To tell them apart, the
    // tests below use IsReference and the functor and container views.
    const struct {
        const char* mName;
        ETypeDescriptorKind mKind;
    } cases[] = {
        {"Float", ETypeDescriptorKind_Simple},      {"String", ETypeDescriptorKind_Simple},
        {"Mode", ETypeDescriptorKind_Simple},       {"Handle", ETypeDescriptorKind_Simple},
        {"Fn", ETypeDescriptorKind_Simple},         {"Cloud", ETypeDescriptorKind_Simple},
        {"FloatRef", ETypeDescriptorKind_Simple},   {"Vec3", ETypeDescriptorKind_Struct},
        {"Vec3x3", ETypeDescriptorKind_StaticArray}, {"Floats", ETypeDescriptorKind_DynamicArrayPointer},
        {"Maybe", ETypeDescriptorKind_Ambiguous},   {"Never", ETypeDescriptorKind_Contradiction},
    };
    for (const auto& c : cases) {
        const auto type = Type(c.mName);
        // An unknown name would give an invalid descriptor, whose kind says nothing about the type
        // under test.
        ASSERT_TRUE(type.IsValid()) << c.mName;
        EXPECT_EQ(type.GetKind(), c.mKind) << c.mName;
    }
}

TEST_F(DataModelTypes, MembersElementsAndReferences) {
    const auto vec3 = Type("Vec3");
    ASSERT_EQ(vec3.GetMemberCount(), 3u);
    EXPECT_EQ(vec3.GetMemberName(0), "x");
    EXPECT_EQ(vec3.GetMemberName(1), "y");
    EXPECT_EQ(vec3.GetMemberName(2), "z");
    // An index past the end answers an empty name instead of failing, so callers may probe without
    // checking the count first.
    EXPECT_EQ(vec3.GetMemberName(3), "");
    EXPECT_EQ(vec3.GetMemberDescriptor("y"), Type("Float"));
    EXPECT_FALSE(vec3.GetMemberDescriptor("w").IsValid());
    // Elements belong to arrays; a struct answers an invalid descriptor even though all its
    // members have the same type.
    EXPECT_FALSE(vec3.GetElementDescriptor().IsValid());

    // Declared with Simple but given a member, Padded has to offer that member like a struct does.
    const auto padded = Type("Padded");
    EXPECT_EQ(padded.GetMemberCount(), 1u);
    EXPECT_EQ(padded.GetMemberDescriptor("b"), Type("UInt8"));

    // A static array counts its elements as members, which have no names. A dynamic array has an
    // element type too, but its count is 0 because its length is not part of the type.
    const auto array = Type("Vec3x3");
    EXPECT_EQ(array.GetMemberCount(), 3u);
    EXPECT_EQ(array.GetMemberName(0), "");
    EXPECT_EQ(array.GetElementDescriptor(), vec3);
    EXPECT_EQ(Type("Floats").GetElementDescriptor(), Type("Float"));
    EXPECT_EQ(Type("Floats").GetMemberCount(), 0u);

    EXPECT_TRUE(Type("FloatRef").IsReference());
    EXPECT_EQ(Type("FloatRef").GetReferencedDescriptor(), Type("Float"));
    EXPECT_FALSE(Type("Float").IsReference());
    // A type that is no reference answers an invalid descriptor, not itself.
    EXPECT_FALSE(Type("Float").GetReferencedDescriptor().IsValid());
}

TEST_F(DataModelTypes, SizesAndAlignments) {
    // Sizes are rounded up to the alignment. HandleHolder is a Handle and one byte: 16 + 1 = 17
    // becomes 24 at alignment 8 on Win64, and 8 + 1 = 9 becomes 12 at alignment 4 on Win32.
    // Platform 99 is not declared for Handle, so it gets the layout of platform 0. Types without a
    // layout of their own report size 0 at alignment 1, which keeps the alignment usable as a
    // divisor.
    const struct {
        const char* mName;
        std::uint32_t mPlatform;
        std::int32_t mSize;
        std::int32_t mAlignment;
    } cases[] = {
        {"Bool", kWin64, 1, 1},       {"Int16", kWin64, 2, 2},        {"Float", kWin64, 4, 4},
        {"UInt64", kWin64, 8, 8},     {"String", kWin64, 8, 8},       {"Mode", kWin64, 4, 4},
        {"Pair", kWin64, 16, 8},      {"Vec3", kWin64, 12, 4},        {"Vec3x3", kWin64, 36, 4},
        {"Floats", kWin64, 12, 4},    {"FloatRef", kWin64, 8, 8},     {"Fn", kWin64, 56, 8},
        {"Cloud", kWin64, 0, 1},      {"Maybe", kWin64, 0, 1},        {"Never", kWin64, 0, 1},
        {"DefaultExecute", kWin64, 0, 1}, {"Blackboard", kWin64, 8, 8},
        // A layout for every platform, and one for Win32.
        {"Handle", kWin64, 16, 8},    {"Handle", kWin32, 8, 4},       {"Handle", 0, 16, 8},
        {"Handle", 99, 16, 8},
        // Structs are laid out from their members' layouts on the same platform.
        {"HandleHolder", kWin64, 24, 8}, {"HandleHolder", kWin32, 12, 4},
        // A functor member is 56 bytes at 8, and the struct is rounded up to 8.
        {"WithFn", kWin64, 64, 8},
        {"Padded", kWin64, 8, 4},     {"Padded", kWin32, 1, 1},
    };
    for (const auto& c : cases) {
        const auto type = Type(c.mName);
        EXPECT_EQ(type.GetSize(c.mPlatform), c.mSize) << c.mName << " on " << c.mPlatform;
        EXPECT_EQ(type.GetAlignment(c.mPlatform), c.mAlignment) << c.mName << " on " << c.mPlatform;
    }
    // A descriptor that points to nothing can still be asked for its size.
    EXPECT_EQ(LowLevelTypeDescriptorAccessor().GetSize(kWin64), 0);
}

TEST_F(DataModelTypes, IsAIsTransitiveAndNotReflexive) {
    // MoreDerived names Derived alone in its declaration, so its relation to Base must be found by
    // following the chain. Callers that want "same type or derived" have to compare for equality
    // as well, since a type is not its own base.
    const struct {
        const char* mType;
        const char* mOther;
        bool mIsA;
    } cases[] = {
        {"Derived", "Base", true},  {"MoreDerived", "Derived", true}, {"MoreDerived", "Base", true},
        {"Base", "Derived", false}, {"Base", "Base", false},          {"Derived", "Derived", false},
        {"Vec3", "Base", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Type(c.mType).IsA(Type(c.mOther)), c.mIsA) << c.mType << " IsA " << c.mOther;
}

TEST_F(DataModelTypes, NamesNamePartsAndCategories) {
    // Without name parts of its own, Vec3 gets its qualified name from its folder, "Math/Linear"
    // becoming "Math::Linear::". Managed has no folder and takes "ns::" from the name parts it was
    // given.
    const struct {
        const char* mName;
        const char* mFullName;
        const char* mQualified;
        const char* mUnqualified;
        std::uint32_t mCategory;
    } cases[] = {
        {"Vec3", "Math/Linear/Vec3", "Math::Linear::Vec3", "Vec3", 0},
        {"Pair", "Pair", "Pair", "Pair", 0},
        {"Managed", "Managed", "ns::Managed", "Managed", 3},
        {"Float", "Float", "float", "float", 0},
        {"Int32", "Int32", "std::int32_t", "int32_t", 0},
    };
    for (const auto& c : cases) {
        const auto type = Type(c.mName);
        std::string name;
        ASSERT_TRUE(Library().GetItemName(type, name, true, nullptr)) << c.mName;
        EXPECT_EQ(name, c.mFullName);
        // Without folders the item name is the declared one, and the last argument makes no
        // difference for these types.
        ASSERT_TRUE(Library().GetItemName(type, name, false, "compound_specialization"));
        EXPECT_EQ(name, c.mName);
        // The C++ name can differ from the item name altogether: Int32 is "std::int32_t" here, or
        // "int32_t" when unqualified.
        type.GetNamePart(name, true);
        EXPECT_EQ(name, c.mQualified);
        type.GetNamePart(name, false);
        EXPECT_EQ(name, c.mUnqualified);
        EXPECT_EQ(type.GetCategory(), c.mCategory);
    }
    // Starts with a known text to show that a failed lookup returns false and leaves the output as
    // it was.
    std::string name = "unchanged";
    EXPECT_FALSE(Library().GetItemName(LowLevelTypeDescriptorAccessor(), name, true, nullptr));
    EXPECT_EQ(name, "unchanged");
}

TEST_F(DataModelTypes, FunctorView) {
    // The view wraps an ordinary type descriptor. It gives the return type as a descriptor but
    // parameter types as item IDs, which is why the checks below compare with Type in one case and
    // with Id in the other.
    const FunctionPointerAccessor fn(Type("Fn"));
    ASSERT_TRUE(fn.IsValid());
    EXPECT_EQ(fn.GetReturnTypeDescriptor(), Type("Float"));
    ASSERT_EQ(fn.GetParameterCount(), 2u);
    EXPECT_EQ(fn.GetParameterName(0), "t");
    EXPECT_EQ(fn.GetParameterTypeItem(0), Id("Float"));
    EXPECT_EQ(fn.GetParameterName(1), "n");
    EXPECT_EQ(fn.GetParameterTypeItem(1), Id("Int32"));
    // One past the last parameter answers an invalid ID.
    EXPECT_FALSE(fn.GetParameterTypeItem(2).IsValid());
    EXPECT_EQ(FunctionPointerAccessor(Type("Job")).GetParameterCount(), 0u);

    // A view over a type that is no functor can be built; it is invalid, and its getters answer
    // empty results. Callers can therefore test the view instead of testing the type beforehand.
    const FunctionPointerAccessor notFn(Type("Vec3"));
    EXPECT_FALSE(notFn.IsValid());
    EXPECT_FALSE(notFn.GetReturnTypeDescriptor().IsValid());
}

TEST_F(DataModelTypes, SIMDContainerView) {
    const SIMDContainerInstanceAccessor cloud(Type("Cloud"));
    ASSERT_TRUE(cloud.IsValid());
    EXPECT_EQ(cloud.GetName(), "PointCloud");
    EXPECT_EQ(cloud.GetShortName(), "Pts");
    // Element and value are separate types: one point is a Vec3, while the value type of this
    // container is the array Vec3x3. Using different types here would expose a mix-up of the two
    // getters.
    EXPECT_EQ(cloud.GetElementDescriptor(), Type("Vec3"));
    EXPECT_EQ(cloud.GetValueDescriptor(), Type("Vec3x3"));
    const auto iterator = cloud.GetIteratorDescriptor();
    EXPECT_EQ(iterator, Type("Iter"));
    // The loader tests give their iterator struct the same two members, an ID and a parent
    // container.
    EXPECT_TRUE(iterator.GetMemberDescriptor("m_id").IsValid());
    EXPECT_TRUE(iterator.GetMemberDescriptor("m_parentContainer").IsValid());
    EXPECT_TRUE(cloud.HasWholeValueAccess());
    EXPECT_FALSE(cloud.IsSingleton());
    EXPECT_FALSE(SIMDContainerInstanceAccessor(Type("Vec3")).IsValid());
    // Even when the view is invalid, the name is an empty string.
    EXPECT_EQ(SIMDContainerInstanceAccessor(Type("Vec3")).GetName(), "");
}

TEST_F(DataModelTypes, LifespanView) {
    // The four getters follow the order of the arguments to Lifespan. As the other three name the
    // same functor, the empty third one is what shows that the positions are kept apart.
    const ObjectLifeSpanAccessor managed(Type("Managed"));
    ASSERT_TRUE(managed.IsValid());
    EXPECT_EQ(managed.GetConstructor(), Type("Job"));
    EXPECT_EQ(managed.GetDestructor(), Type("Job"));
    EXPECT_FALSE(managed.GetOther().IsValid());
    EXPECT_EQ(managed.GetAssignment(), Type("Job"));
    // Unlike the functor and container views, this one is valid for a type that declares no
    // lifespan; its functions are simply unset. A valid view therefore does not mean that there is
    // a constructor to call.
    const ObjectLifeSpanAccessor plain(Type("Vec3"));
    EXPECT_TRUE(plain.IsValid());
    EXPECT_FALSE(plain.GetConstructor().IsValid());
}

TEST_F(DataModelTypes, BuiltInTypesAreFoundByTheirUIDs) {
    const char* uids[] = {kBoolTypeUID,  kInt8TypeUID,   kUInt8TypeUID,  kInt16TypeUID,  kUInt16TypeUID,
                          kInt32TypeUID, kUInt32TypeUID, kInt64TypeUID,  kUInt64TypeUID, kFloatTypeUID,
                          kDoubleTypeUID, kStringTypeUID, kDefaultExecuteTypeUID, kBlackboardTypeUID,
                          kAnimationDeltaTypeUID, kAnimationDelta2TypeUID};
    for (const char* uid : uids) {
        // The text holds no item type, so BuildItemID has to find out from the UID alone that it
        // names a type.
        const ItemID id = Library().BuildItemID(uid);
        EXPECT_EQ(id.GetType(), LibType::gType);
        EXPECT_TRUE(LowLevelTypeDescriptorAccessor(Library().GetModel(id)).IsValid()) << uid;
    }
    EXPECT_EQ(Library().BuildItemID(kFloatTypeUID), Id("Float"));
    // The data model and the value database must use one UID for Float, or values could not be
    // matched to their types.
    EXPECT_EQ(Id("Float").GetUIDString(), rho4::UID_FloatType.GetStr());
    // An unknown UID is taken for a type; a text that is no UID gives nothing.
    const ItemID unknown = Library().BuildItemID("00000000-0000-0000-0000-00000000000A");
    EXPECT_EQ(unknown.GetType(), LibType::gType);
    // The ID is well formed, but no item stands behind it, so the failure shows at the lookup and
    // not when the ID is built.
    EXPECT_FALSE(Library().GetModel(unknown).IsValid());
    EXPECT_FALSE(Library().BuildItemID("not a uid").IsValid());
}

TEST_F(DataModelTypes, TableOfContentsIsInLibraryOrder) {
    // The built-in types, the four prelude types, then the fixture's own.
    const auto types = Library().GetTOC(LibType::gType);
    EXPECT_EQ(Name(types.front()), "Bool");
    // The 16 built-in types take the indices 0 to 15 and the prelude 16 to 19, so the fixture
    // starts at 20. Adding a built-in or prelude type moves these numbers.
    EXPECT_EQ(Name(types[16]), "AmbiguousType");
    EXPECT_EQ(Name(types[20]), "Vec3");
    EXPECT_EQ(Name(types.back()), "Padded");
    // The fixture declares no items: only the prelude's solvers are there.
    for (const auto& solver : Library().GetTOC(QuillType::gSolver))
        EXPECT_LT(solver.GetObjectIndex(), types[20].GetObjectIndex());
}

TEST_F(DataModelTypes, FindOrCreateAnswersTheSameTypeForAnEqualRequest) {
    const auto library = Library();
    // The first request creates the type and the second, equal one must find it. This matters
    // because the library keeps what it derives, so a repeat must not add another item.
    const ItemID fn = library.QueryFunctorTypeID(Id("Float"), {{"a", Id("Int32")}, {"b", Id("Vec3")}});
    ASSERT_TRUE(fn.IsValid());
    EXPECT_EQ(library.QueryFunctorTypeID(Id("Float"), {{"a", Id("Int32")}, {"b", Id("Vec3")}}), fn);
    // Each request differs from the first in one respect: the order of the parameters, the return
    // type, a missing parameter, or no parameters at all. Order counts even though the names and
    // types are the same.
    const ItemID others[] = {
        library.QueryFunctorTypeID(Id("Float"), {{"b", Id("Vec3")}, {"a", Id("Int32")}}),
        library.QueryFunctorTypeID(Id("Double"), {{"a", Id("Int32")}, {"b", Id("Vec3")}}),
        library.QueryFunctorTypeID(Id("Float"), {{"a", Id("Int32")}}),
        library.QueryFunctorTypeID(Id("Float"), {}),
    };
    // Starts with the first functor, so five entries in the end mean that the four others differ
    // from it and from one another.
    std::set<ItemID> distinct = {fn};
    for (const ItemID& other : others) {
        ASSERT_TRUE(other.IsValid());
        distinct.insert(other);
    }
    EXPECT_EQ(distinct.size(), 5u);

    const FunctionPointerAccessor view(Type(fn));
    ASSERT_TRUE(view.IsValid());
    EXPECT_EQ(view.GetReturnTypeDescriptor(), Type("Float"));
    EXPECT_EQ(view.GetParameterName(1), "b");
    EXPECT_EQ(view.GetParameterTypeItem(1), Id("Vec3"));
    EXPECT_EQ(Type(fn).GetSize(kWin64), 56);
    // A derived functor is named after its signature, parameter names included.
    EXPECT_EQ(Name(Type(fn)), "(a:Int32,b:Vec3)->Float");

    const ItemID pair = library.QueryStructTypeID("converted", {{"a", Id("Float")}, {"b", Id("Pair")}});
    ASSERT_TRUE(pair.IsValid());
    EXPECT_EQ(library.QueryStructTypeID("converted", {{"a", Id("Float")}, {"b", Id("Pair")}}), pair);
    // Renaming a member is enough to get another struct, and so is another struct name with the
    // same members, as the next check shows.
    EXPECT_NE(library.QueryStructTypeID("converted", {{"a", Id("Float")}, {"c", Id("Pair")}}), pair);
    EXPECT_NE(library.QueryStructTypeID("other", {{"a", Id("Float")}, {"b", Id("Pair")}}), pair);
    const auto converted = Type(pair);
    EXPECT_EQ(converted.GetKind(), ETypeDescriptorKind_Struct);
    EXPECT_EQ(converted.GetMemberDescriptor("b"), Type("Pair"));
    // Pair has alignment 8, so "b" starts at offset 8 after the 4-byte Float, and 8 + 16 = 24.
    EXPECT_EQ(converted.GetSize(kWin64), 24);
    EXPECT_EQ(converted.GetCategory(), 3u);
    EXPECT_TRUE(library.GetTypeValue(converted));

    const ItemID array = library.QueryStaticArrayTypeID(Id("Pair"), 4);
    ASSERT_TRUE(array.IsValid());
    EXPECT_EQ(library.QueryStaticArrayTypeID(Id("Pair"), 4), array);
    // The last type created in this test, which is why it is expected at the end of the table of
    // contents below.
    const ItemID array5 = library.QueryStaticArrayTypeID(Id("Pair"), 5);
    EXPECT_NE(array5, array);
    EXPECT_EQ(Type(array).GetElementDescriptor(), Type("Pair"));
    EXPECT_EQ(Type(array).GetMemberCount(), 4u);
    // Four Pairs of 16 bytes.
    EXPECT_EQ(Type(array).GetSize(kWin64), 64);
    EXPECT_EQ(Name(Type(array)), "Pair[4]");

    // Derived types are ordinary items afterwards.
    EXPECT_EQ(Library().GetTOC(LibType::gType).back().GetItemID(), array5);
    EXPECT_EQ(mLibrary->FindTypeID("Pair[5]"), array5);
}

TEST_F(DataModelTypes, FindOrCreateRejectsRequestsItCannotMeet) {
    const auto library = Library();
    // A well-formed UID that no item of the library has, so the requests fail at the lookup.
    const ItemID unknown(LibType::gType, "12345678-1234-1234-1234-123456789ABC");
    // The UID is Float's, but the ID claims to be a solver. A matching UID is not enough; the item
    // type in the ID has to fit as well.
    const ItemID wrongKind(QuillType::gSolver, Id("Float").GetUID());
    EXPECT_FALSE(library.QueryFunctorTypeID(unknown, {}).IsValid());
    EXPECT_FALSE(library.QueryFunctorTypeID(Id("Float"), {{"a", unknown}}).IsValid());
    EXPECT_FALSE(library.QueryFunctorTypeID(wrongKind, {}).IsValid());
    // Equal names are refused even when the types agree, because parameters could not be told
    // apart by name.
    EXPECT_FALSE(library.QueryFunctorTypeID(Id("Float"), {{"a", Id("Int32")}, {"a", Id("Int32")}}).IsValid());
    EXPECT_FALSE(library.QueryStructTypeID("s", {{"a", unknown}}).IsValid());
    // A derived struct must have a name, unlike functors and arrays, which are named after their
    // parts.
    EXPECT_FALSE(library.QueryStructTypeID("", {{"a", Id("Float")}}).IsValid());
    EXPECT_FALSE(library.QueryStructTypeID("s", {{"a", Id("Float")}, {"a", Id("Int8")}}).IsValid());
    EXPECT_FALSE(library.QueryStaticArrayTypeID(unknown, 2).IsValid());
    EXPECT_FALSE(library.QueryStaticArrayTypeID(Id("Float"), std::uint64_t{1} << 40).IsValid());
    // Two elements of 2^30 bytes do not fit 31 bits.
    const ItemID big = library.QueryStaticArrayTypeID(Id("UInt8"), std::uint64_t{1} << 16);
    ASSERT_TRUE(big.IsValid());
    // 2^14 elements of 2^16 bytes make 2^30 bytes, which still fits a signed 32-bit size. Doubling
    // it gives 2^31, one more than the largest such value, 2^31 - 1, so the next request has to
    // fail.
    const ItemID big2 = library.QueryStaticArrayTypeID(big, std::uint64_t{1} << 14);
    ASSERT_TRUE(big2.IsValid());
    EXPECT_FALSE(library.QueryStaticArrayTypeID(big2, 2).IsValid());
    // An accessor without a library refuses the request instead of crashing.
    EXPECT_FALSE(ItemLibraryAccessor().QueryStaticArrayTypeID(Id("Float"), 2).IsValid());
}

// Needs two libraries of equal content side by side, so it builds them itself instead of using the
// fixture.
TEST(DataModelUIDs, AreDeterministicAcrossLibraries) {
    auto first = datamodeltest::BuildFixture();
    auto second = datamodeltest::BuildFixture();
    ASSERT_TRUE(first && second);
    for (const char* name : {"Vec3", "Pair", "Fn", "Cloud"}) {
        const ItemID id = first.mLibrary->FindTypeID(name);
        EXPECT_TRUE(id.IsValid());
        EXPECT_EQ(second.mLibrary->FindTypeID(name), id) << name;
    }
    // Derives an array and then a functor that takes it, so the functor's UID can agree just when
    // the array's does.
    const auto derive = [](ItemLibrary& in_rLibrary) {
        auto library = in_rLibrary.GetAccessor();
        const ItemID array = library.QueryStaticArrayTypeID(in_rLibrary.FindTypeID("Vec3"), 7);
        return library.QueryFunctorTypeID(in_rLibrary.FindTypeID("Float"), {{"v", array}});
    };
    // Requests made in another order still give the same UIDs.
    second.mLibrary->GetAccessor().QueryStructTypeID("x", {{"a", second.mLibrary->FindTypeID("Float")}});
    // The second library has one more derived type by now, so its new items have other indices.
    // Equal IDs show that the index does not enter the UID.
    EXPECT_EQ(derive(*first.mLibrary), derive(*second.mLibrary));

    LibraryBuilder builder;
    builder.Struct("Given").Member("a", "Float").Uid("0123ABCD-4567-89EF-0123-456789ABCDEF");
    builder.Struct("Named").Member("a", "Float");
    auto result = builder.Build();
    ASSERT_TRUE(result);
    EXPECT_EQ(result.mLibrary->FindTypeID("Given").GetUIDString(), "0123ABCD-4567-89EF-0123-456789ABCDEF");
    // SHA-1 of "quill.datamodel.type/Named", with the version and variant bits of name-based UIDs.
    const std::string named = result.mLibrary->FindTypeID("Named").GetUIDString();
    // In the text form, character 14 is the version digit, 5 for names hashed with SHA-1.
    // Character 19 holds the variant, whose top two bits are 1 and 0, leaving 8, 9, A or B.
    EXPECT_EQ(named[14], '5');
    EXPECT_NE(std::string("89AB").find(named[19]), std::string::npos);
}

TEST_F(DataModelTypes, UIDTextPointersAreStablePerItem) {
    const auto library = Library();
    // The text is handed out as a bare pointer that callers may keep, so it must not move while
    // the library grows.
    const char* vec3 = ItemIDUnlock::GetItemIDUID(library, Id("Vec3"));
    ASSERT_NE(vec3, nullptr);
    EXPECT_STREQ(vec3, Id("Vec3").GetUIDString().c_str());
    const ItemID first = library.QueryStaticArrayTypeID(Id("Vec3"), 1);
    const char* derived = ItemIDUnlock::GetItemIDUID(library, first);
    // Many new items later, both texts are still where they were.
    for (std::uint64_t count = 2; count < 200; ++count)
        ASSERT_TRUE(library.QueryStaticArrayTypeID(Id("Vec3"), count).IsValid());
    // On character pointers EXPECT_EQ compares addresses, not text. A copy with the same
    // characters at another place would fail here.
    EXPECT_EQ(ItemIDUnlock::GetItemIDUID(library, Id("Vec3")), vec3);
    EXPECT_EQ(ItemIDUnlock::GetItemIDUID(library, first), derived);
    EXPECT_NE(vec3, ItemIDUnlock::GetItemIDUID(library, Id("Pair")));
    // An empty ID has no text, and callers get a null pointer that they must check for.
    EXPECT_EQ(ItemIDUnlock::GetItemIDUID(library, ItemID()), nullptr);
}

TEST_F(DataModelTypes, AccessorsCompareByIndexKindAndLibraryNotAddress) {
    auto other = datamodeltest::BuildFixture();
    ASSERT_TRUE(other);
    const auto here = Type("Vec3");
    const LowLevelTypeDescriptorAccessor there(other.mLibrary->GetAccessor().GetModel(Id("Vec3")));
    // Both descriptors stand for a type with the same UID, but they belong to different libraries
    // and so are not equal. Code that works across libraries has to compare item IDs.
    EXPECT_NE(here, there);
    // Across libraries the serial number decides the order, which makes sorting repeatable where
    // memory addresses would not be.
    EXPECT_EQ(here < there, mLibrary->GetSerialNumber() < other.mLibrary->GetSerialNumber());
    // Within one library the order is that of the items: Bool has a lower index than Vec3.
    EXPECT_TRUE(Type("Bool") < Type("Vec3"));
    // Passing through the general ItemAccessor and back loses nothing that the comparison looks
    // at.
    EXPECT_EQ(Type("Vec3"), LowLevelTypeDescriptorAccessor(ItemAccessor(Type("Vec3"))));
    EXPECT_EQ(ItemLibraryAccessor(here).GetLibrary(), mLibrary.get());
    EXPECT_EQ(Type("Vec3").GetDesignatedItem().GetItemID(), Id("Vec3"));
    // Descriptors from another library never relate to this one's.
    EXPECT_FALSE(LowLevelTypeDescriptorAccessor(other.mLibrary->GetAccessor().GetModel(Id("Derived")))
                     .IsA(Type("Base")));
}

TEST_F(DataModelTypes, OnlyTypesOfValuesHaveValues) {
    // A struct has a value only if its members do: HandleHolder qualifies, while WithFn fails
    // because of its functor member "f", although its other member is a plain Int32.
    const struct {
        const char* mName;
        bool mHasValue;
    } cases[] = {
        {"Float", true},  {"String", true},  {"Mode", true},    {"Pair", true},    {"Vec3x3", true},
        {"Handle", true}, {"HandleHolder", true}, {"DefaultExecute", true}, {"Blackboard", true},
        {"Fn", false},    {"Cloud", false},  {"FloatRef", false}, {"Floats", false}, {"Maybe", false},
        {"Never", false}, {"WithFn", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<bool>(Library().GetTypeValue(Type(c.mName))), c.mHasValue) << c.mName;
    EXPECT_EQ(Library().GetTypeValue(Type("Float"))->GetTypeAsset()->GetDbObjectId(), rho4::UID_FloatType);
    EXPECT_EQ(Library().GetTypeValue(Type("Float"))->GetDataModelMgr(), Library().GetDataModelMgr());
}

TEST_F(DataModelTypes, ValueTypesHaveTheDataModelsLayoutOnEveryPlatform) {
    const auto library = Library();
    const auto service = rho4::ICppService::GetCppService(library.GetDataModelMgr().Get());
    // Adds a derived array and a derived struct before the table of contents is read, so that the
    // loop covers types created on request as well.
    library.QueryStaticArrayTypeID(Id("HandleHolder"), 3);
    library.QueryStructTypeID("s", {{"h", Id("Handle")}, {"p", Id("Padded")}});
    std::size_t checked = 0;
    for (const ItemAccessor& item : library.GetTOC(LibType::gType)) {
        const LowLevelTypeDescriptorAccessor type(item);
        // Types without a value have no counterpart in the value database, so there is no second
        // layout to compare.
        const auto value = library.GetTypeValue(type);
        if (!value)
            continue;
        ++checked;
        // Codes 1 to 21 are the platforms a library file can name, and 0 is the layout for all
        // others.
        for (std::uint32_t code = 0; code <= 21; ++code) {
            rho4::consoleInfosType platform;
            platform.mPlatformCode = code;
            const rho4::TypeLayout layout = service->GetTypeLayout(*value->GetTypeAsset(), platform);
            // The data model's sizes are signed and the service's are unsigned; the cast avoids a
            // comparison of mixed signs.
            EXPECT_EQ(layout.mSize, static_cast<std::uint64_t>(type.GetSize(code))) << Name(type) << " on " << code;
            EXPECT_EQ(layout.mAlignment, static_cast<std::uint64_t>(type.GetAlignment(code))) << Name(type);
        }
    }
    // Guards against a loop that skips nearly everything and would pass without having compared
    // anything.
    EXPECT_GT(checked, 20u);
}

// The value database writes a library value at the data model's layout.
std::vector<std::uint8_t> WriteValue(const rho4::RHOPtr<rho4::IDataModelMgr>& in_rManager, const rho4::IValue& in_rValue,
                                     std::uint32_t in_platform) {
    // The service, strategy and writer are built in this order because each later one receives
    // pointers to the earlier ones, which must outlive it.
    const auto service = rho4::ICppService::GetCppService(in_rManager.Get());
    rho4::consoleInfosType platform;
    platform.mPlatformCode = in_platform;
    // The platform goes in here and not into the writer, so the strategy is what ties the output
    // to one platform.
    rho4::StratusBinaryStrategy strategy(service.Get(), platform, false);
    rho4::StratusBinaryWriter writer(&strategy, service.Get(), false);
    writer.WriteBegin();
    writer.WriteValue(&in_rValue);
    // Copies the bytes out while the writer still exists, since the buffer is reached through it
    // and it ends with this function.
    return std::vector<std::uint8_t>(writer.GetValueBuffer(), writer.GetValueBuffer() + writer.GetValueBufferSize());
}

TEST_F(DataModelTypes, ValuesAreWrittenAtTheDataModelsOffsets) {
    const auto manager = Library().GetDataModelMgr();
    const auto& db = manager->GetDatabase();

    const auto pair = Library().GetTypeValue(Type("Pair"));
    // Attributes are set by position, in the order the members were declared: 0 is "a" and 1 is
    // "b".
    rho4test::SetAttribute(*pair, 0, *rho4test::MakeNumber<std::uint8_t>(db, rho4::UID_UInt8Type, 7));
    rho4test::SetAttribute(*pair, 1, *rho4test::MakeNumber<double>(db, rho4::UID_DoubleType, 1.5));
    const auto pairBytes = WriteValue(manager, *pair, kWin64);
    // Asserted before the bytes are indexed, so a short buffer ends the test instead of being read
    // past its end.
    ASSERT_EQ(pairBytes.size(), static_cast<std::size_t>(Type("Pair").GetSize(kWin64)));
    EXPECT_EQ(pairBytes[0], 7);
    double b = 0;
    // The double starts at byte 8, after the padding. Copying it out avoids reading a double
    // through a pointer to bytes.
    std::memcpy(&b, &pairBytes[8], sizeof b);
    EXPECT_EQ(b, 1.5);

    // A member with its own layout per platform moves the members after it.
    const auto holder = Library().GetTypeValue(Type("HandleHolder"));
    // Sets the second member alone, because its position is what shows how much room the Handle
    // before it was given.
    rho4test::SetAttribute(*holder, 1, *rho4test::MakeNumber<std::uint8_t>(db, rho4::UID_UInt8Type, 9));
    for (std::uint32_t platform : {kWin32, kWin64}) {
        const auto bytes = WriteValue(manager, *holder, platform);
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(Type("HandleHolder").GetSize(platform))) << platform;
        // The byte needs no alignment, so it directly follows the Handle: offset 16 on Win64 and 8
        // on Win32.
        const std::size_t offset = static_cast<std::size_t>(Type("Handle").GetSize(platform));
        EXPECT_EQ(bytes[offset], 9) << platform;
    }

    const auto array = Library().GetTypeValue(Type("Vec3x3"));
    // No attribute was set; a value as the library hands it out is already written at full size, 3
    // * 12 = 36 bytes.
    EXPECT_EQ(WriteValue(manager, *array, kWin64).size(), 36u);
    const auto padded = Library().GetTypeValue(Type("Padded"));
    // The one-byte member is followed by padding up to the declared 8 bytes on Win64, while Win32
    // has no declared size and writes the single byte.
    EXPECT_EQ(WriteValue(manager, *padded, kWin64).size(), 8u);
    EXPECT_EQ(WriteValue(manager, *padded, kWin32).size(), 1u);
}

} // namespace
