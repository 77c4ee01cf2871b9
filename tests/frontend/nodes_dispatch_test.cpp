// Which graph element each function a node instantiates becomes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/items.h"
#include "quill/datamodel/librarybuilder.h"
#include "quillcompiler/dmfrontend/nodekind.h"

namespace {

namespace dm = quill::datamodel;
using quill::compiler::dmfrontend::ClassifyNodeFunction;
using quill::compiler::dmfrontend::ENodeKind;
using quill::compiler::dmfrontend::GetLocalParameterName;
using quill::compiler::dmfrontend::NodeKindFromName;

// Checks which graph element a node becomes, first from a function name alone and then from
// functions taken out of a built library. NodeKindFromName is compared against a table of texts.
// The fixture builds a library whose compound Main holds a node for each function under test, and
// FunctionOfNode fetches a function by the name of its node. The remaining tests pass such
// functions to ClassifyNodeFunction, or take a port from one to derive a local parameter's name.
TEST(NodeKindFromName, PlainNamesMatchExactlyLocalFunctionsAnywhere) {
    struct Case {
        const char* mName;
        ENodeKind mKind;
    };
    // Plain names must match whole and with their case, so "GetDataX", "If " and "Tools/SetData"
    // are Ambiguous. "EvalWithLocal" and "ShareLocal" are also found inside longer text.
    // "ShareLocalEvalWithLocal" holds both, and EvalWithLocal wins although it comes second.
    const Case lCases[] = {
        {"Passthrough", ENodeKind::Copy},
        {"Passthrough2", ENodeKind::Ambiguous},
        {"passthrough", ENodeKind::Ambiguous},
        {"If", ENodeKind::Conditional},
        {"If ", ENodeKind::Ambiguous},
        {"EvalWithLocal", ENodeKind::FunctorEvaluation},
        {"Tools/EvalWithLocal_v2", ENodeKind::FunctorEvaluation},
        {"ShareLocal", ENodeKind::LocalParameterSharing},
        {"ns::ShareLocalX", ENodeKind::LocalParameterSharing},
        {"ShareLocalEvalWithLocal", ENodeKind::FunctorEvaluation},
        {"EvalArrayWithLocal", ENodeKind::ArrayEvaluation},
        {"GetData", ENodeKind::BlackboardRead},
        {"GetDataX", ENodeKind::Ambiguous},
        {"SetData", ENodeKind::BlackboardWrite},
        {"Tools/SetData", ENodeKind::Ambiguous},
        {"", ENodeKind::Ambiguous},
    };
    for (const Case& lCase : lCases)
        EXPECT_EQ(NodeKindFromName(lCase.mName), lCase.mKind) << lCase.mName;
}

class NodeDispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Struct("Pair").Member("a", "Float").Member("b", "Float");
        // Add, InitOnly and NoCode differ in their signatures: a solve or an init signature alone
        // makes a solver call, while a solver with neither becomes a Copy.
        b.Solver("Add").Input("in", "Pair").Output("r", "Float").Solve("add|.|.|.");
        b.Solver("InitOnly").Input("a", "Float").Output("r", "Float").Init("init|.|.");
        b.Solver("NoCode").Input("a", "Float").Output("r", "Float");
        // A lone "getlocalparam" signature makes GetParam a parameter fetch. The second Solve of
        // GetParamTwice is enough to turn the same solver into an ordinary solver call.
        b.Solver("GetParam").Output("speed", "Float").Solve("getlocalparam");
        b.Solver("GetParamTwice").Output("speed", "Float").Solve("getlocalparam").Solve("other");
        b.Solver("GetResource").Output("r", "Float").Solve("ns::GetLocalResource_Gravity::solve|.");
        // The port is "pair" here but "in" on Add, so a test can tell from the port's name whether
        // it got the polymorphic solver or its specialisation.
        b.PolymorphicSolver("AddAny")
            .Input("pair", "AmbiguousType")
            .Output("r", "AmbiguousType")
            .Specialization("Add")
            .MapPort("pair", "in");
        b.PolymorphicSolver("Unresolved").Input("a", "AmbiguousType").Output("r", "AmbiguousType");
        b.ForwardingFunction("Forward").Input("in", "Float").Output("out", "Float");
        b.Compound("Inner").Input("in", "Float").Output("out", "Float");
        b.Proxy("Ctl").Input(dm::PortSpec{"asset", "ControllerAsset", "", "", true}).Output("o", "Float");
        dm::ItemBuilder lMain = b.Compound("Main");
        std::uint64_t lId = 10;
        // Each node takes the name of its function, so the tests can look a function up by that
        // name. "Passthrough", "If" and the names after "Ctl" are not defined by the builder calls
        // above; their kinds come from the name.
        for (const char* lFunction : {"Add", "InitOnly", "NoCode", "GetParam", "GetParamTwice", "GetResource",
                                      "AddAny", "Unresolved", "Forward", "Inner", "Ctl", "Passthrough", "If",
                                      "GetData", "SetData", "EvalWithLocal", "ShareLocal"})
            lMain.Node(lId++, lFunction, lFunction);
        auto lResult = b.Build();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to use
        // a null mLibrary.
        ASSERT_TRUE(lResult) << lResult.mError.ToString();
        mLibrary = std::move(lResult.mLibrary);
    }

    // Searches the nodes of all compounds and returns the first match, so node names must stay
    // unique across the whole library. Without a match the accessor is default-constructed, which
    // callers can detect with IsValid.
    dm::FunctionAccessor FunctionOfNode(const std::string& in_rName) const {
        auto lLibrary = mLibrary->GetAccessor();
        for (const dm::ItemAccessor& lItem : lLibrary.GetTOC(dm::QuillType::gCompound)) {
            for (const dm::NodeAccessor& lNode : dm::CompoundAccessor(lItem).GetNodes())
                if (lNode.GetName() == in_rName)
                    return lNode.GetFunctionAccessor();
        }
        return {};
    }

    std::unique_ptr<dm::ItemLibrary> mLibrary;
};

