// Tests of the call-group phase: cutting operators into slices, pruning, processing and fetches.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/callsolveroperator.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "transform/callgroupstepsfixture.h"

namespace {

using namespace preconditiontest;
using graphtest::Connectors;


// A conditional pulled member by member becomes one conditional per member, named after it, each
// reading the whole condition and its own member of the branches and the output; the pull
// records of its branches move to the slices, and its entries leave the resource map.
TEST_F(CallGroupSteps, AnIfPulledByMemberIsCutIntoSlices) {
    core::Data* lCondition = InputOf("c", "SAB");
    core::Data* lThen = Made("t", T("Vec2"));
    core::Data* lElse = Made("e", T("Vec2"));
    auto* lIf = new core::IfOperator(graphtest::Id("if"), T("SAB"), FunctorReturning("Vec2"), T("Vec2"), G());
    link(lIf, "condition", lCondition);
    link(lIf, "then", lThen);
    link(lIf, "else", lElse);
    core::Data* lOut = OutputOf("out", "Vec2");
    link(lIf, "output", lOut);
    core::CallGroup* lRoot = Group("root");
    core::CallGroup* lX = Group("gx", {lRoot});
    core::CallGroup* lY = Group("gy", {lRoot});
    mPulls->mOperatorsToSplit.emplace(lIf, Layout("Vec2", {{"x", lX}, {"y", lY}}));
    core::ResourceDependency* lRecord = Groups().AddResourceDependency(
        lIf->GetPorts()[1], FunctorReturning("Float").GetAsFunctor(), P("Vec2", "y"), P("Vec2", "y"), nullptr,
        core::TypePath::kRootPath, 7);
    for (const core::OperatorPort* lPort : lIf->GetPorts())
        mResources->mPortResourceDependencies.emplace(lPort, core::ResourceDependencyMask(lPort->GetType(), true, {}));
    mResources->mPortResourceDependencies.emplace(lThen, core::ResourceDependencyMask(T("Vec2"), true, {}));

    EXPECT_EQ(Build(), 0);

    EXPECT_EQ(Op("if"), nullptr);
    EXPECT_EQ(Members(lX), "ifx");
    EXPECT_EQ(Members(lY), "ify");
    EXPECT_EQ(Connectors(lCondition), "ify.condition@* | ifx.condition@*");
    EXPECT_EQ(Connectors(lThen), "maket.out@* | ify.then@y | ifx.then@x");
    EXPECT_EQ(Connectors(lElse), "makee.out@* | ify.else@y | ifx.else@x");
    EXPECT_EQ(Connectors(lOut), "ify.output@y | ifx.output@x");
    ASSERT_NE(Op("ifx"), nullptr);
    EXPECT_EQ(Op("ifx")->GetPorts()[3]->GetType().GetName(), "Float");
    EXPECT_EQ(lRecord->mPort, Op("ify")->GetPorts()[1]);
    EXPECT_TRUE(lRecord->mPortPath.IsEmpty());
    EXPECT_EQ(mResources->mPortResourceDependencies.size(), 1u);
    EXPECT_FALSE(Groups().IsOperatorIndexValid());
    EXPECT_TRUE(mPulls->mOperatorsToSplit.empty());
}

// A functor evaluation whose value needs only %t keeps only that parameter: its slice has one
// argument port, connected where the evaluation's was; the parameter group of %t follows it.
TEST_F(CallGroupSteps, AnEvaluationSliceKeepsOnlyTheParametersItNeeds) {
    const core::Type lFunctor = FunctorReturning("Float", {"t", "u"});
    core::Data* lFunction = Made("fn", lFunctor);
    core::Data* lT = Made("at", T("Float"));
    core::Data* lU = Made("au", T("Float"));
    auto* lEval = new core::EvalFunctorOperator(graphtest::Id("e"), lFunctor.GetAsFunctor(), T("Float"), G());
    link(lEval, "functor", lFunction);
    link(lEval, "%t", lT);
    link(lEval, "%u", lU);
    link(lEval, "output", OutputOf("out", "Float"));
    core::CallGroup* lRoot = Group("root");
    core::CallGroup* lParameterGroup = Group("ht", {lRoot});
    lParameterGroup->SetParamPort(lEval->GetPorts()[2]);
    mPulls->mOperatorsToSplit.emplace(lEval, Layout("Float", {{"*", lRoot}}));
    mResources->mPortResourceDependencies.emplace(lEval->GetPorts()[0],
                                                  core::ResourceDependencyMask(lFunctor, true, {Set({"%t"})}));

    EXPECT_EQ(Build(), 0);

    core::Operator* lSlice = Op("e");
    ASSERT_NE(lSlice, nullptr);
    EXPECT_NE(lSlice, lEval);
    EXPECT_EQ(PortNames(lSlice), "functor output %t");
    EXPECT_EQ(lSlice->GetPorts()[0]->GetType().GetAsFunctor().GetParameterCount(), 1u);
    EXPECT_EQ(Connectors(lT), "makeat.out@* | e.%t@*");
    EXPECT_EQ(Connectors(lU), "makeau.out@*");
    EXPECT_EQ(lParameterGroup->GetParamPort(), lSlice->GetPorts()[2]);
    EXPECT_EQ(Members(lRoot), "e");
}

// A parameter group whose port no slice has would keep pointing into the deleted operator.
TEST_F(CallGroupSteps, AParameterGroupThatNoSliceTakesIsAnInternalError) {
    const core::Type lFunctor = FunctorReturning("Float", {"t", "u"});
    auto* lEval = new core::EvalFunctorOperator(graphtest::Id("e"), lFunctor.GetAsFunctor(), T("Float"), G());
    link(lEval, "functor", Made("fn", lFunctor));
    link(lEval, "%t", Made("at", T("Float")));
    link(lEval, "%u", Made("au", T("Float")));
    link(lEval, "output", OutputOf("out", "Float"));
    core::CallGroup* lRoot = Group("root");
    Group("hu", {lRoot})->SetParamPort(lEval->GetPorts()[3]);
    mPulls->mOperatorsToSplit.emplace(lEval, Layout("Float", {{"*", lRoot}}));
    mResources->mPortResourceDependencies.emplace(lEval->GetPorts()[0],
                                                  core::ResourceDependencyMask(lFunctor, true, {Set({"%t"})}));
    std::string lMessage;
    try {
        Build();
    } catch (const quill::compiler::InternalError& lError) {
        lMessage = lError.GetMessage() + " @ " + static_cast<const std::string&>(lError.GetDataID().GetPostfix());
    }
    EXPECT_EQ(lMessage, "A parameter group's port belongs to an operator cut into slices. @ hu");
}

// Two evaluations that both have pull records are cut in one step: every record names a slice's
// port, and the operator index forgets both operators before they go (the sanitizer build sees
// any later read of them).
TEST_F(CallGroupSteps, TwoEvaluationsWithRecordsAreCutAndTheirRecordsFollow) {
    const core::Type lFunctor = FunctorReturning("Vec2", {"t"});
    core::CallGroup* lRoot = Group("root");
    core::CallGroup* lX = Group("gx", {lRoot});
    core::CallGroup* lY = Group("gy", {lRoot});
    std::vector<core::ResourceDependency*> lRecords;
    for (const char* lName : {"e1", "e2"}) {
        auto* lEval = new core::EvalFunctorOperator(graphtest::Id(lName), lFunctor.GetAsFunctor(), T("Vec2"), G());
        link(lEval, "functor", Made("fn", lFunctor));
        link(lEval, "%t", Made("a", T("Float")));
        link(lEval, "output", OutputOf("out", "Vec2"));
        mPulls->mOperatorsToSplit.emplace(lEval, Layout("Vec2", {{"x", lX}, {"y", lY}}));
        mResources->mPortResourceDependencies.emplace(lEval->GetPorts()[0],
                                                      core::ResourceDependencyMask(lFunctor, true, {Set({"%t"})}));
        for (const char* lPath : {"x", "y"})
            lRecords.push_back(Groups().AddResourceDependency(lEval->GetPorts()[0], lFunctor.GetAsFunctor(),
                                                              P("Vec2", lPath), P("Vec2", lPath), nullptr,
                                                              core::TypePath::kRootPath, lRecords.size() + 1));
    }

    EXPECT_EQ(Build(), 0);

    EXPECT_EQ(Members(lX), "e1x e2x");
    EXPECT_EQ(Members(lY), "e1y e2y");
    const std::vector<std::string> lExpected = {"e1x", "e1y", "e2x", "e2y"};
    for (std::size_t i = 0; i < lRecords.size(); ++i) {
        ASSERT_NE(Op(lExpected[i]), nullptr) << lExpected[i];
        EXPECT_EQ(lRecords[i]->mPort, Op(lExpected[i])->GetPorts()[0]) << lExpected[i];
        // The resources are the slice's functor's parameters.
        EXPECT_EQ(lRecords[i]->mResources.size(), 1u);
    }
    EXPECT_TRUE(mResources->mPortResourceDependencies.empty());
}

// Without cases, the slices of a switch have only the expression, output and default ports.
TEST_F(CallGroupSteps, ASwitchWithoutCasesIsCutIntoSlicesWithoutCases) {
    auto* lSwitch = new core::SwitchOperator(graphtest::Id("sw"), T("Int32"), FunctorReturning("Vec2"), T("Vec2"), G());
    core::Data* lExpression = InputOf("k", "Int32");
    link(lSwitch, "expression", lExpression);
    core::Data* lDefault = Made("d", T("Vec2"));
    link(lSwitch, "default", lDefault);
    link(lSwitch, "output", OutputOf("out", "Vec2"));
    core::CallGroup* lRoot = Group("root");
    core::CallGroup* lX = Group("gx", {lRoot});
    core::CallGroup* lY = Group("gy", {lRoot});
    mPulls->mOperatorsToSplit.emplace(lSwitch, Layout("Vec2", {{"x", lX}, {"y", lY}}));

    EXPECT_EQ(Build(), 0);

    ASSERT_NE(Op("swx"), nullptr);
    EXPECT_EQ(PortNames(Op("swx")), "expression output default");
    EXPECT_EQ(PortNames(Op("swy")), "expression output default");
    EXPECT_EQ(Connectors(lExpression), "swy.expression@* | swx.expression@*");
    EXPECT_EQ(Connectors(lDefault), "maked.out@* | swy.default@y | swx.default@x");
    EXPECT_EQ(Members(lX), "swx");
}

// A copy pulled member by member whose slices can all be forwarded leaves no operator behind:
// the readers of its target read the source.
TEST_F(CallGroupSteps, ACopyWhoseSlicesAllForwardDisappears) {
    core::Data* lSource = Made("s", T("Vec2"));
    core::Data* lTarget = Value("t", T("Vec2"));
    auto* lCopy = new core::CopyOperator(graphtest::Id("cp"), T("Vec2"), G());
    link(lCopy, "read", lSource);
    link(lCopy, "write", lTarget);
    for (const char* lMember : {"x", "y"}) {
        graphtest::TestOperator* lReader = MakeOperator((std::string("r") + lMember).c_str(), {graphtest::In("in", "Float")});
        lReader->mRequired = true;
        link(lReader, "in", lTarget, lMember);
    }
    core::CallGroup* lRoot = Group("root");
    mPulls->mOperatorsToSplit.emplace(lCopy, Layout("Vec2", {{"x", Group("gx", {lRoot})}, {"y", Group("gy", {lRoot})}}));

    EXPECT_EQ(Build(), 0);

    EXPECT_EQ(OperatorTags(), "makes rx ry");
    // Each slice went right after the copy's connector: they stand in reverse path order.
    EXPECT_EQ(Connectors(lSource), "makes.out@* | ry.in@y | rx.in@x");
    EXPECT_EQ(Connectors(lTarget), "");
}

TEST_F(CallGroupSteps, BrokenInputsRaise) {
    struct Case {
        const char* mName;
        std::function<void()> mMake;
        std::string mError;
    };
    const std::vector<Case> lCases = {
        {"an operator of another kind", [this] {
             graphtest::TestOperator* lOperator = MakeOperator("o", {graphtest::Out("out", "Vec2")});
             mPulls->mOperatorsToSplit.emplace(lOperator, Layout("Vec2", {{"x", Group("root")}}));
         }, "std: false"},
        {"a path pulled by two groups", [this] {
             auto* lCopy = new core::CopyOperator(graphtest::Id("cp"), T("Vec2"), G());
             link(lCopy, "read", Made("s", T("Vec2")));
             link(lCopy, "write", OutputOf("out", "Vec2"));
             core::CallGroupsMask lLayout(T("Vec2"));
             core::GroupSet lBoth = Groups().MakeGroupSet(Group("a"));
             lBoth.Merge(Groups().MakeGroupSet(Group("b")));
             lLayout.Add(P("Vec2", "x"), core::SCallGroupsSetLayoutItem{lBoth});
             mPulls->mOperatorsToSplit.emplace(lCopy, lLayout);
         }, "std: rCallGroup.mCallGroups.size() == 1"},
        {"a copy read twice", [this] {
             auto* lCopy = new core::CopyOperator(graphtest::Id("cp"), T("Vec2"), G());
             link(lCopy, "read", Made("s", T("Vec2")));
             link(lCopy, "read", Made("s2", T("Vec2")));
             link(lCopy, "write", OutputOf("out", "Vec2"));
             mPulls->mOperatorsToSplit.emplace(lCopy, Layout("Vec2", {{"x", Group("root")}}));
         }, "internal:  @ cp"},
        {"a switch case without connection", [this] {
             auto* lSwitch =
                 new core::SwitchOperator(graphtest::Id("sw"), T("Int32"), FunctorReturning("Vec2"), T("Vec2"), G());
             lSwitch->AddCasePort(4);
             link(lSwitch, "expression", InputOf("k", "Int32"));
             link(lSwitch, "default", Made("d", T("Vec2")));
             link(lSwitch, "output", OutputOf("out", "Vec2"));
             mPulls->mOperatorsToSplit.emplace(lSwitch, Layout("Vec2", {{"x", Group("root")}}));
         }, "std: pSwitchOp->GetCasePort( i )->size() == 1"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        TearDown();
        SetUp();
        lCase.mMake();
        std::string lError = "none";
        try {
            Build();
        } catch (const std::runtime_error& lException) {
            lError = std::string("std: ") + lException.what();
        } catch (const quill::compiler::InternalError& lException) {
            lError = "internal: " + lException.GetMessage() + " @ " +
                     static_cast<const std::string&>(lException.GetDataID().GetPostfix());
        }
        EXPECT_EQ(lError, lCase.mError);
    }
}

// Nothing to cut: the step changes nothing and leaves no operator index.
TEST_F(CallGroupSteps, NothingToCutChangesNothing) {
    Plain("p", {InputOf("in", "Float")}, OutputOf("out", "Float"));
    Group("root");
    const std::string lBefore = graphtest::Snapshot(*G());
    EXPECT_EQ(Build(), 0);
    EXPECT_EQ(graphtest::Snapshot(*G()), lBefore);
    EXPECT_FALSE(Groups().IsOperatorIndexValid());
}

// Operators that no group pulls go; a termination call stays only while another operator writes
// its datum, and the removals repeat until none happens.
TEST_F(CallGroupSteps, PruningDeletesWhatNoGroupPulls) {
    core::CallGroup* lRoot = Group("root");
    const auto lTermCall = [this](const char* in_pName, core::OperatorPort* in_pPort, core::Data* in_pData) {
        auto* lCall = new core::CallSolverOperator(graphtest::Id(in_pName), true, false, false, "f", "", G());
        lCall->AddPort(in_pPort);
        lCall->SetTermOnly(true);
        link(lCall, in_pPort->GetName(), in_pData);
        return lCall;
    };
    // Pulled: stays.
    core::Data* lWritten = Value("d", T("Float"));
    lRoot->AddOperator(Plain("writer", {}, lWritten));
    lTermCall("kept", new core::OperatorInputOutputPort("io", T("Float")), lWritten);
    // Read by nobody: goes.
    Plain("unread", {InputOf("in", "Float")}, Value("u", T("Float")));
    // Only its own port writes the datum: goes.
    lTermCall("alone", new core::OperatorInputOutputPort("io", T("Float")), Value("a", T("Float")));
    // The reader is kept by the writer until the writer goes: both go.
    core::Data* lShared = Value("s", T("Float"));
    lTermCall("reader", new core::OperatorInputPort("in", T("Float")), lShared);
    lTermCall("writer2", new core::OperatorInputOutputPort("io", T("Float")), lShared);
    // Two writers keep each other.
    core::Data* lBoth = Value("b", T("Float"));
    lTermCall("both1", new core::OperatorInputOutputPort("io", T("Float")), lBoth);
    lTermCall("both2", new core::OperatorInputOutputPort("io", T("Float")), lBoth);

    EXPECT_EQ(MakePreconditioner()->OptimizeCallGroups(*mResources, *mPulls), 0);

    EXPECT_EQ(OperatorTags(), "writer kept both1 both2");
    EXPECT_EQ(Joined(mSteps), "build; prune; process; fetches");
}

TEST_F(CallGroupSteps, ATerminationCallWithTwoPortsRaises) {
    Group("root");
    auto* lCall = new core::CallSolverOperator(graphtest::Id("t"), true, false, false, "f", "", G());
    lCall->AddPort(new core::OperatorInputPort("a", T("Float")));
    lCall->AddPort(new core::OperatorInputPort("b", T("Float")));
    lCall->SetTermOnly(true);
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] { MakePreconditioner()->OptimizeCallGroups(*mResources, *mPulls); }),
              "(*iter)->GetPorts().size() == 1");
}

