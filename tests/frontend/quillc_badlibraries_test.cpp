// Bad libraries as a user writes them, run through quillc: each ends with its exit code and a
// first error line that says what is wrong and where (a JSON pointer at load time, the item's
// display path when it is built). No crash, no internal error, no silent success.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "quillcrunner.h"

namespace {

using quillctest::QuillcPath;
using quillctest::QuillcRun;
using quillctest::Quoted;
using quillctest::RunQuillc;
using quillctest::TemporaryPath;

// A library of the given types and items.
std::string Library(const std::string& in_rTypes, const std::string& in_rItems) {
    // Both arguments are the inside of a JSON array: objects separated by commas, without the
    // brackets. An empty string gives an empty array, which is how rows without types or items of
    // their own use it.
    return R"({"types": [)" + in_rTypes + R"(], "items": [)" + in_rItems + "]}";
}

// One end of a connection: a node, a port and a path inside it.
std::string End(int in_node, const std::string& in_rPort, const std::string& in_rPath = "") {
    // The "path" key is left out altogether when no path is given, which addresses the whole port.
    // End(1, "p", "x") gives {"node": 1, "port": "p", "path": "x"}. Node 1 stands for the inputs
    // of the compound and node 2 for its outputs; the real nodes here start at 10.
    return R"({"node": )" + std::to_string(in_node) + R"(, "port": ")" + in_rPort + "\"" +
           (in_rPath.empty() ? std::string() : R"(, "path": ")" + in_rPath + "\"") + "}";
}

// A connection between two ends; in_rExtra adds keys (the loop-feedback flag).
std::string Connect(int in_id, const std::string& in_rSource, const std::string& in_rTarget,
                    const std::string& in_rExtra = "") {
    // in_rExtra is pasted in straight after the target, so it has to bring its own leading comma,
    // as kFeedback does.
    return R"({"id": )" + std::to_string(in_id) + R"(, "source": )" + in_rSource + R"(, "target": )" + in_rTarget +
           in_rExtra + "}";
}

// A connection from a node's port to a node's port.
std::string Connection(int in_id, int in_source, const std::string& in_rSourcePort, int in_target,
                       const std::string& in_rTargetPort, const std::string& in_rExtra = "") {
    // Both ends are whole ports. A connection to or from a member or an element is put together
    // with Connect and End, which take a path.
    return Connect(in_id, End(in_source, in_rSourcePort), End(in_target, in_rTargetPort), in_rExtra);
}

// This constant and kNeg go into the strings of kBadLibraries while that table is being
// initialised. Objects at namespace scope in one source file are initialised in the order of their
// definitions, so both must stay above the table.
const std::string kFeedback = R"(, "loopFeedback": true)";

// A solver Neg of one Float input "a" and one Float output "r".
const std::string kNeg = R"({"kind": "solver", "name": "Neg", "inputs": [{"name": "a", "type": "Float"}],
    "outputs": [{"name": "r", "type": "Float"}], "solve": ["neg"]})";

// A compound C of one Float input x and one Float output r around node 10 "n" of Neg, with the
// connections given.
std::string NegCompound(const std::string& in_rConnections, const std::string& in_rNodes = "") {
    // Neg is item 0 and C is item 1, which is why the expected pointers of these rows begin with
    // /items/1. in_rNodes follows node 10 in the array, so it needs a leading comma, and the node
    // it adds is found at /items/1/nodes/1.
    return Library("", kNeg + R"(, {"kind": "compound", "name": "C", "inputs": [{"name": "x", "type": "Float"}],
        "outputs": [{"name": "r", "type": "Float"}],
        "nodes": [{"id": 10, "name": "n", "function": "Neg"})" + in_rNodes + R"(],
        "connections": [)" + in_rConnections + "]}");
}

