// Tests of loading items from library files: the examples, malformed items, names per kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quill/datamodel/items.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/libraryloader.h"

namespace {

using namespace quill::datamodel;

const std::filesystem::path kExamples =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";

TEST(DataModelItemsLoader, EveryExampleLoads) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kExamples)) {
        if (entry.path().extension() != ".json")
            continue;
        ++count;
        const LibraryResult result = LoadItemLibraryFile(entry.path().string());
        EXPECT_TRUE(result) << entry.path() << ": " << result.mError.ToString();
    }
    EXPECT_GE(count, 2u);
}

TEST(DataModelItemsLoader, TheItemsExampleHasItsParts) {
    const LibraryResult result = LoadItemLibraryFile((kExamples / "items.json").string());
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    const FunctionAccessor main(library.GetModel(library.GetItemID("3F2A1B4C-5D6E-4F70-8192-A3B4C5D6E7F8")));
    ASSERT_TRUE(main.IsCompound());
    const CompoundAccessor compound = main.GetCompoundAccessor();
    EXPECT_EQ(compound.GetInputNode().GetID(), 100u);
    EXPECT_EQ(compound.GetNodes().size(), 8u);
    const auto connections = compound.GetConnections();
    ASSERT_EQ(connections.size(), 15u);
    EXPECT_TRUE(connections[14].GetMetadataValue("loopfeedback").GetBoolValueWithDefault(false));
    EXPECT_EQ(connections[0].GetSourcePort().GetNameText(true), "particles[0]");
    // The GetData node's name default and the EvalWithLocal node's added input.
    const NodeAccessor read = compound.GetNodes()[2];
    EXPECT_EQ(read.GetInputPorts()[0].GetDefaultValue().GetStringValueWithDefault(""), "Gain");
    const NodeAccessor eval = compound.GetNodes()[5];
    ASSERT_EQ(eval.GetInputPorts().size(), 2u);
    EXPECT_EQ(eval.GetInputPorts()[1].GetDisplayName(), "Speed");
    EXPECT_EQ(eval.GetInputPorts()[1].GetNode(), eval);
    // The loop compound, reached through its node.
    const FunctionAccessor loop = compound.GetNodes()[6].GetFunctionAccessor();
    EXPECT_TRUE(loop.GetCompoundAccessor().IsLooping());
    EXPECT_EQ(loop.GetInstantiatingNode(), compound.GetNodes()[6]);
    EXPECT_EQ(library.GetCppIncludeFiles(main.GetItemAccessor().GetItemID()), (std::set<std::string>{"quill/physics.h"}));
}

TEST(DataModelItemsLoader, AFileAndTheSameBuilderDeclarationsGiveTheSameUIDs) {
    const LibraryResult loaded = LoadItemLibraryText(
        R"({"items": [{"kind": "solver", "name": "S", "outputs": [{"name": "o", "type": "Float"}]}]})");
    ASSERT_TRUE(loaded) << loaded.mError.ToString();
    LibraryBuilder builder;
    builder.Solver("S").Output("o", "Float");
    const LibraryResult built = builder.Build();
    ASSERT_TRUE(built);
    const auto a = loaded.mLibrary->GetAccessor().GetTOC(QuillType::gSolver).back().GetItemID();
    const auto b = built.mLibrary->GetAccessor().GetTOC(QuillType::gSolver).back().GetItemID();
    EXPECT_EQ(a, b);
    EXPECT_TRUE(LoadItemLibraryText(R"({"animationDelta": false, "items": []})"));
}

TEST(DataModelItemsLoader, UserTextIsStoredAsGiven) {
    const LibraryResult result = LoadItemLibraryText(R"({"items": [
        {"kind": "solver", "name": "../../etc/passwd; rm -rf /", "solve": ["$(touch x)|."],
         "inputs": [{"name": "a b/c", "type": "String", "default": "%1% %s"}]}]})");
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    const SolverAccessor solver(library.GetTOC(QuillType::gSolver).back());
    std::string name;
    library.GetItemName(solver, name, true, nullptr);
    EXPECT_EQ(name, "../../etc/passwd; rm -rf /");
    EXPECT_EQ(solver.GetSolveSignature(0), "$(touch x)|.");
    EXPECT_EQ(solver.GetInputPorts()[0].GetNameText(true), "a b/c");
    EXPECT_EQ(solver.GetInputPorts()[0].GetDefaultValue().GetStringValueWithDefault(""), "%1% %s");
}

// Wraps items in a library text with two types.
std::string Library(const std::string& in_items) {
    return R"({"types": [{"name": "V", "kind": "struct", "members": [{"name": "x", "type": "Float"}]},
                         {"name": "A", "kind": "staticArray", "element": "V", "count": 2}], "items": [)" +
           in_items + "]}";
}

const char* const kSolver = R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "V"}],
                                "outputs": [{"name": "o", "type": "V"}]})";