// The resources the root group fetches become parameters of the graph, one per name, named after
// the first fetch; each fetched connection gets a "fetch" copy from the parameter, which goes when
// the readers can read the parameter directly.
TEST_F(CallGroupSteps, FetchesOfTheRootGroupBecomeParameters) {
    core::CallGroup* lRoot = Group("root", {}, {"%r"});
    auto* lFirst = new core::GetResourceOperator(graphtest::Id("fa"), core::MakeParameterRecord("%r", T("Float")), G());
    core::Data* lValue = Value("v", T("Float"));
    link(lFirst, "value", lValue);
    graphtest::TestOperator* lReader = Plain("use", {lValue}, OutputOf("out", "Float"));
    auto* lSecond = new core::GetResourceOperator(graphtest::Id("fb"), core::MakeParameterRecord("%r", T("Float")), G());
    core::ParameterData* lOut2 = OutputOf("out2", "Float");
    link(lSecond, "value", lOut2);
    for (core::Operator* lOperator : std::vector<core::Operator*>{lFirst, lSecond, lReader})
        lRoot->AddOperator(lOperator);
    ASSERT_EQ(lRoot->GetResourceDependencyCounts().mCounts, std::vector<std::uint64_t>{2});

    MakePreconditioner()->CreateParameterFetches(G(), lRoot);

    ASSERT_EQ(G()->GetParameters().size(), 3u);
    core::ParameterData* lParameter = G()->GetParameters().back();
    EXPECT_EQ(Tag(lParameter), "fa_param");
    EXPECT_TRUE(lParameter->IsMemberData());
    EXPECT_TRUE(lParameter->GetWriteMask().IsWhole());
    EXPECT_TRUE(lParameter->GetReadMask().empty());
    // The first copy was forwarded: the reader reads the parameter. The second writes an output.
    EXPECT_EQ(Connectors(lParameter), "use.in0@* | fbfetch.read@*");
    EXPECT_EQ(Connectors(lOut2), "fbfetch.write@*");
    EXPECT_EQ(Connectors(lValue), "");
    EXPECT_EQ(OperatorTags(), "use fbfetch");
    EXPECT_EQ(lRoot->GetResourceDependencyCounts().mCounts, std::vector<std::uint64_t>{1});
}

