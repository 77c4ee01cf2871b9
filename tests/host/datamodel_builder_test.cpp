// Tests of the library builder: types that refer to each other, bad declarations, cycles, nesting limits.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"

namespace {

using namespace quill::datamodel;

// Declares small type libraries on a LibraryBuilder, builds them and checks either the sizes read
// back or the exact place and text of the error. Type names are resolved in Build, so a type may
// name one that is declared later, and a bad declaration comes back from Build as a path plus a
// message. Paths count types, members and values from 0 in the order of declaration. The table
// holds one faulty library per row; the tests after it cover a very long cycle, deep nesting and
// paths replaced by At.
TEST(DataModelBuilder, TypesReferToEachOtherInAnyOrder) {
    LibraryBuilder builder;
    builder.StaticArray("Line", "Point", 2);
    builder.Struct("Point").Member("x", "Coordinate").Member("y", "Coordinate");
    builder.Simple("Coordinate").Member("v", "Double");
    auto result = builder.Build();
    ASSERT_TRUE(result) << result.mError.ToString();
    const LowLevelTypeDescriptorAccessor line(
        result.mLibrary->GetAccessor().GetModel(result.mLibrary->FindTypeID("Line")));
    // Platform code 2 is the one that the error paths below call Win64. A Line is 2 points of 2
    // coordinates of 8 bytes: 2 * 2 * 8 = 32.
    EXPECT_EQ(line.GetSize(2), 32);
    EXPECT_EQ(line.GetElementDescriptor().GetMemberDescriptor("y").GetSize(2), 8);
    // The builder can build again; each library is its own.
    auto again = builder.Build();
    ASSERT_TRUE(again);
    EXPECT_NE(again.mLibrary->GetSerialNumber(), result.mLibrary->GetSerialNumber());
}

TEST(DataModelBuilder, RejectsBadDeclarations) {
    const struct {
        const char* mWhat;
        std::function<void(LibraryBuilder&)> mDeclare;
        const char* mPath;
        // The full text is compared, so a reworded message or a changed limit in the builder must
        // be changed here too.
        const char* mMessage;
    } cases[] = {
        {"unknown member type", [](LibraryBuilder& b) { b.Struct("S").Member("a", "Float").Member("b", "Flot"); },
         "/types/0/members/1", "unknown type \"Flot\""},
        {"duplicate name", [](LibraryBuilder& b) { b.Struct("S"); b.Simple("S"); }, "/types/1/name",
         "duplicate type name \"S\""},
        {"built-in name", [](LibraryBuilder& b) { b.Simple("Float"); }, "/types/0/name",
         "duplicate type name \"Float\""},
        {"bad name", [](LibraryBuilder& b) { b.Simple("1st"); }, "/types/0/name",
         "invalid type name \"1st\": letters, digits and \"_\", not starting with a digit, at most 256 bytes"},
        {"bad UID", [](LibraryBuilder& b) { b.Simple("S").Uid("0123"); }, "/types/0/uid",
         "invalid UID \"0123\" (36 characters \"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\", not all zero)"},
        {"null UID", [](LibraryBuilder& b) { b.Simple("S").Uid("00000000-0000-0000-0000-000000000000"); },
         "/types/0/uid",
         "invalid UID \"00000000-0000-0000-0000-000000000000\" (36 characters "
         "\"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\", not all zero)"},
        {"duplicate UID",
         [](LibraryBuilder& b) {
             // The two UIDs are equal, and the error falls on the second type, as the first one
             // already holds the value.
             b.Simple("A").Uid("11111111-2222-3333-4444-555555555555");
             b.Simple("B").Uid("11111111-2222-3333-4444-555555555555");
         },
         "/types/1/uid", "the UID 11111111-2222-3333-4444-555555555555 is already the UID of type \"A\""},
        {"UID of a built-in", [](LibraryBuilder& b) { b.Simple("A").Uid("aadb30b5-c190-4149-8a78-037b3185e72d"); },
         "/types/0/uid", "the UID AADB30B5-C190-4149-8A78-037B3185E72D is already the UID of type \"Float\""},
        {"duplicate member", [](LibraryBuilder& b) { b.Struct("S").Member("a", "Float").Member("a", "Int8"); },
         "/types/0/members/1", "duplicate member name \"a\""},
        {"members of an array", [](LibraryBuilder& b) { b.StaticArray("A", "Float", 2).Member("a", "Float"); },
         "/types/0/members/0", "only struct and simple types have members"},
        {"array of an undefined type", [](LibraryBuilder& b) { b.StaticArray("A", "Nothing", 2); },
         "/types/0/element", "unknown type \"Nothing\""},
        {"array too long", [](LibraryBuilder& b) { b.StaticArray("A", "Float", (std::uint64_t{1} << 16) + 1); },
         "/types/0/count", "the count 65537 is above the limit of 65536"},
        {"static arrays too long in all",
         [](LibraryBuilder& b) {
             // 16 arrays of 65536 elements make exactly 1048576, which is still allowed, so the
             // error falls on the seventeenth, index 16. Each count by itself is at the limit for
             // a single array and not above it.
             for (int i = 0; i < 17; ++i)
                 b.StaticArray("A" + std::to_string(i), "Float", std::uint64_t{1} << 16);
         },
         "/types/16/count", "the static arrays of the library hold more than 1048576 elements in all"},
        {"invalid category", [](LibraryBuilder& b) { b.Struct("S").Category(4); }, "/types/0/category",
         "invalid category 4 (0 to 3)"},
        {"negative category", [](LibraryBuilder& b) { b.Struct("S").Category(-1); }, "/types/0/category",
         "invalid category -1 (0 to 3)"},
        {"unknown platform", [](LibraryBuilder& b) { b.Simple("S").Size(22, 4, 4); }, "/types/0/layout/22",
         "unknown platform code 22"},
        {"alignment not a power of two", [](LibraryBuilder& b) { b.Simple("S").Size(2, 6, 3); },
         "/types/0/layout/Win64", "invalid alignment 3 (a power of two up to 2^30)"},
        {"size not a multiple", [](LibraryBuilder& b) { b.Simple("S").Size(0, 6, 4); }, "/types/0/layout/default",
         "the size 6 is not a multiple of the alignment 4"},
        {"layout twice", [](LibraryBuilder& b) { b.Simple("S").Size(2, 4, 4).Size(2, 8, 8); },
         "/types/0/layout/Win64", "the layout for Win64 is given twice"},
        {"size below the members", [](LibraryBuilder& b) { b.Struct("S").Member("a", "Double").Size(2, 4, 4); },
         "/types/0", "the size 4 given for Win64 is smaller than the 8 bytes of its contents"},
        {"bad folder", [](LibraryBuilder& b) { b.Simple("S").Folder("Math//Vec"); }, "/types/0/folder",
         "invalid folder \"Math//Vec\": up to 32 names of letters, digits and \"_\", joined by \"/\""},
        {"empty C++ name", [](LibraryBuilder& b) { b.Simple("S").NameParts("", "S"); }, "/types/0/cppName",
         "C++ names must be non-empty texts without control characters, at most 1024 bytes"},
        {"lifespan not a functor", [](LibraryBuilder& b) { b.Struct("S").Lifespan("", "Float", "", ""); },
         "/types/0/lifespan/destructor", "type \"Float\" is not a functor type"},
        {"duplicate parameter", [](LibraryBuilder& b) { b.Functor("F", "Float", {{"a", "Float"}, {"a", "Int8"}}); },
         "/types/0/parameters/1", "duplicate parameter name \"a\""},
        {"unknown return type", [](LibraryBuilder& b) { b.Functor("F", "Nope"); }, "/types/0/returns",
         "unknown type \"Nope\""},
        {"enum value too large", [](LibraryBuilder& b) { b.Enum("E", {{"A", std::int64_t{1} << 31}}); },
         "/types/0/values/0", "the value 2147483648 does not fit 32 bits"},
        {"bad iterator",
         [](LibraryBuilder& b) {
             // The struct has m_id but not m_parentContainer. It is type 0, so the container that
             // names it is type 1, and the error is placed there.
             b.Struct("It").Member("m_id", "UInt32");
             b.SIMDContainer("C", {"Cont", "C", "Float", "It", "Float"});
         },
         "/types/1/iterator",
         "the iterator type \"It\" is not a struct with the members \"m_id\" and \"m_parentContainer\""},
        {"struct holding itself", [](LibraryBuilder& b) { b.Struct("S").Member("a", "Float").Member("self", "S"); },
         "/types/0/members/1", "a type contains itself: S -> S"},
        {"cycle through an array",
         [](LibraryBuilder& b) {
             // Types are numbered by declaration: A is 0, Bs is 1, B is 2. The chain from A goes
             // through B to Bs, whose element leads back to A, so the path names the element of
             // type 1, where the circle closes, and not the type where the chain begins.
             b.Struct("A").Member("b", "B");
             b.StaticArray("Bs", "A", 2);
             b.Struct("B").Member("x", "Float").Member("list", "Bs");
         },
         "/types/1/element", "a type contains itself: A -> B -> Bs -> A"},
        {"IsA cycle",
         [](LibraryBuilder& b) {
             // IsA links are checked for circles as well; the link from B back to A closes this
             // one, so the error is at type 1.
             b.Struct("A").IsA("B");
             b.Struct("B").IsA("A");
         },
         "/types/1/isA/0", "IsA cycle: A -> B -> A"},
        {"reference cycle", [](LibraryBuilder& b) { b.Reference("R", "R"); }, "/types/0/target",
         "a reference refers to itself: R -> R"},
        {"container cycle",
         [](LibraryBuilder& b) {
             b.Struct("It").Member("m_id", "UInt32").Member("m_parentContainer", "UInt32");
             b.SIMDContainer("C", {"Cont", "C", "C", "It", "Float"});
         },
         "/types/1/element", "a SIMD container holds itself: C -> C"},
        {"larger than 2^31 bytes",
         [](LibraryBuilder& b) {
             // A takes 65536 * 8 = 2^19 bytes, and 2^14 of them make 2^33, above the limit of 2^31
             // - 1. The counts stay within the limits for one array and for the library (65536 +
             // 16384 = 81920), so the size is what fails.
             b.StaticArray("A", "Double", 1u << 16);
             b.StaticArray("B", "A", 1u << 14);
         },
         "/types/1", "type \"B\" is larger than 2147483647 bytes"},
    };
    for (const auto& c : cases) {
        // A fresh builder per row, since declarations stay in a builder after Build and would
        // shift the type numbers in the paths.
        LibraryBuilder builder;
        c.mDeclare(builder);
        const LibraryResult result = builder.Build();
        EXPECT_FALSE(result.mLibrary) << c.mWhat;
        EXPECT_EQ(result.mError.mPath, c.mPath) << c.mWhat;
        EXPECT_EQ(result.mError.mMessage, c.mMessage) << c.mWhat;
    }
}

TEST(DataModelBuilder, MemberCycleThroughManyTypesFailsWithoutDeepRecursion) {
    LibraryBuilder builder;
    constexpr int kChain = 100000;
    // The modulo makes the last type, T99999, point to T0, which closes one circle through 100000
    // types. A walk that called itself once per type would need a stack that deep.
    for (int i = 0; i < kChain; ++i)
        builder.Struct("T" + std::to_string(i)).Member("next", "T" + std::to_string((i + 1) % kChain));
    const LibraryResult result = builder.Build();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.mError.mPath, "/types/99999/members/0");
    // The message stays short for a long circle: the first 4 and last 3 names are shown, 4 + 99993
    // + 3 = 100000, and then T0 again to close it.
    EXPECT_EQ(result.mError.mMessage,
              "a type contains itself: T0 -> T1 -> T2 -> T3 -> ... (99993 more) -> T99997 -> T99998 -> T99999 -> T0");
}

TEST(DataModelBuilder, NestingDeeperThanTheValueDatabaseIsAnError) {
    LibraryBuilder builder;
    builder.Struct("S0").Member("v", "Float");
    // Each struct wraps the one before. Float is one level and S0 makes two, so S126 has 128
    // levels and S127 is the first with 129. The types after it are deeper still, but the first
    // one over the limit is reported.
    for (int i = 1; i < 200; ++i)
        builder.Struct("S" + std::to_string(i)).Member("inner", "S" + std::to_string(i - 1));
    const LibraryResult result = builder.Build();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.mError.ToString(), "/types/127: type \"S127\" nests types more than 128 levels deep");
}

TEST(DataModelBuilder, ErrorPathsFollowTheDeclarationsPlace) {
    LibraryBuilder builder;
    // At replaces the usual /types/0 start of the path, while the part for the member is still
    // appended.
    builder.Struct("S").Member("a", "Missing").At("/items/7");
    EXPECT_EQ(builder.Build().mError.ToString(), "/items/7/members/0: unknown type \"Missing\"");
    EXPECT_EQ((LibraryError{"", "whole file"}).ToString(), "whole file");
}

} // namespace
