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
    return R"({"types": [)" + in_rTypes + R"(], "items": [)" + in_rItems + "]}";
}

// A connection from (node, port[, path]) to (node, port[, path]).
std::string Connection(int in_id, int in_source, const std::string& in_rSourcePort, int in_target,
                       const std::string& in_rTargetPort, const std::string& in_rExtra = "") {
    return R"({"id": )" + std::to_string(in_id) + R"(, "source": {"node": )" + std::to_string(in_source) +
           R"(, "port": ")" + in_rSourcePort + R"("}, "target": {"node": )" + std::to_string(in_target) +
           R"(, "port": ")" + in_rTargetPort + R"("})" + in_rExtra + "}";
}

// A solver Neg of one Float input "a" and one Float output "r".
const std::string kNeg = R"({"kind": "solver", "name": "Neg", "inputs": [{"name": "a", "type": "Float"}],
    "outputs": [{"name": "r", "type": "Float"}], "solve": ["neg"]})";

struct BadLibrary {
    const char* mWhat;
    std::string mLibrary;
    std::string mArguments; // the item and further options
    int mExitCode;
    std::string mMessage; // the start of the first stderr line, after "error: "
};

const BadLibrary kBadLibraries[] = {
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
    {"a number too large for a double", Library("", R"({"kind": "solver", "name": "S",
         "inputs": [{"name": "a", "type": "Double", "default": 1e400}]})"),
     "S", 2, "cannot load LIBRARY: /items/0/inputs/0/default: the number 1e400 is too large"},
};

class QuillcBadLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(QuillcPath()))
            GTEST_SKIP() << "quillc is not built";
    }
};

TEST_F(QuillcBadLibraries, EachEndsWithItsExitCodeAndMessage) {
    const std::filesystem::path lPath = TemporaryPath("bad.json");
    for (const BadLibrary& lCase : kBadLibraries) {
        SCOPED_TRACE(lCase.mWhat);
        std::ofstream(lPath) << lCase.mLibrary;
        const QuillcRun lRun = RunQuillc(Quoted(lPath) + " " + lCase.mArguments);
        EXPECT_EQ(lRun.mExitCode, lCase.mExitCode) << lRun.mErr;
        std::string lExpected = "error: " + lCase.mMessage;
        const std::size_t lLibrary = lExpected.find("LIBRARY");
        if (lLibrary != std::string::npos)
            lExpected.replace(lLibrary, 7, lPath.string());
        EXPECT_EQ(lRun.mErr.substr(0, lExpected.size()), lExpected) << lRun.mErr;
        EXPECT_EQ(lRun.mErr.find("internal"), std::string::npos) << lRun.mErr;
        EXPECT_EQ(lRun.mOut, "");
    }
    std::filesystem::remove(lPath);
}

} // namespace
