// Graphviz text of core graphs. The golden text of a small graph lives in golden/; after an
// intended change of the text, regenerate it with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/graph/test_graph --gtest_filter='GraphDotWriter*'
// and read the difference before committing it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

#include "opkindsfixture.h"
#include "quill/cpptools/childprocess.h"
#include "quillcompiler/core/graph/graphdotwriter.h"
#include "quillcompiler/ifrontend.h"

namespace {

using namespace opkindstest;
using graphtest::Any;
using graphtest::In;
using graphtest::Out;
using graphtest::TestOperator;

// Builds graphs, has GraphDotWriter turn them into DOT text and checks that text. One small graph
// with many kinds of nodes serves most tests: its text is compared with a golden file, with a
// second build, with the colourless form and with what Graphviz accepts. The writer finishes the
// digraph when it is destroyed, so its scope must end before the text is read. The remaining tests
// call the static text helpers directly with tables of input and expected output. The title below
// contains a line break, quotes and a backslash to exercise escaping.
const char* const kGoldenTitle = "first line\nsecond \"quoted\" \\ line";
// Found from the path of this source file, so the tests do not depend on the working directory.
const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

// Names data by a table the test fills, else by the tag and instance number of the last element.
class NamingFrontEnd : public quill::compiler::IFrontEnd {
public:
    sharedstring GetUserFriendlyName(const DataID& in_rDataID, const char* in_pSeparator,
                                     bool in_bWithTags) const override {
        // These checks run on each name the writer asks for, so the separator and the missing tags
        // are fixed for the whole dump.
        EXPECT_STREQ(in_pSeparator, "|");
        EXPECT_FALSE(in_bWithTags);
        const auto lName = mNames.find(in_rDataID);
        // Data the test has not named fall back to the last element of their ID, which keeps the
        // text readable and repeatable.
        return lName != mNames.end() ? sharedstring(lName->second) : in_rDataID.GetCompositePostfix();
    }
    sharedstring GetCompilerTag(const DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }

    std::map<DataID, std::string> mNames;
};

// A file that cannot be opened gives an empty string, so a missing golden file shows up as a
// failed comparison and not as an exception.
std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lFile(in_rPath, std::ios::binary);
    std::ostringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
}

// A file of this process under the temporary directory, removed at destruction.
struct TemporaryFile {
    // The process ID in front keeps test processes that run at the same time from using one
    // another's files.
    explicit TemporaryFile(const std::string& in_name)
        : mPath(std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_" + in_name)) {}
    ~TemporaryFile() {
        // The overload with an error code does not throw for file system errors, which matters in
        // a destructor; a file that was never written is no problem either.
        std::error_code lIgnored;
        std::filesystem::remove(mPath, lIgnored);
    }
    std::filesystem::path mPath;
};

class GraphDotWriterTest : public OpKindsFixture {
protected:
    // The whole text of one dump of the graph to a stream, the digraph closed.
    std::string Dump(const Graph& in_rGraph, const std::string& in_title, bool in_bColors) {
        std::ostringstream lText;
        {
            // The inner scope destroys the writer before lText is read, because the end of the
            // digraph is written at that point.
            GraphDotWriter lWriter(lText, mFrontEnd);
            EXPECT_TRUE(lWriter.Write(in_rGraph, in_title, in_bColors));
        }
        return lText.str();
    }