// A fetch of another group stays beside the fetch copies made for it; at run time it would read a
// local parameter that nothing defines. (Without the key in the root group, counting the new
// parameter raises already.)
TEST_F(CallGroupSteps, AFetchLeftInTheRootGraphIsAnInternalError) {
    core::CallGroup* lRoot = Group("root", {}, {"%r"});
    core::CallGroup* lOther = Group("other", {}, {"%r"});
    auto* lFetch = new core::GetResourceOperator(graphtest::Id("f"), core::MakeParameterRecord("%r", T("Float")), G());
    link(lFetch, "value", OutputOf("out", "Float"));
    lOther->AddOperator(lFetch);
    // The first root group fetches it too, so that it keeps the resource through its processing.
    auto* lRootFetch = new core::GetResourceOperator(graphtest::Id("e"), core::MakeParameterRecord("%r", T("Float")), G());
    link(lRootFetch, "value", OutputOf("out2", "Float"));
    lRoot->AddOperator(lRootFetch);
    std::string lMessage;
    try {
        MakePreconditioner()->OptimizeCallGroups(*mResources, *mPulls);
    } catch (const quill::compiler::InternalError& lError) {
        lMessage = lError.GetMessage();
    }
    EXPECT_EQ(lMessage, "The resource fetch [f] is left in the root graph after the parameter fetches.");
}

} // namespace
