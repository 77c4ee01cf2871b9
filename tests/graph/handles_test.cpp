// Tests of graph handles: null handles, one identity across levels, and port handles.
#include <gtest/gtest.h>

#include <type_traits>

#include "graph/graphfixture.h"
#include "quillcompiler/core/graph/handles.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;

// Checks graph handles in two stages. Compile-time assertions fix which handle types convert to
// which, and the tests then wrap nodes of the fixture's graph and compare handles of different
// levels by the object they refer to. Handles are also rebound and cleared through several levels,
// and each change has to show at the level read afterwards. The nodes belong to the fixture's
// graph, so the tests delete nothing themselves.
class HandlesTest : public GraphFixture {};

static_assert(std::is_convertible_v<HGraph, HConstantData> && std::is_convertible_v<HGraph, HData> &&
              std::is_convertible_v<HGraph, HPort>);
static_assert(std::is_convertible_v<HOperator, HData> && std::is_convertible_v<HOperatorOutputPort, HOperatorPort>);
// Conversion goes towards the more general handle only, and a port handle never becomes a data
// handle.
static_assert(!std::is_convertible_v<HData, HGraph> && !std::is_convertible_v<HOperatorPort, HData>);
// Equal sizes show that a more derived handle adds no storage, such as a second pointer.
static_assert(sizeof(HGraph) == sizeof(HPort) && sizeof(HOperatorOutputPort) == sizeof(HPort));

TEST_F(HandlesTest, NullHandles) {
    HPort lPort;
    HGraph lGraph;
    HOperatorOutputPort lOutput;
    EXPECT_TRUE(!lPort);
    EXPECT_TRUE(lGraph == nullptr);
    EXPECT_FALSE(lGraph != nullptr);
    EXPECT_EQ(lGraph.Get(), nullptr);
    EXPECT_EQ(lOutput.Get(), nullptr);
    EXPECT_FALSE(static_cast<bool>(lGraph));
}

TEST_F(HandlesTest, IdentityAcrossLevels) {
    Graph* lNested = new Graph(Id("nested"), G());
    HGraph lGraph(lNested);
    HData lData = lGraph;
    HPort lPort = lGraph;
    HConstantData lConstant(lNested);
    EXPECT_TRUE(lData == lGraph);
    EXPECT_TRUE(lPort == lConstant);
    EXPECT_TRUE(lGraph == lNested);
    EXPECT_EQ(lGraph->GetName(), lNested->GetName());
    // Compares addresses, so GetType has to hand out the node's own type object by reference; an
    // equal copy would fail.
    EXPECT_EQ(&lPort.GetType(), &lNested->GetType());
    Graph* lRaw = lGraph;
    Data* lAsData = lData;
    EXPECT_EQ(lRaw, lNested);
    EXPECT_EQ(lAsData, lNested);

    HData lOther(MakeData("d", "Vec2"));
    EXPECT_TRUE(lOther != lData);
    lData = lOther.Get();
    EXPECT_TRUE(lOther == lData);

    // Every level's Set stores into the one pointer.
    lGraph.Set(static_cast<Port*>(nullptr));
    EXPECT_TRUE(!lGraph);
    lGraph.Set(lNested);
    EXPECT_EQ(lGraph.Get(), lNested);
    // Clears through the base reference; a derived level with a pointer of its own would still
    // return lNested below.
    static_cast<HPort&>(lGraph).Set(nullptr);
    EXPECT_EQ(lGraph.Get(), nullptr);
    lGraph = lNested;
    EXPECT_TRUE(lGraph);
}

TEST_F(HandlesTest, PortHandles) {
    TestOperator* lOperator = MakeOperator("op", {Out("out", "Vec2")});
    auto* lOutput = static_cast<OperatorOutputPort*>(lOperator->GetPorts()[0]);
    HOperatorOutputPort lHandle(lOutput);
    HOperatorPort lBase = lHandle;
    HOperator lOwner(lOperator);
    EXPECT_EQ(lBase->GetName(), "out");
    EXPECT_EQ(lHandle->GetWriteLevel(), EAccessLevel_Whole);
    EXPECT_EQ(lBase.GetType(), T("Vec2"));
    EXPECT_TRUE(lBase == lHandle);
    EXPECT_TRUE(HPort(lOperator) == lOwner);
    // The operator and its port are different objects, so their handles differ although one owns
    // the other.
    EXPECT_TRUE(lOwner != lBase);
}

} // namespace
} // namespace graphtest
