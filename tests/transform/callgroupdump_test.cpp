// Graphviz text of call groups: group nodes, their labels and shapes, edges, colours and files.
// The golden text of the small groups lives in golden/; after an intended change of the text,
// regenerate it with
//     QUILL_UPDATE_GOLDEN=1 ./build/tests/transform/test_transform --gtest_filter='CallGroupDump*'
// and read the difference before committing it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "callgroups/callgroupfixture.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace {

using namespace callgrouptest;
using graphtest::In;
using graphtest::Out;

const std::filesystem::path kGoldenDirectory = std::filesystem::path(__FILE__).parent_path() / "golden";

// Names data "[tag]" by their tags, or by a table the test fills.
class BracketFrontEnd : public quill::compiler::IFrontEnd {
public:
    sharedstring GetUserFriendlyName(const DataID& in_rDataID, const char* in_pSeparator, bool) const override {
        EXPECT_STREQ(in_pSeparator, "|");
        const auto lName = mNames.find(in_rDataID);
        if (lName != mNames.end())
            return sharedstring(lName->second);
        return sharedstring("[" + static_cast<const std::string&>(in_rDataID.GetPostfix()) + "]");
    }
    sharedstring GetCompilerTag(const DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
    std::map<DataID, std::string> mNames;
};

std::string ReadFile(const std::filesystem::path& in_rPath) {
    std::ifstream lFile(in_rPath, std::ios::binary);
    std::ostringstream lText;
    lText << lFile.rdbuf();
    return lText.str();
}

// The line of the text that starts with the prefix, "" when none does.
std::string LineStartingWith(const std::string& in_rText, const std::string& in_rPrefix) {
    std::istringstream lLines(in_rText);
    for (std::string lLine; std::getline(lLines, lLine);)
        if (lLine.rfind(in_rPrefix, 0) == 0)
            return lLine;
    return "";
}

class CallGroupDump : public CallGroupFixture {
protected:
    void SetUp() override {
        CallGroupFixture::SetUp();
        mPreconditioner = std::make_unique<Preconditioner>(quill::compiler::TargetPlatform(),
                                                           quill::compiler::OptimizationSettings(), &mFrontEnd,
                                                           nullptr, nullptr);
        mPreconditioner->SetCallGroupGraph(mGroups.get());
    }

    std::string Dump(bool in_bSkipGraph, const CallGroup* in_pFirst = nullptr, const CallGroup* in_pSecond = nullptr) {
        std::ostringstream lText;
        mPreconditioner->DumpCallGroupsDot(lText, G(), in_pFirst, in_pSecond, in_bSkipGraph);
        return lText.str();
    }

    // The number the dump gives a group: its place among all groups, from 1.
    std::uint64_t NumberOf(const CallGroup* in_pGroup) const {
        std::uint64_t lNumber = 0;
        for (const CallGroup* lGroup : mGroups->GetAllGroups()) {
            ++lNumber;
            if (lGroup == in_pGroup)
                return lNumber;
        }
        return 0;
    }
    std::string NodeOf(const CallGroup* in_pGroup) const {
        std::ostringstream lText;
        lText << "\"node" << std::hex << NumberOf(in_pGroup) << "\"";
        return lText.str();
    }

    // One of each thing a group shows: the root group with operators of every kind, resource
    // counts, settings and a precondition; a child with a pull record, one with a parameter port,
    // two bound ones of which one gives the other's bind operator a precondition, and two groups
    // that stand alone (one of them a second root group).
    void BuildGroups() {
        mCalc = MakeOperator("calc", {In("a", "Float"), Out("r", "Float")});
        mUse = MakeOperator("use", {In("u", "Float"), Out("v", "Float")});
        auto* lCopy = new CopyOperator(Id("copy"), T("Float"), G());
        mShared = MakeData("shared", "Float");
        mMixed = MakeData("mixed", "Float");
        Data* lOut = MakeData("out", "Float");
        mAConnection = link(mCalc, "a", mShared);
        link(lCopy, "read", MakeData("source", "Float"));
        link(lCopy, "write", mShared);
        link(mCalc, "r", mMixed);
        mUConnection = link(mUse, "u", mMixed);
        link(mUse, "v", lOut);

        mRoot = Group("root", {"a"});
        mGroups->AddRootGroup(mRoot);
        mRoot->AddOperator(mCalc);
        mRoot->AddOperator(lCopy);
        mRoot->AddOperator(Fetch("fetch", "a"));
        ResourceDependency* lPullRecord = Record(1, {"a"}, PortOf(mCalc, "a"));
        SettingsOf(mRoot) = Parse("{a:1}|{a:7}");

        mPull = Group("pull", {"a"}, {mRoot}, lPullRecord);
        mPull->AddOperator(mUse);
        mParam = Group("param", {}, {mRoot});
        mParam->SetParamPort(PortOf(mUse, "u"));
        mBoundA = Group("boundA", {}, {mRoot});
        Bind(mBoundA, {});
        mBoundB = Group("boundB", {}, {mRoot});
        mFunctorB = Bind(mBoundB, {});
        EXPECT_TRUE(mBoundA->AddPrecondition(mBoundB, 0));
        EXPECT_TRUE(mRoot->AddPrecondition(mBoundB, 0));
        mAlone = Group("alone", {});
        mGroups->AddRootGroup(Group("root2", {}));
        Check();
    }

