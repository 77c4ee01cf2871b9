// A small item library, its types and values, and a front end of fixed names for C++ backend tests.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"
#include "rho4/values.h"

namespace cppbackendtest {

using quill::compiler::core::DataID;
using quill::compiler::core::sharedstring;

// Types of every kind the literals and declarations meet. The test header below declares the
// user's own ones (categories 0 to 2) for programs that are compiled.
inline quill::datamodel::LibraryResult BuildCppFixtureLibrary() {
    quill::datamodel::LibraryBuilder b;
    b.Struct("Vec3").Folder("Math").Member("x", "Float").Member("y", "Float").Member("z", "Float");
    b.Enum("Color", {{"Red", 0}, {"Green", 1}, {"Blue", -7}});
    b.Struct("Pair").Member("a", "Int32").Member("b", "Vec3");
    b.StaticArray("Trio", "Int32", 3);
    b.StaticArray("Corners", "Pair", 2);
    b.Struct("Palette").Member("c", "Color").Member("k", "Int8").Member("name", "String").Member("t", "Trio");
    b.Struct("Empty");
    b.StaticArray("None", "Int32", 0);
    b.Struct("Handle").Member("lo", "UInt32").Member("hi", "UInt32").Category(1);
    b.Struct("Made").Member("v", "Float").Member("p", "Pair").Category(3).NameParts("_quill_generated_::Made", "Made");
    b.Struct("MadeOuter").Member("m", "Made").Member("ms", "MadeTwice").Member("i", "Int64").Category(3).NameParts(
        "_quill_generated_::MadeOuter", "MadeOuter");
    b.StaticArray("MadeTwice", "MadeInner", 2).NameParts("std::array<_quill_generated_::MadeInner, 2>", "MadeTwice");
    b.Struct("MadeInner").Member("u", "UInt64").Category(3).NameParts("_quill_generated_::MadeInner", "MadeInner");
    b.Functor("Fn", "Float", {{"t", "Float"}});
    b.DynamicArray("Weights", "Float");
    b.Struct("Spaced").NameParts("std::array<Math::Vec3, 4>", "Spaced").Member("x", "Float");
    b.Struct("Evil").NameParts("int; system(\"x\")", "Evil").Member("x", "Float");
    b.Struct("Unbalanced").NameParts("int)(abort(),0),(int", "Unbalanced").Member("x", "Float");
    b.Struct("BadMember").Member("class", "Float").Category(3).NameParts("_quill_generated_::BadMember", "BadMember");
    return b.Build();
}

// Declarations of the fixture's own types (categories 0 to 2) as a program sees them from the
// user's headers; the types of category 3 are declared by the program itself.
inline const char* kFixtureTypesHeader = R"(#include <quillruntime/runtime.h>
namespace Math { struct Vec3 { float x, y, z; }; }
enum Color { Red = 0, Green = 1, Blue = -7 };
struct Pair { std::int32_t a; Math::Vec3 b; };
struct Palette { Color c; std::int8_t k; std::string name; std::array<std::int32_t, 3> t; };
struct Empty {};
class Handle { public: std::uint32_t& Getlo() { return lo; } std::uint32_t& Gethi() { return hi; } std::uint32_t lo = 0, hi = 0; };
)";

// Owns the fixture library and one type table over it.
class CppFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto lResult = BuildCppFixtureLibrary();
        ASSERT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
        mTable = std::make_unique<quill::compiler::core::TypeTable>();
    }
    void TearDown() override { mTable.reset(); }

    quill::datamodel::ItemLibraryAccessor Library() const { return mLibrary->GetAccessor(); }

    quill::datamodel::LowLevelTypeDescriptorAccessor Descriptor(const std::string& in_name) const {
        const quill::datamodel::ItemID lID = mLibrary->FindTypeID(in_name);
        EXPECT_TRUE(lID.IsValid()) << "no type " << in_name;
        return quill::datamodel::LowLevelTypeDescriptorAccessor(Library().GetModel(lID));
    }

    quill::compiler::core::Type T(const std::string& in_name) { return mTable->GetType(Descriptor(in_name)); }

    // The path a text names inside the named type.
    quill::compiler::core::TypePath P(const std::string& in_type, const char* in_pText) {
        return T(in_type).ParsePath(in_pText);
    }

    // A fresh copy of the type's default value.
    rho4::RHOPtr<rho4::IValue> V(const std::string& in_name) const {
        const rho4::RHOPtr<rho4::IValue> lDefault = Library().GetTypeValue(Descriptor(in_name));
        EXPECT_TRUE(lDefault) << "no value of " << in_name;
        return lDefault ? lDefault->Clone() : rho4::RHOPtr<rho4::IValue>();
    }

    template <class T>
    static rho4::RHOPtr<rho4::IValue> Scalar(const rho4::RHOPtr<rho4::IValue>& in_value, T in_scalar) {
        dynamic_cast<rho4::INumericVal<T>&>(*in_value).SetValue(in_scalar);
        return in_value;
    }

    std::unique_ptr<quill::datamodel::ItemLibrary> mLibrary;
    std::unique_ptr<quill::compiler::core::TypeTable> mTable;
    quill::compiler::TargetPlatform mPlatform; // Win64
};

// A front end whose display names are given per DataID (the postfix otherwise).
class FixedNamesFrontEnd : public quill::compiler::IFrontEnd {
public:
    void SetName(const DataID& in_rDataID, std::string in_name) { mNames[in_rDataID] = std::move(in_name); }

    sharedstring GetUserFriendlyName(const DataID& in_rDataID, const char*, bool) const override {
        const auto lFound = mNames.find(in_rDataID);
        return lFound != mNames.end() ? sharedstring(lFound->second) : in_rDataID.GetPostfix();
    }
    sharedstring GetCompilerTag(const DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }

private:
    std::map<DataID, std::string> mNames;
};

// The message of the CompilerError in_call raises, "<none>" when it raises none.
template <class Call>
std::string CompilerErrorText(Call&& in_call) {
    try {
        in_call();
    } catch (const quill::compiler::CompilerError& lError) {
        return lError.GetMessage();
    }
    return "<none>";
}

} // namespace cppbackendtest
