// Tests of Operator: joining its owner, port management, execution flags, copies and completeness.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "graph/graphfixture.h"

namespace graphtest {
namespace {

using namespace quill::compiler::core;
using coretypetest::RuntimeErrorText;

// A kind with fixed ports: refuses the virtual port operations.
class FixedTestOperator : public CRTTIHierarchyClass<FixedTestOperator, Operator> {
public:
    static constexpr char kClassName[] = "graphtest::FixedTestOperator";

    FixedTestOperator(const DataID& in_rName, const Type& in_rType, Graph* in_pOwner)
        : CRTTIHierarchyClass(in_rName, in_pOwner) {
        // Uses AppendPort because AddPort is overridden below to refuse, and that override is
        // already in effect inside this constructor body.
        AppendPort(new OperatorInputPort("read", in_rType));
    }
    FixedTestOperator(const FixedTestOperator&) = default;

    FixedTestOperator* Clone() const override { return new FixedTestOperator(*this); }
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
    // The three overrides have no return statement, so they rely on RefusePortChange never
    // returning. Callers see a runtime error with the text "false".
    bool AddPort(OperatorPort*) override { RefusePortChange(); }
    bool InsertPort(PortPosition, OperatorPort*) override { RefusePortChange(); }
    PortPosition RemovePort(PortPosition) override { RefusePortChange(); }
};

// A kind whose constructor fails after the operator has joined its graph.
class FailingTestOperator : public CRTTIHierarchyClass<FailingTestOperator, Operator> {
public:
    static constexpr char kClassName[] = "graphtest::FailingTestOperator";

    FailingTestOperator(const DataID& in_rName, Graph* in_pOwner) : CRTTIHierarchyClass(in_rName, in_pOwner) {
        // Reads the owner's type, so the owner must not be null. The port is added first so that
        // the failure hits an operator that already has a port and a place in its graph.
        AppendPort(new OperatorInputPort("read", in_pOwner->GetType()));
        // The base constructors have finished by now, so C++ runs their destructors while
        // unwinding; this class's own destructor does not run. Leaving the graph therefore has to
        // happen in a base class.
        throw std::runtime_error("late failure");
    }

