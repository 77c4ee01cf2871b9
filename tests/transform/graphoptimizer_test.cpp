// The per-graph steps of graph optimisation and the optimisation of small graphs.
#include <gtest/gtest.h>

#include <string>

#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/transform/graphoptimizer.h"
#include "transform/transformfixture.h"

namespace {

using namespace transformtest;
using graphtest::Snapshot;
using graphtest::TestOperator;

// Tests graph optimisation at two depths: some tests call a single step on a hand-made graph, the
// others run the whole optimisation and look at what it left. The helpers make operators already
// linked to their data, and the order of those links matters, since the expected texts list a
// datum's connectors in order. Tests of the whole optimisation first assert a result of 0, then
// compare flags or connectors, and most end with a check that the ports are connected and the
// graph is valid.
class GraphOptimizerTest : public TransformFixture {
protected:
    // Without an argument the fixture's own root is optimised. The result is handed back
    // unchecked, so each caller has to assert that it is 0.
    std::int32_t Optimize(core::Graph* in_pRoot = nullptr) {
        const core::GraphOptimizer lOptimizer{mPlatform, {}, nullptr};
        return core::OptimizeGraph(lOptimizer, in_pRoot != nullptr ? in_pRoot : G());
    }
    TestOperator* Reader(const char* in_pName, core::Data* in_pSource) {
        // The port takes the type of its source, so the same helper reads a Float, an Int32 or a
        // graph used as a datum.
        TestOperator* lOperator = MakeOperator(in_pName, {In("in", in_pSource->GetType().GetName())});
        link(lOperator, "in", in_pSource);
        return lOperator;
    }
    // An operator "in" -> "out" between two data.
    TestOperator* Step(const char* in_pName, core::Data* in_pFrom, core::Data* in_pTo) {
        TestOperator* lOperator =
            MakeOperator(in_pName, {In("in", in_pFrom->GetType().GetName()), Out("out", in_pTo->GetType().GetName())});
        link(lOperator, "in", in_pFrom);
        link(lOperator, "out", in_pTo);
        return lOperator;
    }
    // No operator port is left unconnected but optional reading ones, and the graph is valid.
    void ExpectAssembled(core::Graph* in_pGraph) {
        ExpectValid(in_pGraph);
        for (const auto& [lName, lData] : in_pGraph->GetContainedData()) {
            const auto* lOperator = core::AsA<core::Operator>(lData);
            if (lOperator == nullptr)
                continue;
            // The two flags exclude each other: an operator with both would be bound to
            // initialisation and to termination at once.
            EXPECT_FALSE(lOperator->IsInitOnly() && lOperator->IsTermOnly()) << Tag(lOperator);
            for (const core::OperatorPort* lPort : lOperator->GetPorts())
                EXPECT_TRUE(!lPort->empty() || (lPort->IsOptional() && lPort->GetReadLevel() != 0))
                    << Tag(lOperator) << "." << lPort->GetName();
        }
    }
};

TEST_F(GraphOptimizerTest, EqualConstantsMerge) {
    core::ConstantData* lFirst = MakeConstant("five", "Int32", Int32Value(5));
    core::ConstantData* lSecond = MakeConstant("five", "Int32", Int32Value(5));
    core::ConstantData* lSix = MakeConstant("six", "Int32", Int32Value(6));
    // Made from the same Int32Value(5) as the two above but typed Float, so an equal value alone
    // must not be enough to merge.
    core::ConstantData* lOtherType = MakeConstant("fivef", "Float", Int32Value(5));
    // Two graphs that lie in the root as data. They are not constants, so each has to keep its own
    // reader.
    auto* lGraphA = new core::Graph(Id("ga"), G());
    auto* lGraphB = new core::Graph(Id("gb"), G());
    Reader("r1", lFirst);
    Reader("r2", lSecond);
    Reader("r3", lSix);
    Reader("r4", lOtherType);
    Reader("r5", lGraphA);
    Reader("r6", lGraphB);
    // One of the two "five" data is gone after this call, and lFirst is the one that stays, so
    // lSecond must not be used below. The reader r2 moves over to lFirst, behind r1.
    core::MergeEqualConstants(*G());
    EXPECT_EQ(Count(G(), "five"), 1u);
    EXPECT_EQ(Connectors(lFirst), "r1.in@* | r2.in@*");
    EXPECT_EQ(Connectors(lSix), "r3.in@*");
    EXPECT_EQ(Connectors(lOtherType), "r4.in@*");
    EXPECT_EQ(Connectors(lGraphA), "r5.in@*");
    EXPECT_EQ(Connectors(lGraphB), "r6.in@*");
}

TEST_F(GraphOptimizerTest, ExecutionFlags) {
    // k -> fixed -> d -> varying -> y: the operator fed by constants only runs at initialisation.
    core::ConstantData* lConstant = MakeConstant("k", "Float");
    core::Data* lD = MakeData("d", "Float");
    core::ParameterData* lY = Output("y", "Float");
    TestOperator* lFixed = Step("fixed", lConstant, lD);
    TestOperator* lVarying = Step("varying", lD, lY);
    // The only input of this operator derives from a constant, so it is the missing determinism
    // that keeps it from becoming init-only like the one before it.
    lVarying->mDeterministic = false;
    ASSERT_EQ(Optimize(), 0);
    EXPECT_TRUE(lFixed->IsInitOnly());
    EXPECT_FALSE(lVarying->IsInitOnly());
    EXPECT_FALSE(lVarying->IsTermOnly());
    ExpectAssembled(G());
}

// A term-only operator whose inputs are known at initialisation keeps running at termination.
TEST_F(GraphOptimizerTest, TermOnlyStaysTermOnly) {
    TestOperator* lTerm = MakeOperator("term", {});
    lTerm->SetTermOnly(true);
    TestOperator* lPlain = MakeOperator("plain", {});
    TestOperator* lVarying = MakeOperator("varying", {});
    // Level 1 makes lPlain init-only and level 2 leaves lVarying unflagged. lTerm has the lowest
    // level, 0, and would qualify too, but the flag it already carries wins.
    const core::OperatorLevelMap lLevels{{lTerm, 0}, {lPlain, 1}, {lVarying, 2}};
    EXPECT_NO_THROW(core::SetInitOnlyFromVariability(*G(), lLevels));
    EXPECT_TRUE(lTerm->IsTermOnly());
    EXPECT_FALSE(lTerm->IsInitOnly());
    EXPECT_TRUE(lPlain->IsInitOnly());
    EXPECT_FALSE(lVarying->IsInitOnly());

    // Unlike the step above, this one replaces flags that are already set. Condition 1 turns lTerm
    // from term-only to init-only, condition 2 turns lPlain from init-only to term-only, and
    // condition 0 leaves lVarying without the init-only flag.
    const core::OperatorExecutionConditionMap lConditions{{lTerm, 1}, {lPlain, 2}, {lVarying, 0}};
    core::SetExecutionFlags(*G(), lConditions);
    EXPECT_TRUE(lTerm->IsInitOnly());
    EXPECT_FALSE(lTerm->IsTermOnly());
    EXPECT_TRUE(lPlain->IsTermOnly());
    EXPECT_FALSE(lPlain->IsInitOnly());
    EXPECT_FALSE(lVarying->IsInitOnly());
}

// Term-only accesses move after every other access of a datum, in their order and with their
// paths; a datum whose term-only accesses come last already keeps its order.
TEST_F(GraphOptimizerTest, TerminationAccessesComeLast) {
    core::Data* lState = MakeData("state", "Vec2");
    core::Data* lOther = MakeData("other", "Float");
    TestOperator* lFirstClose = MakeOperator("close1", {InOut("io", "Float")});
    lFirstClose->SetTermOnly(true);
    TestOperator* lOpen = MakeOperator("open", {Out("out", "Vec2")});
    lOpen->SetInitOnly(true);
    TestOperator* lSecondClose = MakeOperator("close2", {In("in", "Vec2")});
    lSecondClose->SetTermOnly(true);
    TestOperator* lStep = MakeOperator("step", {InOut("io", "Vec2"), Out("out", "Float")});
    // The accesses of the state are linked as close1, open, close2, step. Expected afterwards is
    // open, step, close1, close2: both groups keep their inner order, and close1 still reaches
    // only the part y. The init-only open counts among the other accesses.
    link(lFirstClose, "io", lState, "y");
    link(lOpen, "out", lState);
    link(lSecondClose, "in", lState);
    link(lStep, "io", lState);
    link(lStep, "out", lOther);
    TestOperator* lLast = MakeOperator("last", {In("in", "Float")});
    lLast->SetTermOnly(true);
    link(lLast, "in", lOther);
    core::PlaceTerminationAccessesLast(*G());
    EXPECT_EQ(Connectors(lState), "open.out@* | step.io@* | close1.io@y | close2.in@*");
    EXPECT_EQ(Connectors(lOther), "step.out@* | last.in@*");
    ExpectValid(G());
}

TEST_F(GraphOptimizerTest, DetachAndRemoveUnusedData) {
    core::ParameterData* lX = Input("x", "Float");
    core::Data* lD = MakeData("d", "Float");
    core::Data* lKept = MakeData("kept", "Float");
    Step("s", lX, lD);
    Reader("r", lD);
    // Connections are cut at the data and at the operator ports alike, so "d" and "kept" are both
    // unconnected here. Only the link made after the checks tells them apart for the removal.
    core::DetachAllConnections(*G());
    for (const auto& [lName, lData] : G()->GetContainedData()) {
        EXPECT_TRUE(lData->empty()) << Tag(lData);
        if (const auto* lOperator = core::AsA<core::Operator>(lData)) {
            for (const core::OperatorPort* lPort : lOperator->GetPorts())
                EXPECT_TRUE(lPort->empty());
        }
    }
    link(Reader("r2", lKept), "in", lKept);
    core::RemoveUnusedData(*G());
    // The unconnected datum goes; the parameter, the connected datum and the operators stay.
    EXPECT_EQ(Find(G(), "d"), nullptr);
    EXPECT_NE(Find(G(), "x"), nullptr);
    EXPECT_NE(Find(G(), "kept"), nullptr);
    EXPECT_NE(Find(G(), "s"), nullptr);
    // The parameter has no connection left either, but it is part of the graph's signature and
    // must keep its position there.
    EXPECT_EQ(lX, G()->GetParameters()[0]);
}

// Two copies without a layout at their read port go, and so do their entries: the map is used
// after the copies are deleted (a key left behind would be read after it was freed).
TEST_F(GraphOptimizerTest, DissolvedCopiesLeaveTheMap) {
    core::Data* lA = MakeData("a", "Float");
    core::Data* lB = MakeData("b", "Float");
    auto* lFirst = new core::CopyOperator(Id("c1"), T("Float"), G());
    auto* lSecond = new core::CopyOperator(Id("c2"), T("Float"), G());
    auto* lKept = new core::CopyOperator(Id("c3"), T("Float"), G());
    const core::DataDependencyMask lLayout(T("Float"), true, {lA, core::TypePath::kRootPath, 2});
    core::PortDependencyMap lMap;
    // The first two copies have entries for themselves and for port 1, none for port 0, their read
    // port. The third has one for port 0, which is why it stays.
    lMap[lFirst] = lLayout;
    lMap[lFirst->GetPorts()[1]] = lLayout;
    lMap[lSecond] = lLayout;
    lMap[lSecond->GetPorts()[1]] = lLayout;
    lMap[lKept->GetPorts()[0]] = lLayout;
    lMap[lB] = lLayout;
    core::RemoveDissolvedCopies(*G(), lMap);
    EXPECT_EQ(Find(G(), "c1"), nullptr);
    EXPECT_EQ(Find(G(), "c2"), nullptr);
    EXPECT_NE(Find(G(), "c3"), nullptr);
    // Six entries went in. The two dissolved copies take two each with them, which leaves port 0
    // of the third copy and the datum "b".
    ASSERT_EQ(lMap.size(), 2u);
    // Inserting and looking up make the map work with its remaining keys, which is where a pointer
    // to a deleted copy or port would show.
    lMap[MakeData("late", "Float")] = lLayout;
    EXPECT_EQ(lMap.count(lB), 1u);
    EXPECT_EQ(lMap.count(lKept->GetPorts()[0]), 1u);
    EXPECT_EQ(lMap.size(), 3u);
}

TEST_F(GraphOptimizerTest, PlainChain) {
    core::ParameterData* lX = Input("x", "Float");
    core::Data* lD = MakeData("d", "Float");
    core::ParameterData* lY = Output("y", "Float");
    Step("first", lX, lD);
    Step("second", lD, lY);
    ASSERT_EQ(Optimize(), 0);
    // The numbers follow the order of creation: "d" was the second object and is missing here,
    // while the temporary that now joins the two steps came sixth. The operators have empty lines
    // because nothing is connected to them as data.
    EXPECT_EQ(Snapshot(*G()),
              "x_1: first.in@*\n"
              "y_3: second.out@*\n"
              "first_4: \n"
              "second_5: \n"
              "secondin__temp___6: first.out@* | second.in@*\n");
    ExpectAssembled(G());
}

// A call without memory blocks (as the front end makes for root adaptors) keeps its optional
// reading ports unconnected; its unread outputs get temporaries.
TEST_F(GraphOptimizerTest, CallWithoutMemoryBlocks) {
    core::Graph* lBound = NewGraph("b");
    core::ParameterData* lInner = Input("x", "Float", lBound);
    link(MakeOperator("use", {In("in", "Float")}, lBound), "in", lInner);
    // The bind is put together by hand, so that only "compound" and "x" are linked and its other
    // ports reach the optimisation empty.
    auto* lBind = new core::BindOperator(Id("bind"), T("Fn"), G());
    lBind->AppendPort(MakePort(In("x", "Float")));
    link(lBind, "compound", new core::ExternalDataReference(Id("ref"), lBound, G()));
    link(lBind, "x", Input("outerx", "Float"));
    ASSERT_EQ(Optimize(), 0);
    EXPECT_TRUE(PortOf(lBind, "memberdata")->empty());
    EXPECT_TRUE(PortOf(lBind, "weaklyconstant")->empty());
    // A temporary is named after the operator and the port it serves, followed by "__temp__".
    EXPECT_EQ(Tag(PortOf(lBind, "debugdata")->GetConnectedData()), "binddebugdata__temp__");
    EXPECT_EQ(Tag(PortOf(lBind, "functor")->GetConnectedData()), "bindfunctor__temp__");
    ExpectAssembled(G());
}

// Every graph bound below the root is optimised, inner graphs first.
TEST_F(GraphOptimizerTest, BoundGraphsAreOptimised) {
    core::Graph* lBound = NewGraph("b");
    core::ParameterData* lX = Input("x", "Float", lBound);
    core::Data* lD = MakeData("d", "Float", lBound);
    core::ParameterData* lY = Output("y", "Float", lBound);
    // The inner graph runs x -> c1 -> d -> s -> y, so the step gets its value only by way of a
    // copy.
    auto* lFirst = new core::CopyOperator(Id("c1"), T("Float"), lBound);
    link(lFirst, "read", lX);
    link(lFirst, "write", lD);
    TestOperator* lStep = MakeOperator("s", {In("in", "Float"), Out("out", "Float")}, lBound);
    link(lStep, "in", lD);
    link(lStep, "out", lY);
    core::BindOperator* lBind = Bind(G(), lBound, false, {In("x", "Float"), Out("y", "Float")});
    core::ParameterData* lOuterX = Input("outerx", "Float");
    core::ParameterData* lOuterY = Output("outery", "Float");
    link(lBind, "x", lOuterX);
    link(lBind, "y", lOuterY);
    // Only the root is passed in. The changed connectors of the inner parameters below show that
    // the bound graph was reached through the bind.
    ASSERT_EQ(Optimize(), 0);
    // Inside, the step reads the parameter: the copy reads it too, into a temporary.
    EXPECT_EQ(Connectors(lX), "s.in@* | c1.read@*");
    EXPECT_EQ(Connectors(lY), "s.out@*");
    ExpectAssembled(lBound);
    ExpectAssembled(G());
    // The call's own arguments stay linked directly to the outer parameters, without a temporary
    // or a fetch between them.
    EXPECT_EQ(Connectors(lOuterX), "bind.x@*");
    EXPECT_EQ(Connectors(lOuterY), "bind.y@*");
}

} // namespace