// Vec2 {x, y}, Floats (a dynamic array of Float) and a solver Use of a Vec2 input "v" and a
// Floats input "list" in one struct "in", called by node 10 of compound C whose inputs are a
// Vec2 "p" and a Floats "l".
std::string UseCompound(const std::string& in_rConnections) {
    // A solver takes one input, so both values sit in the struct UseIn and the rows reach them by
    // paths such as "v.x" or "list[1]". Use is item 0 and C is item 1. Connection 99 is appended
    // after the connections passed in, so theirs keep the indices 0, 1 and so on that the messages
    // quote. in_rConnections must not be empty, because a comma follows it.
    return Library(R"({"name": "Vec2", "kind": "struct", "members": [{"name": "x", "type": "Float"}, {"name": "y", "type": "Float"}]},
                      {"name": "Floats", "kind": "dynamicArray", "element": "Float"},
                      {"name": "UseIn", "kind": "struct", "members": [{"name": "v", "type": "Vec2"}, {"name": "list", "type": "Floats"}]})",
                   R"({"kind": "solver", "name": "Use", "inputs": [{"name": "in", "type": "UseIn", "default": {"list": [1, 2]}}],
                       "outputs": [{"name": "r", "type": "Float"}], "solve": ["use"]},
                      {"kind": "compound", "name": "C", "inputs": [{"name": "p", "type": "Vec2"}, {"name": "l", "type": "Floats"}],
                       "outputs": [{"name": "r", "type": "Float"}],
                       "nodes": [{"id": 10, "name": "use", "function": "Use"}],
                       "connections": [)" + in_rConnections + R"(, )" + Connection(99, 10, "r", 2, "r") + "]}");
}

// One row of the table. The rows are written as brace lists without member names, so the order of
// the members here is the order of the values there.
struct BadLibrary {
    const char* mWhat;
    std::string mLibrary;
    // Appended to the command line as it is, behind the quoted library path. An item in a folder
    // is given with it, as in "Math/AddFloat".
    std::string mArguments; // the item and further options
    // 2 when the library is refused while loading, 1 when it loads but the requested item cannot
    // be built.
    int mExitCode;
    // A row may stop in the middle of the sentence, since only this much of the output is
    // compared. The word LIBRARY is replaced by the path of the library file before the
    // comparison.
    std::string mMessage; // the start of the first stderr line, after "error: "
};

