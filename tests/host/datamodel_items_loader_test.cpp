// Tests of loading items from library files: the examples, malformed items, names per kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "quill/datamodel/items.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/libraryloader.h"
#include "rho4/values.h"

namespace {

using namespace quill::datamodel;

// The three parent_path() calls strip the file name, then "host", then "tests", which leaves the
// directory that holds "examples". Moving this file to another depth breaks the path. If the
// compiler was given a relative __FILE__, the result is relative too and depends on the working
// directory of the test run.
const std::filesystem::path kExamples =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";

// Walks the examples directory with its subdirectories, so a new .json file put there is tested
// without a change here. It also means that every .json file below that directory must be an item
// library that loads by itself.
TEST(DataModelItemsLoader, EveryExampleLoads) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(kExamples)) {
        if (entry.path().extension() != ".json")
            continue;
        ++count;
        const LibraryResult result = LoadItemLibraryFile(entry.path().string());
        // EXPECT rather than ASSERT lets the walk go on after a failure, so one run names each
        // example that fails, with its error.
        EXPECT_TRUE(result) << entry.path() << ": " << result.mError.ToString();
    }
    // Without this lower bound the test would pass on an existing directory with no .json files,
    // as the loop body would never check anything. Removing examples until fewer than eight remain
    // fails here.
    EXPECT_GE(count, 8u);
}

// Compares the loaded items.json with fixed counts, IDs and positions. Inserting or reordering
// nodes or connections in that example can break the checks below even though the file still
// loads, so the two must be edited together.
TEST(DataModelItemsLoader, TheItemsExampleHasItsParts) {
    const LibraryResult result = LoadItemLibraryFile((kExamples / "items.json").string());
    // This has to stop the test: a failed load leaves mLibrary empty, and the next line
    // dereferences it.
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    // The compound is found by its fixed UID, not by name or position, so the example must keep
    // giving this item exactly this UID.
    const FunctionAccessor main(library.GetModel(library.GetItemID("3F2A1B4C-5D6E-4F70-8192-A3B4C5D6E7F8")));
    ASSERT_TRUE(main.IsCompound());
    const CompoundAccessor compound = main.GetCompoundAccessor();
    // The example gives its input node an ID of its own, 100. In the table of malformed items,
    // compounds that give none have the input node at 1 and the output node at 2.
    EXPECT_EQ(compound.GetInputNode().GetID(), 100u);
    EXPECT_EQ(compound.GetNodes().size(), 8u);
    const auto connections = compound.GetConnections();
    // Guards the index 14 below, which is the last of the 15 connections.
    ASSERT_EQ(connections.size(), 15u);
    // The fallback is false, so a connection that lacks the "loopfeedback" metadata fails the
    // check just as one that has it set to false.
    EXPECT_TRUE(connections[14].GetMetadataValue("loopfeedback").GetBoolValueWithDefault(false));
    // The source of this connection is one element of a port, not the whole port, and the name
    // text includes that member path.
    EXPECT_EQ(connections[0].GetSourcePort().GetNameText(true), "particles[0]");
    // The GetData node's name default and the EvalWithLocal node's added input.
    const NodeAccessor read = compound.GetNodes()[2];
    // The fallback text is empty and so differs from "Gain"; a default that was lost or has
    // another type can't pass unnoticed.
    EXPECT_EQ(read.GetInputPorts()[0].GetDefaultValue().GetStringValueWithDefault(""), "Gain");
    const NodeAccessor eval = compound.GetNodes()[5];
    // Stops before input 1 is read if the input added by the node is absent. The malformed table
    // shows that only nodes of built-in functions may add inputs.
    ASSERT_EQ(eval.GetInputPorts().size(), 2u);
    EXPECT_EQ(eval.GetInputPorts()[1].GetDisplayName(), "Speed");
    // Checks the way back from a port to its node. The accessors are obtained separately, so this
    // relies on == comparing what they refer to.
    EXPECT_EQ(eval.GetInputPorts()[1].GetNode(), eval);
    // The loop compound, reached through its node.
    const FunctionAccessor loop = compound.GetNodes()[6].GetFunctionAccessor();
    EXPECT_TRUE(loop.GetCompoundAccessor().IsLooping());
    // A function reached through a node remembers that node. Here GetNodes() is called again, and
    // the accessor from the second call must equal the one the function gives back.
    EXPECT_EQ(loop.GetInstantiatingNode(), compound.GetNodes()[6]);
    // The comparison is with the whole set, so an extra include file fails as well as a missing
    // one.
    EXPECT_EQ(library.GetCppIncludeFiles(main.GetItemAccessor().GetItemID()), (std::set<std::string>{"quill/physics.h"}));
}

