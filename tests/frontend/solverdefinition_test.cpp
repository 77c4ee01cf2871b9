// Tests of solver definitions: signatures parsed into masks, and solver call graphs built and validated.
#include <algorithm>
#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/validation.h"
#include "quillcompiler/exceptions.h"

namespace frontendtest {
namespace {

using quill::compiler::InvalidGraphDefinition;

// Checks how solver definitions become masks and call operators, at two levels. One suite hands
// signature texts straight to ParseFunctionSpecification; the other declares a solver named
// "Spec", loads and builds it, and inspects the reported messages, the operators of the graph and
// the result of validation. Masks and ports are rendered as short texts, so that expected values
// can be written as strings. Both suites declare the same types first, and the paths in the
// signatures refer to the members of those types.
const std::string kSolverText = "Solvers{Spec}";

// The cases depend on these members: x and y are paths of Vec2, a and b paths of WS, and all four
// are plain values without members of their own. That is why "a.b" can serve as an illegal path.
void DeclareTypes(dm::LibraryBuilder& io_rBuilder) {
    io_rBuilder.Struct("Vec2").Member("x", "Float").Member("y", "Float");
    io_rBuilder.Struct("WS").Member("a", "Float").Member("b", "Int32");
    // Stays unresolved on purpose; a working space of this type has to end the build.
    io_rBuilder.Ambiguous("Amb");
}

// The paths of a mask joined by ",", "." for the whole value; "-" for a slot without datum.
std::string MaskText(const core::Mask& in_rMask) {
    // An undefined type marks a slot that had no datum. It differs from an empty mask on a real
    // datum, which gives an empty text.
    if (!in_rMask.GetType().IsDefined())
        return "-";
    std::string lText;
    for (const auto& lEntry : in_rMask) {
        if (!lText.empty())
            lText += ",";
        // The empty path stands for the whole value. Without the dot it would look the same as a
        // mask with no entries.
        lText += lEntry.first.IsEmpty() ? std::string(".") : lEntry.first.ToString();
    }
    return lText;
}

// Picks the operators of one class out of all the data in the graph. The result follows the order
// of the graph's container, so callers count or sort instead of relying on positions. The pointers
// are plain ones, so keep the graph alive while using them.
template <class Kind>
std::vector<Kind*> OperatorsOf(const core::HGraph& in_graph) {
    std::vector<Kind*> lFound;
    for (const auto& lEntry : in_graph->GetContainedData())
        if (Kind* lOperator = core::AsA<Kind>(lEntry.second))
            lFound.push_back(lOperator);
    return lFound;
}

// "name:r<read paths>w<write paths>[?]" of a port.
std::string PortText(const core::OperatorPort* in_pPort) {
    core::Mask lScratch;
    // For example, "input:r.w" reads the whole value and writes nothing, while "input:rxw?" reads
    // only x through an optional port.
    return in_pPort->GetName() + ":r" + MaskText(in_pPort->GetReadMask(lScratch)) + "w" +
           MaskText(in_pPort->GetWriteMask(lScratch)) + (in_pPort->IsOptional() ? "?" : "");
}

// Keeps the order in which the operator lists its ports, and the expected strings below depend on
// that order.
std::vector<std::string> PortTexts(const core::Operator* in_pOperator) {
    std::vector<std::string> lTexts;
    for (const core::OperatorPort* lPort : in_pOperator->GetPorts())
        lTexts.push_back(PortText(lPort));
    return lTexts;
}

class SignatureTest : public FrontEndFixture {};

// Feeds the parser directly, without building a solver. Three slots stand for input, working space
// and output, and the fields of the signature are handed out to them from left to right.
TEST_F(SignatureTest, ParsesGroupsIntoMasks) {
    dm::LibraryBuilder b;
    DeclareTypes(b);
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const core::GraphBuildContext lBuild = mContext->CreateGraph(core::DataID(core::sharedstring("g")));
    // Stored with the fixture's graphs, since the data created below belongs to this graph and is
    // used until the end of the test.
    mGraphs.push_back(lBuild.GetGraph());
    const auto lData = [&](const char* in_pName, const char* in_pType) {
        return core::CreateData(&lBuild, core::DataID(core::sharedstring(in_pName)), core::GetTypeByName(&lBuild, in_pType));
    };
    const core::HData lInput = lData("in", "Vec2");
    const core::HData lWorkspace = lData("ws", "WS");
    const core::HData lOutput = lData("out", "Vec2");

    // For a case that must be rejected, the expected masks and tokens are not looked at and stay
    // empty.
    struct Case {
        const char* mText;
        bool mWithWorkspace;
        bool mOk;
        const char* mMasks; // per slot, joined by " "
        const char* mTokens;
    };
    // A caret sets the token of its slot: "fn|^.|a,b|x,y" gives tokens 100. Missing trailing
    // fields leave an empty mask, as in "fn|.|^a". The rejected texts name an unknown member,
    // combine the whole value with a part of it, contain a stray bracket, go below a plain value,
    // or have more fields than slots.
    const Case kCases[] = {
        {"fn", true, true, ". . .", "000"},
        {"fn|x|a|.", true, true, "x a .", "000"},
        {"fn|^.|a,b|x,y", true, true, ". a,b x,y", "100"},
        {"fn|.|^a", true, true, ". a ", "010"},
        {"fn|.|y", false, true, ". - y", "000"},
        {"fn|", true, true, "  ", "000"},
        {"fn||a|", true, true, " a ", "000"},
        {"fn|z", true, false, "", ""},
        {"fn|.,x", true, false, "", ""},
        {"fn|x]", true, false, "", ""},
        {"fn|.|a.b", true, false, "", ""},
        {"fn|.|.|q", true, false, "", ""},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mText);
        // Without a working space the middle slot is a null handle and takes no field. In "fn|.|y"
        // the second field therefore goes to the output, and the middle mask prints as "-".
        const core::HData lSlots[3] = {lInput, lCase.mWithWorkspace ? lWorkspace : core::HData(), lOutput};
        // Has one field for each filled slot, so it shrinks along with the slots. It applies only
        // to a signature without any bar: "fn" yields whole values, while "fn|" yields empty
        // masks.
        const std::string lDefault = lCase.mWithWorkspace ? "|.|.|." : "|.|.";
        core::Mask lMasks[3];
        // Nine is no valid token. If the parser left the entry of a filled slot unset, it would
        // show up as the digit 9 in the text below.
        std::uint8_t lTokens[3] = {9, 9, 9};
        std::string lName;
        const bool lOk = fe::MemoryModelFrontEnd::ParseFunctionSpecification(lCase.mText, lName, 3, lSlots, lMasks,
                                                                             lTokens, lDefault);
        // Checked before the result, so the name has to be delivered for rejected signatures too.
        EXPECT_EQ(lName, "fn");
        ASSERT_EQ(lOk, lCase.mOk);
        if (!lOk)
            continue;
        EXPECT_EQ(MaskText(lMasks[0]) + " " + MaskText(lMasks[1]) + " " + MaskText(lMasks[2]), lCase.mMasks);
        std::string lTokenText;
        // An empty slot is printed as 0 whatever its token holds, so the parser may leave that
        // token alone.
        for (std::size_t i = 0; i < 3; ++i)
            lTokenText += lSlots[i] ? char('0' + lTokens[i]) : '0';
        EXPECT_EQ(lTokenText, lCase.mTokens);
    }
    // Without "|" and without a default, every mask stays empty.
    const core::HData lSlots[1] = {lInput};
    core::Mask lMasks[1];
    std::uint8_t lTokens[1] = {0};
    std::string lName;
    EXPECT_TRUE(fe::MemoryModelFrontEnd::ParseFunctionSpecification("fn", lName, 1, lSlots, lMasks, lTokens, ""));
    EXPECT_TRUE(lMasks[0].empty());
}

// Each case compiles the solver "Spec" (input Vec2, working space WS, output Vec2) on its own.
class SolverBuildTest : public FrontEndFixture {
protected:
    using Declare = void (*)(dm::ItemBuilder);

