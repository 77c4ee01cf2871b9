// Tests of type records: elements, member paths, flags, equality, IsA, containers and cyclic types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/simdcontainertype.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typetable.h"
#include "typefixture.h"

namespace {

using namespace quill::compiler::core;
using coretypetest::RuntimeErrorText;
namespace dm = quill::datamodel;

class TypeRecords : public coretypetest::TypeFixture {};

struct ElementCase {
    const char* mType;
    std::uint64_t mDescriptorCount;
    // Per element: kind, name, index, name position.
    std::vector<std::tuple<std::int32_t, std::string, std::uint64_t, std::uint64_t>> mElements;
};

TEST_F(TypeRecords, ElementsAndNamePositions) {
    const std::int32_t A = TypeElement::ArrayIndex;
    const std::int32_t M = TypeElement::StructMember;
    const ElementCase kCases[] = {
        {"BAC", 3, {{M, "b", 0, 1}, {M, "a", 1, 0}, {M, "c", 2, 2}}},
        {"WithFn", 2, {{M, "f", 0, 0}, {M, "x", 1, 1}}},
        {"Handle", 2, {{M, "lo", 0, 1}, {M, "hi", 1, 0}}},
        {"WithFnPair", 2, {{A, "", 0, 0}, {A, "", 1, 1}}},
        {"WithFnNone", 0, {{A, "", 0, 0}}},
        {"Floats", 0, {{A, "", 0, 0}}},
        {"Float", 0, {}},
    };
    for (const ElementCase& lCase : kCases) {
        SCOPED_TRACE(lCase.mType);
        const Type lType = T(lCase.mType);
        EXPECT_EQ(lType.GetMemberCount(), lCase.mDescriptorCount);
        ASSERT_EQ(lType.GetElementCount(), lCase.mElements.size());
        for (std::size_t i = 0; i < lCase.mElements.size(); ++i) {
            const TypeElement& lElement = lType.GetMember(i);
            const auto& [lKind, lName, lIndex, lPosition] = lCase.mElements[i];
            EXPECT_EQ(lElement.GetElementType(), lKind);
            EXPECT_EQ(lElement.GetName(), lName);
            EXPECT_EQ(lElement.GetIndex(), lIndex);
            EXPECT_EQ(lElement.GetNamePosition(), lPosition);
            EXPECT_EQ(lElement.GetOwner(), lType.GetRecord());
        }
    }
    EXPECT_EQ(RuntimeErrorText([&] { T("BAC").GetMember(3); }), "in_uIndex < GetElementCount()");
}

TEST_F(TypeRecords, ElementTypes) {
    // Array elements share the element type; the members of a simple type lead nowhere.
    const Type lPair = T("WithFnPair");
    EXPECT_EQ(lPair.GetMember(1).GetType(), T("WithFn").GetRecord());
    EXPECT_EQ(lPair.GetArrayElementType(), T("WithFn").GetRecord());
    EXPECT_EQ(lPair.GetMemberType(1), T("WithFn").GetRecord());
    EXPECT_EQ(lPair.GetMemberType(2), &TypeRecord::GetEmptyRecord());
    EXPECT_EQ(T("Floats").GetArrayElementType(), T("Float").GetRecord());
    EXPECT_EQ(T("WithFn").GetMemberType(1), T("Int32").GetRecord());
    EXPECT_EQ(T("WithFn").GetArrayElementType(), &TypeRecord::GetEmptyRecord());

    const Type lHandle = T("Handle");
    EXPECT_EQ(lHandle.GetMemberType(0), &TypeRecord::GetEmptyRecord());
    EXPECT_EQ(lHandle.GetSubType(P("Handle", "lo")), &TypeRecord::GetEmptyRecord());
    EXPECT_EQ(T("Shape").GetSubType(P("Shape", "pts[3].y")), T("Float").GetRecord());
    EXPECT_EQ(T("Shape").GetSubType(TypePath::kRootPath), T("Shape").GetRecord());
    EXPECT_EQ(T("FloatRef").GetReferencedType(), T("Float"));
}

TEST_F(TypeRecords, MemberPaths) {
    struct Case {
        const char* mType;
        std::uint64_t mIndex;
        bool mFound;
        const char* mText;
    };
    // A dynamic array pointer and an empty static array both have the one element [0].
    const Case kCases[] = {
        {"BAC", 1, true, "a"},     {"BAC", 3, false, ""},      {"Floats", 0, true, "[0]"},
        {"Floats", 1, false, ""},  {"WithFnNone", 0, true, "[0]"}, {"WithFnPair", 1, true, "[1]"},
        {"Float", 0, false, ""},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mType) + " " + std::to_string(lCase.mIndex));
        bool lFound = !lCase.mFound;
        const TypePath lPath = T(lCase.mType).GetMemberPath(lCase.mIndex, &lFound);
        EXPECT_EQ(lFound, lCase.mFound);
        EXPECT_EQ(lPath.ToString(), lCase.mText);
    }
    EXPECT_TRUE(T("BAC").GetMemberPath(7).IsEmpty());
}