    BracketFrontEnd mFrontEnd;
    std::unique_ptr<Preconditioner> mPreconditioner;
    Operator* mCalc = nullptr;
    Operator* mUse = nullptr;
    Data* mShared = nullptr;
    Data* mMixed = nullptr;
    Data* mFunctorB = nullptr;
    Connection* mAConnection = nullptr;
    Connection* mUConnection = nullptr;
    CallGroup* mRoot = nullptr;
    CallGroup* mPull = nullptr;
    CallGroup* mParam = nullptr;
    CallGroup* mBoundA = nullptr;
    CallGroup* mBoundB = nullptr;
    CallGroup* mAlone = nullptr;
};

TEST_F(CallGroupDump, GroupsAndGraphMatchGolden) {
    BuildGroups();
    const std::string lActual = Dump(false, mPull, mParam);
    // The same groups give the same text again.
    EXPECT_EQ(Dump(false, mPull, mParam), lActual);
    const std::filesystem::path lGolden = kGoldenDirectory / "callgroups.dot";
    const char* lUpdate = std::getenv("QUILL_UPDATE_GOLDEN");
    if (lUpdate != nullptr && std::string(lUpdate) == "1")
        std::ofstream(lGolden, std::ios::binary) << lActual;
    EXPECT_EQ(lActual, ReadFile(lGolden)) << "regenerate with QUILL_UPDATE_GOLDEN=1 if the change is intended";
}

// Each group's line: its number, its contents, its shape, its highlight and its colour. The
// graph is skipped, so the node ids are given in the order the labels use them.
TEST_F(CallGroupDump, GroupLines) {
    BuildGroups();
    const std::string lText = Dump(true, mPull, mParam);
    EXPECT_EQ(lText.rfind("digraph {\n", 0), 0u);
    EXPECT_EQ(lText.find("digraph {", 1), std::string::npos) << "the graph is skipped";
    const struct {
        const CallGroup* mGroup;
        std::string mLine;
    } kCases[] = {
        // Copies as "=id", fetches as the resource and "?"; a port-less record gives "root".
        {mRoot, " [label=\"1\\nA, =B, a?\\ndep counts:\\na: 2\\nsettings:\\na=A(1)\\na=root(7)\\nC\" color=red"
                " shape=rect style=rounded penwidth=4];"},
        {mPull, " [label=\"2\\nD\\ndep counts:\\na: 0\\nsettings:\\na=A(1)\\na=root(7)\\nfunctor for A\" color=green"
                " shape=house orientation=270 fillcolor=firebrick1 style=\"filled,rounded\" penwidth=4];"},
        {mParam, " [label=\"3\\nparameter u of D\" color=blue shape=diamond fillcolor=lightcoral"
                 " style=\"filled,rounded\" penwidth=4];"},
        {mBoundA, " [label=\"4\\nBIND: E\" color=\"#68201d\" shape=rect style=rounded penwidth=4];"},
    };
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(Name(lCase.mGroup));
        const std::string lLine = LineStartingWith(lText, NodeOf(lCase.mGroup) + " [label=");
        EXPECT_EQ(lLine.rfind(NodeOf(lCase.mGroup) + lCase.mLine, 0), 0u) << lLine;
    }
    // Groups that stand alone are left out, but for the first root group.
    EXPECT_EQ(LineStartingWith(lText, NodeOf(mAlone)), "");
    EXPECT_EQ(LineStartingWith(lText, NodeOf(mGroups->GetRootGroups().back())), "");
}

// An edge to each child; a dotted one from the group whose bind operator has a precondition
// port to the group whose bind operator gives the functor.
TEST_F(CallGroupDump, EdgesToChildrenAndPreconditionGroups) {
    BuildGroups();
    const std::string lText = Dump(true);
    std::string lEdges;
    std::istringstream lLines(lText);
    for (std::string lLine; std::getline(lLines, lLine);)
        if (lLine.find(" -> ") != std::string::npos)
            lEdges += lLine + "\n";
    std::string lExpected;
    for (const CallGroup* lChild : mRoot->GetChildrenGroups())
        lExpected += NodeOf(mRoot) + " -> " + NodeOf(lChild) + ";\n";
    lExpected += NodeOf(mBoundA) + " -> " + NodeOf(mBoundB) + " [style=dotted];\n";
    EXPECT_EQ(lEdges, lExpected);
}

