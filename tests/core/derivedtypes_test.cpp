// Tests of derived types: functors with resource parameters, struct, array and conversion types.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/core/values/parameterrecord.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typetable.h"
#include "typefixture.h"

namespace {

using namespace quill::compiler::core;
using coretypetest::RuntimeErrorText;

// Makes functor, struct, array and conversion types on top of the types the fixture provides, and
// checks their contents and how they compare. T looks up a type by name and mTable creates new
// ones, while the Functor helper turns pairs of name and type into parameter records and asks the
// return type for the functor. Several tests repeat a request and expect the type made before. For
// requests that cannot be met, the tests tell an undefined or invalid result apart from an
// exception.
class DerivedTypes : public coretypetest::TypeFixture {
protected:
    FunctorType Functor(const std::string& in_return, const std::vector<std::pair<std::string, Type>>& in_parameters) {
        std::vector<ParameterRecordRef> lParameters;
        for (const auto& [lName, lType] : in_parameters)
            lParameters.push_back(MakeParameterRecord(lName, lType));
        return T(in_return).MakeFunctorType(lParameters);
    }

    // Paths are compared as text, where the root path is the empty string and array elements
    // appear as "[0]".
    std::vector<std::string> Texts(const std::vector<TypePath>& in_rPaths) {
        std::vector<std::string> lTexts;
        for (const TypePath& lPath : in_rPaths)
            lTexts.push_back(lPath.ToString());
        return lTexts;
    }
};

TEST_F(DerivedTypes, ResourceNamedFunctorParameters) {
    // The library is asked for "t"; the compiler presents the parameter as "%t".
    const FunctorType lFunctor = Functor("Float", {{"%t", T("Float")}});
    ASSERT_TRUE(lFunctor.IsValid());
    EXPECT_TRUE(lFunctor.GetType().IsAFunctor());
    // The accessor shows the library's own name, without the "%" that the compiler adds for a
    // resource type.
    EXPECT_EQ(lFunctor.GetAccessor().GetParameterName(0), "t");
    ASSERT_EQ(lFunctor.GetParameterCount(), 1u);
    EXPECT_EQ(lFunctor.GetParameterName(0), "%t");
    EXPECT_EQ(lFunctor.GetParameterType(0), T("Float"));
    EXPECT_EQ(lFunctor.GetReturnType(), T("Float"));
    // The search uses the presented name, so "%t" is found at index 0 while the library's "t"
    // gives -1.
    EXPECT_EQ(lFunctor.FindParameter("%t"), 0);
    EXPECT_EQ(lFunctor.FindParameter("t"), -1);
    EXPECT_EQ(lFunctor.FindParameter("%u"), -1);
    // The same request, with or without "%", finds the same type.
    EXPECT_EQ(Functor("Float", {{"t", T("Float")}}).GetType().GetRecord(), lFunctor.GetType().GetRecord());
    // Declared functors present their parameters alike.
    EXPECT_EQ(T("Fn").GetAsFunctor().GetParameterName(0), "%t");
    EXPECT_EQ(T("Fn").GetAsFunctor().FindParameter("%t"), 0);

    // The three empty references must be replaced, not kept or appended to: one parameter leaves a
    // vector of size 1.
    std::vector<ParameterRecordRef> lParameters(3);
    lFunctor.GetParameters(lParameters);
    ASSERT_EQ(lParameters.size(), 1u);
    EXPECT_EQ(lParameters[0]->GetName(), "%t");
    EXPECT_EQ(lParameters[0]->GetType(), T("Float"));
    // A count of 1 means that the vector is the only owner, so the functor keeps no reference to
    // the record it handed out.
    EXPECT_EQ(lParameters[0]->GetRefCount(), 1u);
}

TEST_F(DerivedTypes, NullFunctors) {
    // An undefined parameter type makes the whole functor invalid; it is neither skipped nor
    // answered with an exception.
    EXPECT_FALSE(Functor("Float", {{"%t", Type()}}).IsValid());
    EXPECT_FALSE(mTable->GetFunctorType(Type(), {}).IsValid());
    EXPECT_FALSE(FunctorType::kNullFunctorType.IsValid());
    // Asking a type that is no functor gives the null functor, which can still be queried and has
    // an undefined type.
    EXPECT_FALSE(T("Vec2").GetAsFunctor().IsValid());
    EXPECT_FALSE(T("Vec2").GetAsFunctor().GetType().IsDefined());
    // Two parameters of one name cannot be made.
    EXPECT_FALSE(Functor("Float", {{"%t", T("Float")}, {"t", T("Float")}}).IsValid());

    // A functor without parameters is a valid type of its own and must not be mistaken for the
    // null functor.
    const FunctorType lNoParameters = T("DefaultExecute").MakeFunctorTypeNoParameters();
    ASSERT_TRUE(lNoParameters.IsValid());
    EXPECT_EQ(lNoParameters.GetParameterCount(), 0u);
    EXPECT_EQ(lNoParameters.FindParameter("%t"), -1);
    EXPECT_EQ(mTable->MakeFunctorTypeNoParameters(T("DefaultExecute")).GetType(), lNoParameters.GetType());
    EXPECT_EQ(T("Job").GetAsFunctor().FindParameter(""), -1);
}

TEST_F(DerivedTypes, FunctorCompare) {
    const FunctorType lFn = T("Fn").GetAsFunctor();
    // The two directions have separate results because Compare asks whether one functor can stand
    // in for the other, which need not hold both ways.
    struct Case {
        FunctorType mFunctor;
        bool mStandsForFn; // this.Compare(Fn)
        bool mFnStandsFor; // Fn.Compare(this)
    };
    // Fn returns Float and takes one Float named "%t". The first row repeats that; each other row
    // changes one thing: the name, the parameter type, the count downwards or upwards, or the
    // return type.
    const Case kCases[] = {
        {Functor("Float", {{"%t", T("Float")}}), true, true},
        {Functor("Float", {{"%u", T("Float")}}), false, false},
        {Functor("Float", {{"%t", T("Int32")}}), false, false},
        {Functor("Float", {}), false, false},
        {Functor("Float", {{"%t", T("Float")}, {"%u", T("Float")}}), false, false},
        {Functor("Int32", {{"%t", T("Float")}}), false, false},
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        // Without this, an expected false could come from a functor that was not made at all.
        ASSERT_TRUE(kCases[i].mFunctor.IsValid());
        EXPECT_EQ(kCases[i].mFunctor.Compare(lFn), kCases[i].mStandsForFn);
        EXPECT_EQ(lFn.Compare(kCases[i].mFunctor), kCases[i].mFnStandsFor);
    }
    // A functor returning a kind of the expected return type may stand in for it.
    const FunctorType lDerived = Functor("Derived", {{"%t", T("Float")}});
    const FunctorType lBase = Functor("Base", {{"%t", T("Float")}});
    EXPECT_TRUE(lDerived.Compare(lBase));
    // The parameters are the same on both sides, so only the return type decides: a Base result
    // does not serve where a Derived is expected.
    EXPECT_FALSE(lBase.Compare(lDerived));
}

TEST_F(DerivedTypes, StructAndArrayTypes) {
    const Type lStruct = mTable->GetStructType("Pt", {{"x", T("Float")}, {"y", T("Int32")}});
    ASSERT_TRUE(lStruct.IsAStruct());
    ASSERT_EQ(lStruct.GetElementCount(), 2u);
    EXPECT_EQ(lStruct.GetMember(1).GetName(), "y");
    // A member refers to its type by record, so the record of the looked-up type is compared.
    EXPECT_EQ(lStruct.GetMember(1).GetType(), T("Int32").GetRecord());
    EXPECT_EQ(mTable->GetStructType("Pt", {{"x", T("Float")}, {"y", T("Int32")}}), lStruct);
    // No members, or a member of undefined type, give an undefined type. A repeated member name,
    // tested below, throws instead.
    EXPECT_FALSE(mTable->GetStructType("Pt", {}).IsDefined());
    EXPECT_FALSE(mTable->GetStructType("Pt", {{"x", T("Float")}, {"y", Type()}}).IsDefined());
    EXPECT_EQ(RuntimeErrorText([&] { mTable->GetStructType("Pt", {{"x", T("Float")}, {"x", T("Float")}}); }),
              "structTypeID.IsValid()");

    const Type lArray = T("Vec2").GetStaticArrayType(5);
    ASSERT_TRUE(lArray.IsAStaticArray());
    EXPECT_EQ(lArray.GetMemberCount(), 5u);
    EXPECT_EQ(lArray.GetArrayElementType(), T("Vec2").GetRecord());
    EXPECT_EQ(mTable->GetStaticArrayType(T("Vec2"), 5), lArray);
    EXPECT_FALSE(Type().GetStaticArrayType(5).IsDefined());
    // An undefined element type is answered with an undefined array, but an element count of 2 to
    // the power 40 throws. The cast comes before the shift because shifting a 32-bit int by 40 is
    // undefined.
    EXPECT_EQ(RuntimeErrorText([&] { T("Vec2").GetStaticArrayType(std::uint64_t(1) << 40); }),
              "staticArrayTypeID.IsValid()");
}

TEST_F(DerivedTypes, ConversionTypes) {
    const Type lT = T("Int32");
    const Type lReplacement = T("Double");

    std::vector<TypePath> lPaths;
    // The members of ABC are a Int32, b Float and c Int32. Replacing Int32 by Double changes a and
    // c, whose paths are reported, and copies b as it is.
    const Type lConverted = mTable->MakeConversionType(T("ABC"), lT, lReplacement, lPaths);
    EXPECT_EQ(Texts(lPaths), (std::vector<std::string>{"a", "c"}));
    ASSERT_TRUE(lConverted.IsAStruct());
    EXPECT_NE(lConverted, T("ABC"));
    // rfind with position 0 looks for the prefix at the start only; the rest of the generated name
    // is left open.
    EXPECT_EQ(lConverted.GetName().rfind("converted", 0), 0u) << lConverted.GetName();
    ASSERT_EQ(lConverted.GetElementCount(), 3u);
    const char* kNames[] = {"a", "b", "c"};
    const char* kTypes[] = {"Double", "Float", "Double"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lConverted.GetMember(i).GetName(), kNames[i]);
        EXPECT_EQ(lConverted.GetMember(i).GetType(), T(kTypes[i]).GetRecord());
    }
    // The paths name members of the source type.
    EXPECT_EQ(T("ABC").GetSubType(lPaths[1]), lT.GetRecord());