struct FlagCase {
    const char* mType;
    ETypeProperty mProperty;
    bool mSelf;
    bool mInside;
};

TEST_F(TypeRecords, PropertyFlags) {
    const FlagCase kCases[] = {
        {"Fn", ETypeProperty_Functor, true, true},
        {"Fn", ETypeProperty_Reference, false, false},
        {"WithFn", ETypeProperty_Functor, false, true},
        {"WithFnPair", ETypeProperty_Functor, false, true},
        {"WithFnNone", ETypeProperty_Functor, false, false}, // no elements: nothing inside
        {"WithFnList", ETypeProperty_Functor, false, false}, // behind the pointer is not inside
        {"FnBox", ETypeProperty_Functor, false, true},
        {"Outer", ETypeProperty_Functor, false, true},
        {"Vec2", ETypeProperty_Functor, false, false},
        {"FloatRef", ETypeProperty_Reference, true, true},
        {"Holder", ETypeProperty_Reference, false, true},
        {"FloatCloud", ETypeProperty_SIMDContainer, true, true},
        {"Managed", ETypeProperty_Constructor, true, true},
        {"Managed", ETypeProperty_Destructor, true, true},
        {"Managed", ETypeProperty_LifeSpanOther, false, false},
        {"Managed", ETypeProperty_UserAssignable, true, true},
        {"HasManaged", ETypeProperty_Constructor, false, true},
        {"HasManaged", ETypeProperty_UserAssignable, false, true},
    };
    for (const FlagCase& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mType) + " " + std::to_string(lCase.mProperty));
        EXPECT_EQ(T(lCase.mType).HasProperty(lCase.mProperty), lCase.mSelf);
        EXPECT_EQ(T(lCase.mType).HasPropertyInside(lCase.mProperty), lCase.mInside);
    }
    EXPECT_TRUE(T("Fn").IsAFunctor());
    EXPECT_TRUE(T("FloatRef").IsAReference());
    EXPECT_TRUE(T("Managed").IsUserAssignable());
    EXPECT_FALSE(T("Vec2").IsUserAssignable());
    EXPECT_TRUE(T("Handle").IsASimpleType());
    EXPECT_TRUE(T("Vec2").IsAStruct());
    EXPECT_TRUE(T("Vec2x4").IsAStaticArray());
    EXPECT_TRUE(T("Floats").IsADynamicArrayPointer());
    EXPECT_EQ(T("Managed").GetCategory(), 3u);
    EXPECT_EQ(T("Vec2").GetCategory(), 0u);
}

TEST_F(TypeRecords, UndefinedType) {
    const Type lUndefined;
    EXPECT_FALSE(lUndefined.IsDefined());
    EXPECT_FALSE(Type::kUndefinedType.IsDefined());
    EXPECT_EQ(lUndefined.GetRecord(), &TypeRecord::GetEmptyRecord());
    EXPECT_EQ(lUndefined.GetTable(), nullptr);
    EXPECT_EQ(lUndefined.GetElementCount(), 0u);
    EXPECT_EQ(lUndefined.GetSubType(P("Shape", "pos.x")), &TypeRecord::GetEmptyRecord());
    EXPECT_FALSE(lUndefined.GetAsFunctor().IsValid());
    EXPECT_FALSE(lUndefined.GetLibraryValue().IsDefined());
    EXPECT_TRUE(lUndefined == Type::kUndefinedType);
    EXPECT_FALSE(lUndefined == T("Vec2"));
    EXPECT_FALSE(lUndefined.IsA(lUndefined));
    // An invalid descriptor gives the empty record, without a table entry.
    const std::size_t lCount = mTable->GetRecordCount();
    EXPECT_EQ(mTable->GetRecord(dm::LowLevelTypeDescriptorAccessor()), &TypeRecord::GetEmptyRecord());
    EXPECT_EQ(mTable->GetRecordCount(), lCount);
}

