// Fixture of the type, path and mask tests: one small library and a type table over it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/values/type.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/core/values/typetable.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/targetplatform.h"

namespace coretypetest {

// One small library for the type, path and mask tests. Sizes are those of every platform.
inline quill::datamodel::LibraryResult BuildTypeFixtureLibrary() {
    quill::datamodel::LibraryBuilder b;
    // Functors and aggregates around them.
    b.Functor("Fn", "Float", {{"t", "Float"}});
    b.Functor("Job", "DefaultExecute");
    b.Struct("WithFn").Member("f", "Fn").Member("x", "Int32");         // 56 + 4 = 60
    b.Struct("WithFnReversed").Member("x", "Int32").Member("f", "Fn"); // 8 + 56 = 64
    b.StaticArray("WithFnPair", "WithFn", 2);
    b.StaticArray("WithFnNone", "WithFn", 0);
    b.Struct("Outer").Member("s", "WithFn").Member("arr", "WithFnPair").Member("n", "Int32");
    b.Struct("FnByte").Member("f", "Fn").Member("b", "UInt8");         // 57: not rounded up
    b.Struct("DoubleByte").Member("d", "Double").Member("b", "UInt8"); // the data model's 16
    b.StaticArray("WithFn3", "WithFn", 3); // 3 x align-up(60, 8) = 192
    // A simple type with a functor inside keeps the data model's size.
    b.Simple("FnBox").Member("f", "Fn").Size(0, 64, 8);
    // Arrays, references, containers.
    b.DynamicArray("Floats", "Float");
    b.DynamicArray("WithFnList", "WithFn");
    b.Reference("FloatRef", "Float");
    b.Struct("Iter").Member("m_id", "UInt32").Member("m_parentContainer", "UInt32");
    b.SIMDContainer("FloatCloud", {"FloatCloud", "Flt", "Float", "Iter", "Floats", false, false});
    b.SIMDContainer("FloatCloudTwin", {"FloatCloud", "Flt", "Float", "Iter", "Floats", false, false});
    b.SIMDContainer("OtherCloud", {"OtherCloud", "Oth", "Float", "Iter", "Floats", false, false});
    b.SIMDContainer("CloudOfClouds", {"CloudOfClouds", "Clouds", "FloatCloud", "Iter", "Floats", true, false});
    b.Struct("Holder").Member("d", "Floats").Member("r", "FloatRef").Member("h", "Handle");
    // A simple type with members, an IsA pair, member orders, lifespans.
    b.Simple("Handle").Member("lo", "UInt32").Member("hi", "UInt32").Size(0, 8, 4);
    b.Struct("Base").Member("id", "Int32");
    b.Struct("Derived").Member("id", "Int32").IsA("Base");
    b.Struct("BAC").Member("b", "Int32").Member("a", "Int32").Member("c", "Int32");
    b.Struct("Managed").Member("v", "Float").Lifespan("Job", "Job", "", "Job").Category(3).NameParts("ns::Managed",
                                                                                                   "Managed");
    b.Struct("HasManaged").Member("k", "Int32").Member("m", "Managed");
    // Conversions: {a: T, b: U, c: T} with T = Int32.
    b.Struct("ABC").Member("a", "Int32").Member("b", "Float").Member("c", "Int32");
    b.StaticArray("ABC2", "ABC", 2);
    // Paths and masks: s {a, b} and {a, b, c} where a has exactly the members x and y.
    b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
    b.StaticArray("Vec2x4", "Vec2", 4);
    b.Struct("Shape").Member("pos", "Vec2").Member("pts", "Vec2x4").Member("id", "Int32");
    b.Struct("SAB").Member("a", "Vec2").Member("b", "Int32");
    b.Struct("SABC").Member("a", "Vec2").Member("b", "Int32").Member("c", "Int32");
    return b.Build();
}

// The text of the std::runtime_error that in_call raises, "<none>" when it raises nothing.
template <class Call>
std::string RuntimeErrorText(Call&& in_call) {
    try {
        in_call();
    } catch (const std::runtime_error& lError) {
        return lError.what();
    }
    return "<none>";
}

// True when in_call raises InternalError "Badly formed path" with an invalid DataID.
template <class Call>
bool RaisesBadlyFormedPath(Call&& in_call) {
    try {
        in_call();
    } catch (const quill::compiler::InternalError& lError) {
        return lError.GetMessage() == "Badly formed path" && !lError.GetDataID().IsValid();
    }
    return false;
}

// Owns the fixture library and one TypeTable over it; types are named by their item names.
class TypeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        auto lResult = BuildTypeFixtureLibrary();
        ASSERT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
        mTable = std::make_unique<quill::compiler::core::TypeTable>();
    }

    // The table goes before the library it points into.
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

    std::unique_ptr<quill::datamodel::ItemLibrary> mLibrary;
    std::unique_ptr<quill::compiler::core::TypeTable> mTable;
    quill::compiler::TargetPlatform mPlatform; // Win64
};

} // namespace coretypetest
