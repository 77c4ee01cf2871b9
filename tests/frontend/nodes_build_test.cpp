// Nodes and connections of a compound built into its graph.

#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getdataoperator.h"
#include "quillcompiler/core/graph/setdataoperator.h"

namespace frontendtest {
namespace {


// These tests check how the nodes and connections of a compound become operators and data in its
// graph. SetUp loads one library with a compound for each case, and a test builds what it needs by
// name. A connection turns into a copy from the source datum to the target datum, so the tests
// mostly count operators or list who reads and writes a datum. The tag given to DatumTagged is the
// port's name.
class NodesBuild : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
        b.Struct("Pair").Member("a", "Float").Member("b", "Float");
        // Add takes both operands in a single struct port, so compounds that use it connect into
        // the members "a" and "b" of "in".
        b.Solver("Add").Input("in", "Pair").Output("r", "Float").Solve("add|a,b|.");
        dm::ItemBuilder lSum = b.Compound("Sum").Input("a", "Float").Input("b", "Float").Output("r", "Float");
        lSum.Node(10, "add", "Add");
        lSum.Connect({1, {1, "a", ""}, {10, "in", "a"}, false});
        lSum.Connect({2, {1, "b", ""}, {10, "in", "b"}, false});
        lSum.Connect({3, {10, "r", ""}, {2, "r", ""}, false});

        dm::ItemBuilder lPass = b.Compound("Pass").Input("v", "Vec2").Output("x", "Float");
        // The types of this node's ports are chosen per node through PortType, here the same
        // struct on both sides.
        lPass.Node(10, "pass", "Passthrough").PortType("input", "Vec2").PortType("output", "Vec2");
        lPass.Connect({1, {1, "v", ""}, {10, "input", ""}, false});
        // Only member x leaves the node, so the copy for this connection reads part of the output
        // datum.
        lPass.Connect({2, {10, "output", "x"}, {2, "x", ""}, false});

        dm::ItemBuilder lRead = b.Compound("Read").Input("d", "Float").Output("r", "Float");
        // The default is JSON text, which is why the quotes are inside the raw string; the key
        // expected by the test is speed without them.
        lRead.Node(10, "get", "GetData").Default("name", R"("speed")").PortType("default", "Float").PortType("result", "Float");
        lRead.Connect({1, {1, "d", ""}, {10, "default", ""}, false});
        lRead.Connect({2, {10, "result", ""}, {2, "r", ""}, false});

        dm::ItemBuilder lWrite = b.Compound("Write").Input("v", "Float").Input("bb", "Blackboard").Output("r", "Float");
        lWrite.Node(10, "set", "SetData").Default("name", R"("speed")").PortType("value", "Float").PortType("result", "Float");
        lWrite.Connect({1, {1, "v", ""}, {10, "value", ""}, false});
        // The write also takes a blackboard from outside, where the Read compound above leaves
        // that port out.
        lWrite.Connect({2, {1, "bb", ""}, {10, "blackboard", ""}, false});
        lWrite.Connect({3, {10, "result", ""}, {2, "r", ""}, false});

        dm::ItemBuilder lTwice = b.Compound("Twice").Input("a", "Float").Output("r", "Float");
        lTwice.Node(10, "add", "Add");
        // Both members are fed from the one input, giving two connections with the same source.
        lTwice.Connect({1, {1, "a", ""}, {10, "in", "a"}, false});
        lTwice.Connect({2, {1, "a", ""}, {10, "in", "b"}, false});
        lTwice.Connect({3, {10, "r", ""}, {2, "r", ""}, false});
        dm::ItemBuilder lEval = b.Compound("Eval").Input("v", "Float").Input("k", "Float").Output("r", "Float");
        // Input k isn't part of the node's declared ports; AddInput puts it on this node, and it
        // becomes an argument of the evaluated functor.
        lEval.Node(10, "eval", "EvalWithLocal")
            .PortType("value", "Float")
            .PortType("output", "Float")
            .AddInput(dm::PortSpec{"k", "Float", "", "", false});
        lEval.Connect({1, {1, "v", ""}, {10, "value", ""}, false});
        lEval.Connect({2, {1, "k", ""}, {10, "k", ""}, false});
        lEval.Connect({3, {10, "output", ""}, {2, "r", ""}, false});
        // The Slot's input and output share the name "value": one port type types both.
        dm::ItemBuilder lSlotted = b.Compound("Slotted").Input("v", "Vec2").Output("r", "Vec2");
        lSlotted.Node(10, "slot", "Slot").Default("Slot", R"("speed")").PortType("value", "Vec2");
        lSlotted.Connect({1, {1, "v", ""}, {10, "value", ""}, false});
        lSlotted.Connect({2, {10, "value", ""}, {2, "r", ""}, false});
        Load(b);
    }
};