    // The root graph (null when the build threw InvalidGraphDefinition, recorded in mThrew).
    core::HGraph BuildSpec(Declare in_declare) {
        // Every call starts from a new library and reloads it, which lets one test run many cases
        // in a row. The declare functions are plain function pointers, so the lambdas passed here
        // cannot capture anything.
        dm::LibraryBuilder b;
        DeclareTypes(b);
        in_declare(b.Solver("Spec").Input("in", "Vec2").Output("out", "Vec2"));
        Reload(b);
        // Reset on each call, or a throw in an earlier case would still be seen in a later one.
        mThrew = false;
        // Catches only the exception for an invalid definition; any other one escapes and fails
        // the test.
        try {
            return Build("Spec");
        } catch (const InvalidGraphDefinition&) {
            mThrew = true;
            return core::HGraph();
        }
    }

    // Tells a build that threw from one that merely returned a null graph. It describes the latest
    // BuildSpec call only.
    bool mThrew = false;
};

TEST_F(SolverBuildTest, RejectedSignaturesAreReported) {
    struct Case {
        Declare mDeclare;
        const char* mFunction;
    };
    // The position of a field decides which type it is checked against. In "add|q" it is the
    // input; in "term|c" the first field is already the working space, which has only a and b; in
    // the last case there is no working space, so "[5]" indexes the output, which is a struct.
    const Case kCases[] = {
        {[](dm::ItemBuilder i) { i.WorkingSpace("WS").Init("init|.|.").Solve("add|q"); }, "add"},
        {[](dm::ItemBuilder i) { i.WorkingSpace("WS").Init("init|.|.").Solve("add|.,x"); }, "add"},
        {[](dm::ItemBuilder i) { i.WorkingSpace("WS").Init("init|.|a.b").Solve("add"); }, "init"},
        {[](dm::ItemBuilder i) { i.WorkingSpace("WS").Init("init").Solve("add").Term("term|c"); }, "term"},
        {[](dm::ItemBuilder i) { i.Solve("add|.|[5]"); }, "add"},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mFunction);
        EXPECT_FALSE(BuildSpec(lCase.mDeclare));
        EXPECT_TRUE(mThrew);
        // The whole list is compared, so the signature error must come first, followed by the
        // closing message, with nothing else reported.
        EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Error),
                  (std::vector<std::string>{"Invalid solver definition for " + kSolverText + " (" + lCase.mFunction +
                                                "). Illegal path. ",
                                            "Failed to compile Spec"}));
        // A rejected build must leave no partly built graph behind in the fixture.
        EXPECT_TRUE(mGraphs.empty());
    }
}

