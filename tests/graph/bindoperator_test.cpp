// Tests of bind operators: binding bookkeeping, precondition ports, bound graphs, memory ports, clones.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "opkindsfixture.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graphdatainstance.h"

namespace {

using namespace opkindstest;
using coretypetest::RuntimeErrorText;

// These tests drive a bind operator whose port list has three zones in a fixed order: the five
// ports named here, then the precondition ports, then the bindings. The first binding index is
// therefore 5 plus the number of preconditions, and the result binding is an index counted from
// there, which must follow its port through inserts and removals. The tests check these numbers
// after each change, then the bound graph, the replacement of the functor port, the memory ports
// and clones. Many use literal port positions, so a new fixed port would shift them.
const std::vector<std::string> kFixedPorts = {"compound", "functor", "memberdata", "weaklyconstant", "debugdata"};

// Gives each test a new bind operator in the fixture's graph, with a functor type that returns
// Float and takes no parameters.
class BindOperators : public OpKindsFixture {
protected:
    void SetUp() override {
        OpKindsFixture::SetUp();
        mFunctorType = T("Float").MakeFunctorTypeNoParameters().GetType();
        mBind = new BindOperator(Id("bind"), mFunctorType, G());
    }

    // The port names after the fixed ones.
    std::vector<std::string> VariablePorts() const {
        // Skipping five names relies on the fixed ports being present; with fewer ports the range
        // would be invalid.
        const std::vector<std::string> lNames = PortNames(*mBind);
        return std::vector<std::string>(lNames.begin() + 5, lNames.end());
    }

    Operator::PortPosition Binding(std::uint64_t in_uIndex) const {
        return mBind->GetPorts().begin() + static_cast<std::ptrdiff_t>(mBind->GetFirstBindingIndex() + in_uIndex);
    }