TEST(DataModelItemsLoader, MalformedItemsFailWithTheirPlace) {
    const std::string node = std::string(kSolver) + R"(, {"kind": "compound", "name": "C",
        "inputs": [{"name": "in", "type": "A"}], "outputs": [{"name": "out", "type": "V"}], "nodes": [)";
    struct Case {
        std::string mText;
        std::string mError;
    } cases[] = {
        {R"({"items": {}})", "/items: must be an array"},
        {Library("5"), "/items/0: must be an object"},
        {Library(R"({"kind": "macro", "name": "M"})"),
         "/items/0/kind: unknown item kind \"macro\" (one of solver, polymorphicSolver, compound, proxy, "
         "forwardingFunction, globalConstant)"},
        {Library(R"({"kind": "solver"})"), "/items/0: missing key \"name\""},
        {Library(R"({"kind": "solver", "name": "S", "nodes": []})"),
         "/items/0: the key \"nodes\" does not apply to an item of kind \"solver\""},
        {Library(R"({"kind": "globalConstant", "name": "K", "type": "Float", "inputs": []})"),
         "/items/0: the key \"inputs\" does not apply to an item of kind \"globalConstant\""},
        {Library(R"({"kind": "solver", "name": ""})"),
         "/items/0/name: an item name must be a non-empty text without control characters, at most 1024 bytes"},
        {Library(std::string(kSolver) + "," + kSolver), "/items/1/name: duplicate solver name \"S\""},
        {Library(R"({"kind": "compound", "name": "Slot"}, {"kind": "solver", "name": "Slot"})"),
         "/items/1/name: duplicate solver name \"Slot\""},
        {Library(R"({"kind": "solver", "name": "S", "uid": "nope"})"),
         "/items/0/uid: invalid UID \"nope\" (36 characters \"XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX\", not all zero)"},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "Flot"}]})"),
         "/items/0/inputs/0/type: unknown type \"Flot\""},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "V"}, {"name": "i", "type": "V"}]})"),
         "/items/0/inputs/1/name: duplicate input port name \"i\""},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "V", "default": {"y": 1}}]})"),
         "/items/0/inputs/0/default/y: type \"V\" has no member \"y\""},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "Int8", "default": 300}]})"),
         "/items/0/inputs/0/default: must be an integer that fits Int8"},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "A", "default": [1, 2, 3]}]})"),
         "/items/0/inputs/0/default: must be an array of at most 2 elements"},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "V", "colour": 1}]})"),
         "/items/0/inputs/0: unknown key \"colour\""},
        {Library(R"({"kind": "solver", "name": "S", "workingSpace": "W"})"), "/items/0/workingSpace: unknown type \"W\""},
        {Library(R"({"kind": "solver", "name": "S", "solve": "x"})"), "/items/0/solve: must be an array"},
        {Library(R"({"kind": "solver", "name": "S", "metadata": {"required": [1]}})"),
         "/items/0/metadata/required: a metadata value must be a boolean, a number or a string"},
        {Library(R"({"kind": "polymorphicSolver", "name": "P", "specialization": "Nope"})"),
         "/items/0/specialization: unknown solver \"Nope\" (a concrete solver)"},
        {Library(std::string(kSolver) + R"(, {"kind": "polymorphicSolver", "name": "P", "specialization": "S",
                 "inputs": [{"name": "i", "type": "V"}], "portMap": {"i": "q"}})"),
         "/items/1/portMap/i: solver \"S\" has no input port \"q\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "Missing"}]})"),
         "/items/1/nodes/0/function: unknown function \"Missing\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "S", "functionKind": "compound"}]})"),
         "/items/1/nodes/0/function: unknown compound \"S\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "S", "functionKind": "type"}]})"),
         "/items/1/nodes/0/functionKind: unknown function kind \"type\" (one of solver, polymorphicSolver, compound, "
         "proxy, forwardingFunction, builtinFunction)"},
        {Library(R"({"kind": "compound", "name": "If", "nodes": [{"id": 5, "name": "n", "function": "If"}]})"),
         "/items/0/nodes/0/function: the function name \"If\" is ambiguous (builtinFunction, compound); give the "
         "function kind"},
        {Library(node + R"({"id": 0, "name": "n", "function": "S"}]})"), "/items/1/nodes/0/id: a node id must not be 0"},
        {Library(node + R"({"id": 1, "name": "n", "function": "S"}]})"), "/items/1/nodes/0/id: duplicate node id 1"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S", "defaults": {"o": {}}}]})"),
         "/items/1/nodes/0/defaults/o: the function \"S\" has no input port \"o\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "S", "portTypes": {"i": "Float"}}]})"),
         "/items/1/nodes/0/portTypes/i: the port \"i\" has a type of its own"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S", "addInputs": [{"name": "x", "type": "V"}]}]})"),
         "/items/1/nodes/0/addInputs: only nodes of built-in functions add ports"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S"}], "connections": [
             {"id": 1, "source": {"node": 9, "port": "in"}, "target": {"node": 5, "port": "i"}}]})"),
         "/items/1/connections/0/source/node: the compound has no node 9"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S"}], "connections": [
             {"id": 1, "source": {"node": 1, "port": "in"}, "target": {"node": 5, "port": "o"}}]})"),
         "/items/1/connections/0/target/port: node 5 has no input port \"o\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "S"}], "connections": [
             {"id": 1, "source": {"node": 1, "port": "in", "path": "[2]"}, "target": {"node": 5, "port": "i"}}]})"),
         "/items/1/connections/0/source/path: type \"A\" has no element [2]"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S"}], "connections": [
             {"id": 1, "source": {"node": 1, "port": "in", "path": "[0]..x"}, "target": {"node": 5, "port": "i"}}]})"),
         "/items/1/connections/0/source/path: invalid member path \"[0]..x\" (members joined by \".\", indices as \"[n]\")"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S"}], "connections": [
             {"id": 1, "source": {"node": 5, "port": "o"}, "target": {"node": 1, "port": "in"}}]})"),
         "/items/1/connections/0/target/node: the input node cannot be the target of a connection"},
        {Library(node + R"({"id": 5, "name": "n", "function": "S"}], "connections": [
             {"id": 1, "source": {"node": 5, "port": "o"}, "target": {"node": 2, "port": "out"}},
             {"id": 1, "source": {"node": 5, "port": "o"}, "target": {"node": 2, "port": "out"}}]})"),
         "/items/1/connections/1/id: duplicate connection id 1"},
        {Library(R"({"kind": "globalConstant", "name": "K", "type": "Float", "value": "x"})"),
         "/items/0/value: must be a number"},
        {Library(R"({"kind": "globalConstant", "name": "K", "type": "AmbiguousType"})"),
         "/items/0/type: type \"AmbiguousType\" has no values"},
        {R"({"animationDelta": 1, "items": []})", "/animationDelta: must be true or false"},
    };
    for (const Case& c : cases) {
        const LibraryResult result = LoadItemLibraryText(c.mText);
        EXPECT_FALSE(result.mLibrary) << c.mText;
        EXPECT_EQ(result.mError.ToString(), c.mError) << c.mText;
    }
}