// Neither side gives a UID, so both get a derived one. Declaring the same solver as text and
// through the builder must derive the same value; otherwise an item would change its identity with
// the way it was declared.
TEST(DataModelItemsLoader, AFileAndTheSameBuilderDeclarationsGiveTheSameUIDs) {
    const LibraryResult loaded = LoadItemLibraryText(
        R"({"items": [{"kind": "solver", "name": "S", "outputs": [{"name": "o", "type": "Float"}]}]})");
    ASSERT_TRUE(loaded) << loaded.mError.ToString();
    LibraryBuilder builder;
    // Has to mirror the JSON text above: the same solver name, and one output with the same name
    // and type.
    builder.Solver("S").Output("o", "Float");
    const LibraryResult built = builder.Build();
    ASSERT_TRUE(built);
    // back() picks the last solver in the table of contents, so the test counts on the declared
    // solver being listed after any others. A library can hold solvers that the text doesn't
    // declare, such as the "Slot" that makes a declared solver of that name a duplicate in the
    // malformed table.
    const auto a = loaded.mLibrary->GetAccessor().GetTOC(QuillType::gSolver).back().GetItemID();
    const auto b = built.mLibrary->GetAccessor().GetTOC(QuillType::gSolver).back().GetItemID();
    EXPECT_EQ(a, b);
    // An empty item list is valid, and so is switching the animation delta off when nothing uses
    // its type. The last test of this file covers the case where an item does use it.
    EXPECT_TRUE(LoadItemLibraryText(R"({"animationDelta": false, "items": []})"));
}

// Item names, signatures, port names and string defaults may contain path separators, shell
// syntax, spaces and format placeholders, and must come back character for character. For item
// names the loader rejects only empty text, control characters and more than 1024 bytes, as the
// malformed table shows, so code that puts such text into paths, commands or formats has to handle
// it there.
TEST(DataModelItemsLoader, UserTextIsStoredAsGiven) {
    const LibraryResult result = LoadItemLibraryText(R"({"items": [
        {"kind": "solver", "name": "../../etc/passwd; rm -rf /", "solve": ["$(touch x)|."],
         "inputs": [{"name": "a b/c", "type": "String", "default": "%1% %s"}]}]})");
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    const SolverAccessor solver(library.GetTOC(QuillType::gSolver).back());
    std::string name;
    // The name is returned through the second argument, so the string has to exist before the
    // call.
    library.GetItemName(solver, name, true, nullptr);
    EXPECT_EQ(name, "../../etc/passwd; rm -rf /");
    // Signature 0 is the first entry of the "solve" array.
    EXPECT_EQ(solver.GetSolveSignature(0), "$(touch x)|.");
    EXPECT_EQ(solver.GetInputPorts()[0].GetNameText(true), "a b/c");
    EXPECT_EQ(solver.GetInputPorts()[0].GetDefaultValue().GetStringValueWithDefault(""), "%1% %s");
}

// Wraps items in a library text with two types.
std::string Library(const std::string& in_items) {
    // in_items is pasted between the brackets of the items array, so it is one item or several
    // joined by commas, without outer brackets. Its first item is therefore at /items/0 in the
    // expected errors. V is a struct with one Float member x, and A is an array of two V, which
    // gives the cases two types that differ and a path such as [0].x.
    return R"({"types": [{"name": "V", "kind": "struct", "members": [{"name": "x", "type": "Float"}]},
                         {"name": "A", "kind": "staticArray", "element": "V", "count": 2}], "items": [)" +
           in_items + "]}";
}

