// Runs the compile mode of the quillc tool of the same build tree (tools/quillc/quillc beside
// tests/); skipped when it has not been built.
//
// Exit codes: 0 built, validated and through the middle phases; 1 the compile reported a failure;
// 2 a usage or file error, an item name that the library does not hold included.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "quill/datamodel/items.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcrunner.h"

namespace {

// Runs the quillc executable as a separate process through RunQuillc and judges it from outside,
// by exit code, stdout, stderr and the files it leaves. The fixture skips a test when the
// executable is missing. Inputs come from the libraries under examples/ or from small JSON texts
// written to temporary paths, and the datamodel loader lists what the examples hold so that the
// tests can walk over all of it. Several tests use the same temporary name "out", so each removes
// what it wrote, and some checks depend on that path being empty at the start.
const std::filesystem::path kExamples =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "examples";
// Three parent steps lead from tests/frontend/quillc_test.cpp to the root that holds examples/, so
// moving this source to another folder depth breaks both paths. The tests name items of this
// library directly, among them Physics/StepTwice, Main, CountUp and Math/AddFloat; renaming one
// there breaks the test that uses it.
const std::filesystem::path kItemsExample = kExamples / "items.json";

namespace dm = quill::datamodel;

using quillctest::QuillcPath;
using quillctest::QuillcRun;
using quillctest::Quoted;
using quillctest::RunQuillc;
using quillctest::TemporaryPath;

// Returns the path so that a test can pass it to quillc and later remove it; the removal is left
// to the caller.
std::filesystem::path WriteText(const std::string& in_name, const std::string& in_text) {
    const std::filesystem::path lPath = TemporaryPath(in_name);
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // text is therefore on disk before a child process opens the path.
    std::ofstream(lPath) << in_text;
    return lPath;
}

// Every stderr line is a tagged message.
void ExpectOnlyTaggedLines(const std::string& in_err) {
    // Walks the text line by line. Empty stderr passes, because the loop body never runs, and a
    // final newline adds no empty last line, because the start then equals the size. An empty line
    // in the middle does fail the prefix check.
    std::size_t lStart = 0;
    while (lStart < in_err.size()) {
        const std::size_t lEnd = in_err.find('\n', lStart);
        // The last line may lack a newline; then the rest of the text is taken.
        const std::string lLine = in_err.substr(lStart, lEnd == std::string::npos ? std::string::npos : lEnd - lStart);
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // A tag further along in a line does not count.
        EXPECT_TRUE(lLine.rfind("error: ", 0) == 0 || lLine.rfind("warning: ", 0) == 0) << lLine;
        if (lEnd == std::string::npos)
            break;
        lStart = lEnd + 1;
    }
}

// A solver whose solve signature names a member that its input does not have, and a
// compound that calls it: the front end reports the signature.
constexpr char kBadSignatureLibrary[] = R"({"items": [
  {"kind": "solver", "name": "Half", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}], "solve": ["half|nosuch|."]},
  {"kind": "compound", "name": "UsesHalf", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}],
   "nodes": [{"id": 10, "name": "half", "function": "Half"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                   {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]}
]})";

// A solver whose solve call writes nothing of its output, and a compound that reads that output:
// it builds, and validation reports the output.
constexpr char kDisconnectedLibrary[] = R"({"items": [
  {"kind": "solver", "name": "Silent", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}], "solve": ["silent|.|"]},
  {"kind": "compound", "name": "Unfed", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}],
   "nodes": [{"id": 10, "name": "silent", "function": "Silent"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 10, "port": "a"}},
                   {"id": 2, "source": {"node": 10, "port": "r"}, "target": {"node": 2, "port": "r"}}]}
]})";

// One item to compile, paired with the library file it came from. The name is more than a name: it
// carries the --kind option behind it, and the test that uses it splits the two again.
struct ExampleItem {
    std::filesystem::path mLibrary;
    // Holds text such as "Physics/StepTwice --kind compound".
    std::string mName;
};

