// Compound and proxy nodes: bind operators, the called compound's graph, controller calls.

#include <algorithm>
#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callsolveroperator.h"

namespace frontendtest {
namespace {

// These tests check how nodes that refer to compounds and proxies turn into bind operators. SetUp
// declares one library holding all the compounds and loads it; each test then builds a single
// compound by name and looks at its bind operators, its solver calls and the graphs gathered in
// mGraphs. The malformed proxy sits in the same library, since its error is expected from Build
// and not from loading.
class NodesBind : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Solver("Neg").Input("a", "Float").Output("r", "Float").Solve("neg|.|.|.");
        dm::ItemBuilder lInner = b.Compound("Inner").Input("in", "Float").Output("out", "Float");
        lInner.Node(10, "neg", "Neg");
        lInner.Connect({1, {1, "in", ""}, {10, "a", ""}, false});
        lInner.Connect({2, {10, "r", ""}, {2, "out", ""}, false});
        dm::ItemBuilder lMain = b.Compound("Main").Input("x", "Float").Output("y", "Float");
        lMain.Node(10, "first", "Inner");
        lMain.Node(11, "second", "Inner");
        // The three connections form a chain, x to node 10, node 10 to node 11, and node 11 to y,
        // so both uses of Inner take part in the result.
        lMain.Connect({1, {1, "x", ""}, {10, "in", ""}, false});
        lMain.Connect({2, {10, "out", ""}, {11, "in", ""}, false});
        lMain.Connect({3, {11, "out", ""}, {2, "y", ""}, false});
        b.Proxy("Ctl").Input(dm::PortSpec{"asset", "ControllerAsset", "", "", true}).Output("o", "Float");
        // Unlike Ctl, this proxy has no ControllerAsset input, which is what the last test relies
        // on.
        b.Proxy("NoAsset").Input("v", "Float").Output("o", "Float");
        dm::ItemBuilder lUsesCtl = b.Compound("UsesCtl").Input("asset", "ControllerAsset").Output("o", "Float");
        lUsesCtl.Node(10, "ctl", "Ctl");
        lUsesCtl.Connect({1, {1, "asset", ""}, {10, "asset", ""}, false});
        lUsesCtl.Connect({2, {10, "o", ""}, {2, "o", ""}, false});
        dm::ItemBuilder lBad = b.Compound("UsesNoAsset").Input("v", "Float").Output("o", "Float");
        lBad.Node(10, "p", "NoAsset");
        lBad.Connect({1, {1, "v", ""}, {10, "v", ""}, false});
        // Loading comes last, once everything is declared. If it fails fatally, gtest skips the
        // test body, so the tests don't check the load themselves.
        Load(b);
    }
};

TEST_F(NodesBind, TwoNodesOfOneCompoundShareItsGraph) {
    const core::HGraph lRoot = Build("Main");
    ASSERT_TRUE(lRoot) << ::testing::PrintToString(mReporter.Errors());
    // One graph for Main and one for Inner, although Inner is used by two nodes.
    EXPECT_EQ(mGraphs.size(), 2u);
    const auto lBinds = All<core::BindOperator>(lRoot.Get());
    ASSERT_EQ(lBinds.size(), 2u);
    for (core::BindOperator* lBind : lBinds) {
        std::vector<std::string> lNames;
        for (const core::OperatorPort* lPort : lBind->GetPorts())
            lNames.push_back(lPort->GetName());
        // The called compound's own ports come after the operator's fixed ones, so the last two
        // names are its input and output.
        EXPECT_EQ(std::vector<std::string>(lNames.end() - 2, lNames.end()), (std::vector<std::string>{"in", "out"}));
    }
    for (const core::HGraph& lGraph : mGraphs)
        EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

// A controller proxy is bound with the controller flag instead of the call flag, and its asset is
// used by solver calls beside the bind.
TEST_F(NodesBind, ControllerProxyReadsItsAssetThroughThreeCalls) {
    const core::HGraph lRoot = Build("UsesCtl");
    ASSERT_TRUE(lRoot) << ::testing::PrintToString(mReporter.Errors());
    const auto lBinds = All<core::BindOperator>(lRoot.Get());
    ASSERT_EQ(lBinds.size(), 1u);
    EXPECT_TRUE(lBinds.front()->IsControllerFlagSet());
    EXPECT_FALSE(lBinds.front()->IsCallFlagSet());
    std::vector<std::string> lCalls;
    for (const core::CallSolverOperator* lCall : All<core::CallSolverOperator>(lRoot.Get()))
        lCalls.push_back(std::string(lCall->GetName().GetFrontEndTag()));
    // The names are sorted because the test is about which calls exist, not about their order.
    std::sort(lCalls.begin(), lCalls.end());
    EXPECT_EQ(lCalls, (std::vector<std::string>{"_init", "_presolve", "_term"}));
    // The asset goes to the solver calls, so it must not appear as a port of the bind as well.
    for (const core::OperatorPort* lPort : lBinds.front()->GetPorts())
        EXPECT_NE(lPort->GetName(), "asset");
}

TEST_F(NodesBind, ProxyWithoutAssetIsMalformed) {
    try {
        Build("UsesNoAsset");
        // FAIL returns from the test without throwing, so the handler below sees just what Build
        // threw. An exception of another type isn't caught here and fails the test.
        FAIL() << "no error";
    } catch (const quill::compiler::CompilerError& lError) {
        EXPECT_EQ(lError.GetMessage(), "Badly formed proxy node");
        // The error has to carry an ID as well as a text, so that it can be traced to a place in
        // the data.
        EXPECT_TRUE(lError.GetDataID().IsValid());
    }
}

} // namespace
} // namespace frontendtest
