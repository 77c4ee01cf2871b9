// Fixture of the data model type tests: a small library with one type of every form.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"

namespace datamodeltest {

// Platform codes as the layout functions take them. Code 0 stands for the layout used where a
// platform has none of its own.
inline constexpr std::uint32_t kWin32 = 1;
inline constexpr std::uint32_t kWin64 = 2;

// A small library with one type of every form.
inline quill::datamodel::LibraryResult BuildFixture() {
    quill::datamodel::LibraryBuilder builder;
    // Vec3 has to stay the first type declared and Padded the last, because a test of the table of
    // contents relies on both positions.
    builder.Struct("Vec3").Member("x", "Float").Member("y", "Float").Member("z", "Float").Folder("Math/Linear");
    // The Double needs alignment 8, so 7 bytes of padding follow the UInt8 and the struct takes 16
    // bytes.
    builder.Struct("Pair").Member("a", "UInt8").Member("b", "Double");
    builder.StaticArray("Vec3x3", "Vec3", 3);
    builder.DynamicArray("Floats", "Float");
    builder.Enum("Mode", {{"Off", 0}, {"On", 1}});
    builder.Reference("FloatRef", "Float");
    builder.Functor("Fn", "Float", {{"t", "Float"}, {"n", "Int32"}});
    builder.Functor("Job", "DefaultExecute");
    // Platform 0 gives 16 bytes at 8 for all platforms without an entry; Win32 overrides it with 8
    // at 4.
    builder.Simple("Handle").Size(0, 16, 8).Size(kWin32, 8, 4);
    builder.Struct("HandleHolder").Member("h", "Handle").Member("c", "UInt8");
    builder.Struct("Base").Member("id", "Int32");
    // Base, Derived and MoreDerived form a chain of two steps, which the tests need to show that
    // IsA is transitive.
    builder.Struct("Derived").Member("id", "Int32").IsA("Base");
    builder.Struct("MoreDerived").Member("id", "Int32").IsA("Derived");
    builder.Struct("Iter").Member("m_id", "UInt32").Member("m_parentContainer", "UInt32");
    // In order: container name, short name, element, iterator, value, whole value access,
    // singleton.
    builder.SIMDContainer("Cloud", {"PointCloud", "Pts", "Vec3", "Iter", "Vec3x3", true, false});
    builder.Struct("WithFn").Member("f", "Fn").Member("x", "Int32");
    builder.Ambiguous("Maybe");
    builder.Contradiction("Never");
    // The empty third lifespan name leaves that function unset while its neighbours are set.
    builder.Struct("Managed")
        .Member("v", "Float")
        .Lifespan("Job", "Job", "", "Job")
        .Category(3)
        .NameParts("ns::Managed", "Managed");
    // The size applies to Win64; elsewhere the layout comes from the one member, 1 byte at 1.
    builder.Simple("Padded").Member("b", "UInt8").Size(kWin64, 8, 4);
    return builder.Build();
}

// Owns a fixture library and answers descriptors by type name.
class LibraryFixture : public ::testing::Test {
protected:
    // Builds a new library for each test, so types derived in one test do not show up in another.
    // If the build fails, the fatal assertion keeps the test body from running.
    void SetUp() override {
        auto result = BuildFixture();
        ASSERT_TRUE(result) << result.mError.ToString();
        mLibrary = std::move(result.mLibrary);
    }

    quill::datamodel::ItemLibraryAccessor Library() const { return mLibrary->GetAccessor(); }

    quill::datamodel::ItemID Id(const std::string& in_name) const { return mLibrary->FindTypeID(in_name); }

    quill::datamodel::LowLevelTypeDescriptorAccessor Type(const std::string& in_name) const {
        return quill::datamodel::LowLevelTypeDescriptorAccessor(Library().GetModel(Id(in_name)));
    }

    quill::datamodel::LowLevelTypeDescriptorAccessor Type(const quill::datamodel::ItemID& in_rID) const {
        return quill::datamodel::LowLevelTypeDescriptorAccessor(Library().GetModel(in_rID));
    }

    // Answers the name without folders. For an invalid accessor the string stays empty, as
    // GetItemName then leaves it alone.
    std::string Name(const quill::datamodel::BaseAccessor& in_rAccessor) const {
        std::string name;
        Library().GetItemName(in_rAccessor, name, false, nullptr);
        return name;
    }

    // Owns the library that the accessors point into, so they must not be used after the fixture
    // is gone.
    std::unique_ptr<quill::datamodel::ItemLibrary> mLibrary;
};

} // namespace datamodeltest