TEST_F(SolverBuildTest, WarningsDoNotStopTheBuild) {
    struct Case {
        Declare mDeclare;
        std::string mWarning;
    };
    // Keep the reference-token case last: the checks after the loop inspect the graph that the
    // final round leaves behind.
    const Case kCases[] = {
        {[](dm::ItemBuilder) {}, "Solver " + kSolverText + " has no code."},
        {[](dm::ItemBuilder i) { i.WorkingSpace("WS").Solve("add"); },
         "Solver " + kSolverText + " specifies a working space but no Init function."},
        {[](dm::ItemBuilder i) { i.WorkingSpace("WS").Init("init").Solve("add").Term("term|^."); },
         "Warning; ^ reference token ignored for term solver " + kSolverText + " (term). Illegal path. "},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mWarning);
        EXPECT_TRUE(BuildSpec(lCase.mDeclare));
        EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Warning), std::vector<std::string>{lCase.mWarning});
        EXPECT_TRUE(mReporter.Texts(ErrorReporter::ELevel_Error).empty());
    }
    // The ignored reference token leaves a port that reads and writes the working space.
    const std::vector<core::CallSolverOperator*> lCalls = OperatorsOf<core::CallSolverOperator>(mGraphs.front());
    // One call each for init, solve and term of the last case.
    ASSERT_EQ(lCalls.size(), 3u);
    for (const core::CallSolverOperator* lCall : lCalls) {
        if (lCall->IsTermOnly()) {
            EXPECT_EQ(PortTexts(lCall), std::vector<std::string>{"workingspace:r.w."});
        }
    }
}

TEST_F(SolverBuildTest, NoCodeAndNoWorkingSpaceMakesNothing) {
    // The empty declaration leaves a solver with input and output but no functions, so the graph
    // is made yet contains neither calls nor copies.
    const core::HGraph lGraph = BuildSpec([](dm::ItemBuilder) {});
    ASSERT_TRUE(lGraph);
    EXPECT_TRUE(OperatorsOf<core::CallSolverOperator>(lGraph).empty());
    EXPECT_TRUE(OperatorsOf<core::CopyOperator>(lGraph).empty());
    // Nothing writes the output: validation says so.
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(lGraph.Get(), mFrontEnd.get(), &mReporter), -1);
}

TEST_F(SolverBuildTest, AnUnresolvableWorkingSpaceEndsTheBuild) {
    // The signatures themselves are fine; only the type of the working space stops the build, and
    // the reported error names the workspace instead of a function.
    EXPECT_FALSE(BuildSpec([](dm::ItemBuilder i) { i.WorkingSpace("Amb").Init("init").Solve("add"); }));
    EXPECT_TRUE(mThrew);
    EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Error),
              (std::vector<std::string>{"Invalid workspace definition for " + kSolverText + ". Invalid type. ",
                                        "Failed to compile Spec"}));
}