// The compounds and solvers of every example library (examples/ and its folders), named as
// quillc takes them (FOLDER/NAME), with the kind when a name is shared.
std::vector<ExampleItem> ExampleFunctions() {
    // The prelude's solvers are in every library, not the example's.
    std::set<std::string> lPrelude;
    // A library without items of its own still lists the prelude's solvers, so loading an empty
    // one yields exactly the set to leave out below.
    const dm::LibraryResult lEmpty = dm::LoadItemLibraryText(R"({"items": []})");
    // The UID strings are kept rather than the accessors, because the comparison below is between
    // items of separately loaded libraries.
    for (const dm::ItemAccessor& lItem : lEmpty.mLibrary->GetAccessor().GetTOC(dm::QuillType::gSolver))
        lPrelude.insert(lItem.GetItemID().GetUIDString());
    std::vector<ExampleItem> lItems;
    // Directory iteration has no specified order, so callers must not depend on the order of the
    // returned items.
    for (const auto& lEntry : std::filesystem::recursive_directory_iterator(kExamples)) {
        // Folders and files of other types are passed over here as well.
        if (lEntry.path().extension() != ".json")
            continue;
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile(lEntry.path().string());
        // A fatal ASSERT needs a function that returns void, and this one returns a vector. The
        // failure is recorded with EXPECT and the unusable library is skipped by hand, so that one
        // broken example does not hide the others.
        EXPECT_TRUE(lLoaded) << lEntry.path() << ": " << lLoaded.mError.ToString();
        if (!lLoaded)
            continue;
        const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
        // Pairs each table of contents with the word that quillc's --kind option takes for it. The
        // two must stay in step, since the word goes onto the command line unchanged.
        for (const auto& [lKind, lKindName] : {std::pair{dm::QuillType::gCompound, "compound"},
                                               std::pair{dm::QuillType::gSolver, "solver"}}) {
            for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(lKind)) {
                std::string lName;
                lLibrary.GetItemName(lItem, lName, true, nullptr);
                // Without this filter the prelude's solvers would be added again for every example
                // file.
                if (lPrelude.count(lItem.GetItemID().GetUIDString()) == 0)
                    lItems.push_back({lEntry.path(), lName + " --kind " + lKindName});
            }
        }
    }
    return lItems;
}

// Base of the tests that need the executable. A skip raised in SetUp keeps the test body from
// running, so the bodies can start quillc without checking for it themselves.
class QuillcCompile : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(QuillcPath()))
            GTEST_SKIP() << "quillc is not built";
    }
};

