// Tests of the library loader: the examples, unreadable files, malformed libraries, bad JSON, limits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/libraryloader.h"
#include "quill/datamodel/typedescriptor.h"

namespace {

using namespace quill::datamodel;

// Three steps up from this source's own path, tests/host/datamodel_loader_test.cpp, lead through
// tests/host and tests to the root. Moving this test to another depth means changing the number of
// parent_path calls.
const std::filesystem::path kSourceRoot = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
// Built from kSourceRoot, so it has to stay below it: constants of one source file are initialized
// in the order they are written.
const std::string kExamplePath = (kSourceRoot / "examples" / "types.json").string();

// Looks a type up by name and wraps its model in a descriptor. The tests hold the loaded library
// by const reference, and the cast lets GetAccessor be called on it; the library object itself was
// not created const.
LowLevelTypeDescriptorAccessor TypeOf(const ItemLibrary& in_rLibrary, const char* in_name) {
    return LowLevelTypeDescriptorAccessor(
        const_cast<ItemLibrary&>(in_rLibrary).GetAccessor().GetModel(in_rLibrary.FindTypeID(in_name)));
}

TEST(DataModelLoader, TheExampleLoads) {
    const LibraryResult result = LoadItemLibraryFile(kExamplePath);
    // Stops here on a failed load, with the loader's error in the test output, because the next
    // line dereferences the library pointer.
    ASSERT_TRUE(result) << result.mError.ToString();
    const ItemLibrary& library = *result.mLibrary;

    const auto vec3 = TypeOf(library, "Vec3");
    // The number passed to GetSize is a platform code. Three floats of 4 bytes make 12 on platform
    // 2, while the example asks for 16 bytes at alignment 16 on platform 7, so one type must
    // answer differently per platform.
    EXPECT_EQ(vec3.GetSize(2), 12);
    EXPECT_EQ(vec3.GetSize(7), 16);
    EXPECT_EQ(vec3.GetAlignment(7), 16);
    std::string name;
    // The item name joins folders with "/", whereas GetNamePart below gives the C++ spelling of
    // the same type with "::". Both overwrite the same string.
    ASSERT_TRUE(result.mLibrary->GetAccessor().GetItemName(vec3, name, true, nullptr));
    EXPECT_EQ(name, "Math/Linear/Vec3");
    vec3.GetNamePart(name, true);
    EXPECT_EQ(name, "Math::Linear::Vec3");

    const auto transform = TypeOf(library, "Transform");
    // The two sizes keep the ratio to Vec3 on their platform: 4 * 12 = 48 on platform 2 and 4 * 16
    // = 64 on platform 7.
    EXPECT_EQ(transform.GetSize(2), 48);
    EXPECT_EQ(transform.GetSize(7), 64);
    // Comparing descriptors rather than names shows that the element is the library's own Vec3
    // item and not a copy with the same name.
    EXPECT_EQ(transform.GetMemberDescriptor("rotation").GetElementDescriptor(), vec3);

    const auto handle = TypeOf(library, "EntityHandle");
    // The UID has to come back character for character, since it is the identity by which other
    // data can refer to the type.
    EXPECT_EQ(handle.GetDesignatedItem().GetItemID().GetUIDString(), "6B1D3C2E-8A4F-4E51-9C07-2F3A5B6C7D8E");
    EXPECT_EQ(handle.GetSize(1), 4);
    EXPECT_EQ(handle.GetSize(9), 4);
    EXPECT_EQ(handle.GetSize(10), 8);
    EXPECT_EQ(TypeOf(library, "Buffer").GetSize(1), 16);
    EXPECT_EQ(TypeOf(library, "Buffer").GetSize(2), 24);
    EXPECT_EQ(TypeOf(library, "Buffer").GetCategory(), 3u);
    // The lifespan is read through a second view over the same descriptor, and it must lead to
    // another type of the same library.
    EXPECT_EQ(ObjectLifeSpanAccessor(TypeOf(library, "Buffer")).GetAssignment(), TypeOf(library, "BufferJob"));

    EXPECT_TRUE(TypeOf(library, "Sphere").IsA(TypeOf(library, "Shape")));
    EXPECT_TRUE(TypeOf(library, "TransformRef").IsReference());
    // Parameter indices start at 0, so this is the second parameter.
    EXPECT_EQ(FunctionPointerAccessor(TypeOf(library, "Falloff")).GetParameterName(1), "mode");
    EXPECT_EQ(SIMDContainerInstanceAccessor(TypeOf(library, "PointCloudOfVec3")).GetShortName(), "Points");
    EXPECT_EQ(TypeOf(library, "Unresolved").GetKind(), ETypeDescriptorKind_Ambiguous);
    EXPECT_EQ(TypeOf(library, "Conflicting").GetKind(), ETypeDescriptorKind_Contradiction);
}

// Runs the first JSON block of the format description through the loader, so that the document
// cannot drift away from what the loader accepts.
TEST(DataModelLoader, TheFormatDescriptionsExampleLoads) {
    std::ifstream file(kSourceRoot / "host" / "datamodel" / "FORMAT.md");
    std::stringstream text;
    text << file.rdbuf();
    const std::string format = text.str();
    const std::size_t start = format.find("```json\n");
    // Also catches a description that could not be opened: the text is then empty and find answers
    // npos.
    ASSERT_NE(start, std::string::npos);
    // The opening fence, three backticks, "json" and a line break, is 8 characters long. Searching
    // from start + 8 keeps the closing search from finding the opening fence again.
    const std::size_t end = format.find("```", start + 8);
    // The block runs from start + 8 to just before end. With start at 100 and end at 150, this
    // passes the 42 characters from 108 to 149.
    const LibraryResult result = LoadItemLibraryText(format.substr(start + 8, end - start - 8));
    ASSERT_TRUE(result) << result.mError.ToString();
    EXPECT_TRUE(result.mLibrary->FindTypeID("PointCloudOfVec3").IsValid());
}

// Declares one struct twice, as JSON and through the builder, and expects equal IDs. Item IDs can
// be compared across libraries, which descriptors cannot, as they also carry their library.
TEST(DataModelLoader, FileAndBuilderMakeTheSameIdentities) {
    const LibraryResult loaded = LoadItemLibraryText(R"({"types": [{"name": "P", "kind": "struct",
        "members": [{"name": "a", "type": "Float"}]}]})");
    LibraryBuilder builder;
    builder.Struct("P").Member("a", "Float");
    const LibraryResult built = builder.Build();
    // Both results are checked before either library pointer is used.
    ASSERT_TRUE(loaded && built);
    EXPECT_EQ(loaded.mLibrary->FindTypeID("P"), built.mLibrary->FindTypeID("P"));
}