// Operators and their connections take their group's number; data take the number that all
// their connections share, else 0; what no group evaluates is 0. The marks are put back after
// the dump.
TEST_F(CallGroupDump, GraphIsColouredByGroup) {
    BuildGroups();
    Operator* lLoose = MakeOperator("loose", {In("l", "Float")});
    Connection* lLooseConnection = link(lLoose, "l", mShared);
    lLoose->mColor = 9;
    lLooseConnection->mColor = 9;
    ASSERT_EQ(NumberOf(mRoot), 1u);
    ASSERT_EQ(NumberOf(mPull), 2u);
    const std::string lText = Dump(false);
    EXPECT_EQ(lLoose->mColor, 9u);
    EXPECT_EQ(lLooseConnection->mColor, 9u);
    EXPECT_EQ(mCalc->mColor, 0u);
    EXPECT_EQ(mAConnection->mColor, 0u);
    const struct {
        const char* mTag;
        std::string mColor;
        std::string mEdgeColor; // of the edges written with the operator, "" for a datum
    } kCases[] = {
        {"calc", "color=red", "[color=red]"},
        {"use", "color=green", "[color=green]"},
        {"loose", "color=black", "[color=black]"},
        {"mixed", "color=black", ""}, // read by one group, written by another
        {"shared", "color=black", ""}, // touched by the loose operator too
        {"out", "color=green", ""},
    };
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(lCase.mTag);
        const std::string lStart = "Start [g]__[" + std::string(lCase.mTag) + "] */";
        const std::string lEnd = "End [g]__[" + std::string(lCase.mTag) + "] */";
        const std::size_t lFrom = lText.find(lStart);
        ASSERT_NE(lFrom, std::string::npos);
        const std::string lBlock = lText.substr(lFrom, lText.find(lEnd, lFrom) - lFrom);
        EXPECT_NE(lBlock.find("\n" + lCase.mColor + "\n"), std::string::npos) << lBlock;
        if (!lCase.mEdgeColor.empty()) {
            EXPECT_NE(lBlock.find(" -> "), std::string::npos);
            std::istringstream lLines(lBlock);
            for (std::string lLine; std::getline(lLines, lLine);) {
                if (lLine.find(" -> ") != std::string::npos) {
                    EXPECT_NE(lLine.find(lCase.mEdgeColor), std::string::npos) << lLine;
                }
            }
        }
    }

    lLoose->DisconnectAll();
    const std::string lAgain = Dump(false);
    const std::size_t lShared = lAgain.find("Start [g]__[shared] */");
    EXPECT_NE(lAgain.substr(lShared, lAgain.find("End [g]__[shared] */") - lShared).find("\ncolor=red\n"),
              std::string::npos)
        << "only the root group's operators touch it";
}

// Without a current group graph only the graph and an empty block are written.
TEST_F(CallGroupDump, NoGroupGraph) {
    MakeOperator("calc", {In("a", "Float")});
    mPreconditioner->SetCallGroupGraph(nullptr);
    const std::string lText = Dump(false);
    EXPECT_NE(lText.find("subgraph \"cluster_"), std::string::npos);
    EXPECT_NE(lText.find("}\n\ndigraph {\n}\n"), std::string::npos) << lText;
}

// The file is named after the graph's display name and the tag, made safe: no separator, no
// "..", no control character can leave the folder or reach the terminal.
TEST_F(CallGroupDump, FileNamesAreSafe) {
    const std::filesystem::path lDirectory =
        std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "_callgroupdump");
    std::filesystem::remove_all(lDirectory);
    std::filesystem::create_directories(lDirectory);
    const struct {
        std::string mDisplayName;
        std::string mTag;
        std::string mFile;
    } kCases[] = {
        {"Compounds|Main", "", "callgroup_Compounds_Main.dot"},
        {"../../etc/passwd", "build", "callgroup_______etc_passwd_build.dot"},
        {"a\\b\n\x1b[31m", "../x", "callgroup_a_b___31m____x.dot"},
        {"", "", "callgroup_graph.dot"},
    };
    for (const auto& lCase : kCases) {
        SCOPED_TRACE(lCase.mFile);
        mFrontEnd.mNames[G()->GetName()] = lCase.mDisplayName;
        EXPECT_TRUE(mPreconditioner->DumpCallGroupsDot(lDirectory.string(), G(), nullptr, nullptr, true, lCase.mTag));
        std::vector<std::string> lFiles;
        for (const auto& lEntry : std::filesystem::directory_iterator(lDirectory))
            lFiles.push_back(lEntry.path().filename().string());
        ASSERT_EQ(lFiles.size(), 1u);
        EXPECT_EQ(lFiles.front(), lCase.mFile);
        EXPECT_EQ(ReadFile(lDirectory / lCase.mFile), Dump(true));
        std::filesystem::remove(lDirectory / lFiles.front());
    }
    EXPECT_FALSE(mPreconditioner->DumpCallGroupsDot((lDirectory / "missing").string(), G(), nullptr, nullptr, true));
    std::filesystem::remove_all(lDirectory);
}

} // namespace