// One complete item without a trailing comma; a caller that adds another item has to write the
// comma itself. With both ports of type V, a node that calls it has an input "i" and an output "o"
// to connect.
const char* const kSolver = R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "V"}],
                                "outputs": [{"name": "o", "type": "V"}]})";

// Loads each text of a table and compares the complete error, place and wording included, so a
// changed message in the loader needs the same change here. The place is a slash-separated path of
// keys and zero-based indices. Each load gives a single error, so when a text breaks more than one
// rule the expected one also fixes which check comes first: the default [1, 2, 3] for A has
// elements that aren't objects of V, yet the error is about the length, 3 against 2.
TEST(DataModelItemsLoader, MalformedItemsFailWithTheirPlace) {
    // Left open on purpose inside the nodes array: a case appends its node objects and then closes
    // the array and the compound itself. The solver is item 0 and the compound item 1, so the
    // first appended node is at /items/1/nodes/0. The compound gives no IDs for its input and
    // output nodes, which are then 1 and 2; this is why a node with ID 1 is a duplicate and why
    // the appended nodes use 5.
    const std::string node = std::string(kSolver) + R"(, {"kind": "compound", "name": "C",
        "inputs": [{"name": "in", "type": "A"}], "outputs": [{"name": "out", "type": "V"}], "nodes": [)";
    // Number cases fail at different limits. 1e400 exceeds even a double, whose maximum is about
    // 1.8e308, so it is too large whatever the target type and even outside an item. 1e39 fits a
    // double but not a Float, which ends near 3.4e38, and 300 is above the 127 of an Int8. For
    // indices, A has two elements, so [2] is the first index past its end.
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
        {Library(R"({"kind": "compound", "name": "S", "inputs": [{"name": "i", "type": "V"}, {"name": "i", "type": "V"}]})"),
         "/items/0/inputs/1/name: duplicate input port name \"i\""},
        // A solver call hands a solver one input and one output datum.
        // A looping compound: the iteration and the value in, the condition and the next two out.
        {Library(R"({"kind": "compound", "name": "L", "looping": true, "inputs": [{"name": "i", "type": "Int32"}],
                     "outputs": [{"name": "c", "type": "Bool"}, {"name": "n", "type": "Int32"}, {"name": "v", "type": "V"}]})"),
         "/items/0: a looping compound needs two inputs (the iteration, then the value) and three outputs (the condition, "
         "the next iteration, the next value); \"L\" has 1 input(s) and 3 output(s)"},
        {Library(R"({"kind": "compound", "name": "L", "looping": true,
                     "inputs": [{"name": "i", "type": "Int32"}, {"name": "v", "type": "V"}],
                     "outputs": [{"name": "c", "type": "Int32"}, {"name": "n", "type": "Int32"}, {"name": "w", "type": "V"}]})"),
         "/items/0/outputs/0/type: the condition \"c\" of a looping compound must be a Bool, not \"Int32\""},
        {Library(R"({"kind": "compound", "name": "L", "looping": true,
                     "inputs": [{"name": "i", "type": "Int32"}, {"name": "v", "type": "V"}],
                     "outputs": [{"name": "c", "type": "Bool"}, {"name": "n", "type": "Int32"}, {"name": "w", "type": "A"}]})"),
         "/items/0/outputs/2/type: the next value \"w\" of a looping compound must have the type of its value \"v\", "
         "\"V\", not \"A\""},
        // Nodes built as copies, and If nodes, take one type.
        {Library(R"({"kind": "solver", "name": "Copy", "inputs": [{"name": "i", "type": "V"}], "outputs": [{"name": "o", "type": "A"}]},
                    {"kind": "compound", "name": "C", "nodes": [{"id": 5, "name": "n", "function": "Copy"}]})"),
         "/items/1/nodes/0: node 5 \"n\" of \"Copy\" copies its input \"i\" to its output \"o\", which must have one "
         "type, not \"V\" and \"A\""},
        {Library(R"({"kind": "forwardingFunction", "name": "F", "inputs": [{"name": "i", "type": "Float"}],
                     "outputs": [{"name": "o", "type": "V"}]},
                    {"kind": "compound", "name": "C", "nodes": [{"id": 5, "name": "n", "function": "F"}]})"),
         "/items/1/nodes/0: node 5 \"n\" of \"F\" copies its input \"i\" to its output \"o\", which must have one "
         "type, not \"Float\" and \"V\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "Slot", "portTypes": {"value": {"input": "V", "output": "A"}}}]})"),
         "/items/1/nodes/0: node 5 \"n\" of \"Slot\" copies its input \"value\" to its output \"value\", which must "
         "have one type, not \"V\" and \"A\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"then": "V", "else": "V", "result": "A"}}]})"),
         "/items/1/nodes/0: node 5 \"n\" of \"If\" gives the result of one branch or the other: \"then\", \"else\" "
         "and \"result\" must have one type, not \"V\" and \"A\""},
        {Library(R"({"kind": "solver", "name": "Add", "inputs": [{"name": "a", "type": "V"}, {"name": "b", "type": "V"}]})"),
         "/items/0/inputs/1: solver \"Add\" has 2 input ports; a solver has at most one input and one output: give it "
         "one input of a struct type with the members \"a\", \"b\", and name the members in its signatures"},
        {Library(R"({"kind": "polymorphicSolver", "name": "P", "outputs": [{"name": "a", "type": "V"}, {"name": "b", "type": "V"},
                     {"name": "c", "type": "V"}]})"),
         "/items/0/outputs/1: polymorphic solver \"P\" has 3 output ports; a solver has at most one input and one "
         "output: give it one output of a struct type with the members \"a\", \"b\", \"c\", and name the members in "
         "its signatures"},
        // Every port of a polymorphic solver is one of its specialisation, of the same type.
        {Library(std::string(kSolver) + R"(, {"kind": "polymorphicSolver", "name": "P", "specialization": "S",
                 "inputs": [{"name": "x", "type": "AmbiguousType"}]})"),
         "/items/1/inputs/0: the port \"x\" maps to no input port of the specialization \"S\" (map it in \"portMap\")"},
        {Library(std::string(kSolver) + R"(, {"kind": "polymorphicSolver", "name": "P", "specialization": "S",
                 "outputs": [{"name": "o", "type": "A"}]})"),
         "/items/1/outputs/0/type: the port \"o\" has the type \"A\", but the port it maps to in \"S\" has \"V\""},
        {Library(std::string(kSolver) + R"(, {"kind": "polymorphicSolver", "name": "P", "specialization": "S",
                 "inputs": [{"name": "i", "type": "AmbiguousType"}], "outputs": [{"name": "o", "type": "AmbiguousType"}]},
                 {"kind": "compound", "name": "C", "nodes": [{"id": 5, "name": "n", "function": "P",
                  "portTypes": {"i": "V", "o": "A"}}]})"),
         "/items/2/nodes/0/portTypes/o: node 5 \"n\" gives port \"o\" the type \"A\", but the specialization \"S\" "
         "that the node calls has the type \"V\" there"},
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
        {Library(node + R"({"id": 5, "name": "n", "function": "Slot", "portTypes": {"Slot": "Float"}}]})"),
         "/items/1/nodes/0/portTypes/Slot: the port \"Slot\" has a type of its own"},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"then": {"output": "V"}}}]})"),
         "/items/1/nodes/0/portTypes/then/output: the function \"If\" has no output port \"then\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"nope": "V"}}]})"),
         "/items/1/nodes/0/portTypes/nope: the function \"If\" has no port \"nope\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"then": {"in": "V"}}}]})"),
         "/items/1/nodes/0/portTypes/then: unknown key \"in\""},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"then": {}}}]})"),
         "/items/1/nodes/0/portTypes/then: gives neither an \"input\" nor an \"output\" type"},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"then": 3}}]})"),
         "/items/1/nodes/0/portTypes/then: must be a type name, or an object of \"input\" and \"output\" type names"},
        {Library(node + R"({"id": 5, "name": "n", "function": "If", "portTypes": {"then": {"input": 3}}}]})"),
         "/items/1/nodes/0/portTypes/then/input: must be a string"},
        {Library(R"({"kind": "solver", "name": "T", "inputs": [{"name": "v", "type": "AmbiguousType"}],
                     "outputs": [{"name": "v", "type": "V"}]},
                    {"kind": "compound", "name": "C", "nodes": [{"id": 5, "name": "n", "function": "T", "portTypes": {"v": "V"}}]})"),
         "/items/1/nodes/0/portTypes/v: the output port \"v\" has a type of its own (give {\"input\": TYPE} to type the "
         "input alone)"},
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
        // Numbers out of range, for the parser and for the type.
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "Double", "default": 1e400}]})"),
         "/items/0/inputs/0/default: the number 1e400 is too large"},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "A", "default": [{"x": 1}, {"x": -2e999}]}]})"),
         "/items/0/inputs/0/default/1/x: the number -2e999 is too large"},
        {"[1e400]", "/0: the number 1e400 is too large"},
        {"1e400", "the number 1e400 is too large"},
        {Library(R"({"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "Float", "default": 1e39}]})"),
         "/items/0/inputs/0/default: must be a number that fits Float"},
        {Library(R"({"kind": "solver", "name": "S", "metadata": {"scale": -1e300}})"),
         "/items/0/metadata/scale: a metadata number must fit a Float"},
    };
    // Each case loads a library of its own, so no names or IDs carry over from one case to the
    // next and their order doesn't matter.
    for (const Case& c : cases) {
        const LibraryResult result = LoadItemLibraryText(c.mText);
        // A failed load must give no library at all, not one with the items read before the error.
        EXPECT_FALSE(result.mLibrary) << c.mText;
        // The input text is printed on failure because the table entries have no names or numbers
        // to find them by.
        EXPECT_EQ(result.mError.ToString(), c.mError) << c.mText;
    }
}