// Goes the whole way round: compile to VM code, inspect the file, then let quillc read it back.
// The same temporary path links the three steps, so it is removed only after the last one.
TEST_F(QuillcCompile, BuildsAnExampleAndPrintsItsGraphs) {
    const QuillcRun lRun =
        RunQuillc(Quoted(kItemsExample) + " Physics/StepTwice --no-optimize --target vm --platform PS3_PPU -o " +
                  Quoted(TemporaryPath("out")));
    // The child's stderr is streamed into the failure message, since an exit code alone would not
    // tell what went wrong.
    EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    // The graph is listed under the kind and the full name, folder included. The next three checks
    // look for fragments and leave the counts open, so a change in graph size does not break the
    // test.
    EXPECT_NE(lRun.mOut.find("Compounds{Physics/StepTwice}: "), std::string::npos) << lRun.mOut;
    EXPECT_NE(lRun.mOut.find(" data, "), std::string::npos) << lRun.mOut;
    EXPECT_NE(lRun.mOut.find(" operators"), std::string::npos) << lRun.mOut;
    EXPECT_NE(lRun.mOut.find("wrote "), std::string::npos) << lRun.mOut;
    // The output is the VM program with its text header, and quillc reads it back.
    std::ifstream lOutput(TemporaryPath("out"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string lBytes((std::istreambuf_iterator<char>(lOutput)), std::istreambuf_iterator<char>());
    // The header must stand at byte 0. Only this prefix is compared, so the program that follows
    // may change freely.
    EXPECT_EQ(lBytes.rfind("Header version: 1\nBinary name: Compounds{Physics/StepTwice}\nBinary type: Quill VM\n", 0),
              0u);
    const QuillcRun lDisassembled = RunQuillc("--disassemble " + Quoted(TemporaryPath("out")));
    EXPECT_EQ(lDisassembled.mExitCode, 0) << lDisassembled.mErr;
    EXPECT_NE(lDisassembled.mOut.find("_EVALUATE"), std::string::npos) << lDisassembled.mOut;
    // Later tests check that a failed compile left nothing at this path, so a leftover would make
    // them fail.
    std::filesystem::remove(TemporaryPath("out"));
    ExpectOnlyTaggedLines(lRun.mErr);
}

// The C++ target compiles through the compiler's entry point: it writes the output, or stops with
// a reported error (the LLVM IR tool needs the runtime's headers) and writes nothing.
TEST_F(QuillcCompile, TheCppTargetCompilesTheItemOrReportsWhyNot) {
    // Both outcomes are accepted for either target; what is tested is that exit code, messages and
    // output file agree with each other.
    for (const char* lTarget : {"cpp", "llvm"}) {
        const QuillcRun lRun = RunQuillc(Quoted(kItemsExample) + " Physics/StepTwice --no-optimize --target " + lTarget +
                                         " -o " + Quoted(TemporaryPath("out")));
        if (lRun.mExitCode == 0) {
            EXPECT_NE(lRun.mOut.find("wrote "), std::string::npos) << lRun.mOut;
            EXPECT_TRUE(std::filesystem::exists(TemporaryPath("out")));
        } else {
            // Exit code 2 is not accepted here: it would mean that the command line or a file was
            // refused, not that the compile stopped.
            EXPECT_EQ(lRun.mExitCode, 1);
            EXPECT_NE(lRun.mErr.find("error: "), std::string::npos) << lRun.mErr;
            EXPECT_FALSE(std::filesystem::exists(TemporaryPath("out")));
        }
        // Clears the path for the next target, whose failure branch expects no file. Removing a
        // path that does not exist is not an error, so this serves both branches.
        std::filesystem::remove(TemporaryPath("out"));
    }
}

// The call-group processing binds the main item's conditional physics step as a compound of its
// own; the main item's termination terminates that compound's instance, which C++ code can do.
TEST_F(QuillcCompile, TheTerminationOfABoundCompoundCompilesToCpp) {
    // There is no --no-optimize here, unlike in most of the other compiles, so the full default
    // path is taken.
    const QuillcRun lRun = RunQuillc(Quoted(kItemsExample) + " Main --target cpp -o " + Quoted(TemporaryPath("out")));
    // Fatal, because without an output file the disassembly below would only add a second,
    // misleading failure.
    ASSERT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    const QuillcRun lSource = RunQuillc("--disassemble " + Quoted(TemporaryPath("out")));
    EXPECT_EQ(lSource.mExitCode, 0) << lSource.mErr;
    // The generated text is searched for a member call of Term without arguments, which is how the
    // termination of the bound compound's instance shows up in C++.
    EXPECT_NE(lSource.mOut.find(".Term();"), std::string::npos) << lSource.mOut;
    std::filesystem::remove(TemporaryPath("out"));
}

// The library's relative include paths are folders under the library file's folder, wherever
// quillc runs: the LLVM IR target finds the compound's header there.
TEST_F(QuillcCompile, RelativeIncludePathsOfTheLibraryResolveAgainstItsFolder) {
#ifndef QUILL_TEST_CLANGXX
    // The skip returns at run time, but the rest of the body is still compiled.
    // QUILL_CPPRUNTIME_INCLUDE must therefore be defined even in a build without clang++.
    GTEST_SKIP() << "no clang++ for the LLVM IR target";
#endif
    // The library and its header folder are created together, so that the include path can be
    // written as plain "inc" in the JSON.
    const std::filesystem::path lFolder = TemporaryPath("includes");
    std::filesystem::create_directories(lFolder / "inc");
    // The function must match the solver's signature ns::Twice, with the input first and the
    // output second, both by reference.
    std::ofstream(lFolder / "inc" / "twice.h") << "#pragma once\nnamespace ns { inline void Twice(float &x, float &y) { y = 2 * x; } }\n";
    // The raw string is interrupted once to insert the runtime's include folder as a second
    // include path. Addition binds tighter than the stream operator, so the three pieces are
    // joined before they are written.
    std::ofstream(lFolder / "lib.json") << R"({"items": [
  {"kind": "solver", "name": "Twice", "inputs": [{"name": "x", "type": "Float"}],
   "outputs": [{"name": "y", "type": "Float"}], "solve": ["ns::Twice"]},
  {"kind": "compound", "name": "UsesHeader", "includeFiles": ["twice.h"],
   "includePaths": ["inc", ")" + std::string(QUILL_CPPRUNTIME_INCLUDE) + R"("],
   "inputs": [{"name": "a", "type": "Float"}], "outputs": [{"name": "r", "type": "Float"}],
   "nodes": [{"id": 3, "name": "twice", "function": "Twice"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 3, "port": "x"}},
                   {"id": 2, "source": {"node": 3, "port": "y"}, "target": {"node": 2, "port": "r"}}]}]})";
    // The include folder is not mentioned on the command line; the library's own includePaths
    // entry has to be enough to find twice.h.
    const QuillcRun lRun = RunQuillc(Quoted(lFolder / "lib.json") + " UsesHeader --target llvm -o " +
                                     Quoted(lFolder / "out.bc"));
    EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    EXPECT_TRUE(std::filesystem::exists(lFolder / "out.bc"));
    // The source files and the output share one folder, so a single call removes them all.
    std::filesystem::remove_all(lFolder);
}

