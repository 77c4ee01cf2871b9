// Tests of the check that finds a connection between a bound graph and its outer graph.
#include "rewritesfixture.h"

namespace rewritestest {
namespace {

using GraphChecksTest = RewritesFixture;

// The two graphs have an operator and a datum each, so a check that merely objected to accesses
// inside a bound graph would fail here.
TEST_F(GraphChecksTest, ConnectionsWithinEachGraphPass) {
    Data* lOuter = MakeData("d", "Float");
    Data* lInner = MakeData("e", "Float", B());
    link(MakeOperator("w", {Out("out", "Float")}), "out", lOuter);
    link(MakeOperator("v", {In("in", "Float")}, B()), "in", lInner);
    EXPECT_EQ(FindCrossGraphConnection(*G()), nullptr);
    ExpectWellFormed();
}

TEST_F(GraphChecksTest, FindsAnOperatorOfTheBoundGraphOnAnOuterDatum) {
    Data* lOuter = MakeData("d", "Float");
    // The operator lies in the bound graph and its datum in the outer one. The connection is kept
    // so that the test can ask for exactly this one.
    Connection* lCrossing = link(MakeOperator("v", {In("in", "Float")}, B()), "in", lOuter);
    EXPECT_EQ(FindCrossGraphConnection(*G()), lCrossing);
    // The message names the datum's side first and then the operator's, with the numbered names of
    // both graphs.
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { CheckNoCrossGraphConnections(*G()); }),
              "Connection crosses graphs: datum d_3 of graph g_0 is accessed by operator v_1 of graph b_1");
}

TEST_F(GraphChecksTest, FindsAnOuterOperatorOnADatumOfTheBoundGraph) {
    // The datum lies in the bound graph, so a search started at the outer graph has to descend
    // into that graph to find the connection.
    Data* lInner = MakeData("e", "Float", B());
    Connection* lCrossing = link(MakeOperator("w", {Out("out", "Float")}), "out", lInner);
    EXPECT_EQ(FindCrossGraphConnection(*G()), lCrossing);
}

TEST_F(GraphChecksTest, TheBindOperatorMayConnectTheBoundGraph) {
    auto* lConnection = new Connection();
    // The bound graph itself is the datum at this port, so this link between the operator and the
    // graph must not count as a crossing.
    Connection::Connect(lConnection, Bind()->GetGraphPort(), B());
    EXPECT_EQ(FindCrossGraphConnection(*G()), nullptr);
}

} // namespace
} // namespace rewritestest