// Relative include paths name folders under the library file's folder when asked; absolute ones
// and the paths of a library loaded as written stay as they are.
TEST(DataModelLoader, RelativeIncludePathsResolveAgainstTheLibraryFolder) {
    // The process ID in the folder name keeps test runs that happen at the same time from sharing
    // a folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("loader_includes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "lib.json";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is loaded below.
    std::ofstream(file) << R"({"items": [{"kind": "compound", "name": "C",
        "includePaths": ["inc", "../up/x", "/abs/path", "./dot"]}]})";
    // Loads the file anew for the given mode and answers the include paths of its compound. The
    // result is a set, so the order of the paths is not tested.
    const auto pathsOf = [&](IncludePaths in_mode) {
        const LibraryResult result = LoadItemLibraryFile(file.string(), in_mode);
        EXPECT_TRUE(result) << result.mError.ToString();
        // An ASSERT macro returns nothing and so cannot be used in a lambda that returns a value.
        // The explicit check leaves early instead, before the null library would be used.
        if (!result)
            return std::set<std::string>();
        const ItemLibraryAccessor library = result.mLibrary->GetAccessor();
        return library.GetCppIncludePaths(library.GetTOC(QuillType::gCompound).front().GetItemID());
    };
    const std::string base = folder.string();
    // The resolved paths are also normalized: "./dot" loses its dot, and "../up/x" ends up beside
    // the folder instead of keeping the ".." in its text.
    EXPECT_EQ(pathsOf(IncludePaths::FromLibraryFolder),
              (std::set<std::string>{base + "/inc", base + "/dot", folder.parent_path().string() + "/up/x", "/abs/path"}));
    EXPECT_EQ(pathsOf(IncludePaths::AsWritten), (std::set<std::string>{"inc", "../up/x", "/abs/path", "./dot"}));
    // Comes last because each call of pathsOf reads the file again.
    std::filesystem::remove_all(folder);
}

TEST(DataModelLoader, FilesThatCannotBeReadAreErrors) {
    const LibraryResult missing = LoadItemLibraryFile("/nonexistent/types.json");
    EXPECT_FALSE(missing);
    // The error names the file but has no place in front, as no JSON was reached.
    EXPECT_EQ(missing.mError.ToString(), "cannot open \"/nonexistent/types.json\": not a readable file");
    // A folder exists and has a valid path, yet it must fail like a missing file.
    EXPECT_FALSE(LoadItemLibraryFile(std::filesystem::temp_directory_path().string()));
}

