// Tests of the front end's core: interface parameters and errors, roots of no function, loopback copies.
#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/graph/databuilders.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/exceptions.h"

namespace frontendtest {
namespace {

using quill::compiler::InvalidGraphDefinition;

// The fixture loads nothing by itself, so a test must call Load or Reload before it touches
// mFrontEnd or mContext, which are null until then.
class FrontEndCoreTest : public FrontEndFixture {};

TEST_F(FrontEndCoreTest, InterfaceParametersAreNamedAfterTheirPorts) {
    dm::LibraryBuilder b;
    // The fourth PortSpec field is the display name. Port a shows as first, and so does output r,
    // while b is declared without one and keeps its own name.
    b.Compound("Mix")
        .Input(dm::PortSpec{"a", "Float", "", "first", false})
        .Input("b", "Float")
        .Output(dm::PortSpec{"r", "Float", "", "first", false});
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const core::HGraph lGraph = Build("Mix");
    ASSERT_TRUE(lGraph);
    EXPECT_TRUE(mReporter.mMessages.empty());
    // Mix contains no nodes, so its build yields one graph, and that graph is the root.
    ASSERT_EQ(mGraphs.size(), 1u);
    EXPECT_EQ(mGraphs.front(), lGraph);
    std::vector<std::string> lNames;
    // Each entry joins the parameter name to the front-end tag. The name is in_ or out_ plus the
    // display name, and the tag is the port's own name: port a shown as first gives in_first/a.
    // The direction prefix keeps the two ports shown as first apart.
    for (const core::ParameterData* lParameter : lGraph->GetParameters())
        lNames.push_back(lParameter->GetParameterName() + "/" +
                         static_cast<const std::string&>(lParameter->GetName().GetFrontEndTag()));
    // An input and an output may share a display name.
    EXPECT_EQ(lNames, (std::vector<std::string>{"in_first/a", "in_b/b", "out_first/r"}));
    EXPECT_TRUE(lGraph->GetType() == mFrontEnd->GetState().mDefaultFunctorType);
    EXPECT_TRUE(mFrontEnd->GetState().mBoolType.IsDefined());
    EXPECT_TRUE(mFrontEnd->GetState().mAnimationDelta2Type.IsDefined());
    // The port data and function graphs serve a single build, so both must be empty again once it
    // has returned.
    EXPECT_TRUE(mFrontEnd->GetState().mPortData.empty());
    EXPECT_TRUE(mFrontEnd->GetState().mFunctionGraphs.empty());
}

TEST_F(FrontEndCoreTest, InterfaceErrorsEndTheBuild) {
    struct Case {
        // A plain function pointer suffices because the lambdas below capture nothing.
        void (*mDeclare)(dm::LibraryBuilder&);
        std::string mMessage;
    };
    const std::string lPath = "Solvers{Bad}";
    const std::string lDuplicate = "Multiple ports have the same name: sorry, shouldn't have let you do that. ";
    // A solver has one port of each direction: two ports of one display name belong to a compound.
    const Case kCases[] = {
        {[](dm::LibraryBuilder& b) {
             // The second port to use a display name is the one reported, with its own name in
             // brackets: same (b).
             b.Compound("Bad")
                 .Input(dm::PortSpec{"a", "Float", "", "same", false})
                 .Input(dm::PortSpec{"b", "Float", "", "same", false});
         },
         lDuplicate + "Input interface port same (b) of compound Compounds{Bad}"},
        {[](dm::LibraryBuilder& b) {
             b.Compound("Bad")
                 .Output(dm::PortSpec{"a", "Float", "", "o", false})
                 .Output(dm::PortSpec{"b", "Float", "", "o", false});
         },
         lDuplicate + "Output interface port o (b) of compound Compounds{Bad}"},
        {[](dm::LibraryBuilder& b) {
             // Port r has no separate display name, so the message repeats its name as r (r). The
             // text says compound for a solver too.
             b.Ambiguous("Amb");
             b.Solver("Bad").Input("a", "Float").Output("r", "Amb");
         },
         "Ambiguous type for output interface port r (r) of compound " + lPath},
        {[](dm::LibraryBuilder& b) {
             b.Contradiction("Never");
             b.Solver("Bad").Input("a", "Never");
         },
         "Constraint contradiction for input interface port a (a) of compound " + lPath},
    };
    for (const Case& lCase : kCases) {
        SCOPED_TRACE(lCase.mMessage);
        dm::LibraryBuilder b;
        lCase.mDeclare(b);
        // Reload also drops the previous case's messages, which the exact comparison below relies
        // on. The macro is needed because a failed assertion inside Load returns from Load alone.
        ASSERT_NO_FATAL_FAILURE(Reload(b));
        EXPECT_THROW(Build("Bad"), InvalidGraphDefinition);
        // Comparing whole lists fixes the order, the specific error before the closing failure
        // line, and rules out further errors.
        EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Error),
                  (std::vector<std::string>{lCase.mMessage, "Failed to compile Bad"}));
        EXPECT_TRUE(mGraphs.empty());
        // The build state must be emptied on the way out by exception as well, not just after a
        // normal return.
        EXPECT_TRUE(mFrontEnd->GetState().mFunctionGraphs.empty());
        EXPECT_TRUE(mFrontEnd->GetState().mPortData.empty());
    }
}