    // A small graph with one of each thing the text shows: parameters read and written, a
    // partial write, an access-less port, an optional port with a long name, a constant, a copy,
    // a bind operator with a result binding and a nested graph, an instance of that graph, a
    // resource fetch, colours, and a name full of DOT syntax.
    void BuildSmallGraph() {
        // pin is written from outside and read by the graph, pout the other way round, so both
        // kinds of parameter appear in the text.
        ParameterData* const lIn = MakeParameter("pin", "Vec2", "{}", "{(root)}");
        ParameterData* const lOut = MakeParameter("pout", "Vec2", "{(root)}", "{}");
        Data* const lOdd = MakeData("odd", "Vec2");
        // The table is keyed by the name the datum really has, since a datum made with an owner
        // can get another name than the one passed in.
        mFrontEnd.mNames[lOdd->GetName()] = "odd \"q\" \\ {b} a*/b <Invalid solver or compound><x>\nline2";
        Data* const lTouched = MakeData("touched", "Float");
        ConstantData* const lConstant = MakeConstant("c", "Float");
        Data* const lCopied = MakeData("copied", "Float");

        // part writes only the x of its Vec2, and touch neither reads nor writes, so the text has
        // to show a partial access and a connection without access.
        TestOperator* const lOp =
            MakeOperator("op", {In("a", "Vec2"), Out("r", "Vec2"), Any("part", "Vec2", "{}", "{x}"),
                                Any("touch", "Float", "{}", "{}"), In("averyveryverylongportname", "Float")});
        PortOf(lOp, "averyveryverylongportname")->SetOptional(true);
        // The indices 0 to 3 have named colours; 4 is the first that gives a computed one, here
        // #68201d.
        lOp->mColor = 4;
        // Connections carry a colour of their own, separate from that of the operator: 1 is red,
        // and 5 is computed again.
        link(lOp, "a", lIn)->mColor = 1;
        link(lOp, "r", lOut)->mColor = 5;
        link(lOp, "part", lOdd);
        link(lOp, "touch", lTouched);
        link(lOp, "averyveryverylongportname", lConstant);

        auto* const lCopy = new CopyOperator(Id("copy"), T("Float"), G());
        lCopy->mColor = 2;
        link(lCopy, "read", lConstant);
        link(lCopy, "write", lCopied);

        auto* const lNested = new Graph(Id("h"), G());
        MakeParameter("hp", "Float", "{(root)}", "{}", lNested);
        // The instance refers to the same nested graph that the bind operator takes as its
        // compound, so both must lead to one graph in the text.
        auto* const lInstance = new GraphDataInstance(Id("inst"), lNested, EGraphMemoryKind_MemberData, G());
        Data* const lFunctor = MakeData("fn", "Fn");
        auto* const lBind = new BindOperator(Id("bind"), T("Fn"), G());
        lBind->SetCallFlag(true);
        lBind->SetInitOnly(true);
        // The port t does not exist on a new bind operator and must be appended before the link to
        // it below.
        lBind->AppendPort(new OperatorInputPort("t", T("Vec2")));
        // Binds result 0 to the x member of a Vec2, a Float like the written parameter hp of the
        // nested graph.
        lBind->SetResultBinding(0, P("Vec2", "x"));
        link(lBind, "compound", lNested);
        link(lBind, "functor", lFunctor);
        link(lBind, "memberdata", lInstance);
        link(lBind, "t", lIn, "x");

        // The pointer is not kept: passing the graph as owner is enough to put the operator into
        // it.
        new GetResourceOperator(Id("res"), MakeParameterRecord("%speed", T("Float")), G());
    }