// Pointers count positions in the JSON arrays, while the text of a message uses the connection's
// id. In "two connections into one input" the ids come in the order 1, 3, 2, so the second
// connection into "a" is connections/1 in the pointer but "connection 3" in the text. Reordering
// the connections of a row therefore changes its expected pointer. Where two connections clash,
// the later one in the array is reported and the earlier one is named as feeding the input
// already, even if the earlier one feeds only a member, as "in.v.x" does for "in.v".
const BadLibrary kBadLibraries[] = {
    // Solvers: one input and one output datum per call.
    {"a solver of two inputs",
     Library("", R"({"kind": "solver", "name": "AddFloat", "folder": "Math",
         "inputs": [{"name": "a", "type": "Float"}, {"name": "b", "type": "Float", "default": 1.0}],
         "outputs": [{"name": "sum", "type": "Float"}], "solve": ["add"]})"),
     "Math/AddFloat", 2,
     "cannot load LIBRARY: /items/0/inputs/1: solver \"AddFloat\" has 2 input ports; a solver has at most one input "
     "and one output: give it one input of a struct type with the members \"a\", \"b\", and name the members in its "
     "signatures"},
    {"a solver of two outputs",
     Library("", R"({"kind": "solver", "name": "SinCos", "inputs": [{"name": "angle", "type": "Float"}],
         "outputs": [{"name": "sin", "type": "Float"}, {"name": "cos", "type": "Float"}], "solve": ["sincos"]})"),
     "SinCos", 2, "cannot load LIBRARY: /items/0/outputs/1: solver \"SinCos\" has 2 output ports"},
    {"a polymorphic solver of two inputs",
     Library("", R"({"kind": "polymorphicSolver", "name": "Add",
         "inputs": [{"name": "a", "type": "AmbiguousType"}, {"name": "b", "type": "AmbiguousType"}]})"),
     "Add", 2, "cannot load LIBRARY: /items/0/inputs/1: polymorphic solver \"Add\" has 2 input ports"},
    {"a polymorphic node typed otherwise than its specialisation",
     Library(R"({"name": "Vec2", "kind": "struct", "members": [{"name": "x", "type": "Float"}, {"name": "y", "type": "Float"}]})",
             kNeg + R"(, {"kind": "polymorphicSolver", "name": "AnyNeg", "specialization": "Neg",
                 "inputs": [{"name": "a", "type": "AmbiguousType"}], "outputs": [{"name": "r", "type": "AmbiguousType"}]},
               {"kind": "compound", "name": "C", "inputs": [{"name": "v", "type": "Vec2"}],
                "nodes": [{"id": 10, "name": "neg", "function": "AnyNeg", "portTypes": {"a": "Vec2", "r": "Float"}}],
                "connections": [)" + Connect(1, End(1, "v", "x"), End(10, "a", "x")) + "]}"),
     "C", 2,
     "cannot load LIBRARY: /items/2/nodes/0/portTypes/a: node 10 \"neg\" gives port \"a\" the type \"Vec2\", but the "
     "specialization \"Neg\" that the node calls has the type \"Float\" there"},

    // Messages.
    {"a controller's asset input left unconnected names the port",
     Library("", R"({"kind": "proxy", "name": "Controller",
         "inputs": [{"name": "asset", "type": "ControllerAsset", "skip": true}, {"name": "weight", "type": "Float"}],
         "outputs": [{"name": "pose", "type": "Float"}]},
       {"kind": "compound", "name": "Rig", "outputs": [{"name": "pose", "type": "Float"}],
        "nodes": [{"id": 10, "name": "aim", "function": "Controller"}],
        "connections": [)" + Connection(1, 10, "pose", 2, "pose") + "]}"),
     "Rig", 1, "Disconnected input for port <> node Compounds{Rig}.Nodes{ aim (id=10) }.Ports{ asset }"},
    {"a loop whose value output no node writes names the output",
     Library(R"({"name": "FloatRef", "kind": "reference", "target": "Float"})",
             R"({"kind": "compound", "name": "Sum", "looping": true,
                 "inputs": [{"name": "i", "type": "Int32"}, {"name": "v", "type": "FloatRef"}],
                 "outputs": [{"name": "continue", "type": "Bool"}, {"name": "next", "type": "Int32"},
                             {"name": "total", "type": "FloatRef"}],
                 "connections": [)" + Connection(1, 1, "i", 2, "next") + "]}"),
     "Sum", 1, "Disconnected input for port <iteration.value> node _it_16|Compounds{Sum}.Ports{ total }"},
    {"a port whose display name differs shows both names",
     Library(R"({"name": "FloatRef", "kind": "reference", "target": "Float"})",
             R"({"kind": "compound", "name": "Out", "outputs": [{"name": "r", "displayName": "Result", "type": "FloatRef"}]})"),
     "Out", 1, "Disconnected input for port <> node Compounds{Out}.Ports{ Result (r) }"},
    {"an item that is not a function is named by its name",
     Library(R"({"name": "Vec2", "kind": "struct", "members": [{"name": "x", "type": "Float"}]})", ""), "Vec2", 1,
     "Item Vec2 is not a solver or a compound"},
    // Connections.
    {"two connections into one input",
     NegCompound(Connection(1, 1, "x", 10, "a") + "," + Connection(3, 1, "x", 10, "a") + "," + Connection(2, 10, "r", 2, "r")),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/1/target: connection 3 feeds input \"a\" of node 10, which connection 1 "
     "feeds already; one input, or one part of it, takes one connection"},
    {"two connections into one output of the compound",
     NegCompound(Connection(1, 1, "x", 10, "a") + "," + Connection(2, 10, "r", 2, "r") + "," + Connection(3, 1, "x", 2, "r")),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/2/target: connection 3 feeds output \"r\" of the compound, which "
     "connection 2 feeds already"},
    {"a whole struct and one of its members",
     UseCompound(Connect(1, End(1, "p", "x"), End(10, "in", "v.x")) + "," + Connect(2, End(1, "p"), End(10, "in", "v"))),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/1/target: connection 2 feeds input \"in.v\" of node 10, which "
     "connection 1 feeds already through \"in.v.x\""},
    {"a whole dynamic array and one of its elements",
     UseCompound(Connect(1, End(1, "l"), End(10, "in", "list")) + "," +
                 Connect(2, End(1, "p", "x"), End(10, "in", "list[1]"))),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/1/target: connection 2 feeds input \"in.list[1]\" of node 10, which "
     "connection 1 feeds already through \"in.list\""},
    {"an element of a dynamic array as a source",
     UseCompound(Connect(1, End(1, "l"), End(10, "in", "list")) + "," + Connect(2, End(1, "l", "[0]"), End(10, "in", "v.x"))),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/1/source/path: the element \"[0]\" of the dynamic array \"Floats\" "
     "cannot be the source of a connection: connect the whole array"},
    {"a loop feedback into an element of a dynamic array fed whole",
     UseCompound(Connect(1, End(1, "l"), End(10, "in", "list")) + "," +
                 Connect(2, End(10, "r"), End(10, "in", "list[0]"), kFeedback)),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/1: loop feedback connection 2 feeds input \"in.list[0]\" of node 10, an "
     "element of a dynamic array that connection 1 feeds whole; the elements of a dynamic array take connections only "
     "while the array takes none"},
    {"a node's output into its own input",
     NegCompound(Connection(1, 10, "r", 10, "a") + "," + Connection(2, 10, "r", 2, "r")), "C", 2,
     "cannot load LIBRARY: /items/1/connections/0: connection 1 closes a cycle of data through the nodes 10 -> 10; a "
     "value that goes round to the next evaluation needs a connection with \"loopFeedback\""},
    {"a cycle through two nodes",
     NegCompound(Connection(2, 11, "r", 2, "r") + "," + Connection(3, 10, "r", 11, "a") + "," + Connection(4, 11, "r", 10, "a"),
                 R"(, {"id": 11, "name": "m", "function": "Neg"})"),
     "C", 2, "cannot load LIBRARY: /items/1/connections/2: connection 4 closes a cycle of data through the nodes 10 -> 11 -> 10"},
    {"a loop feedback without an ordinary connection",
     NegCompound(Connection(1, 10, "r", 10, "a", kFeedback) + "," + Connection(2, 10, "r", 2, "r")), "C", 2,
     "cannot load LIBRARY: /items/1/connections/0: loop feedback connection 1 feeds input \"a\" of node 10, which no "
     "ordinary connection feeds: the input takes its first value from an ordinary connection, and the feedback's value "
     "from the next evaluation on"},
    {"a loop feedback into an output of the compound",
     NegCompound(Connection(1, 1, "x", 10, "a") + "," + Connection(2, 10, "r", 2, "r", kFeedback)), "C", 2,
     "cannot load LIBRARY: /items/1/connections/1: loop feedback connection 2 feeds output \"r\" of the compound, which "
     "no ordinary connection feeds"},
    {"two loop feedbacks into one input",
     NegCompound(Connection(1, 1, "x", 10, "a") + "," + Connection(2, 10, "r", 2, "r") + "," +
                 Connection(3, 10, "r", 10, "a", kFeedback) + "," +
                 Connection(4, 10, "r", 10, "a", kFeedback)),
     "C", 2,
     "cannot load LIBRARY: /items/1/connections/3/target: loop feedback connection 4 feeds input \"a\" of node 10, "
     "which loop feedback connection 3 feeds already"},
    // Nodes and compounds whose kind fixes their types.
    {"a Passthrough node of two types",
     NegCompound(Connection(1, 1, "x", 11, "input") + "," + Connection(2, 10, "r", 2, "r") + "," + Connection(3, 11, "output", 10, "a"),
                 R"(, {"id": 11, "name": "p", "function": "Passthrough", "portTypes": {"input": "Float", "output": "Int32"}})"),
     "C", 2,
     "cannot load LIBRARY: /items/1/nodes/1: node 11 \"p\" of \"Passthrough\" copies its input \"input\" to its output "
     "\"output\", which must have one type, not \"Float\" and \"Int32\""},
    {"an If node whose branches differ",
     NegCompound(Connection(1, 1, "x", 10, "a") + "," + Connection(2, 10, "r", 2, "r"),
                 R"(, {"id": 11, "name": "pick", "function": "If", "portTypes": {"then": "Float", "else": "Int32", "result": "Float"}})"),
     "C", 2, "cannot load LIBRARY: /items/1/nodes/1: node 11 \"pick\" of \"If\" gives the result of one branch or the other"},
    {"a looping compound with one input",
     Library("", R"({"kind": "compound", "name": "Loop", "looping": true, "inputs": [{"name": "i", "type": "Int32"}],
         "outputs": [{"name": "c", "type": "Bool"}, {"name": "n", "type": "Int32"}, {"name": "v", "type": "Float"}]})"),
     "Loop", 2,
     "cannot load LIBRARY: /items/0: a looping compound needs two inputs (the iteration, then the value) and three "
     "outputs (the condition, the next iteration, the next value); \"Loop\" has 1 input(s) and 3 output(s)"},
    {"a number too large for a double", Library("", R"({"kind": "solver", "name": "S",
         "inputs": [{"name": "a", "type": "Double", "default": 1e400}]})"),
     "S", 2, "cannot load LIBRARY: /items/0/inputs/0/default: the number 1e400 is too large"},
};

class QuillcBadLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so a build without the
        // executable reports a skipped test and not a failure for every row.
        if (!std::filesystem::exists(QuillcPath()))
            GTEST_SKIP() << "quillc is not built";
    }
};

// Writes each library to a file, runs quillc on it and compares exit code, error text and standard
// output. The checks in the loop are all EXPECT, so one failing row does not hide the results of
// those after it.
TEST_F(QuillcBadLibraries, EachEndsWithItsExitCodeAndMessage) {
    // All rows share this one file. That works because each run of quillc is finished, and its
    // result held in lRun, before the next row writes its library.
    const std::filesystem::path lPath = TemporaryPath("bad.json");
    for (const BadLibrary& lCase : kBadLibraries) {
        // Adds the description of the row to any failure reported until the end of this iteration;
        // the checks themselves do not say which library they ran on.
        SCOPED_TRACE(lCase.mWhat);
        // The stream is a temporary that is destroyed at the end of this statement, so the text is
        // flushed and the file closed before quillc opens it. Opening it also truncates the file,
        // so nothing of a longer library from an earlier row is left behind a shorter one.
        std::ofstream(lPath) << lCase.mLibrary;
        // The path is quoted so that it stays one argument even if the temporary directory has a
        // space in its name. The row's arguments are not quoted, which lets them hold an item and
        // further options.
        const QuillcRun lRun = RunQuillc(Quoted(lPath) + " " + lCase.mArguments);
        EXPECT_EQ(lRun.mExitCode, lCase.mExitCode) << lRun.mErr;
        // The table leaves out the "error: " that starts each message, so it is put in front here.
        std::string lExpected = "error: " + lCase.mMessage;
        // The path is known only at run time, so the table cannot contain it. In "error: cannot
        // load LIBRARY: ..." the word is found at position 19, and its 7 characters give way to
        // the path. Only the first occurrence is replaced.
        const std::size_t lLibrary = lExpected.find("LIBRARY");
        // The rows that fail while building an item do not mention the file. For them find returns
        // npos, and calling replace with that position would throw std::out_of_range.
        if (lLibrary != std::string::npos)
            lExpected.replace(lLibrary, 7, lPath.string());
        // Compares only as many characters as the row expects, so "solver \"SinCos\" has 2 output
        // ports" also accepts the longer sentence that quillc may print. If the output is shorter
        // than that, substr returns what there is and the comparison fails without throwing.
        EXPECT_EQ(lRun.mErr.substr(0, lExpected.size()), lExpected) << lRun.mErr;
        // Searches the whole error output, including the part behind the compared start, so an
        // internal error reported after the right message still fails the row.
        EXPECT_EQ(lRun.mErr.find("internal"), std::string::npos) << lRun.mErr;
        // A failed run must leave standard output empty, so that nobody who redirects it takes a
        // partial result for a good one.
        EXPECT_EQ(lRun.mOut, "");
    }
    // Reached even when rows have failed, because no check in the loop returns from the test.
    std::filesystem::remove(lPath);
}

} // namespace