// Relies on ExampleFunctions for the list, so a new example file is covered without a change here.
// Nothing is written with -o, and no target is named.
TEST_F(QuillcCompile, EveryCompoundAndSolverOfEveryExampleBuildsAndValidates) {
    const std::vector<ExampleItem> lItems = ExampleFunctions();
    // Guards against a pass by emptiness: if the examples folder were not found or the filter
    // dropped too much, the loop below would check little or nothing.
    EXPECT_GE(lItems.size(), 20u);
    for (const ExampleItem& lItem : lItems) {
        // Puts library and item into every failure message of this round, since the checks
        // themselves do not name the library.
        SCOPED_TRACE(lItem.mLibrary.string() + " " + lItem.mName);
        // Splits the entry again: "Physics/StepTwice --kind compound" gives a name of 17
        // characters, and the text from position 17 on is " --kind compound".
        const std::string lName = lItem.mName.substr(0, lItem.mName.find(" --kind "));
        // Only the name is quoted. Quoting the whole entry would hand the option to quillc as part
        // of the item name.
        const QuillcRun lRun = RunQuillc(Quoted(lItem.mLibrary) + " " + Quoted(lName) +
                                         lItem.mName.substr(lName.size()) + " --no-optimize");
        EXPECT_EQ(lRun.mExitCode, 0) << lRun.mErr;
        // A prefix test, so nothing may be printed ahead of the summary line.
        EXPECT_EQ(lRun.mOut.rfind("built ", 0), 0u) << lRun.mOut;
        EXPECT_NE(lRun.mOut.find(" graph(s) for " + lName + ":\n"), std::string::npos) << lRun.mOut;
        // Warnings are allowed for an example, errors are not, even when the exit code is 0.
        EXPECT_EQ(lRun.mErr.find("error: "), std::string::npos) << lRun.mErr;
        ExpectOnlyTaggedLines(lRun.mErr);
    }
}