    // No instance outlives its constructor, so there is never anything to copy.
    FailingTestOperator* Clone() const override { return nullptr; }
    bool IsDeterministic() const override { return true; }
    bool WritesExternal() const override { return false; }
};

class OperatorTest : public GraphFixture {
protected:
    // Joins the names in port order with single spaces, so one string comparison checks both
    // content and order; no ports give "".
    static std::string PortNames(const Operator* in_pOperator) {
        std::string lNames;
        for (const OperatorPort* lPort : in_pOperator->GetPorts())
            lNames += (lNames.empty() ? "" : " ") + lPort->GetName();
        return lNames;
    }
};

TEST_F(OperatorTest, ConstructionJoinsTheOwner) {
    TestOperator* lOperator = MakeOperator("op", {});
    EXPECT_EQ(lOperator->GetGraph(), G());
    // The constructor is given no type; the operator takes over the type of the graph it joins.
    EXPECT_EQ(lOperator->GetType(), G()->GetType());
    EXPECT_EQ(G()->GetContainedData().at(lOperator->GetName()), lOperator);
    EXPECT_FALSE(lOperator->IsInitOnly());
    EXPECT_FALSE(lOperator->IsTermOnly());
    EXPECT_EQ(lOperator->GetScopeChange(), EContainerScopeChange_None);
    EXPECT_EQ(lOperator->GetWatchTag(), 0u);
    EXPECT_FALSE(lOperator->GetInheritedFlag());
    EXPECT_FALSE(lOperator->IsTrivial());
    EXPECT_TRUE(lOperator->IsComplete());
}

TEST_F(OperatorTest, LateConstructorFailureLeavesNoDatumBehind) {
    MakeData("d", "Vec2");
    EXPECT_EQ(RuntimeErrorText([&] { new FailingTestOperator(Id("bad"), G()); }), "late failure");
    // Asserts instead of expecting, because the next line dereferences begin(), which an empty map
    // does not allow.
    ASSERT_EQ(G()->GetContainedData().size(), 1u);
    EXPECT_EQ(Tag(G()->GetContainedData().begin()->second), "d");
}

TEST_F(OperatorTest, PortManagement) {
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), Out("c", "Vec2")});
    // Inserts before the given position: with ports a and c, begin() + 1 points at c, so b lands
    // between them.
    EXPECT_TRUE(lOperator->InsertPort(lOperator->GetPorts().begin() + 1, new OperatorInputPort("b", T("Vec2"))));
    EXPECT_EQ(PortNames(lOperator), "a b c");
    const OperatorPort* lB = lOperator->GetPorts()[1];
    EXPECT_EQ(lB->GetOperator(), lOperator);
    EXPECT_EQ(lOperator->GetPortIndex(lB), 1u);
    EXPECT_EQ(lOperator->GetPortIndex(lOperator->GetPorts().begin() + 2), 2u);

    // The returned position is that of the port after the removed one. Taking out a from "a b c"
    // yields b, now at index 0.
    const auto lNext = lOperator->RemovePort(lOperator->GetPorts().begin());
    EXPECT_EQ(*lNext, lB);
    EXPECT_EQ(PortNames(lOperator), "b c");

    // This port was never added to an operator, so the lookup by pointer ends at end(). The
    // expected text is the condition that failed, the same one as for passing end() directly.
    OperatorInputPort lStranger("x", T("Vec2"));
    EXPECT_EQ(RuntimeErrorText([&] { lOperator->GetPortIndex(&lStranger); }), "portit != end()");
    EXPECT_EQ(RuntimeErrorText([&] { lOperator->GetPortIndex(lOperator->GetPorts().end()); }), "portit != end()");
    EXPECT_EQ(RuntimeErrorText([&] { lOperator->RemovePort(lOperator->GetPorts().end()); }), "portit != end()");
    EXPECT_EQ(FindByName(lOperator->GetPorts(), "c"), lOperator->GetPorts().begin() + 1);
    EXPECT_EQ(FindByName(lOperator->GetPorts(), "a"), lOperator->GetPorts().end());
}

TEST_F(OperatorTest, PortOfAnotherOperatorIsRefused) {
    TestOperator* lFirst = MakeOperator("first", {In("a", "Vec2")});
    TestOperator* lSecond = MakeOperator("second", {Out("b", "Vec2")});
    OperatorPort* lTaken = lFirst->GetPorts()[0];
    // The check comes before any change: afterwards both port lists are as they were and the port
    // still belongs to the first operator.
    EXPECT_EQ(RuntimeErrorText([&] { lSecond->AddPort(lTaken); }), "in_pPort->GetOperator() == nullptr");
    EXPECT_EQ(PortNames(lFirst), "a");
    EXPECT_EQ(PortNames(lSecond), "b");
    EXPECT_EQ(lTaken->GetOperator(), lFirst);
}

TEST_F(OperatorTest, FixedPortKindsRefuseTheVirtualOperations) {
    auto* lFixed = new FixedTestOperator(Id("fixed"), T("Vec2"), G());
    // The test keeps ownership during the refused calls, since none of them takes the port. Only
    // the successful AppendPort below receives it, through release().
    auto lPort = std::make_unique<OperatorOutputPort>("extra", T("Vec2"));
    EXPECT_EQ(RuntimeErrorText([&] { lFixed->AddPort(lPort.get()); }), "false");
    EXPECT_EQ(RuntimeErrorText([&] { lFixed->InsertPort(lFixed->GetPorts().begin(), lPort.get()); }), "false");
    EXPECT_EQ(RuntimeErrorText([&] { lFixed->RemovePort(lFixed->GetPorts().begin()); }), "false");
    EXPECT_TRUE(lFixed->AppendPort(lPort.release()));
    EXPECT_EQ(PortNames(lFixed), "read extra");
    std::unique_ptr<Operator> lCopy(lFixed->Clone());
    // Two names, not three: copying brings over the existing ports and does not run the
    // constructor that appends "read" again.
    EXPECT_EQ(PortNames(lCopy.get()), "read extra");
}