    Type mFunctorType;
    BindOperator* mBind = nullptr;
};

TEST_F(BindOperators, NewBindOperator) {
    EXPECT_EQ(PortTexts(*mBind), (std::vector<std::string>{"compound In", "functor Out", "memberdata InOut?",
                                                          "weaklyconstant InOut?", "debugdata Out?"}));
    EXPECT_TRUE(mBind->GetGraphPort()->GetType() == G()->GetType());
    EXPECT_TRUE(mBind->GetTargetFunctorPort()->GetType() == mFunctorType);
    EXPECT_EQ(mBind->GetGraphPort(), mBind->GetPorts()[0]);
    EXPECT_EQ(mBind->GetTargetFunctorPort(), mBind->GetPorts()[1]);
    EXPECT_EQ(mBind->GetFirstBindingIndex(), 5u);
    EXPECT_EQ(mBind->GetNbBindings(), 0u);
    EXPECT_EQ(mBind->GetPreconditionCount(), 0u);
    // Without bindings, the end of the bindings coincides with the end of all ports, since they
    // form the last zone.
    EXPECT_TRUE(mBind->GetBindings_end() == mBind->GetPorts().end());
    EXPECT_FALSE(mBind->HasResultBinding());
    EXPECT_EQ(mBind->GetResultBinding(), BindOperator::kNoResultBinding);
    EXPECT_TRUE(mBind->GetResultPath().IsEmpty());
    EXPECT_FALSE(mBind->IsCallFlagSet());
    EXPECT_FALSE(mBind->IsControllerFlagSet());
    EXPECT_FALSE(mBind->IsGeneratorFlagSet());
    EXPECT_EQ(mBind->GetBoundGraph(), nullptr);
}

// Each step acts on the operator and answers a text; the state after it is checked in full.
TEST_F(BindOperators, BindingBookkeeping) {
    Data* const lD1 = MakeData("d1", "Float");
    Data* const lD2 = MakeData("d2", "Vec2");
    const TypePath lX = P("Vec2", "x");
    auto Bool = [](bool in_b) { return std::string(in_b ? "true" : "false"); };
    auto Append = [&](const char* in_pName) {
        return Bool(mBind->AppendPort(new OperatorInputPort(in_pName, T("Float"))));
    };
    // Takes an index into the whole port list, so the steps can also aim at the fixed and
    // precondition zones, where inserting must be refused.
    auto InsertAtPort = [&](std::uint64_t in_uPort, const char* in_pName) {
        auto lPort = std::make_unique<OperatorInputPort>(in_pName, T("Float"));
        mBind->InsertBindingPort(mBind->GetPorts().begin() + static_cast<std::ptrdiff_t>(in_uPort), lPort.get());
        // Ownership is given up only after the insert has returned. When the insert is refused by
        // an error, the unique_ptr still frees the port.
        lPort.release();
        return std::string("done");
    };
    // Turns a binding index into a port index. With two preconditions the first binding is port 7,
    // so binding 3 is port 10.
    auto InsertAt = [&](std::uint64_t in_uBinding, const char* in_pName) {
        return InsertAtPort(mBind->GetFirstBindingIndex() + in_uBinding, in_pName);
    };
    // Also counts from the first port of the operator, so the number of a given binding drops by
    // one whenever a precondition goes: binding 2 is port 9 with two preconditions and port 8 with
    // one.
    auto RemoveAt = [&](std::uint64_t in_uPort) {
        mBind->RemovePort(mBind->GetPorts().begin() + static_cast<std::ptrdiff_t>(in_uPort));
        return std::string("done");
    };
    auto SetResult = [&](std::uint64_t in_uBinding) {
        mBind->SetResultBinding(in_uBinding, lX);
        return std::string("done");
    };
    // Runs an action that must fail and answers the text of the failed check, so refused steps fit
    // the same table as the others.
    auto Refused = [](const std::function<std::string()>& in_action) {
        return RuntimeErrorText([&] { in_action(); });
    };
    // The rows build on each other: each starts from the ports and result left by the row before,
    // so a row can't be moved or dropped without recomputing those after it.
    struct Step {
        const char* mLabel;
        std::function<std::string()> mAction;
        std::string mAnswer;
        // Signed so that -1 can stand for no result. The loop casts it to the unsigned type, where
        // it becomes the largest value.
        std::int64_t mResult; // -1 for none
        std::string mResultPath;
        std::uint64_t mPreconditions;
        std::vector<std::string> mPorts; // after the fixed ports
    };
    using V = std::vector<std::string>;
    // The state after the last insert, with the result b1 at binding 3. The refused rows expect it
    // again, which shows that a failed insert or removal changes nothing.
    const V lFive = {"_precondition", "_precondition", "n0", "b0", "n2", "b1", "n1", "b2"};
    // How inserts move the result: it starts at binding 1, an insert at 0 shifts it to 2, an
    // insert at 3 lies behind it and leaves 2, and an insert at 2, its own place, pushes it to 3.
    // So an insert at or before the result raises the index, and the result stays with b1.
    const Step lSteps[] = {
        {"precondition d1", [&] { return Bool(mBind->AddPreconditionPort(lD1)); }, "true", -1, "", 1,
         V{"_precondition"}},
        {"three bindings", [&] {
             // Separate statements keep the order of the appends. In a single sum the compiler
             // could evaluate the calls in another order, and the bindings would no longer be b0,
             // b1, b2.
             std::string lAnswers = Append("b0");
             lAnswers += Append("b1");
             return lAnswers + Append("b2");
         }, "truetruetrue", -1, "", 1,
         V{"_precondition", "b0", "b1", "b2"}},
        {"precondition d2 goes before the bindings", [&] { return Bool(mBind->AddPreconditionPort(lD2)); }, "true", -1,
         "", 2, V{"_precondition", "_precondition", "b0", "b1", "b2"}},
        {"d1 again", [&] { return Bool(mBind->AddPreconditionPort(lD1)); }, "false", -1, "", 2,
         V{"_precondition", "_precondition", "b0", "b1", "b2"}},
        {"result at b1", [&] { return SetResult(1); }, "done", 1, "x", 2,
         V{"_precondition", "_precondition", "b0", "b1", "b2"}},
        {"insert before binding 0", [&] { return InsertAt(0, "n0"); }, "done", 2, "x", 2,
         V{"_precondition", "_precondition", "n0", "b0", "b1", "b2"}},
        {"insert after the result", [&] { return InsertAt(3, "n1"); }, "done", 2, "x", 2,
         V{"_precondition", "_precondition", "n0", "b0", "b1", "n1", "b2"}},
        {"insert at the result's place", [&] { return InsertAt(2, "n2"); }, "done", 3, "x", 2, lFive},
        {"insert among the preconditions", [&] { return Refused([&] { return InsertAtPort(6, "bad"); }); },
         "idx >= GetFirstBindingIndex()", 3, "x", 2, lFive},
        {"insert among the fixed ports", [&] { return Refused([&] { return InsertAtPort(3, "bad"); }); },
         "idx >= GetFirstBindingIndex()", 3, "x", 2, lFive},
        {"remove compound", [&] { return Refused([&] { return RemoveAt(0); }); }, "*portit != GetGraphPort()", 3, "x",
         2, lFive},
        {"remove functor", [&] { return Refused([&] { return RemoveAt(1); }); }, "*portit != GetTargetFunctorPort()",
         3, "x", 2, lFive},
        {"remove a memory port", [&] {
             // The three memory ports share one check on the index, unlike the compound and
             // functor ports, which are compared by pointer. The answers are joined, so one row
             // shows that each of the three refuses.
             std::string lAnswers = Refused([&] { return RemoveAt(2); });
             lAnswers += Refused([&] { return RemoveAt(3); });
             return lAnswers + Refused([&] { return RemoveAt(4); });
         },
         "idx >= 5idx >= 5idx >= 5", 3, "x", 2, lFive},
        {"remove binding 0", [&] { return RemoveAt(7); }, "done", 2, "x", 2,
         V{"_precondition", "_precondition", "b0", "n2", "b1", "n1", "b2"}},
        {"remove the precondition of d1", [&] { return Bool(mBind->RemovePrecondition(lD1)); }, "true", 2, "x", 1,
         V{"_precondition", "b0", "n2", "b1", "n1", "b2"}},
        {"d1 has none left", [&] { return Bool(mBind->RemovePrecondition(lD1)); }, "false", 2, "x", 1,
         V{"_precondition", "b0", "n2", "b1", "n1", "b2"}},
        {"remove a binding after the result", [&] { return RemoveAt(9); }, "done", 2, "x", 1,
         V{"_precondition", "b0", "n2", "b1", "b2"}},
        {"remove the result binding", [&] { return RemoveAt(8); }, "done", -1, "", 1,
         V{"_precondition", "b0", "n2", "b2"}},
        {"result at b2", [&] { return SetResult(2); }, "done", 2, "x", 1, V{"_precondition", "b0", "n2", "b2"}},
        {"remove the last precondition port", [&] { return RemoveAt(5); }, "done", 2, "x", 0, V{"b0", "n2", "b2"}},
        {"no precondition of d2 left", [&] { return Bool(mBind->RemovePrecondition(lD2)); }, "false", 2, "x", 0,
         V{"b0", "n2", "b2"}},
    };
    // How removals move the result: port 7 is binding 0, so the index falls from 3 to 2. Removing
    // a precondition leaves it at 2, because it counts from the first binding. Port 9 is then n1,
    // behind the result, and changes nothing; port 8 is b1 itself, which clears both the index and
    // the path.
    for (const Step& lStep : lSteps) {
        SCOPED_TRACE(lStep.mLabel);
        EXPECT_EQ(lStep.mAction(), lStep.mAnswer);
        std::vector<std::string> lFixed = PortNames(*mBind);
        // Cuts the list to the fixed ports, whose names and order must survive each step,
        // including the refused removals.
        lFixed.resize(5);
        EXPECT_EQ(lFixed, kFixedPorts);
        EXPECT_EQ(VariablePorts(), lStep.mPorts);
        EXPECT_EQ(mBind->GetPreconditionCount(), lStep.mPreconditions);
        EXPECT_EQ(mBind->GetFirstBindingIndex(), 5 + lStep.mPreconditions);
        // The expected list holds preconditions and bindings together, so the bindings are what is
        // left after taking off the preconditions.
        EXPECT_EQ(mBind->GetNbBindings(), lStep.mPorts.size() - lStep.mPreconditions);
        EXPECT_EQ(mBind->HasResultBinding(), lStep.mResult >= 0);
        EXPECT_EQ(mBind->GetResultBinding(), static_cast<std::uint64_t>(lStep.mResult));
        EXPECT_EQ(mBind->GetResultPath().ToString(), lStep.mResultPath);
        EXPECT_TRUE(mBind->IsComplete());
    }
    // RemovePrecondition deleted d1's connection; removing d2's port left its connection on d2,
    // detached at the operator's end.
    EXPECT_EQ(Connectors(lD1), "");
    EXPECT_EQ(Connectors(lD2), "~@*");
}

TEST_F(BindOperators, PreconditionPortsConnectAtTheRoot) {
    Data* const lD = MakeData("d", "Vec2");
    // An assertion that stops the test, because the next line reads port 5, which exists only once
    // the precondition has been added.
    ASSERT_TRUE(mBind->AddPreconditionPort(lD));
    const OperatorPort* const lPort = mBind->GetPorts()[5];
    EXPECT_EQ(PortText(lPort), "_precondition In");
    // The port takes its type from the datum it is made for, not from the functor type.
    EXPECT_TRUE(lPort->GetType() == T("Vec2"));
    EXPECT_EQ(lPort->GetConnectedData(), lD);
    EXPECT_EQ(Connectors(lD), "bind._precondition@*");
    // Null is handled differently on the two sides: adding it is an error, removing it just finds
    // nothing and answers false. Neither changes the count.
    EXPECT_EQ(RuntimeErrorText([&] { mBind->AddPreconditionPort(nullptr); }), "in_pData != nullptr");
    EXPECT_FALSE(mBind->RemovePrecondition(nullptr));
    EXPECT_EQ(mBind->GetPreconditionCount(), 1u);
}

TEST_F(BindOperators, BoundGraph) {
    Graph* const lCompound = new Graph(Id("compound"), G());
    auto* const lRef = new ExternalDataReference(Id("ref"), lCompound, G());
    auto* const lRefRef = new ExternalDataReference(Id("refref"), lRef, G());
    Data* const lPlain = MakeData("plain", "Float");
    auto* const lRefPlain = new ExternalDataReference(Id("refplain"), lPlain, G());
    // A compound is found directly or through one or two references. A datum that isn't a graph
    // gives null, also behind a reference.
    const std::vector<std::pair<Data*, Graph*>> lCases = {
        {lCompound, lCompound}, {lRef, lCompound}, {lRefRef, lCompound}, {lPlain, nullptr}, {lRefPlain, nullptr}};
    for (const auto& [lDatum, lExpected] : lCases) {
        Connection* const lConnection = Link(mBind->GetGraphPort(), lDatum);
        EXPECT_EQ(mBind->GetBoundGraph(), lExpected);
        // The connection is taken off both ends before it is deleted, which leaves the compound
        // port free for the next datum in the list.
        Connection::Disconnect(lConnection);
        delete lConnection;
    }
    EXPECT_EQ(mBind->GetBoundGraph(), nullptr);

    Link(mBind->GetGraphPort(), lCompound);
    // With the controller flag set, asking for the bound graph is an error even though a compound
    // is connected. Clearing the flag gives the same compound again, so the flag doesn't touch the
    // connection.
    mBind->SetControllerFlag(true);
    EXPECT_EQ(RuntimeErrorText([&] { mBind->GetBoundGraph(); }), "!IsControllerFlagSet()");
    mBind->SetControllerFlag(false);
    EXPECT_EQ(mBind->GetBoundGraph(), lCompound);
}

TEST_F(BindOperators, ResetTargetFunctorPort) {
    const Type lOther = T("Int32").MakeFunctorTypeNoParameters().GetType();
    Data* const lFunctor = MakeData("f", "Float");
    Connection* const lConnection = Link(mBind->GetTargetFunctorPort(), lFunctor);
    // The functor port can be replaced only while nothing is connected to it. The refused call
    // must leave the old type in place.
    EXPECT_EQ(RuntimeErrorText([&] { mBind->ResetTargetFunctorPort(lOther); }), "GetTargetFunctorPort()->empty()");
    EXPECT_TRUE(mBind->GetTargetFunctorPort()->GetType() == mFunctorType);
    Connection::Disconnect(lConnection);
    delete lConnection;

    EXPECT_TRUE(mBind->ResetTargetFunctorPort(lOther));
    // The new port sits at the old position under the same name, so the order of the fixed ports
    // holds. Its type is the new one, and it must point back to this operator.
    EXPECT_EQ(PortNames(*mBind), kFixedPorts);
    EXPECT_EQ(PortText(mBind->GetTargetFunctorPort()), "functor Out");
    EXPECT_TRUE(mBind->GetTargetFunctorPort()->GetType() == lOther);
    EXPECT_EQ(mBind->GetTargetFunctorPort()->GetOperator(), mBind);
}

TEST_F(BindOperators, MemoryPortsTakeGraphInstances) {
    Graph* const lCompound = new Graph(Id("compound"), G());
    // Listed in the order of the ports memberdata, weaklyconstant and debugdata at positions 2 to
    // 4; the loop pairs them by index, so both orders must stay in step.
    const EGraphMemoryKind lKinds[] = {EGraphMemoryKind_MemberData, EGraphMemoryKind_WeaklyConstant,
                                       EGraphMemoryKind_DebugData};
    for (std::size_t i = 0; i < 3; ++i) {
        auto* const lInstance = new GraphDataInstance(Id("mem"), lCompound, lKinds[i], G());
        Link(mBind->GetPorts()[2 + i], lInstance);
        // After linking, the port has the type of the graph instance connected to it.
        EXPECT_TRUE(mBind->GetPorts()[2 + i]->GetType() == lInstance->GetType());
    }
    Link(mBind->GetGraphPort(), lCompound);
    EXPECT_TRUE(mBind->IsComplete());
    EXPECT_EQ(mBind->GetBoundGraph(), lCompound);
    // Connected memory ports are still fixed ports and don't count as bindings.
    EXPECT_EQ(mBind->GetNbBindings(), 0u);
}

TEST_F(BindOperators, CloneKeepsBookkeeping) {
    Data* const lD = MakeData("d", "Float");
    mBind->AddPreconditionPort(lD);
    mBind->AppendPort(new OperatorInputPort("b0", T("Float")));
    mBind->AppendPort(new OperatorInputPort("b1", T("Vec2")));
    // With one precondition the bindings start at port 6, so binding 1 is b1 at port 7.
    mBind->SetResultBinding(1, P("Vec2", "y"));
    mBind->SetCallFlag(true);
    // Call and generator are set and controller is left clear, so a clone that mixed up the flags
    // would fail below.
    mBind->SetGeneratorFlag(true);
    const std::unique_ptr<BindOperator> lClone(mBind->Clone());
    EXPECT_EQ(PortTexts(*lClone), PortTexts(*mBind));
    EXPECT_EQ(lClone->GetPreconditionCount(), 1u);
    EXPECT_EQ(lClone->GetFirstBindingIndex(), 6u);
    EXPECT_EQ(lClone->GetNbBindings(), 2u);
    EXPECT_EQ(lClone->GetResultBinding(), 1u);
    EXPECT_EQ(lClone->GetResultPath().ToString(), "y");
    EXPECT_TRUE(lClone->IsCallFlagSet());
    EXPECT_FALSE(lClone->IsControllerFlagSet());
    EXPECT_TRUE(lClone->IsGeneratorFlagSet());
    // The clone copies the precondition port and its count but not the connection: its port 5 is
    // empty, and the datum still has just the original's connection.
    EXPECT_TRUE(lClone->GetPorts()[5]->empty());
    EXPECT_EQ(lD->size(), 1u);
    // The clone's bookkeeping is its own.
    lClone->RemovePort(lClone->GetPorts().begin() + 7);
    // Port 7 of the clone was its result binding, so removing it clears the clone's result, while
    // the original keeps binding 1.
    EXPECT_FALSE(lClone->HasResultBinding());
    EXPECT_EQ(mBind->GetResultBinding(), 1u);
}

} // namespace