// Every example the format's description shows is the whole text of a file of examples/format/,
// named on the line before it, and every file there is shown; the test above builds them all.
TEST_F(QuillcCompile, EverySnippetOfTheFormatIsAnExampleFile) {
    // The description lies outside examples/, so the path is formed from the folder above it.
    const std::filesystem::path lFormat = kExamples.parent_path() / "host" / "datamodel" / "FORMAT.md";
    std::ifstream lIn(lFormat);
    ASSERT_TRUE(lIn) << lFormat;
    const std::string lText((std::istreambuf_iterator<char>(lIn)), std::istreambuf_iterator<char>());
    std::set<std::string> lShown;
    // The next search starts one byte after the current fence, which is enough to pass it.
    for (std::size_t lOpen = lText.find("```json\n"); lOpen != std::string::npos; lOpen = lText.find("```json\n", lOpen + 1)) {
        // Eight is the length of the opening fence: three backticks, the four letters and the
        // newline.
        const std::size_t lBegin = lOpen + 8;
        // The first closing fence ends the block, so a snippet cannot itself contain three
        // backticks.
        const std::size_t lEnd = lText.find("```", lBegin);
        ASSERT_NE(lEnd, std::string::npos);
        // "`examples/format/NAME.json`:" and an empty line before the block.
        const std::size_t lCaptionEnd = lText.rfind(":\n\n", lOpen);
        // With no newline before the caption, rfind gives npos, and adding one wraps to 0, the
        // start of the text.
        const std::size_t lCaptionBegin = lText.rfind('\n', lCaptionEnd) + 1;
        const std::string lCaption = lText.substr(lCaptionBegin, lCaptionEnd - lCaptionBegin);
        // The three characters are the colon and the two newlines, so equality means that the
        // caption stands directly before the block.
        ASSERT_EQ(lCaptionEnd + 3, lOpen) << "no file named before the example at byte " << lOpen;
        // The length is tested first, so front and back are never called on an empty string, and
        // at least one character remains once the backticks are removed.
        ASSERT_TRUE(lCaption.size() > 2 && lCaption.front() == '`' && lCaption.back() == '`') << lCaption;
        const std::string lFile = lCaption.substr(1, lCaption.size() - 2);
        EXPECT_EQ(lFile.rfind("examples/format/", 0), 0u) << lFile;
        std::ifstream lExample(kExamples.parent_path() / lFile);
        ASSERT_TRUE(lExample) << lFile;
        const std::string lContent((std::istreambuf_iterator<char>(lExample)), std::istreambuf_iterator<char>());
        // Compares byte for byte. The snippet runs up to the closing fence and so includes the
        // newline before it, which means that the example file must end with that newline too.
        EXPECT_EQ(lText.substr(lBegin, lEnd - lBegin), lContent) << lFile;
        lShown.insert(lFile);
    }
    std::set<std::string> lFiles;
    // Neither recursive nor filtered by extension: any entry of the folder, even one that is not
    // JSON, has to be shown in the description.
    for (const auto& lEntry : std::filesystem::directory_iterator(kExamples / "format"))
        lFiles.insert("examples/format/" + lEntry.path().filename().string());
    // Equal sets check both directions at once, a shown file that is missing from the folder and a
    // file that is never shown.
    EXPECT_EQ(lShown, lFiles);
}

// Together the examples show every kind of node the front end builds.
TEST_F(QuillcCompile, TheExamplesUseEveryKindOfNode) {
    // Collects labels over all the libraries together, so no single example has to contain every
    // kind.
    std::set<std::string> lSeen;
    for (const auto& lEntry : std::filesystem::recursive_directory_iterator(kExamples)) {
        if (lEntry.path().extension() != ".json")
            continue;
        const dm::LibraryResult lLoaded = dm::LoadItemLibraryFile(lEntry.path().string());
        // Fatal here, unlike in ExampleFunctions, because a test body returns void.
        ASSERT_TRUE(lLoaded) << lLoaded.mError.ToString();
        const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
        for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(dm::QuillType::gCompound)) {
            const dm::CompoundAccessor lCompound(lItem);
            // Feedback is a property of a connection, not of a node, so it is looked for
            // separately. A connection without this metadata counts as false.
            for (const dm::ConnectionAccessor& lConnection : lCompound.GetConnections())
                if (lConnection.GetMetadataValue("loopfeedback").GetBoolValueWithDefault(false))
                    lSeen.insert("loop feedback");
            for (const dm::NodeAccessor& lNode : lCompound.GetNodes()) {
                const dm::FunctionAccessor lFunction = lNode.GetFunctionAccessor();
                // Fetched before the kind of function is known; IsValid below tells whether the
                // function really is a solver.
                const dm::SolverAccessor lSolver = lFunction.GetSolverAccessor();
                std::string lName;
                lLibrary.GetItemName(lFunction.GetItemAccessor(), lName, true, nullptr);
                // The order decides the label. Compounds are split by whether they loop; a solver
                // with exactly one solve function whose signature is "getlocalparam" counts as a
                // local parameter; whatever is neither compound nor solver is recorded under its
                // own item name, such as "If" or "GetData".
                if (lFunction.IsCompound())
                    lSeen.insert(lFunction.GetCompoundAccessor().IsLooping() ? "loop" : "compound");
                else if (lSolver.IsValid())
                    lSeen.insert(lSolver.GetSolveFunctionCount() == 1 && lSolver.GetSolveSignature(0) == "getlocalparam"
                                     ? "local parameter"
                                     : "solver");
                else
                    lSeen.insert(lName);
            }
        }
    }
    // A label in the set that is not listed here is ignored. A new kind of node is therefore
    // covered only once its label is added to this list.
    for (const char* lKind : {"compound", "loop", "loop feedback", "solver", "local parameter", "If", "GetData",
                              "SetData", "EvalWithLocal"})
        EXPECT_EQ(lSeen.count(lKind), 1u) << lKind;
}