// Each case pairs a library text with the full error it must give. Where the error belongs to a
// spot in the document, it starts with that spot as a JSON Pointer, such as "/types/3/members/1"
// for the second member of the fourth type; errors of the top-level object have no such prefix.
TEST(DataModelLoader, MalformedLibrariesFailWithTheirPlace) {
    // Deliberately ends after "kind": so that a case supplies the kind, any further keys and the
    // closing brackets. Appending "klass"}]} with its quotes gives a complete document with one
    // type.
    const std::string kType = R"({"types": [{"name": "A", "kind": )";
    // A solver whose metadata has keys k0 to k<count - 1>, then the key given again.
    const auto metadataRepeating = [](int in_count, const std::string& in_again) {
        std::string text = R"({"items": [{"name": "S", "kind": "solver", "metadata": {)";
        // Each pair ends with a comma, which is valid because the repeated key follows. A count of
        // 2 and "k1" give {"k0": 0, "k1": 1, "k1": 0}.
        for (int i = 0; i < in_count; ++i)
            text += "\"k" + std::to_string(i) + "\": " + std::to_string(i) + ", ";
        // The counts used below, 15, 16 and 40, repeat the first or the last key of smaller and
        // larger objects, so that finding a repeat depends neither on the object's size nor on
        // where the first use stands.
        return text + "\"" + in_again + "\": 0}}]}";
    };
    // Some cases need a second look. In a place, "~" is written "~0" and "/" is written "~1", so
    // the key "a/b~c" appears as "a~1b~0c" there but unchanged in the message. Platform "2" and
    // "Win64" are the same platform, so giving both is a repeat although the keys differ. The enum
    // value 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer.
    const struct {
        std::string mText;
        // Compared as a whole, place and message together, so rewording an error in the loader
        // means changing it here too.
        std::string mError;
    } cases[] = {
        {R"([])", "the library must be a JSON object"},
        {R"({})", "missing key \"types\""},
        {R"({"types": {}})", "/types: must be an array"},
        {R"({"types": [], "things": []})", "unknown key \"things\""},
        {R"({"types": [1]})", "/types/0: must be an object"},
        {R"({"types": [{"name": "A"}]})", "/types/0: missing key \"kind\""},
        {R"({"types": [{"name": 5, "kind": "struct"}]})", "/types/0/name: must be a string"},
        {kType + R"("klass"}]})", "/types/0/kind: unknown kind \"klass\" (one of simple, enum, struct, staticArray, "
                                  "dynamicArray, reference, functor, simdContainer, ambiguous, contradiction)"},
        {kType + R"("struct", "membrs": []}]})", "/types/0: unknown key \"membrs\""},
        {kType + R"("staticArray", "element": "Float", "count": 2, "members": []}]})",
         "/types/0: the key \"members\" does not apply to a type of kind \"staticArray\""},
        {kType + R"("staticArray", "element": "Float"}]})", "/types/0: missing key \"count\""},
        {kType + R"("staticArray", "element": "Float", "count": -1}]})", "/types/0/count: must be a non-negative integer"},
        {kType + R"("staticArray", "element": "Float", "count": 2.5}]})", "/types/0/count: must be a non-negative integer"},
        {kType + R"("staticArray", "element": 3, "count": 2}]})", "/types/0/element: must be a string"},
        {R"({"types": [{"name": "A", "kind": "simple"}, {"name": "B", "kind": "simple"}, {"name": "C", "kind": "simple"},
            {"name": "D", "kind": "struct", "members": [{"name": "w", "type": "Float"}, {"name": "x", "type": "Flot"}]}]})",
         "/types/3/members/1: unknown type \"Flot\""},
        {kType + R"("struct", "members": {}}]})", "/types/0/members: must be an array"},
        {kType + R"("struct", "members": [{"name": "x", "type": "Float", "default": 1}]}]})",
         "/types/0/members/0: unknown key \"default\""},
        {kType + R"("struct", "members": [{"name": "x"}]}]})", "/types/0/members/0: missing key \"type\""},
        {kType + R"("simple", "layout": {"Win65": {"size": 4, "alignment": 4}}}]})",
         "/types/0/layout/Win65: unknown platform \"Win65\" (a platform name, a code from 1 to 21 or \"default\")"},
        {kType + R"("simple", "layout": {"22": {"size": 4, "alignment": 4}}}]})",
         "/types/0/layout/22: unknown platform \"22\" (a platform name, a code from 1 to 21 or \"default\")"},
        {kType + R"("simple", "layout": {"Win64": {"size": "4", "alignment": 4}}}]})",
         "/types/0/layout/Win64/size: must be an integer of 64 bits"},
        {kType + R"("simple", "layout": {"Win64": {"size": 4}}}]})", "/types/0/layout/Win64: missing key \"alignment\""},
        {kType + R"("simple", "layout": {"2": {"size": 4, "alignment": 4}, "Win64": {"size": 8, "alignment": 8}}}]})",
         "/types/0/layout/Win64: the layout for Win64 is given twice"},
        {kType + R"("simple", "layout": {"PS3_PPU": {"size": 6, "alignment": 4}}}]})",
         "/types/0/layout/PS3_PPU: the size 6 is not a multiple of the alignment 4"},
        {kType + R"("simple", "name": "B"}]})", "/types/0: the key \"name\" is given twice"},
        {R"({"types": [{"name": "A", "kind": "simple", "cppName": {"qualified": "a", "qualified": "b"}}]})",
         "/types/0/cppName: the key \"qualified\" is given twice"},
        {R"({"types": [{"name": "A", "kind": "simple"}, {"name": "B", "kind": "simple",
            "layout": {"x~y": {"size": 1, "size": 2}}}]})",
         "/types/1/layout/x~0y: the key \"size\" is given twice"},
        {R"({"items": [{"name": "S", "kind": "solver", "metadata": {"k": [1, "two", {"z": 1, "z": 2}]}}]})",
         "/items/0/metadata/k/2: the key \"z\" is given twice"},
        {metadataRepeating(15, "k14"), "/items/0/metadata: the key \"k14\" is given twice"},
        {metadataRepeating(16, "k0"), "/items/0/metadata: the key \"k0\" is given twice"},
        {metadataRepeating(40, "k39"), "/items/0/metadata: the key \"k39\" is given twice"},
        {kType + R"("simple", "layout": {"a/b~c": {"size": 4, "alignment": 4}}}]})",
         "/types/0/layout/a~1b~0c: unknown platform \"a/b~c\" (a platform name, a code from 1 to 21 or \"default\")"},
        {kType + R"("simple", "cppName": {"qualified": "a::A"}}]})", "/types/0/cppName: missing key \"unqualified\""},
        {kType + R"("simple", "category": 7}]})", "/types/0/category: invalid category 7 (0 to 3)"},
        {kType + R"("simple", "category": true}]})", "/types/0/category: must be an integer of 64 bits"},
        {kType + R"("simple", "uid": "G0000000-0000-0000-0000-000000000001"}]})",
         "/types/0/uid: invalid UID \"G0000000-0000-0000-0000-000000000001\" (36 characters "
         "\"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\", not all zero)"},
        {kType + R"("simple", "isA": ["B"]}]})", "/types/0/isA/0: unknown type \"B\""},
        {kType + R"("simple", "isA": "B"}]})", "/types/0/isA: must be an array"},
        {kType + R"("enum", "values": [{"name": "X", "value": 1.5}]}]})",
         "/types/0/values/0/value: must be an integer of 64 bits"},
        {kType + R"("enum", "values": [{"name": "X", "value": 18446744073709551615}]}]})",
         "/types/0/values/0/value: must be an integer of 64 bits"},
        {kType + R"("struct", "lifespan": {"constructor": ""}}]})", "/types/0/lifespan/constructor: must name a functor type"},
        {kType + R"("struct", "lifespan": {"copy": "F"}}]})", "/types/0/lifespan: unknown key \"copy\""},
        {R"({"types": [{"name": "It", "kind": "struct", "members": [{"name": "m_id", "type": "UInt32"},
            {"name": "m_parentContainer", "type": "UInt32"}]}, {"name": "C", "kind": "simdContainer",
            "container": "Cont", "shortName": "C", "element": "Float", "iterator": "It", "value": "Float",
            "singleton": "yes"}]})",
         "/types/1/singleton: must be true or false"},
        {R"({"types": [{"name": "S", "kind": "struct", "members": [{"name": "next", "type": "T"}]},
            {"name": "T", "kind": "struct", "members": [{"name": "a", "type": "Float"}, {"name": "back", "type": "S"}]}]})",
         "/types/1/members/1: a type contains itself: S -> T -> S"},
        {R"({"types": [{"name": "A/B", "kind": "simple"}]})",
         "/types/0/name: invalid type name \"A/B\": letters, digits and \"_\", not starting with a digit, at most 256 bytes"},
        {R"({"types": [{"name": "A\u0000", "kind": "simple"}]})",
         "/types/0/name: invalid type name \"A\\x00\": letters, digits and \"_\", not starting with a digit, at most 256 bytes"},
    };
    // The checks do not stop the loop, so one run shows all cases that fail, and the input text
    // printed with each failure tells which one it was.
    for (const auto& c : cases) {
        const LibraryResult result = LoadItemLibraryText(c.mText);
        // A failed load must leave no library behind, not even a partly filled one.
        EXPECT_FALSE(result.mLibrary) << c.mText;
        EXPECT_EQ(result.mError.ToString(), c.mError) << c.mText;
    }
}