// A name needs to be unique only among items of one kind. Where several kinds share it, as with
// "If" here, each node must give "functionKind"; the malformed table shows that leaving it out is
// an ambiguity error. "Passthrough" has one meaning, so node "p" needs no kind.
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
    // Goes from the node to the function it calls and from there to the type in that item's ID,
    // which tells a solver, a compound and a built-in function apart even when their names are
    // equal.
    const auto kindOf = [](const NodeAccessor& in_rNode) { return in_rNode.GetFunctionAccessor().GetItemAccessor().GetItemID().GetType(); };
    std::vector<ItemType> kinds;
    // The nodes of both compounds go into one list, so the expected order below holds only if the
    // table of contents lists "If" before "Main" and the nodes keep their declared order.
    for (const ItemAccessor& item : library.GetTOC(QuillType::gCompound)) {
        const CompoundAccessor compound = FunctionAccessor(item).GetCompoundAccessor();
        for (const NodeAccessor& node : compound.GetNodes())
            kinds.push_back(kindOf(node));
    }
    // Two kinds for each of the two compounds: GetNodes() returns only the declared nodes, since
    // the input and output nodes would add entries to this list.
    EXPECT_EQ(kinds, (std::vector<ItemType>{QuillType::gSolver, QuillType::gBuiltinFunction, QuillType::gCompound,
                                            QuillType::gBuiltinFunction}));
    // The builder refuses a kind that is not one of a function.
    LibraryBuilder builder;
    // This solver takes index 0, which puts the compound at /items/1 in the expected error, and it
    // also gives the node a function name that exists.
    builder.Solver("S");
    // The kind of a type is a real item type, but a node can't call a type. The chained calls
    // don't report the error themselves; it comes out of Build() with the same form of path as the
    // loader's errors. The builder takes a number and prints it, while the loader takes a name and
    // lists the names it accepts.
    builder.Compound("C").Node(5, "n", "S").FunctionKind(LibType::gType);
    EXPECT_EQ(builder.Build().mError.ToString(), "/items/1/nodes/0/functionKind: the kind " +
                                                     std::to_string(LibType::gType) + " is not a function kind");
}