TEST_F(TypeRecords, GetTypeByUID) {
    const std::string lVec2UID = mLibrary->FindTypeID("Vec2").GetUIDString();
    EXPECT_EQ(mTable->GetTypeByUID(lVec2UID.c_str(), Library()), T("Vec2"));
    EXPECT_EQ(mTable->GetTypeByUID(lVec2UID.c_str(), Library()).GetRecord(), T("Vec2").GetRecord());
    EXPECT_FALSE(mTable->GetTypeByUID("0BADF00D-0000-4000-8000-000000000001", Library()).IsDefined());
    for (const char* lText : {"", "Vec2", "0BADF00D-0000-4000-8000-00000000000", "0BADF00D-0000-4000-8000-00000000000Z"})
        EXPECT_EQ(RuntimeErrorText([&] { mTable->GetTypeByUID(lText, Library()); }), "typeID.IsValid()") << lText;
    EXPECT_EQ(RuntimeErrorText([&] { mTable->GetTypeByUID(nullptr, Library()); }), "typeID.IsValid()");
}

TEST_F(TypeRecords, EqualityAndIsA) {
    TypeTable lOtherTable;
    const Type lOtherVec2 = lOtherTable.GetType(Descriptor("Vec2"));
    EXPECT_NE(lOtherVec2.GetRecord(), T("Vec2").GetRecord());
    EXPECT_TRUE(lOtherVec2 == T("Vec2")); // same identity

    struct Case {
        const char* mLeft;
        const char* mRight;
        bool mEqual;
    };
    const Case kCases[] = {
        {"Vec2", "Vec2", true},
        {"Vec2", "SAB", false},
        {"FloatCloud", "FloatCloudTwin", true}, // same container name and element type
        {"FloatCloud", "OtherCloud", false},
        {"FloatCloud", "Float", false},
        {"Float", "FloatCloud", false},
        {"FloatCloud", "CloudOfClouds", false},
        {"Base", "Derived", false},
    };
    for (const Case& lCase : kCases)
        EXPECT_EQ(T(lCase.mLeft) == T(lCase.mRight), lCase.mEqual) << lCase.mLeft << " " << lCase.mRight;

    EXPECT_TRUE(T("Derived").IsA(T("Base")));
    EXPECT_FALSE(T("Base").IsA(T("Derived")));
    EXPECT_TRUE(T("Base").IsA(T("Base")));
    EXPECT_TRUE(lOtherTable.GetType(Descriptor("Base")).IsA(T("Base")));
}

TEST_F(TypeRecords, ContainerViewsAndNesting) {
    const SIMDContainerType lOuter = T("CloudOfClouds").GetAsSIMDContainer();
    ASSERT_TRUE(lOuter.IsValid());
    EXPECT_EQ(lOuter.GetType(), T("CloudOfClouds"));
    EXPECT_EQ(lOuter.GetName(), "CloudOfClouds");
    EXPECT_EQ(lOuter.GetShortName(), "Clouds");
    EXPECT_EQ(lOuter.GetElementType(), T("FloatCloud"));
    EXPECT_EQ(lOuter.GetIteratorType(), T("Iter"));
    EXPECT_EQ(lOuter.GetValueType(), T("Floats"));
    EXPECT_TRUE(lOuter.HasWholeValueAccess());
    EXPECT_FALSE(T("FloatCloud").GetAsSIMDContainer().HasWholeValueAccess());
    EXPECT_EQ(T("FloatCloud").GetRecord()->GetAsSIMDContainer(*mTable).GetName(), "FloatCloud");

    const SIMDContainerType lNone = T("Vec2").GetAsSIMDContainer();
    EXPECT_FALSE(lNone.IsValid());
    EXPECT_FALSE(lNone.GetType().IsDefined());
    EXPECT_FALSE(SIMDContainerType::kNullSIMDContainerType.IsValid());

    const std::vector<Type> lNesting = T("CloudOfClouds").GetContainerNesting();
    ASSERT_EQ(lNesting.size(), 3u);
    EXPECT_EQ(lNesting[0], T("Float"));
    EXPECT_EQ(lNesting[1], T("FloatCloud"));
    EXPECT_EQ(lNesting[2], T("CloudOfClouds"));
    EXPECT_EQ(T("Vec2").GetContainerNesting(), std::vector<Type>{T("Vec2")});
}