TEST(DataModelItemsLoader, NamesAreUniquePerKindAndNodesSayWhichKindTheyMean) {
    // A solver, a compound and a built-in function share the name "If"; each node picks one.
    const LibraryResult result = LoadItemLibraryText(Library(R"(
        {"kind": "solver", "name": "If", "inputs": [{"name": "i", "type": "V"}]},
        {"kind": "compound", "name": "If", "nodes": [
            {"id": 5, "name": "s", "function": "If", "functionKind": "solver"},
            {"id": 6, "name": "b", "function": "If", "functionKind": "builtinFunction", "portTypes": {"then": "V"}}]},
        {"kind": "compound", "name": "Main", "nodes": [
            {"id": 5, "name": "c", "function": "If", "functionKind": "compound"},
            {"id": 6, "name": "p", "function": "Passthrough"}]})"));
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    const auto kindOf = [](const NodeAccessor& in_rNode) { return in_rNode.GetFunctionAccessor().GetItemAccessor().GetItemID().GetType(); };
    std::vector<ItemType> kinds;
    for (const ItemAccessor& item : library.GetTOC(QuillType::gCompound)) {
        const CompoundAccessor compound = FunctionAccessor(item).GetCompoundAccessor();
        for (const NodeAccessor& node : compound.GetNodes())
            kinds.push_back(kindOf(node));
    }
    EXPECT_EQ(kinds, (std::vector<ItemType>{QuillType::gSolver, QuillType::gBuiltinFunction, QuillType::gCompound,
                                            QuillType::gBuiltinFunction}));
    // The builder refuses a kind that is not one of a function.
    LibraryBuilder builder;
    builder.Solver("S");
    builder.Compound("C").Node(5, "n", "S").FunctionKind(LibType::gType);
    EXPECT_EQ(builder.Build().mError.ToString(), "/items/1/nodes/0/functionKind: the kind " +
                                                     std::to_string(LibType::gType) + " is not a function kind");
}

TEST(DataModelItemsLoader, AComplexLibraryWithoutAnimationDeltaRejectsItsTypes) {
    const LibraryResult result = LoadItemLibraryText(
        R"({"animationDelta": false, "items": [{"kind": "solver", "name": "S", "inputs": [{"name": "d", "type": "AnimationDelta"}]}]})");
    EXPECT_EQ(result.mError.ToString(), "/items/0/inputs/0/type: unknown type \"AnimationDelta\"");
}

} // namespace
