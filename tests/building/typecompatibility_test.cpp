// Tests of type compatibility of an access with a datum: IsA, references, containers and functors.
#include "building/buildingfixture.h"
#include "quillcompiler/core/values/typecompatibility.h"

namespace buildingtest {
namespace {

using TypeCompatibilityTest = BuildingFixture;

TEST_F(TypeCompatibilityTest, Table) {
    struct Case {
        const char* mData;
        const char* mPort;
        bool mReads;
        bool mWrites;
        bool mExpected;
    };
    const Case kCases[] = {
        {"Float", "Float", true, true, true},
        {"Vec2", "Vec2", true, false, true},
        // One-way IsA: a read of the datum's base is fine, a write is not, the other way round
        // neither.
        {"Derived", "Base", true, false, true},
        {"Derived", "Base", false, true, false},
        {"Derived", "Base", true, true, false},
        {"Base", "Derived", true, false, false},
        // Unrelated types: a read fails, an access that neither reads nor writes does not.
        {"Int32", "Float", true, false, false},
        {"Int32", "Float", false, true, false},
        {"Int32", "Float", false, false, true},
        // References stand for what they refer to, both ways.
        {"FloatRef", "Float", true, false, true},
        {"Float", "FloatRef", true, false, true},
        {"FloatRef", "Float", false, true, true},
        {"FloatRef", "Int32", true, false, false},
        // A container of T and T.
        {"FloatCloud", "Float", true, false, true},
        {"Float", "FloatCloud", true, true, true},
        {"FloatCloud", "Int32", true, false, false},
        // Same container name, same elements: equal; other names over the same elements: not.
        {"FloatCloud", "FloatCloudTwin", true, true, true},
        {"FloatCloud", "OtherCloud", true, false, false},
        // Nesting: only the levels both have are compared.
        {"CloudOfClouds", "FloatCloud", true, false, true},
        {"CloudOfClouds", "OtherCloud", true, false, false},
        {"CloudOfClouds", "Float", true, true, true},
        // A functor where its result is expected: as a port without writes, as a datum with writes.
        {"Float", "Fn", true, false, true},
        {"Float", "Fn", false, true, false},
        {"Fn", "Float", false, true, true},
        {"Fn", "Float", true, false, false},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(std::string(lCase.mData) + " -> " + lCase.mPort + (lCase.mReads ? " r" : "") +
                     (lCase.mWrites ? " w" : ""));
        EXPECT_EQ(core::AreTypesCompatible(T(lCase.mData), T(lCase.mPort), lCase.mReads, lCase.mWrites),
                  lCase.mExpected);
    }
}

TEST_F(TypeCompatibilityTest, UndefinedTypesAreNeverCompatible) {
    for (bool lReads : {false, true})
        for (bool lWrites : {false, true}) {
            EXPECT_FALSE(core::AreTypesCompatible(core::Type(), T("Float"), lReads, lWrites));
            EXPECT_FALSE(core::AreTypesCompatible(T("Float"), core::Type(), lReads, lWrites));
            EXPECT_FALSE(core::AreTypesCompatible(core::Type(), core::Type(), lReads, lWrites));
        }
}

} // namespace
} // namespace buildingtest