// Offsets count from 1. In {"types": [}} the bracket is byte 11 and the wrong brace byte 12. The
// byte 0xFF in the last case cannot occur in UTF-8, so it is an error even inside a string.
TEST(DataModelLoader, BadJSONIsReportedWithItsByteOffset) {
    const struct {
        std::string mText;
        // Just the beginning of the message is listed, because the rest is the detailed
        // explanation of the parser.
        std::string mStart;
    } cases[] = {
        {"", "invalid JSON at byte 1: parse error at line 1, column 1: "},
        {R"({"types": [}})", "invalid JSON at byte 12: parse error at line 1, column 12: "},
        {R"({"types": []} x)", "invalid JSON at byte 15: parse error at line 1, column 15: "},
        {"{\"types\": [{\"name\": \"\xFF\"}]}", "invalid JSON at byte 22: parse error at line 1, column 22: "},
    };
    for (const auto& c : cases) {
        const LibraryResult result = LoadItemLibraryText(c.mText);
        EXPECT_FALSE(result.mLibrary);
        // Text that does not parse has no document to point into, so the path stays empty and the
        // position is part of the message.
        EXPECT_EQ(result.mError.mPath, "");
        // Cuts the message to the length of the expected start. A message that is shorter than
        // that is compared whole and fails.
        EXPECT_EQ(result.mError.mMessage.substr(0, c.mStart.size()), c.mStart) << result.mError.mMessage;
    }
}