TEST_F(OperatorTest, ExecutionFlagsExcludeEachOther) {
    TestOperator* lOperator = MakeOperator("op", {});
    lOperator->SetInitOnly(true);
    EXPECT_EQ(RuntimeErrorText([&] { lOperator->SetTermOnly(true); }), "!in_bValue || !mInitOnly");
    EXPECT_FALSE(lOperator->IsTermOnly());
    // Clearing a flag is accepted even while the other one is set, because the condition only
    // matters for a true value. Init-only still has to be cleared before term-only can be set.
    lOperator->SetTermOnly(false);
    lOperator->SetInitOnly(false);
    lOperator->SetTermOnly(true);
    EXPECT_TRUE(lOperator->IsTermOnly());
    EXPECT_EQ(RuntimeErrorText([&] { lOperator->SetInitOnly(true); }), "!in_bValue || !mTermOnly");
    lOperator->SetInitOnly(false);
    EXPECT_FALSE(lOperator->IsInitOnly());
}

TEST_F(OperatorTest, CopyHasTheSamePortsAndNoConnections) {
    Data* lData = MakeData("d", "SAB");
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), Any("any", "SAB", "{a}", "{b}"), Out("o", "Int32")});
    lOperator->GetPorts()[2]->SetOptional(true);
    lOperator->SetTermOnly(true);
    lOperator->SetScopeChange(EContainerScopeChange_Refine);
    // The value needs 37 bits, so a copy that cut the tag to 32 bits would fail the comparison
    // below.
    lOperator->SetWatchTag(0x1234567890ull);
    lOperator->SetInheritedFlag(true);
    lOperator->SetMemberData(true);
    link(lOperator, "a", lData, "a");
    link(lOperator, "any", lData);
    link(lOperator, "o", lData, "b");
    // The copy joins no graph, so no graph will delete it and the test has to own it.
    std::unique_ptr<Operator> lCopy(lOperator->Clone());
    EXPECT_TRUE(IsA<TestOperator>(lCopy.get()));
    EXPECT_EQ(lCopy->GetGraph(), nullptr);
    EXPECT_EQ(lCopy->GetName(), lOperator->GetName());
    EXPECT_EQ(PortNames(lCopy.get()), "a any o");
    for (std::size_t i = 0; i < 3; ++i) {
        const OperatorPort* lOriginal = lOperator->GetPorts()[i];
        const OperatorPort* lPort = lCopy->GetPorts()[i];
        EXPECT_EQ(lPort->GetType(), lOriginal->GetType()) << i;
        EXPECT_EQ(lPort->IsOptional(), lOriginal->IsOptional()) << i;
        EXPECT_EQ(lPort->GetOperator(), lCopy.get()) << i;
        EXPECT_TRUE(lPort->empty()) << i;
    }
    // The port has to keep its concrete kind in the copy, which comparing names and types alone
    // would not show.
    EXPECT_TRUE(IsA<OperatorAnyAccessPort>(lCopy->GetPorts()[1]));
    EXPECT_TRUE(lCopy->IsTermOnly());
    EXPECT_EQ(lCopy->GetScopeChange(), EContainerScopeChange_Refine);
    EXPECT_EQ(lCopy->GetWatchTag(), 0x1234567890ull);
    EXPECT_TRUE(lCopy->GetInheritedFlag());
    EXPECT_TRUE(lCopy->IsMemberData());
    // Still the three links made above; a copy that duplicated connections would have raised the
    // count.
    EXPECT_EQ(lData->size(), 3u);
}

TEST_F(OperatorTest, RemovingAConnectedPort) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), In("b", "Vec2")});
    link(lOperator, "a", lData);
    link(lOperator, "b", lData);
    // Removed directly: the connection stays on the datum, detached at the port's end.
    lOperator->RemovePort(lOperator->GetPorts().begin());
    // The "~" entry is the connection of the removed port a. It keeps its place in the datum's
    // order, before the intact one of b.
    EXPECT_EQ(Connectors(lData), "~@* | op.b@*");
    // Disconnected first: the connection goes completely.
    EXPECT_TRUE(lOperator->GetPorts()[0]->DisconnectAll());
    // Port b moved to the front when a was removed, so index 0 and begin() both mean b here.
    lOperator->RemovePort(lOperator->GetPorts().begin());
    EXPECT_EQ(Connectors(lData), "~@*");
}