// An input and an output of one name (the Slot's "value"): a type name types both, an object
// of directions each one alone.
TEST(DataModelItemsLoader, PortTypesTypeAnInputAndAnOutputOfOneName) {
    // Three ways to type a pair of ports that share a name. Node 5 gives one type for both
    // directions, node 6 gives each direction its own, and node 7 types the output alone. T
    // declares a "solve" signature, unlike the solver "Copy" of the malformed table, whose node
    // must have one type on both sides; with T, Float in and A out is accepted.
    const LibraryResult result = LoadItemLibraryText(Library(R"(
        {"kind": "solver", "name": "T", "inputs": [{"name": "v", "type": "AmbiguousType"}],
         "outputs": [{"name": "v", "type": "AmbiguousType"}], "solve": ["t"]},
        {"kind": "compound", "name": "C", "nodes": [
            {"id": 5, "name": "both", "function": "Slot", "portTypes": {"value": "V"}},
            {"id": 6, "name": "each", "function": "T", "portTypes": {"v": {"input": "Float", "output": "A"}}},
            {"id": 7, "name": "one", "function": "T", "portTypes": {"v": {"output": "V"}}}]})"));
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor library = result.mLibrary->GetAccessor();
    // Goes from the port's type descriptor to the item of the type and returns that item's name,
    // so the checks can compare plain type names.
    const auto typeName = [&](const PortAccessor& in_rPort) {
        std::string name;
        library.GetItemName(in_rPort.GetTypeDescriptor().GetDesignatedItem(), name, false, nullptr);
        return name;
    };
    const std::vector<NodeAccessor> nodes = CompoundAccessor(library.GetTOC(QuillType::gCompound).back()).GetNodes();
    // The six checks below index nodes 0 to 2, in the order in which the text declares them.
    ASSERT_EQ(nodes.size(), 3u);
    // Input 1, not 0, is the "value" input of a Slot node, while "value" is output 0.
    EXPECT_EQ(typeName(nodes[0].GetInputPorts()[1]), "V");
    EXPECT_EQ(typeName(nodes[0].GetOutputPorts()[0]), "V");
    EXPECT_EQ(typeName(nodes[1].GetInputPorts()[0]), "Float");
    EXPECT_EQ(typeName(nodes[1].GetOutputPorts()[0]), "A");
    // Typing only the output leaves the input at the type the solver declares. The library still
    // loads, so a port of an ambiguous type that a node leaves untyped is not an error.
    EXPECT_EQ(typeName(nodes[2].GetInputPorts()[0]), "AmbiguousType");
    EXPECT_EQ(typeName(nodes[2].GetOutputPorts()[0]), "V");
}

// A struct holding a dynamic array has no values; a default gives any of its members, the
// array's elements included, and the others take their type's default.
TEST(DataModelItemsLoader, DefaultsOfStructsWithoutValuesGiveSomeMembers) {
    // Builds a library whose only solver input has the type Ins, an array of two In, with the
    // given JSON text as its default. The members of In are declared as list, scale and f, so they
    // are the member ports 0, 1 and 2 in the checks below. The functor f has no values either.
    const auto library = [](const std::string& in_rDefault) {
        return R"({"types": [{"name": "Floats", "kind": "dynamicArray", "element": "Float"},
            {"name": "Fn", "kind": "functor", "returns": "Float"},
            {"name": "In", "kind": "struct", "members": [{"name": "list", "type": "Floats"}, {"name": "scale", "type": "Float"},
                                                          {"name": "f", "type": "Fn"}]},
            {"name": "Ins", "kind": "staticArray", "element": "In", "count": 2}],
          "items": [{"kind": "solver", "name": "S", "inputs": [{"name": "i", "type": "Ins", "default": )" +
               in_rDefault + "}]}]}";
    };
    // Element 0 gives only "list"; element 1 gives "scale" before "list", against the declared
    // order, because members are matched by name. A null for the dynamic array is accepted and, as
    // checked below, leaves it without elements.
    const LibraryResult result = LoadItemLibraryText(library(R"([{"list": [1, 2]}, {"scale": 3, "list": null}])"));
    ASSERT_TRUE(result) << result.mError.ToString();
    ItemLibraryAccessor lib = result.mLibrary->GetAccessor();
    const PortAccessor port = FunctionAccessor(lib.GetTOC(QuillType::gSolver).back()).GetInputPorts().front();
    // The port as a whole has no value, since its type contains a dynamic array and a functor.
    // What the default gives is found only by going down through the member ports.
    EXPECT_FALSE(port.GetDefaultValue().GetInternalValue());
    const std::vector<PortAccessor> elements = port.GetMemberPorts();
    ASSERT_EQ(elements.size(), 2u);
    // Only for ports that are known to hold a Float: the value is dereferenced without a check,
    // and the cast to a reference throws std::bad_cast for another type. Calling it on the functor
    // member, which has no value, would dereference null.
    const auto number = [](const PortAccessor& in_rPort) {
        return dynamic_cast<const rho4::INumericVal<float>&>(*in_rPort.GetDefaultValue().GetInternalValue()).GetValue();
    };
    const std::vector<PortAccessor> first = elements[0].GetMemberPorts();
    ASSERT_EQ(first.size(), 3u);
    // The type Floats has no fixed size, so the count comes from the default: [1, 2] gives two
    // member ports. This must hold before element 1 is read in the next check.
    ASSERT_EQ(first[0].GetMemberCount(), 2u);
    EXPECT_EQ(number(first[0].GetMemberPorts()[1]), 2.0f);
    // Element 0 leaves "scale" out, so it takes the default of its type, 0.
    EXPECT_EQ(number(first[1]), 0.0f);
    // A functor member that is left out simply has no value; giving it one, as the case with "f"
    // below does, is an error.
    EXPECT_FALSE(first[2].GetDefaultValue().GetInternalValue());
    const std::vector<PortAccessor> second = elements[1].GetMemberPorts();
    EXPECT_EQ(second[0].GetMemberCount(), 0u);
    EXPECT_EQ(number(second[1]), 3.0f);

    // Errors inside nested defaults carry the element index and the member name in their place,
    // such as /default/0/nope. Members may be left out, so the three empty objects are each
    // acceptable and that case fails only because Ins holds two elements. The 5 for "list" shows
    // that a lone value isn't taken as an array of one.
    const struct {
        std::string mDefault;
        std::string mError;
    } cases[] = {
        {R"([{"nope": 1}])", "/items/0/inputs/0/default/0/nope: type \"In\" has no member \"nope\""},
        {R"([{"list": 5}])", "/items/0/inputs/0/default/0/list: must be an array of elements of \"Floats\""},
        {R"([{"f": 1}])", "/items/0/inputs/0/default/0/f: type \"Fn\" has no values"},
        {R"([{}, {}, {}])", "/items/0/inputs/0/default: must be an array of at most 2 elements"},
        {R"([3])", "/items/0/inputs/0/default/0: must be an object of members of \"In\""},
    };
    // The lambda puts each default into the same types and the same solver, so the default is the
    // only thing that differs between these loads.
    for (const auto& c : cases)
        EXPECT_EQ(LoadItemLibraryText(library(c.mDefault)).mError.ToString(), c.mError) << c.mDefault;
}

// With "animationDelta" set to false, the type AnimationDelta gets the same error as a misspelt
// type name, at the place of the port that uses it.
TEST(DataModelItemsLoader, AComplexLibraryWithoutAnimationDeltaRejectsItsTypes) {
    const LibraryResult result = LoadItemLibraryText(
        R"({"animationDelta": false, "items": [{"kind": "solver", "name": "S", "inputs": [{"name": "d", "type": "AnimationDelta"}]}]})");
    EXPECT_EQ(result.mError.ToString(), "/items/0/inputs/0/type: unknown type \"AnimationDelta\"");
}

} // namespace
