// Tests of every operator kind: fixed ports in order, properties, class identity and clones.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opkindsfixture.h"

namespace {

using namespace opkindstest;
using coretypetest::RuntimeErrorText;

// One operator of every kind with what its constructor must give it.
struct KindCase {
    // Names the row in failure messages, as several rows can share one operator class.
    const char* mLabel;
    // Held by the graph it was created in, not by this struct, so it is valid only as long as that
    // graph keeps it.
    Operator* mOperator;
    // Name and direction of each port in order, in the form PortTexts gives.
    std::vector<std::string> mPorts;
    // Runs parallel to mPorts: entry i is the type of port i.
    std::vector<Type> mTypes;
    // The table gives these as 1 or 0 in this order.
    bool mDeterministic, mWritesExternal, mRequired, mTrivial;
    // What the virtual AddPort, InsertPort and RemovePort do. Accepts: they work. Refuses: each
    // one fails. BindGuard: adding and inserting fail, and removal fails for the graph port with a
    // condition of its own.
    enum { Accepts, Refuses, BindGuard } mPortChanges;
};

// The class tests of every operator kind, to tell a kind from its neighbours.
const std::vector<std::pair<const char*, std::function<bool(const Operator*)>>> kClassTests = {
    {"BindOperator", IsA<BindOperator, Operator>},
    {"CallSolverOperator", IsA<CallSolverOperator, Operator>},
    {"GetResourceOperator", IsA<GetResourceOperator, Operator>},
    {"CopyOperator", IsA<CopyOperator, Operator>},
    {"EvalFunctorOperator", IsA<EvalFunctorOperator, Operator>},
    {"ShareLocalParameterOperator", IsA<ShareLocalParameterOperator, Operator>},
    {"ReinterpretFunctorOperator", IsA<ReinterpretFunctorOperator, Operator>},
    {"SIMDScopeConverter", IsA<SIMDScopeConverter, Operator>},
    {"GetDataOperator", IsA<GetDataOperator, Operator>},
    {"SetDataOperator", IsA<SetDataOperator, Operator>},
    {"GetReferenceOperator", IsA<GetReferenceOperator, Operator>},
    {"InitReferenceOperator", IsA<InitReferenceOperator, Operator>},
    {"IfOperator", IsA<IfOperator, Operator>},
    {"SwitchOperator", IsA<SwitchOperator, Operator>},
    {"SerializeExecuteOperator", IsA<SerializeExecuteOperator, Operator>},
};

// Returns the label of each class test the operator passes, in table order. A derived kind passes
// its base's test too: a GetResourceOperator gives CallSolverOperator and then
// GetResourceOperator, because the base stands earlier in the table.
std::vector<std::string> ClassesOf(const Operator* in_pOperator) {
    std::vector<std::string> lClasses;
    for (const auto& [lName, lTest] : kClassTests)
        if (lTest(in_pOperator))
            lClasses.push_back(lName);
    return lClasses;
}

class OperatorKinds : public OpKindsFixture {
protected:
    // Creates a fresh set of operators in the test's graph on each call, so a test should call it
    // once and keep the result. ClassIdentity matches its expectations to these rows by position,
    // so a row added or moved here has to be added or moved there.
    std::vector<KindCase> AllKinds() {
        Graph* const g = G();
        // A functor without parameters that returns Float. It serves as the value functor of if
        // and switch, whose result type is Float.
        const Type lF0 = T("Float").MakeFunctorTypeNoParameters().GetType();
        const FunctorType lFxy = Functor("Float", {{"x", "Float"}, {"y", "Int32"}});
        const FunctorType lFp = Functor("Float", {{"p", "Float"}});
        const SIMDContainerType lCloud = T("FloatCloud").GetAsSIMDContainer();
        const Type lFloatType = T("Float");
        // Passed as the optional last argument of GetDataOperator. Without it the default value
        // port takes the result type Int32; with it the port is Float while the result stays
        // Int32. The tests read the port after this local is gone, so the operator must keep the
        // type and not the pointer.
        const Type* const lFloat = &lFloatType;
        const Type lJob = T("Job");
        using K = KindCase;
        // Rows follow the member order of KindCase. The solver rows expect no ports, since a
        // solver call starts empty and gets its ports from AddPort. They use opposite flags, 1, 0,
        // 1 and 0, 1, 0, so a constructor that swaps or fixes one of them fails in at least one
        // row.
        return {
            {"solver", new CallSolverOperator(Id("solve"), true, false, true, "p0@fn", "mod", g), {}, {},
             1, 0, 1, 0, K::Accepts},
            {"solver flags", new CallSolverOperator(Id("solve2"), false, true, false, "fn", "", g), {}, {},
             0, 1, 0, 0, K::Accepts},
            {"resource", new GetResourceOperator(Id("res"), MakeParameterRecord("%r", T("Vec2")), g),
             {"value Out"}, {T("Vec2")}, 1, 0, 0, 1, K::Refuses},
            {"copy", new CopyOperator(Id("copy"), T("Vec2"), g), {"read In", "write Out"}, {T("Vec2"), T("Vec2")},
             1, 0, 0, 1, K::Refuses},
            {"eval", new EvalFunctorOperator(Id("eval"), lFxy, T("Float"), g),
             {"functor In", "output Out", "%x In", "%y In"}, {lFxy.GetType(), T("Float"), T("Float"), T("Int32")},
             0, 1, 0, 0, K::Refuses},
            {"share", new ShareLocalParameterOperator(Id("share"), lFp, T("Float"), g),
             {"functor In", "output Out", "%p In"}, {lFp.GetType(), T("Float"), T("Float")}, 0, 1, 0, 0, K::Refuses},
            {"reinterpret",
             new ReinterpretFunctorOperator(Id("reint"), T("Fn").GetAsFunctor(), lF0.GetAsFunctor(), T("FloatRef"), g),
             {"output Out", "functor In", "resultreference In?"}, {lF0, T("Fn"), T("FloatRef")}, 1, 0, 0, 1,
             K::Accepts},
            {"to container",
             new SIMDScopeConverter(Id("coarsen"), lCloud, T("Float"), T("FloatCloud"), true, true, false, g),
             {"element In", "container InOut"}, {T("Float"), T("FloatCloud")}, 1, 0, 0, 0, K::Refuses},
            {"to elements",
             new SIMDScopeConverter(Id("refine"), lCloud, T("FloatCloud"), T("Float"), false, false, true, g),
             {"container In", "output Out"}, {T("FloatCloud"), T("Float")}, 1, 0, 0, 0, K::Refuses},
            {"get data", new GetDataOperator(Id("get"), "key", T("Int32"), g), {"result Out", "defaultvalue In"},
             {T("Int32"), T("Int32")}, 0, 0, 0, 0, K::Refuses},
            {"get data with default", new GetDataOperator(Id("getd"), "key", T("Int32"), g, lFloat),
             {"result Out", "defaultvalue In"}, {T("Int32"), T("Float")}, 0, 0, 0, 0, K::Refuses},
            {"set data", new SetDataOperator(Id("set"), "key", T("Float"), T("Bool"), g),
             {"result Out", "inputvalue In"}, {T("Bool"), T("Float")}, 1, 1, 0, 0, K::Refuses},
            {"get reference", new GetReferenceOperator(Id("ref"), T("Float"), T("FloatRef"), g),
             {"data In?", "output Out"}, {T("Float"), T("FloatRef")}, 1, 0, 0, 1, K::Refuses},
            {"get array pointer", new GetReferenceOperator(Id("arr"), T("WithFnPair"), T("WithFnList"), g),
             {"data In?", "output Out"}, {T("WithFnPair"), T("WithFnList")}, 1, 0, 0, 1, K::Refuses},
            {"init reference", new InitReferenceOperator(Id("init"), T("Floats"), g), {"output Out"}, {T("Floats")},
             1, 0, 0, 1, K::Refuses},
            {"if", new IfOperator(Id("if"), T("Bool"), lF0, T("Float"), g),
             {"condition In", "then In", "else In", "output Out"}, {T("Bool"), lF0, lF0, T("Float")}, 1, 0, 0, 0,
             K::Refuses},
            {"switch", new SwitchOperator(Id("switch"), T("Int32"), lF0, T("Float"), g),
             {"expression In", "output Out", "default In"}, {T("Int32"), T("Float"), lF0}, 1, 0, 0, 0, K::Refuses},
            {"serialize", new SerializeExecuteOperator(Id("serial"), lJob, T("DefaultExecute"), 2, g),
             {"output Out", "step_0 In", "step_1 In"}, {lJob, T("DefaultExecute"), T("DefaultExecute")}, 1, 0, 0, 0,
             K::Refuses},
            {"bind", new BindOperator(Id("bind"), lF0, g),
             {"compound In", "functor Out", "memberdata InOut?", "weaklyconstant InOut?", "debugdata Out?"},
             {lJob, lF0, lJob, lJob, lJob}, 1, 0, 0, 0, K::BindGuard},
        };
    }
};

// Checks that each constructor alone gives the ports in the expected order, with the right types
// and linked back to their operator. Code that reads ports by index depends on this order.
TEST_F(OperatorKinds, FixedPortsInOrder) {
    for (const KindCase& lCase : AllKinds()) {
        SCOPED_TRACE(lCase.mLabel);
        const Operator& lOperator = *lCase.mOperator;
        EXPECT_EQ(PortTexts(lOperator), lCase.mPorts);
        // Stops the test on a mismatch, because the loop below indexes the ports by the length of
        // mTypes.
        ASSERT_EQ(lOperator.GetPorts().size(), lCase.mTypes.size());
        for (std::size_t i = 0; i < lCase.mTypes.size(); ++i) {
            // Two undefined types might compare equal, so the expected type has to be defined for
            // the next check to mean anything.
            EXPECT_TRUE(lCase.mTypes[i].IsDefined()) << "port " << i;
            EXPECT_TRUE(lOperator.GetPorts()[i]->GetType() == lCase.mTypes[i]) << "port " << i;
            EXPECT_EQ(lOperator.GetPorts()[i]->GetOperator(), &lOperator);
        }
        // An operator is a datum of its graph, of the graph's type.
        EXPECT_EQ(lOperator.GetGraph(), G());
        EXPECT_TRUE(lOperator.GetType() == G()->GetType());
        EXPECT_FALSE(lOperator.IsInitOnly());
        EXPECT_FALSE(lOperator.IsTermOnly());
    }
}

TEST_F(OperatorKinds, Properties) {
    for (const KindCase& lCase : AllKinds()) {
        SCOPED_TRACE(lCase.mLabel);
        EXPECT_EQ(lCase.mOperator->IsDeterministic(), lCase.mDeterministic);
        EXPECT_EQ(lCase.mOperator->WritesExternal(), lCase.mWritesExternal);
        EXPECT_EQ(lCase.mOperator->IsRequired(), lCase.mRequired);
        // Being trivial does not follow from the other three flags: copy and if are both 1, 0, 0,
        // yet only copy is trivial.
        EXPECT_EQ(lCase.mOperator->IsTrivial(), lCase.mTrivial);
    }
}

// Each operator must pass exactly the class tests listed for it, so a kind that is mistaken for a
// neighbour fails as surely as one that is not recognised.
TEST_F(OperatorKinds, ClassIdentity) {
    const std::vector<std::vector<std::string>> lExpected = {
        {"CallSolverOperator"}, {"CallSolverOperator"}, {"CallSolverOperator", "GetResourceOperator"},
        {"CopyOperator"}, {"EvalFunctorOperator"}, {"EvalFunctorOperator", "ShareLocalParameterOperator"},
        {"ReinterpretFunctorOperator"}, {"SIMDScopeConverter"}, {"SIMDScopeConverter"}, {"GetDataOperator"},
        {"GetDataOperator"}, {"SetDataOperator"}, {"GetReferenceOperator"}, {"GetReferenceOperator"},
        {"InitReferenceOperator"}, {"IfOperator"}, {"SwitchOperator"}, {"SerializeExecuteOperator"},
        {"BindOperator"},
    };
    const std::vector<KindCase> lKinds = AllKinds();
    // Guards the indexing of lExpected when a row is added in one place only. It cannot notice two
    // rows in a different order.
    ASSERT_EQ(lKinds.size(), lExpected.size());
    for (std::size_t i = 0; i < lKinds.size(); ++i) {
        SCOPED_TRACE(lKinds[i].mLabel);
        EXPECT_EQ(ClassesOf(lKinds[i].mOperator), lExpected[i]);
        EXPECT_TRUE(IsA<Data>(lKinds[i].mOperator));
        // Graphs are data as well, so the Data test alone would not tell an operator from a graph.
        EXPECT_FALSE(IsA<Graph>(lKinds[i].mOperator));
    }
}

// Kinds with a fixed layout must refuse the virtual port changes and stay as they were, since
// their ports are found by position. A refused port also stays with the caller, which is why the
// unique_ptr gives it up only where the operator takes it.
TEST_F(OperatorKinds, VirtualPortChangesRefusedByFixedKinds) {
    for (const KindCase& lCase : AllKinds()) {
        SCOPED_TRACE(lCase.mLabel);
        Operator& lOperator = *lCase.mOperator;
        auto lPort = std::make_unique<OperatorInputPort>("extra", T("Float"));
        if (lCase.mPortChanges == KindCase::Accepts) {
            EXPECT_TRUE(lOperator.AddPort(lPort.release()));
            auto* const lFirst = new OperatorOutputPort("first", T("Float"));
            // Inserting at begin() puts the port before the existing ones, while AddPort put its
            // port at the end; the next two checks tell these apart.
            EXPECT_TRUE(lOperator.InsertPort(lOperator.GetPorts().begin(), lFirst));
            EXPECT_EQ(lOperator.GetPorts().front()->GetName(), "first");
            EXPECT_EQ(lOperator.GetPorts().back()->GetName(), "extra");
            // begin() is asked for again because the insertion may have made earlier iterators
            // invalid.
            lOperator.RemovePort(lOperator.GetPorts().begin());
            // With "first" removed, the old first port leads again. The solver rows had none, so
            // there the added "extra" is the first.
            EXPECT_EQ(PortTexts(lOperator).front(), lCase.mPorts.empty() ? "extra In" : lCase.mPorts.front());
            // lPort is empty after release(), so the checks below, which use it, must not run for
            // this row.
            continue;
        }
        // The port is only lent with get(): the call throws, and the unique_ptr still has to
        // delete it. "false" is the text of the failed condition.
        EXPECT_EQ(RuntimeErrorText([&] { lOperator.AddPort(lPort.get()); }), "false");
        EXPECT_EQ(RuntimeErrorText([&] { lOperator.InsertPort(lOperator.GetPorts().begin(), lPort.get()); }), "false");
        // The first port of a bind operator is its graph port, so removing begin() meets the guard
        // for that port and not the general refusal.
        const std::string lRemoveText =
            lCase.mPortChanges == KindCase::BindGuard ? "*portit != GetGraphPort()" : "false";
        EXPECT_EQ(RuntimeErrorText([&] { lOperator.RemovePort(lOperator.GetPorts().begin()); }), lRemoveText);
        EXPECT_EQ(lPort->GetOperator(), nullptr);
        EXPECT_EQ(PortTexts(lOperator), lCase.mPorts);
        // The non-virtual member adds the port whatever the kind.
        EXPECT_TRUE(lOperator.AppendPort(lPort.get()));
        // The operator holds the port now. release() gives up the test's ownership, without which
        // the port would be deleted twice.
        EXPECT_EQ(lOperator.GetPorts().back(), lPort.release());
        EXPECT_EQ(lOperator.GetPorts().back()->GetOperator(), &lOperator);
    }
}

// A clone repeats the layout and settings of its original, but not its place in the graph or its
// connections. Each of these is first given to the original, so that a clone that copied too much
// or too little differs.
TEST_F(OperatorKinds, ClonesHaveSamePortsNoConnectionsNoOwner) {
    // One datum serves every port of every kind, whatever the port's type. It only makes the
    // originals connected, so that empty ports on the clone prove something.
    Data* const lDatum = MakeData("d", "Float");
    for (const KindCase& lCase : AllKinds()) {
        SCOPED_TRACE(lCase.mLabel);
        Operator& lOperator = *lCase.mOperator;
        for (OperatorPort* lPort : lOperator.GetPorts())
            Link(lPort, lDatum);
        // New operators are not init-only, as FixedPortsInOrder checks, so only a real copy of the
        // flag makes the clone's check pass.
        lOperator.SetInitOnly(true);
        // The clone has no graph to hold it, so the unique_ptr is its only owner.
        const std::unique_ptr<Operator> lClone(lOperator.Clone());
        EXPECT_EQ(ClassesOf(lClone.get()), ClassesOf(&lOperator));
        EXPECT_EQ(lClone->GetGraph(), nullptr);
        EXPECT_TRUE(lClone->GetName() == lOperator.GetName());
        EXPECT_TRUE(lClone->GetType() == lOperator.GetType());
        EXPECT_TRUE(lClone->IsInitOnly());
        EXPECT_EQ(lClone->GetScopeChange(), lOperator.GetScopeChange());
        EXPECT_EQ(PortTexts(*lClone), lCase.mPorts);
        for (std::size_t i = 0; i < lCase.mTypes.size(); ++i) {
            const OperatorPort* lPort = lClone->GetPorts()[i];
            EXPECT_TRUE(lPort->GetType() == lCase.mTypes[i]);
            EXPECT_TRUE(lPort->empty());
            EXPECT_EQ(lPort->GetOperator(), lClone.get());
            // The clone needs port objects of its own: shared ones would be deleted by both
            // operators and point back to only one of them.
            EXPECT_NE(lPort, lOperator.GetPorts()[i]);
        }
        EXPECT_EQ(lClone->IsDeterministic(), lCase.mDeterministic);
        EXPECT_EQ(lClone->WritesExternal(), lCase.mWritesExternal);
        EXPECT_EQ(lClone->IsRequired(), lCase.mRequired);
    }
}

} // namespace