TEST_F(FrontEndCoreTest, ARootThatIsNoFunctionGivesNoGraph) {
    dm::LibraryBuilder b;
    b.Struct("Vec2").Member("x", "Float");
    b.GlobalConstant("Origin", "Vec2");
    ASSERT_NO_FATAL_FAILURE(Load(b));
    core::HGraph lRoot;
    // The kind is that of a compound, but the library holds no item with this identifier. With no
    // name to show, the messages fall back to the identifier.
    const dm::ItemID lMissing(dm::QuillType::gCompound, "12345678-1234-1234-1234-123456789ABC");
    // Unlike an invalid interface, this failure is answered with false and does not throw.
    EXPECT_FALSE(mFrontEnd->BuildGraph(lRoot, lMissing, mGraphs, nullptr));
    EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Error),
              (std::vector<std::string>{"Item 12345678-1234-1234-1234-123456789ABC is not a solver or a compound",
                                        "Failed to compile 12345678-1234-1234-1234-123456789ABC"}));
    EXPECT_TRUE(mGraphs.empty());

    // A type or a constant is not found as a function item; the message names it all the same.
    for (const char* lName : {"Vec2", "Origin"}) {
        // Both names run against the same library and reporter, so the messages of the previous
        // build must go first.
        mReporter.mMessages.clear();
        // Build drops the result of BuildGraph, so the failure shows here as a null root.
        EXPECT_FALSE(Build(lName));
        EXPECT_EQ(mReporter.Texts(ErrorReporter::ELevel_Error),
                  (std::vector<std::string>{"Item " + std::string(lName) + " is not a solver or a compound",
                                            "Failed to compile " + std::string(lName)}));
    }
}

TEST_F(FrontEndCoreTest, LoopbackCopiesAreAppendedToBothData) {
    dm::LibraryBuilder b;
    b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
    ASSERT_NO_FATAL_FAILURE(Load(b));
    const core::GraphBuildContext lBuild = mContext->CreateGraph(core::DataID(core::sharedstring("g")));
    // This graph is made by hand rather than by Build, so it has to be added to mGraphs for
    // TearDown to clear and delete it.
    mGraphs.push_back(lBuild.GetGraph());
    const core::Type lVec = core::GetTypeByName(&lBuild, "Vec2");
    const core::HData lSource = core::CreateData(&lBuild, core::DataID(core::sharedstring("s")), lVec);
    const core::HData lTarget = core::CreateData(&lBuild, core::DataID(core::sharedstring("t")), lVec);
    fe::FunctionBuildState lState{mFrontEnd.get(), &mFrontEnd->GetState(), {}};
    // The copy reads member x of s and writes member y of t. Different members make swapped ends
    // visible in the path checks below.
    lState.mLoopbackCopies.push_back({lSource, lVec.ParsePath("x"), lTarget, lVec.ParsePath("y")});
    EXPECT_TRUE(mFrontEnd->ResolveLoopbackCopies(lState, lBuild.GetGraph()));
    // Resolving consumes the pending list.
    EXPECT_TRUE(lState.mLoopbackCopies.empty());
    // Neither datum had a connector before, so the single one on each side comes from the copy.
    ASSERT_EQ(lSource->size(), 1u);
    ASSERT_EQ(lTarget->size(), 1u);
    EXPECT_EQ((*lSource->begin())->GetPath().ToString(), "x");
    EXPECT_EQ((*lTarget->begin())->GetPath().ToString(), "y");
    std::vector<std::string> lCopies;
    for (const auto& lEntry : lBuild.GetGraph()->GetContainedData())
        if (core::IsA<core::CopyOperator>(lEntry.second))
            lCopies.push_back(static_cast<const std::string&>(lEntry.first.GetPostfix()));
    // The copy operator's postfix is built from the target path, y, followed by _loopback_. Using
    // the source path would give x_loopback_ instead.
    EXPECT_EQ(lCopies, std::vector<std::string>{"y_loopback_"});
}

} // namespace
} // namespace frontendtest