    // Arrays are kept; their elements' paths are listed per index, after what the vector held.
    lPaths.assign(1, TypePath::kRootPath);
    // The returned type is the source type itself even though matching members were found, so a
    // caller has to look at the paths and not only at whether the type changed.
    EXPECT_EQ(mTable->MakeConversionType(T("ABC2"), lT, lReplacement, lPaths), T("ABC2"));
    EXPECT_EQ(Texts(lPaths), (std::vector<std::string>{"", "[0].a", "[0].c", "[1].a", "[1].c"}));

    lPaths.clear();
    // The source is the searched type itself, so the replacement comes back directly and the
    // single path is the root.
    EXPECT_EQ(mTable->MakeConversionType(lT, lT, lReplacement, lPaths), lReplacement);
    EXPECT_EQ(Texts(lPaths), std::vector<std::string>{""});

    lPaths.clear();
    // Vec2 contains no Int32. It comes back unchanged and adds no path, which is how this case
    // differs from the array above.
    EXPECT_EQ(mTable->MakeConversionType(T("Vec2"), lT, lReplacement, lPaths), T("Vec2"));
    EXPECT_FALSE(mTable->MakeConversionType(Type(), lT, lReplacement, lPaths).IsDefined());
    EXPECT_TRUE(lPaths.empty());
}