// Contrasts the two failure codes: 2 when the command line, a file or the item name is refused, 1
// when the item was found and its compile failed.
TEST_F(QuillcCompile, ExitCodesOfFailures) {
    // The text stops inside an open array, so it is not complete JSON and loading must fail before
    // the item name matters.
    const auto lMalformed = WriteText("malformed.json", R"({"types": [)");
    const auto lBadSignature = WriteText("badsignature.json", kBadSignatureLibrary);
    const auto lDisconnected = WriteText("disconnected.json", kDisconnectedLibrary);
    // A regular file where the Graphviz directory should be made.
    const auto lNotADirectory = WriteText("notadirectory", "");
    // The error text is a fragment that stderr must contain, so it may leave out paths and details
    // that follow.
    struct Case {
        std::string mArguments;
        int mExitCode;
        std::string mErrorText;
    };
    // UsesHalf is listed twice because a case holds one fragment: the first run checks the error
    // about the signature, the second the closing message of the same failed compile. The path
    // missing.json is deliberately not written beforehand.
    const Case lCases[] = {
        {Quoted(lMalformed) + " CountUp", 2, "error: cannot load "},
        {Quoted(TemporaryPath("missing.json")) + " CountUp", 2, "error: cannot load "},
        {Quoted(kItemsExample) + " NoSuchItem", 2, "error: no item named \"NoSuchItem\""},
        {Quoted(lBadSignature) + " UsesHalf", 1, "error: Invalid solver definition for Compounds{UsesHalf}"},
        {Quoted(lBadSignature) + " UsesHalf", 1, "error: Failed to compile UsesHalf"},
        {Quoted(lDisconnected) + " Unfed", 1, "error: Disconnected input for port <> node Compounds{Unfed}.Nodes{ silent (id=10) }.Ports{ r }\n"},
        {Quoted(kItemsExample) + " Math/Add", 1, "error: Ambiguous type for input interface port operands (operands) of compound"},
        {Quoted(kItemsExample) + " CountUp --dot " + Quoted(lNotADirectory / "dot"), 2, "error: cannot create "},
        {Quoted(kItemsExample) + " CountUp --no-such-option", 2, "error: "},
        {Quoted(kItemsExample) + " CountUp --platform Nowhere", 2, "error: --platform"},
        {Quoted(kItemsExample) + " CountUp --target bytecode", 2, "error: --target"},
        {Quoted(kItemsExample), 2, "error: give both LIBRARY.json and ITEM"},
        {"--disassemble x " + Quoted(kItemsExample) + " CountUp", 2, "error: --disassemble takes no compile"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mArguments);
        const QuillcRun lRun = RunQuillc(lCase.mArguments);
        EXPECT_EQ(lRun.mExitCode, lCase.mExitCode);
        EXPECT_NE(lRun.mErr.find(lCase.mErrorText), std::string::npos) << lRun.mErr;
        // A failed run must print nothing to stdout, so a caller never mistakes partial results
        // for a listing.
        EXPECT_EQ(lRun.mOut, "");
        // For the runs with exit code 2, only the presence of the fragment is checked here.
        if (lCase.mExitCode == 1)
            ExpectOnlyTaggedLines(lRun.mErr);
    }
    for (const auto& lPath : {lMalformed, lBadSignature, lDisconnected, lNotADirectory})
        std::filesystem::remove(lPath);
}

// A solver and a compound that share the name "Twin"; each builds when its kind is given.
constexpr char kTwinLibrary[] = R"({"items": [
  {"kind": "solver", "name": "Twin", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}], "solve": ["twin"]},
  {"kind": "compound", "name": "Twin", "inputs": [{"name": "a", "type": "Float"}],
   "outputs": [{"name": "r", "type": "Float"}],
   "connections": [{"id": 1, "source": {"node": 1, "port": "a"}, "target": {"node": 2, "port": "r"}}]}
]})";