TEST_F(TypeRecords, LifespanNamesAndValues) {
    EXPECT_EQ(T("Managed").GetConstructor(), T("Job"));
    EXPECT_EQ(T("Managed").GetDestructor(), T("Job"));
    EXPECT_EQ(T("Managed").GetAssignment(), T("Job"));
    EXPECT_FALSE(T("Vec2").GetConstructor().IsDefined());
    EXPECT_FALSE(T("HasManaged").GetDestructor().IsDefined());

    EXPECT_EQ(T("Managed").GetNamePart(true), "ns::Managed");
    std::string lName;
    T("Managed").GetNamePart(lName, false);
    EXPECT_EQ(lName, "Managed");
    EXPECT_EQ(T("Vec2").GetName(), "Vec2");

    EXPECT_TRUE(T("Vec2").GetLibraryValue().IsDefined());
    EXPECT_TRUE(T("Int32").GetLibraryValue().IsDefined());
    EXPECT_FALSE(T("Fn").GetLibraryValue().IsDefined());
}

// Types that refer back to themselves through dynamic arrays and references, and long chains of
// dynamic arrays, are initialised without recursion.
TEST(TypeGraphs, CyclesAndDeepChains) {
    dm::LibraryBuilder lBuilder;
    lBuilder.Struct("Node").Member("children", "NodeList").Member("parent", "NodeRef").Member("v", "Int32");
    lBuilder.DynamicArray("NodeList", "Node");
    lBuilder.Reference("NodeRef", "Node");
    constexpr int kDepth = 20000;
    lBuilder.DynamicArray("D0", "Float");
    for (int i = 1; i <= kDepth; ++i)
        lBuilder.DynamicArray("D" + std::to_string(i), "D" + std::to_string(i - 1));
    auto lResult = lBuilder.Build();
    ASSERT_TRUE(lResult) << lResult.mError.ToString();
    const auto lType = [&](const std::string& in_name) {
        return dm::LowLevelTypeDescriptorAccessor(lResult.mLibrary->GetAccessor().GetModel(lResult.mLibrary->FindTypeID(in_name)));
    };

    TypeTable lTable;
    const Type lNode = lTable.GetType(lType("Node"));
    const Type lList = lTable.GetType(lType("NodeList"));
    EXPECT_EQ(lNode.GetMember(0).GetType(), lList.GetRecord());
    EXPECT_EQ(lList.GetMember(0).GetType(), lNode.GetRecord());
    EXPECT_TRUE(lNode.HasPropertyInside(ETypeProperty_Reference));
    EXPECT_FALSE(lList.HasPropertyInside(ETypeProperty_Reference));
    EXPECT_EQ(lNode.GetSize(quill::compiler::TargetPlatform()), lNode.GetDescriptor().GetSize(2));
    EXPECT_EQ(lNode.ParsePath("children[0].children[0].v").ToString(), "children[0].children[0].v");
    std::vector<std::pair<TypePath, Type>> lReferences;
    lNode.CollectSubPaths(ETypeProperty_Reference, TypePath::kRootPath, lReferences);
    ASSERT_EQ(lReferences.size(), 1u);
    EXPECT_EQ(lReferences[0].first.ToString(), "parent");

    const Type lDeep = lTable.GetType(lType("D" + std::to_string(kDepth)));
    EXPECT_EQ(lTable.GetRecordCount(), static_cast<std::size_t>(kDepth) + 1 + 5);
    EXPECT_EQ(lDeep.GetSize(quill::compiler::TargetPlatform()), 12);
    const TypeRecord* lRecord = lDeep.GetRecord();
    for (int i = 0; i < kDepth; ++i)
        lRecord = lRecord->GetElements()[0].GetType();
    EXPECT_EQ(lRecord, lTable.GetRecord(lType("D0")));
}

} // namespace