TEST_F(DerivedTypes, ParameterRecordCounts) {
    const sharedstring lName("%res");
    ParameterRecordRef lFirst = MakeParameterRecord(lName, T("Float"));
    EXPECT_EQ(lFirst->GetRefCount(), 1u);
    EXPECT_EQ(lFirst->GetName(), "%res");
    // Both operands are char pointers, so this compares addresses: the record holds a copy of the
    // name and does not share the caller's text.
    EXPECT_NE(lFirst->GetName().c_str(), lName.c_str()); // a text of its own
    {
        ParameterRecordRef lCopy = lFirst;
        ParameterRecordRef lAssigned;
        lAssigned = lCopy;
        // The three owners are lFirst, lCopy and lAssigned.
        EXPECT_EQ(lFirst->GetRefCount(), 3u);
        const ParameterRecordRef& lSelf = lAssigned;
        // Assigning a reference to itself must leave the count at 3. Releasing the old record
        // without taking it again would lower it.
        lAssigned = lSelf;
        EXPECT_EQ(lFirst->GetRefCount(), 3u);
    }
    // Leaving the block destroys two owners, and each must give back exactly one count.
    EXPECT_EQ(lFirst->GetRefCount(), 1u);
    EXPECT_FALSE(ParameterRecordRef());
}

} // namespace