// The name "value" is used on both sides of the node, so the single PortType entry has to type the
// input and the output; otherwise the copy between them couldn't be built.
TEST_F(NodesBuild, ASlotNodeTypedByItsSharedPortNameCopiesItsValue) {
    const core::HGraph lGraph = Build("Slotted");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    EXPECT_TRUE(mReporter.Errors().empty());
    // The connection into the node, the node's own copy, the connection out of it, and the
    // default of the "Slot" input.
    EXPECT_EQ(All<core::CopyOperator>(lGraph.Get()).size(), 4u);
    EXPECT_TRUE(Validates(lGraph));
}

TEST_F(NodesBuild, FunctorEvaluationTakesOneArgumentPerFurtherInput) {
    const core::HGraph lGraph = Build("Eval");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    const auto lEvaluations = All<core::EvalFunctorOperator>(lGraph.Get());
    ASSERT_EQ(lEvaluations.size(), 1u);
    // Two ports for value and output plus one for the extra input k. A second added input would
    // make it four.
    ASSERT_EQ(lEvaluations.front()->GetPorts().size(), 3u);
    // The connector shows that k's datum really reaches the argument.
    EXPECT_EQ(lEvaluations.front()->GetArgumentPort(0)->size(), 1u);
}

TEST_F(NodesBuild, SolverNodeBecomesCallBetweenItsPortData) {
    const core::HGraph lGraph = Build("Sum");
    ASSERT_TRUE(lGraph);
    EXPECT_TRUE(mReporter.Errors().empty());
    EXPECT_EQ(All<core::CallSolverOperator>(lGraph.Get()).size(), 1u);
    // The call reads the members of the node's input datum, which the connections' copies write first.
    const core::Data* lInput = DatumTagged(lGraph.Get(), "in");
    ASSERT_NE(lInput, nullptr);
    // The two connections write one member each and the solver reads the struct whole, so a and b
    // share one datum and aren't passed separately.
    EXPECT_EQ(Accesses(lInput), (std::vector<std::string>{"write writes a", "write writes b", "input reads *"}));
    EXPECT_TRUE(Validates(lGraph));
}

TEST_F(NodesBuild, PassthroughCopiesAndMemberConnectionCopiesTheMember) {
    const core::HGraph lGraph = Build("Pass");
    ASSERT_TRUE(lGraph);
    const core::Data* lOutput = DatumTagged(lGraph.Get(), "output");
    ASSERT_NE(lOutput, nullptr);
    // The node's own copy writes the whole struct, while the connection to the compound's output
    // reads just x.
    EXPECT_EQ(Accesses(lOutput), (std::vector<std::string>{"write writes *", "read reads x"}));
    // One copy for the connection from v, one for the node itself and one for the connection to x.
    EXPECT_EQ(All<core::CopyOperator>(lGraph.Get()).size(), 3u);
    EXPECT_TRUE(Validates(lGraph));
}

// The data name must end up as the operator's key, taken from the port's default, and the read and
// write sides must agree on it.
TEST_F(NodesBuild, BlackboardNodesKeepTheirDataNameAsText) {
    const core::HGraph lRead = Build("Read");
    const core::HGraph lWrite = Build("Write");
    // Both graphs are kept and inspected together, so the first must stay valid after the second
    // build.
    ASSERT_TRUE(lRead && lWrite);
    const auto lReads = All<core::GetDataOperator>(lRead.Get());
    const auto lWrites = All<core::SetDataOperator>(lWrite.Get());
    ASSERT_EQ(lReads.size(), 1u);
    ASSERT_EQ(lWrites.size(), 1u);
    EXPECT_EQ(lReads.front()->GetKey(), "speed");
    EXPECT_EQ(lWrites.front()->GetKey(), "speed");
    EXPECT_TRUE(Validates(lRead));
    EXPECT_TRUE(Validates(lWrite));
}

TEST_F(NodesBuild, TwoConnectionsFromOneSourceAreTwoCopies) {
    const core::HGraph lGraph = Build("Twice");
    ASSERT_TRUE(lGraph);
    // The first parameter is the compound's input a, the source of both connections.
    const core::Data* lInterface = lGraph->GetParameters().front();
    // One read per connection: the two are not merged, although they share source and type.
    EXPECT_EQ(Accesses(lInterface).size(), 2u);
    EXPECT_TRUE(Validates(lGraph));
}

} // namespace
} // namespace frontendtest
