// Defaults of node ports: one constant for a whole port, one per member beside a connected member.

#include <string>
#include <vector>

#include "frontendfixture.h"
#include "quillcompiler/core/graph/constantdata.h"
#include "rho4/values.h"

namespace frontendtest {
namespace {

// These tests check which constants are made for the defaults of a node's input port, depending on
// how much of the port is connected. SetUp loads compounds that leave a port unconnected, connect
// one struct member, or connect two array elements. DefaultConstants then reduces a built graph to
// the paths that received a default. A path that is connected must not appear in that list, and a
// path that isn't connected appears once.
class NodesDefaults : public FrontEndFixture {
protected:
    void SetUp() override {
        dm::LibraryBuilder b;
        b.Struct("Vec2").Member("x", "Float").Member("y", "Float");
        b.Solver("Scale").Input("v", "Vec2", R"({"x": 1, "y": 2})").Output("w", "Vec2").Solve("scale|.|.|.");
        // Whole has no inputs at all, so port v of its node can take its value only from the
        // default.
        dm::ItemBuilder lWhole = b.Compound("Whole").Output("w", "Vec2");
        lWhole.Node(10, "scale", "Scale");
        lWhole.Connect({1, {10, "w", ""}, {2, "w", ""}, false});
        dm::ItemBuilder lMember = b.Compound("Member").Input("x", "Float").Output("w", "Vec2");
        lMember.Node(10, "scale", "Scale");
        lMember.Connect({1, {1, "x", ""}, {10, "v", "x"}, false});
        lMember.Connect({2, {10, "w", ""}, {2, "w", ""}, false});
        // A node of a polymorphic solver gives its own default; the connected member takes none.
        b.Solver("ScaleBy").Input("v", "Vec2", R"({"y": 2})").Output("w", "Vec2").Solve("scaleby|.|.");
        // The specialisation ScaleBy has a default of 2 for y, and the node below gives 0.5 for
        // the same member, so the value found in the graph tells which of the two was used.
        b.PolymorphicSolver("AnyScale").Input("v", "AmbiguousType").Output("w", "AmbiguousType").Specialization("ScaleBy");
        dm::ItemBuilder lPolymorphic = b.Compound("Polymorphic").Input("x", "Float").Output("w", "Vec2");
        lPolymorphic.Node(10, "scale", "AnyScale").PortType("v", "Vec2").PortType("w", "Vec2").Default("v", R"({"y": 0.5})");
        lPolymorphic.Connect({1, {1, "x", ""}, {10, "v", "x"}, false});
        lPolymorphic.Connect({2, {10, "w", ""}, {2, "w", ""}, false});
        // Two elements of a static array connected, the other four keep their defaults.
        b.StaticArray("Floats6", "Float", 6);
        b.Solver("Sum").Input("a", "Floats6", "[1, 2, 3, 4, 5, 6]").Output("s", "Float").Solve("sum|.|.");
        dm::ItemBuilder lElements = b.Compound("Elements").Input("x", "Float").Output("s", "Float");
        lElements.Node(10, "sum", "Sum");
        // Element 4 is connected before element 1 on purpose of the check below, which can then
        // tell connection order from element order.
        lElements.Connect({1, {1, "x", ""}, {10, "a", "[4]"}, false});
        lElements.Connect({2, {1, "x", ""}, {10, "a", "[1]"}, false});
        lElements.Connect({3, {10, "s", ""}, {2, "s", ""}, false});
        Load(b);
    }

    // The sub-paths of the constants copied in as defaults, in DataID order.
    static std::vector<std::string> DefaultConstants(const core::Graph* in_pGraph) {
        std::vector<std::string> lPaths;
        for (core::ConstantData* lConstant : All<core::ConstantData>(in_pGraph)) {
            const std::string lTag = lConstant->GetName().GetPostfix();
            const std::string lAll = lConstant->GetName().GetCompilerTag("|");
            // A constant for a whole port has the tag itself as its postfix and is listed as "*".
            // One for a part has the path there instead, such as "y" or "[3]".
            if (lAll.find("__valueoverride__") != std::string::npos)
                lPaths.push_back(lTag == "__valueoverride__" ? std::string("*") : lTag);
        }
        return lPaths;
    }
};

// With nothing connected, the struct stays in one piece: a single constant and not one for x and
// one for y.
TEST_F(NodesDefaults, UnconnectedStructPortGetsOneDefault) {
    const core::HGraph lGraph = Build("Whole");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    EXPECT_EQ(DefaultConstants(lGraph.Get()), std::vector<std::string>{"*"});
    EXPECT_TRUE(Validates(lGraph));
}

// Connecting x splits the default {x: 1, y: 2}: the 1 is dropped, and just y gets a constant.
TEST_F(NodesDefaults, ConnectedMemberLeavesTheOtherMembersTheirDefaults) {
    const core::HGraph lGraph = Build("Member");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    EXPECT_EQ(DefaultConstants(lGraph.Get()), std::vector<std::string>{"y"});
    EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

TEST_F(NodesDefaults, APolymorphicNodeGivesItsOwnDefaultsToTheSpecialisation) {
    const core::HGraph lGraph = Build("Polymorphic");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    EXPECT_EQ(DefaultConstants(lGraph.Get()), std::vector<std::string>{"y"});
    // The loop visits all constants of the graph, not just the defaults, so it also requires that
    // the graph has no float constant other than 0.5. The reference cast throws if a constant
    // isn't a float.
    for (core::ConstantData* lConstant : All<core::ConstantData>(lGraph.Get()))
        EXPECT_FLOAT_EQ(dynamic_cast<const rho4::INumericVal<float>&>(*lConstant->GetValue().GetInternalValue()).GetValue(),
                        0.5f);
    EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

// The defaults of the unconnected elements are written after the connected ones and before the
// solver reads the array, in element order.
TEST_F(NodesDefaults, UnconnectedElementsGetTheirDefaultsBeforeTheRead) {
    const core::HGraph lGraph = Build("Elements");
    ASSERT_TRUE(lGraph) << ::testing::PrintToString(mReporter.Errors());
    EXPECT_EQ(DefaultConstants(lGraph.Get()), (std::vector<std::string>{"[0]", "[2]", "[3]", "[5]"}));
    // The array is found by exclusion: a datum that is no constant, operator or parameter and has
    // more than two connectors. It has seven, from four defaults, two connections and one read. If
    // several data matched, the last would be taken.
    const core::Data* lArray = nullptr;
    for (const auto& lEntry : lGraph->GetContainedData())
        if (!core::IsA<core::ConstantData>(lEntry.second) && !core::IsA<core::Operator>(lEntry.second) &&
            !core::IsA<core::ParameterData>(lEntry.second) && lEntry.second->size() > 2)
            lArray = lEntry.second;
    ASSERT_NE(lArray, nullptr);
    // The list holds the default writes in element order, then the connections in the order they
    // were declared, [4] before [1], and the solver's read of the whole array at the end. Each of
    // the six elements is written exactly once.
    EXPECT_EQ(Accesses(lArray), (std::vector<std::string>{"write writes [0]", "write writes [2]", "write writes [3]", "write writes [5]",
                                                         "write writes [4]", "write writes [1]", "input reads *"}));
    EXPECT_TRUE(Validates(lGraph)) << ::testing::PrintToString(mReporter.Errors());
}

} // namespace
} // namespace frontendtest