TEST_F(NodeDispatchTest, EachFunctionKindGetsItsNodeKind) {
    struct Case {
        const char* mNode;
        ENodeKind mKind;
    };
    const Case lCases[] = {
        {"Add", ENodeKind::SolverCall},
        {"InitOnly", ENodeKind::SolverCall},
        {"NoCode", ENodeKind::Copy},
        {"GetParam", ENodeKind::LocalParameterFetch},
        {"GetParamTwice", ENodeKind::SolverCall},
        {"GetResource", ENodeKind::LocalParameterFetch},
        {"AddAny", ENodeKind::SolverCall},
        {"Unresolved", ENodeKind::Ambiguous},
        {"Forward", ENodeKind::Copy},
        {"Inner", ENodeKind::BindNode},
        {"Ctl", ENodeKind::BindNode},
        {"Passthrough", ENodeKind::Copy},
        {"If", ENodeKind::Conditional},
        {"GetData", ENodeKind::BlackboardRead},
        {"SetData", ENodeKind::BlackboardWrite},
        {"EvalWithLocal", ENodeKind::FunctorEvaluation},
        {"ShareLocal", ENodeKind::LocalParameterSharing},
    };
    for (const Case& lCase : lCases) {
        const dm::FunctionAccessor lFunction = FunctionOfNode(lCase.mNode);
        // Stops the test at a missing node instead of classifying an accessor that refers to
        // nothing.
        ASSERT_TRUE(lFunction.IsValid()) << lCase.mNode;
        EXPECT_EQ(ClassifyNodeFunction(lFunction).mKind, lCase.mKind) << lCase.mNode;
    }
}

TEST_F(NodeDispatchTest, PolymorphicSolverCallsItsSpecialisation) {
    const auto lDispatch = ClassifyNodeFunction(FunctionOfNode("AddAny"));
    ASSERT_TRUE(lDispatch.mSolver.IsValid());
    EXPECT_TRUE(lDispatch.mSolver.IsConcrete());
    EXPECT_EQ(lDispatch.mSolver.GetSolveSignature(0), "add|.|.|.");
    // The node's ports are the specialisation's: the ones a polymorphic port resolves to.
    const dm::FunctionAccessor lPolymorphic = FunctionOfNode("AddAny");
    // mFunction must be Add and not AddAny: its single input is called "in", where AddAny's is
    // called "pair".
    const auto lPorts = lDispatch.mFunction.GetInputPorts();
    ASSERT_EQ(lPorts.size(), 1u);
    EXPECT_EQ(lPorts[0].GetNameText(true), "in");
    EXPECT_TRUE(lPolymorphic.GetSolverAccessor().GetMatchingPort(lPolymorphic.GetInputPorts()[0]) == lPorts[0]);
}

TEST_F(NodeDispatchTest, LocalParameterNames) {
    const dm::FunctionAccessor lGetParam = FunctionOfNode("GetParam");
    const dm::PortAccessor lOutput = lGetParam.GetOutputPorts().front();
    // This signature carries no name, so the result falls back to the output port's name, "speed".
    EXPECT_EQ(GetLocalParameterName("getlocalparam", lOutput), "speed");
    EXPECT_EQ(GetLocalParameterName("ns::GetLocalResource_Gravity::solve|.", lOutput), "Gravity");
    // The name ends at the first "::solve", so the repeated suffix does not become part of "G".
    EXPECT_EQ(GetLocalParameterName("a::GetLocalResource_G::solve::solve", lOutput), "G");
    // Without "::solve" the name runs to the end of the text.
    EXPECT_EQ(GetLocalParameterName("a::GetLocalResource_Tail", lOutput), "Tail");
    // An empty name after the prefix stays empty; the port's name "speed" is not used in its
    // place.
    EXPECT_EQ(GetLocalParameterName("a::GetLocalResource_::solve", lOutput), "");
}

} // namespace