    NamingFrontEnd mFrontEnd;
};

TEST_F(GraphDotWriterTest, SmallGraphMatchesGolden) {
    BuildSmallGraph();
    const std::string lActual = Dump(*G(), kGoldenTitle, true);
    const std::filesystem::path lGolden = kGoldenDirectory / "smallgraph.dot";
    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    // With the variable set to 1 the golden file is rewritten first, so the comparison below then
    // succeeds. The temporary stream is closed at the end of the statement, before ReadFile opens
    // the file.
    if (lUpdate != nullptr && std::string(lUpdate) == "1")
        std::ofstream(lGolden, std::ios::binary) << lActual;
    EXPECT_EQ(lActual, ReadFile(lGolden)) << "regenerate with QUILL_UPDATE_GOLDEN=1 if the change is intended";
}

// The same small graph, built anew into other memory, gives the same text.
TEST_F(GraphDotWriterTest, TextDoesNotDependOnAddresses) {
    BuildSmallGraph();
    const std::string lFirst = Dump(*G(), "", true);
    std::vector<std::unique_ptr<Data>> lPadding; // moves later allocations elsewhere
    for (int lIndex = 0; lIndex < 64; ++lIndex)
        lPadding.push_back(std::make_unique<Data>(Id("pad"), T("Float")));
    // The padding data stay alive up to the end of the test, so the memory they occupy cannot be
    // used for the second build.
    mGraph->Clear();
    // The new graph is created before the assignment deletes the old one, so the two graph objects
    // cannot share an address.
    mGraph = std::make_unique<Graph>(Id("g"), T("Job"));
    mFrontEnd.mNames.clear();
    BuildSmallGraph();
    EXPECT_EQ(Dump(*G(), "", true), lFirst);
}

TEST_F(GraphDotWriterTest, ColorsOffWritesBlackOnly) {
    BuildSmallGraph();
    const std::string lText = Dump(*G(), "", false);
    // The small graph uses the colours 1, 2, 4 and 5, so red, green and computed colours would all
    // appear if the flag were ignored.
    EXPECT_EQ(lText.find("color=\"#"), std::string::npos);
    EXPECT_EQ(lText.find("color=red"), std::string::npos);
    EXPECT_EQ(lText.find("color=green"), std::string::npos);
    // The attribute itself must still be written; without this check a text with no colours would
    // pass too.
    EXPECT_NE(lText.find("color=black"), std::string::npos);
}

TEST_F(GraphDotWriterTest, EmptyGraphIsACompleteFile) {
    const std::string lExpected = "digraph {\n"
                                  "graph [\n"
                                  "rankdir = \"LR\"\n"
                                  "ranksep = \"1.0 equally\"\n"
                                  "];\n"
                                  "\n"
                                  "subgraph \"cluster_g_0\"\n"
                                  "{\n"
                                  "   label=\"g_0()\";\n"
                                  "\n"
                                  "\n"
                                  "}\n"
                                  "\n"
                                  "}\n"
                                  "\n";
    // Fixes the whole frame of the text: the header, one cluster named after the graph and its
    // instance number 0, an empty parameter list and the closing braces.
    EXPECT_EQ(Dump(*G(), "", false), lExpected);
}

TEST_F(GraphDotWriterTest, WritesToAFilePath) {
    BuildSmallGraph();
    const TemporaryFile lFile("graphdotwriter.dot");
    {
        GraphDotWriter lWriter(lFile.mPath.string(), mFrontEnd);
        // The writer opened from a path goes out of scope before the file is read, so that the
        // text is complete on disk.
        EXPECT_TRUE(lWriter.Write(*G(), "t", true));
    }
    EXPECT_EQ(ReadFile(lFile.mPath), Dump(*G(), "t", true));
}

TEST_F(GraphDotWriterTest, UnopenablePathWritesNothing) {
    // The folder in between does not exist, so the file cannot be created. The constructor must
    // accept that, and Write then reports it by returning false.
    GraphDotWriter lWriter((std::filesystem::temp_directory_path() / "no such folder" / "g.dot").string(), mFrontEnd);
    EXPECT_FALSE(lWriter.Write(*G(), "", false));
}

// A second graph joins the same digraph; ids go on where the first dump left them.
TEST_F(GraphDotWriterTest, SecondWriteContinuesTheDigraph) {
    MakeParameter("p", "Float", "{}", "{(root)}");
    Graph lOther(Id("other"), T("Job"));
    // The parameter is made by hand because it belongs to lOther. Its constructor puts it into
    // that graph, which AddParameter requires.
    auto* const lParameter = new ParameterData(Id("q"), "q", {M("Float", "{}"), M("Float", "{(root)}")},
                                               T("Float"), &lOther);
    lOther.AddParameter(lParameter);
    std::ostringstream lText;
    {
        GraphDotWriter lWriter(lText, mFrontEnd);
        // Both dumps go through one writer, since the numbering and the list of names live as long
        // as the writer does.
        EXPECT_TRUE(lWriter.Write(*G(), "", false));
        EXPECT_TRUE(lWriter.Write(lOther, "", false));
    }
    const std::string lDump = lText.str();
    // The first and the last occurrence are at the same position, so the header is not repeated
    // for the second graph.
    EXPECT_EQ(lDump.find("digraph {"), lDump.rfind("digraph {"));
    // p of the first graph took id 0, which is A, so q gets id 1, which is B. Starting over would
    // have given A twice.
    EXPECT_NE(lDump.find("label=\"other_0(B)\";"), std::string::npos);
    // The table of ids and names covers both graphs in a single label.
    EXPECT_NE(lDump.find("label = \"A     other_0__p_1\\lB     other_0__q_1\\l\";"), std::string::npos);
    lOther.Clear();
}

TEST(GraphDotWriterText, NodeIdsAreBase26LeastSignificantFirst) {
    const std::array<std::pair<std::uint64_t, const char*>, 9> lCases = {{
        {0, "A"}, {1, "B"}, {4, "E"}, {25, "Z"}, {26, "AB"}, {27, "BB"}, {52, "AC"}, {675, "ZZ"}, {676, "AAB"},
    }};
    // The digits run from A for 0 to Z for 25, lowest first: 26 is 0 + 1*26 and gives AB, 27 is 1
    // + 1*26 and gives BB, 675 is 25 + 25*26 and gives ZZ, and 676 needs a third digit and gives
    // AAB.
    for (const auto& [lNumber, lText] : lCases)
        EXPECT_EQ(GraphDotWriter::MakeNodeIdText(lNumber), lText) << lNumber;
}

TEST(GraphDotWriterText, EscapesNames) {
    const std::array<std::pair<const char*, const char*>, 7> lCases = {{
        {"plain name", "plain name"},
        {"{a}", "_a_"},
        {"a<b>c", "a&lt;b&gt;c"},
        {"x<Invalid solver or compound>y", "xy"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash\\", "back\\\\slash\\\\"},
        {"two\nlines", "two\\nlines"},
    }};
    // The marker for an invalid solver has to be recognised before angle brackets are replaced, or
    // it would remain as &lt; text. Quotes and backslashes get a backslash in front, a line break
    // becomes backslash and n, and braces become underscores.
    for (const auto& [lName, lEscaped] : lCases)
        EXPECT_EQ(GraphDotWriter::EscapeName(lName), lEscaped) << lName;
}

TEST(GraphDotWriterText, Colors) {
    const std::array<std::pair<std::uint64_t, const char*>, 5> lCases = {{
        {0, "color=black"}, {1, "color=red"}, {2, "color=green"}, {3, "color=blue"}, {4, "color=\"#68201d\""},
    }};
    // The first four indices map to fixed names and 4 to a computed value. Adding 1 << 32 leaves
    // the low 32 bits at 4, which is why the check below expects the same colour.
    for (const auto& [lIndex, lText] : lCases)
        EXPECT_EQ(GraphDotWriter::ColorText(lIndex), lText) << lIndex;
    // Only the low 32 bits of the index are hashed.
    EXPECT_EQ(GraphDotWriter::ColorText((std::uint64_t(1) << 32) + 4), "color=\"#68201d\"");
}

// Graphviz reads the text of the small graph, and of the same graph under a name full of DOT
// syntax, without an error.
TEST_F(GraphDotWriterTest, GraphvizRendersTheText) {
    const char* const kDot = "/usr/bin/dot";
    if (!std::filesystem::exists(kDot))
        GTEST_SKIP() << "Graphviz is not installed";
    BuildSmallGraph();
    std::vector<std::string> lTexts = {Dump(*G(), kGoldenTitle, true)};
    // The graph itself now has the difficult name, so the escaping is tried on the cluster label
    // and not just on a datum.
    mFrontEnd.mNames[G()->GetName()] = "g \"x\" | {y} */ \\";
    // The title ends in a backslash, which would swallow the closing quote of the label if it were
    // written as it is.
    lTexts.push_back(Dump(*G(), "title \"x\"\nline 2 \\", false));
    for (std::size_t lIndex = 0; lIndex < lTexts.size(); ++lIndex) {
        const TemporaryFile lInput("graphdotwriter_" + std::to_string(lIndex) + ".dot");
        // The temporary stream is closed at the end of this statement, so dot finds the complete
        // file.
        std::ofstream(lInput.mPath, std::ios::binary) << lTexts[lIndex];
        quill::cpptools::ChildRequest lRequest;
        lRequest.mArguments = {kDot, "-Tsvg", lInput.mPath.string()};
        // A hanging dot is limited to 60 seconds, and its error output to 64 KiB.
        lRequest.mTimeLimitMs = 60000;
        lRequest.mMaxErrorBytes = 65536;
        const quill::cpptools::ChildResult lRun = quill::cpptools::RunChild(lRequest);
        // Checked before the exit code, which means something only if the process ran and ended by
        // itself.
        EXPECT_EQ(lRun.mOutcome, quill::cpptools::ChildResult::Outcome::Exited) << lIndex << ": " << lRun.mSpawnError;
        EXPECT_EQ(lRun.mExitCode, 0) << lIndex << ": " << lRun.mErrorOutput;
        // Searching for "rror" matches both Error and error, so a message counts as a failure even
        // when the exit code is 0.
        EXPECT_EQ(lRun.mErrorOutput.find("rror"), std::string::npos) << lIndex << ": " << lRun.mErrorOutput;
    }
}

} // namespace