TEST(DataModelLoader, LimitsStopHostileInput) {
    // Forty levels against a limit of 32: the bracket at byte 33 is the first one too deep, and
    // that is the byte reported.
    const std::string deep = std::string(40, '[') + std::string(40, ']');
    EXPECT_EQ(LoadItemLibraryText(deep).mError.ToString(), "arrays and objects nest deeper than 32 levels at byte 33");
    // Brackets inside strings do not count.
    EXPECT_EQ(LoadItemLibraryText(R"({"types": [], "x": ")" + std::string(100, '[') + "\"}").mError.ToString(),
              "unknown key \"x\"");

    // One byte over the limit. Blanks alone would be a JSON error, so getting the size error shows
    // that the size is checked before parsing.
    const std::string huge(kMaxLibraryFileBytes + 1, ' ');
    EXPECT_EQ(LoadItemLibraryText(huge).mError.ToString(), "the library is larger than the limit of 67108864 bytes");

    std::string members;
    // The "<=" makes 4097 members, m0 to m4096, one more than allowed. Their names differ, so the
    // list's length is the only thing wrong with it.
    for (std::size_t i = 0; i <= kMaxLibraryListEntries; ++i)
        members += (i == 0 ? "" : ",") + std::string(R"({"name": "m)") + std::to_string(i) + R"(", "type": "Float"})";
    EXPECT_EQ(LoadItemLibraryText(R"({"types": [{"name": "A", "kind": "struct", "members": [)" + members + "]}]}")
                  .mError.ToString(),
              "/types/0/members: more than 4096 entries");

    // A compound takes many more nodes and connections than other lists take entries.
    std::string connections = "0";
    // Starting from one entry, the loop adds as many as the limit allows, which makes 262145.
    for (std::size_t i = 0; i < kMaxLibraryGraphEntries; ++i)
        connections += ",0";
    // The entries are plain numbers, not connections. The error still speaks of the count, so the
    // length has to be checked before the entries are read.
    EXPECT_EQ(LoadItemLibraryText(R"({"items": [{"kind": "compound", "name": "C", "connections": [)" + connections + "]}]}")
                  .mError.ToString(),
              "/items/0/connections: more than 262144 entries");
}

} // namespace
