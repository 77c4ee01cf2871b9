// Malformed nodes and connections: each is reported with its own message, then the build stops.

#include <string>
#include <vector>

#include "frontendfixture.h"

namespace frontendtest {
namespace {

// Builds compounds that must fail to compile and checks the errors they report. SetUp loads them
// all in one library, and each check then builds one compound by name. ExpectMessages compares the
// complete list of errors, while the test of the incompatible connection only looks for one
// message among them. In both, the last error must be the general one that the compound failed to
// compile.
class NodesMessages : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Solver("Add").Input("a", "Float").Output("r", "Float").Solve("add|.|.|.");
        b.PolymorphicSolver("Unresolved").Input("a", "AmbiguousType").Output("r", "AmbiguousType");
        // Both ports are typed here and in SetNoName, so the missing data name is what gets
        // reported and not an ambiguous type.
        b.Compound("NoName").Output("r", "Float").Node(10, "get", "GetData").PortType("default", "Float").PortType("result", "Float");
        b.Compound("SetNoName").Output("r", "Float").Node(10, "set", "SetData").PortType("value", "Float").PortType("result", "Float");
        b.Compound("Untyped").Node(10, "pass", "Passthrough");
        b.Compound("Poly").Node(10, "poly", "Unresolved");
        // A String input feeds the Float input of Add, which gives the connection two types that
        // do not fit.
        dm::ItemBuilder lMismatch = b.Compound("Mismatch").Input("s", "String");
        lMismatch.Node(10, "add", "Add");
        lMismatch.Connect({1, {1, "s", ""}, {10, "a", ""}, false});
        Load(b);
    }

    void ExpectMessages(const std::string& in_rCompound, const std::vector<std::string>& in_rExpected) {
        // The reporter outlives a single build, so without this the errors of one compound would
        // show up in the list of the next.
        mReporter.mMessages.clear();
        std::vector<std::string> lExpected = in_rExpected;
        // The closing message is added here so that callers list only what is specific to the
        // node. Lists are compared whole and in order, so an additional error fails the check too.
        lExpected.push_back(FailedToCompile(in_rCompound));
        EXPECT_EQ(BuildFails(in_rCompound), lExpected) << in_rCompound;
    }
};

TEST_F(NodesMessages, MalformedNodesReportTheirMessage) {
    ExpectMessages("NoName", {"GetData node " + NodePath("NoName", "get") + " does not have a valid data name."});
    ExpectMessages("SetNoName", {"SetData node " + NodePath("SetNoName", "set") + " does not have a valid data name."});
    ExpectMessages("Untyped", {"Ambiguous type for input port input (input) node " + NodePath("Untyped", "pass")});
    ExpectMessages("Poly", {"Ambiguous type for node " + NodePath("Poly", "poly")});
}

TEST_F(NodesMessages, IncompatibleConnectionNamesTheConnectionAndBothEnds) {
    mReporter.mMessages.clear();
    const std::vector<std::string> lErrors = BuildFails("Mismatch");
    // Requires a specific message besides the closing one, and makes the back() below valid.
    ASSERT_GE(lErrors.size(), 2u);
    const std::string lExpected = "Incompatible ports for connection 1 (source: ";
    bool lFound = false;
    // rfind with position 0 matches only at the start of the text. The same error must also
    // contain the path of node "add", so two separate errors cannot satisfy the check between
    // them.
    for (const std::string& lError : lErrors)
        lFound = lFound || (lError.rfind(lExpected, 0) == 0 && lError.find(NodePath("Mismatch", "add")) != std::string::npos);
    EXPECT_TRUE(lFound) << ::testing::PrintToString(lErrors);
    EXPECT_EQ(lErrors.back(), FailedToCompile("Mismatch"));
}

} // namespace
} // namespace frontendtest