// The conventions of compiler commands: versions, exit codes in the help, one error line per usage
// error, every file problem exit 2, the output checked before the compile, an ambiguous name
// refused.
TEST_F(QuillcCompile, FollowsTheConventionsOfCompilerCommands) {
    // This run and the help run need neither a library nor an item.
    const QuillcRun lVersion = RunQuillc("--version");
    EXPECT_EQ(lVersion.mExitCode, 0);
    // Compared in full, so a change of the compiler version or of any backend version has to be
    // repeated in this string.
    EXPECT_EQ(lVersion.mOut, "quillc: Quill compiler version 44; backend versions: Quill VM 37, C++ 1, LLVM IR 1\n");
    const QuillcRun lHelp = RunQuillc("--help");
    EXPECT_EQ(lHelp.mExitCode, 0);
    EXPECT_NE(lHelp.mOut.find("Exit codes: 0 done; 1 "), std::string::npos) << lHelp.mOut;
    EXPECT_NE(lHelp.mOut.find("--kind KIND"), std::string::npos) << lHelp.mOut;

    const auto lTwins = WriteText("twins.json", kTwinLibrary);
    const std::filesystem::path lGood = TemporaryPath("good.out");
    // The output path already holds other content, so the last case must overwrite an existing
    // file and not just create one.
    std::ofstream(lGood) << "good";
    struct Case {
        std::string mArguments;
        int mExitCode;
        std::string mError; // the one line of stderr; empty for none
    };
    // Expected errors are whole lines here, not fragments. Several are composed from kExamples or
    // TemporaryPath, so that they hold on any machine. The path "none" must not exist, since its
    // absence is what the output checks report.
    const Case lCases[] = {
        {"--platform", 2, "error: --platform: 1 required NAME:{Win32,Win64,Xbox,Xbox360,PS2,PS3_PPU,PS3_SPU,PSP,Linux32,"
                          "Linux64,GCN,Wii,FreeBSD32,FreeBSD64,MacOSX32_PowerPC,MacOSX32_Intel,MacOSX64_Intel,PSP2,"
                          "Apple_iOS,CYGWIN32,CYGWIN64} missing (see quillc --help)"},
        {"", 2, "error: nothing to do: give LIBRARY.json and ITEM, or --disassemble FILE (see quillc --help)"},
        {Quoted(kItemsExample), 2, "error: give both LIBRARY.json and ITEM (see quillc --help)"},
        {"--disassemble " + Quoted(kExamples), 2, "error: cannot read " + kExamples.string() + ": it is a folder"},
        {Quoted(kExamples) + " CountUp", 2, "error: cannot load " + kExamples.string() + ": cannot open \"" +
                                                kExamples.string() + "\": not a readable file"},
        {Quoted(kItemsExample) + " CountUp -o " + Quoted(TemporaryPath("none") / "out"), 2,
         "error: cannot write " + (TemporaryPath("none") / "out").string() + ": the folder " +
             TemporaryPath("none").string() + " does not exist"},
        {Quoted(kItemsExample) + " CountUp -o " + Quoted(kExamples), 2,
         "error: cannot write " + kExamples.string() + ": it is a folder"},
        // The output is checked before the compile, whose failure would be exit 1.
        {Quoted(kItemsExample) + " Math/Add -o " + Quoted(TemporaryPath("none") / "out"), 2,
         "error: cannot write " + (TemporaryPath("none") / "out").string() + ": the folder " +
             TemporaryPath("none").string() + " does not exist"},
        {Quoted(lTwins) + " Twin", 2,
         "error: the name \"Twin\" is ambiguous (compound, solver); give the kind with --kind"},
        {Quoted(lTwins) + " Twin --kind type", 2,
         "error: no type named \"Twin\" in " + lTwins.string() + " (an item in a folder is named FOLDER/NAME)"},
        {Quoted(lTwins) + " Twin --kind macro", 2,
         "error: --kind: macro not in {compound,solver,polymorphicSolver,globalConstant,type} (see quillc --help)"},
        {Quoted(lTwins) + " Twin --kind solver", 0, ""},
        {Quoted(lTwins) + " Twin --kind compound -o " + Quoted(lGood), 0, ""},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mArguments);
        const QuillcRun lRun = RunQuillc(lCase.mArguments);
        EXPECT_EQ(lRun.mExitCode, lCase.mExitCode) << lRun.mErr;
        // One exact line and its newline are expected, so a second message fails the test. For the
        // two successful cases stderr must be empty, which rules out warnings as well.
        EXPECT_EQ(lRun.mErr, lCase.mError.empty() ? std::string() : lCase.mError + "\n");
        if (lCase.mExitCode != 0) {
            EXPECT_EQ(lRun.mOut, "");
        }
    }
    // Only the successful compile replaced the file at the output path, with the whole output.
    std::ifstream lIn(lGood, std::ios::binary);
    const std::string lWritten((std::istreambuf_iterator<char>(lIn)), std::istreambuf_iterator<char>());
    // The old content "good" would fail this prefix test, so it also shows that the file was
    // replaced and not appended to.
    EXPECT_EQ(lWritten.rfind("Header version: 1\nBinary name: Compounds{Twin}\n", 0), 0u);
    std::filesystem::remove(lTwins);
    std::filesystem::remove(lGood);
}