TEST_F(SolverBuildTest, InitSolveAndTermShareTheWorkingSpace) {
    // Two solve functions with different paths, plus init and term, make four calls. The three
    // metadata flags and the library name are set once on the solver and must reach every call.
    const core::HGraph lGraph = BuildSpec([](dm::ItemBuilder i) {
        i.WorkingSpace("WS").Init("init|.|a").Solve("add|^x|a|x,y").Solve("again|.|a|y").Term("term|a");
        i.Metadata("solveronlyreadsworkingspace", "true").Metadata("deterministic", "false");
        i.Metadata("required", "true").Library("mathlib");
    });
    ASSERT_TRUE(lGraph);
    EXPECT_TRUE(mReporter.mMessages.empty());
    const std::vector<core::CallSolverOperator*> lCalls = OperatorsOf<core::CallSolverOperator>(lGraph);
    ASSERT_EQ(lCalls.size(), 4u);
    std::vector<std::string> lShapes;
    for (const core::CallSolverOperator* lCall : lCalls) {
        // Builds one comparable line for each call: function name, init or term mark, name postfix
        // in angle brackets, then the ports. Solve calls have an empty postfix, hence the "<>" in
        // the expected texts.
        std::string lShape = lCall->GetFunctionName() + (lCall->IsInitOnly() ? " init" : "") +
                             (lCall->IsTermOnly() ? " term" : "") + " <" +
                             static_cast<const std::string&>(lCall->GetName().GetPostfix()) + ">";
        for (const std::string& lPort : PortTexts(lCall))
            lShape += " " + lPort;
        lShapes.push_back(lShape);
        EXPECT_FALSE(lCall->IsDeterministic());
        EXPECT_TRUE(lCall->IsRequired());
        EXPECT_EQ(lCall->GetRequiredModule(), "mathlib");
    }
    // The graph's container decides the order of the calls, so both sides are compared in sorted
    // order.
    std::sort(lShapes.begin(), lShapes.end());
    // The caret on x makes the input port optional. The paths x and y together cover all of Vec2,
    // so that output mask reads ".", whereas "again" writes y alone. The port is called workspace
    // on solve calls but workingspace on init and term.
    EXPECT_EQ(lShapes, (std::vector<std::string>{
                           "add <> input:rxw? workspace:raw output:rw.",
                           "again <> input:r.w workspace:rawa output:rwy",
                           "init init <_init_> input:r.w workingspace:rwa",
                           "term term <_term_> workingspace:rawa",
                       }));
    // One working space, member data, shared by all four calls.
    std::size_t lWorkspaces = 0;
    // Finds the datum by the postfix of its name. A count of one shows that the calls share a
    // single working space instead of each getting its own.
    for (const auto& lEntry : lGraph->GetContainedData())
        if (lEntry.second->GetName().GetPostfix() == "workingspace") {
            ++lWorkspaces;
            EXPECT_TRUE(lEntry.second->IsMemberData());
        }
    EXPECT_EQ(lWorkspaces, 1u);
}

// With this metadata the declared solve function "add" must not be called at all; a single copy
// from input to output takes its place, and that alone has to satisfy validation.
TEST_F(SolverBuildTest, PromotionIsAPlainCopy) {
    const core::HGraph lGraph =
        BuildSpec([](dm::ItemBuilder i) { i.Metadata("put_promotion_set", "true").Solve("add"); });
    ASSERT_TRUE(lGraph);
    EXPECT_TRUE(OperatorsOf<core::CallSolverOperator>(lGraph).empty());
    EXPECT_EQ(OperatorsOf<core::CopyOperator>(lGraph).size(), 1u);
    EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(lGraph.Get(), mFrontEnd.get(), &mReporter), 0);
}

TEST_F(SolverBuildTest, SolverCallGraphsValidate) {
    // Covers a stateless solver, the full set of init, solve and term, and one with init only. The
    // last uses Vec2 as its working space, the same type as the output it is copied to.
    const Declare kCases[] = {
        [](dm::ItemBuilder i) { i.Solve("add"); },
        [](dm::ItemBuilder i) { i.WorkingSpace("WS").Init("init|.|.").Solve("add|x|a|.").Term("term|a"); },
        // Without solve functions the working space is copied to the output.
        [](dm::ItemBuilder i) { i.WorkingSpace("Vec2").Init("init|.|."); },
    };
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(i);
        const core::HGraph lGraph = BuildSpec(kCases[i]);
        ASSERT_TRUE(lGraph);
        // Zero is the clean result, in contrast to the -1 expected above for an output that
        // nothing writes.
        EXPECT_EQ(core::ValidateRecursivelyAllDataInitialized(lGraph.Get(), mFrontEnd.get(), &mReporter), 0);
        EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Error), std::vector<std::string>{});
    }
}

} // namespace
} // namespace frontendtest