TEST_F(OperatorTest, DisconnectAllCoversThePortsOnly) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), Out("b", "Vec2")});
    TestOperator* lUser = MakeOperator("user", {In("functor", "Job")});
    link(lOperator, "a", lData);
    link(lOperator, "b", lData);
    // Here the operator is used as a datum: the user's port connects to lOperator itself, not to
    // one of its ports.
    link(lUser, "functor", lOperator);
    EXPECT_TRUE(lOperator->DisconnectAll());
    EXPECT_TRUE(lData->empty());
    EXPECT_EQ(Connectors(lOperator), "user.functor@*");
    // Returns false because the ports have nothing left to disconnect, even though the connection
    // from "user" still exists.
    EXPECT_FALSE(lOperator->DisconnectAll());
    // The qualified call bypasses the operator's version and works on its own connectors as a
    // datum, which finally removes the link from "user".
    EXPECT_TRUE(lOperator->Port::DisconnectAll());
    EXPECT_TRUE(lUser->GetPorts()[0]->empty());
}

TEST_F(OperatorTest, Completeness) {
    Data* lData = MakeData("d", "Vec2");
    TestOperator* lOperator = MakeOperator("op", {In("a", "Vec2"), In("b", "Vec2")});
    link(lOperator, "a", lData, "x");
    EXPECT_TRUE(lOperator->IsComplete());

    // Two connections of one port at nested sub-paths.
    auto* lConnection = new Connection();
    // Joined by hand because link() attaches the port's end at the root path, while this case
    // needs the sub-path x there.
    lOperator->GetPorts()[1]->AppendConnector(lConnection->GetOperatorConnector(), PathIn(lData, "x"));
    lData->AppendConnector(lConnection->GetDataConnector(), PathIn(lData, "x"));
    EXPECT_TRUE(lOperator->GetPorts()[1]->IsComplete());
    auto* lNested = new Connection();
    lOperator->GetPorts()[1]->AppendConnector(lNested->GetOperatorConnector(), TypePath::kRootPath);
    lData->AppendConnector(lNested->GetDataConnector(), PathIn(lData, "y"));
    // At the port's end the root path contains x, so the two connections overlap. The data ends x
    // and y are separate and do not cause the failure.
    EXPECT_FALSE(lOperator->GetPorts()[1]->IsComplete());
    EXPECT_FALSE(lOperator->IsComplete());
    // Returns port b to having no connections, so that each following case fails for its own
    // reason only.
    lOperator->GetPorts()[1]->DisconnectAll();
    EXPECT_TRUE(lOperator->IsComplete());

    // A datum of another graph, a datum of no graph, a detached far end.
    Graph lOther(Id("other"), T("Job"));
    Data* lForeign = MakeData("foreign", "Vec2", &lOther);
    link(lOperator, "b", lForeign);
    EXPECT_FALSE(lOperator->IsComplete());
    lOperator->GetPorts()[1]->DisconnectAll();
    Data lLoose(Id("loose"), T("Vec2"));
    link(lOperator, "b", &lLoose);
    EXPECT_FALSE(lOperator->IsComplete());
    // Detaching from the datum's side leaves the connector on the port with no far end, which
    // still counts as incomplete. Only dropping the port's side as well, below, restores
    // completeness.
    lLoose.DetachConnectors();
    EXPECT_FALSE(lOperator->IsComplete());
    lOperator->GetPorts()[1]->DetachConnectors();
    EXPECT_TRUE(lOperator->IsComplete());
    // lOther lives on the stack and is not the fixture's graph, so the test clears it itself,
    // after port b has let go of its datum.
    lOther.Clear();

    // A port without an owner is incomplete.
    OperatorInputPort lFree("free", T("Vec2"));
    // Without an owner, even a port that has no connections is incomplete.
    EXPECT_FALSE(lFree.IsComplete());
    EXPECT_TRUE(lData->IsComplete());
}

} // namespace
} // namespace graphtest