// Compiles two items into one folder, then checks the name of every file there and lets Graphviz
// parse its content.
TEST_F(QuillcCompile, DotFilesAreSafelyNamedAndAcceptedByGraphviz) {
    if (!std::filesystem::exists("/usr/bin/dot"))
        GTEST_SKIP() << "/usr/bin/dot is missing";
    const std::filesystem::path lDirectory = TemporaryPath("dot");
    // Files left from an interrupted run would spoil the exact count at the end, so the folder is
    // cleared first; removing a missing folder does nothing.
    std::filesystem::remove_all(lDirectory);
    // One compound and one solver, so both prefixes, Compounds and Solvers, occur among the file
    // names. Both names contain a folder, whose slash must not end up in a file name.
    for (const char* lItem : {"Physics/Step", "Math/AddFloat"}) {
        const QuillcRun lRun =
            RunQuillc(Quoted(kItemsExample) + " " + lItem + " --no-optimize --dot " + Quoted(lDirectory));
        ASSERT_EQ(lRun.mExitCode, 0) << lRun.mErr;
    }
    std::size_t lFiles = 0;
    for (const auto& lEntry : std::filesystem::directory_iterator(lDirectory)) {
        ++lFiles;
        const std::string lName = lEntry.path().filename().string();
        // npos means that no character outside the listed set was found. Slashes, braces and
        // spaces are all excluded.
        EXPECT_EQ(lName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-."),
                  std::string::npos)
            << lName;
        quill::cpptools::ChildRequest lRequest;
        lRequest.mArguments = {"/usr/bin/dot", "-Tsvg", lEntry.path().string()};
        // Sixty seconds, so that a hanging Graphviz ends the test instead of blocking it.
        lRequest.mTimeLimitMs = 60000;
        lRequest.mMaxErrorBytes = 65536;
        const quill::cpptools::ChildResult lDot = quill::cpptools::RunChild(lRequest);
        // Checked apart from the exit code, so that a child which could not be started or did not
        // exit normally is told from one that rejected the file.
        EXPECT_EQ(lDot.mOutcome, quill::cpptools::ChildResult::Outcome::Exited) << lName << ": " << lDot.mSpawnError;
        EXPECT_EQ(lDot.mExitCode, 0) << lName << ": " << lDot.mErrorOutput;
    }
    // Both runs wrote their graph as file 0, and the call groups after each call-group step: the
    // folder item's name is sanitised, not a path.
    for (const char* lStem : {"Compounds_Physics_Step_", "Solvers_Math_AddFloat_"}) {
        // The braces and the slash of a name such as Compounds{Physics/Step} each become an
        // underscore, hence the one at the end of the stem and the file
        // 0_Compounds_Physics_Step_.dot.
        EXPECT_TRUE(std::filesystem::exists(lDirectory / ("0_" + std::string(lStem) + ".dot"))) << lStem;
        // The step is joined with another underscore, which gives two in a row, as in
        // callgroup_Compounds_Physics_Step__build.dot.
        for (const char* lStep : {"build", "prune", "process", "fetches"})
            EXPECT_TRUE(std::filesystem::exists(lDirectory / ("callgroup_" + std::string(lStem) + "_" + lStep + ".dot")))
                << lStem << " " << lStep;
    }
    // Two items with one graph file and four call-group files each make ten. The exact count
    // catches files that the name checks above do not ask for.
    EXPECT_EQ(lFiles, 10u);
    std::filesystem::remove_all(lDirectory);
}

} // namespace
