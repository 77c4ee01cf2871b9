// Tests of binding call groups: resource fetches, the bind operator's resources, the bound compound.

#include "callgroups/callgroupfixture.h"
#include "graph/graphfixture.h"
#include "quillcompiler/core/graph/graph.h"

namespace callgrouptest {
namespace {

using coretypetest::RuntimeErrorText;
using graphtest::Connectors;
using graphtest::In;
using graphtest::Out;
using graphtest::Tag;

// Drives three entry points of a call group in turn: making one fetch, resourcing a bind operator
// that already exists, and turning the group's operators into a bound compound. The groups live in
// the fixture's mGroups and the operators in the graph G(), so a test that loops over cases has to
// renew both between rounds. The two helpers build a group with something to fetch and read back
// which operators it holds. Results are mostly compared as short texts: key counts, connector
// lists and parameter names joined by spaces.
class Binding : public CallGroupFixture {
protected:
    // An operator that reads the resource fetched into a datum, in the group.
    Operator* FetchingOperator(CallGroup* in_pGroup, const char* in_pName, const std::string& in_resource) {
        // The names derive from in_pName: "useA" gives the fetch "useA_get", the datum "useA_v"
        // that joins fetch and reader, and the output datum "useA_o".
        auto* lFetch = Fetch((std::string(in_pName) + "_get").c_str(), in_resource);
        Data* lValue = MakeData((std::string(in_pName) + "_v").c_str(), "Float");
        link(lFetch, "value", lValue);
        Operator* lUser = MakeOperator(in_pName, {In("i", "Float"), Out("o", "Float")});
        link(lUser, "i", lValue);
        link(lUser, "o", MakeData((std::string(in_pName) + "_o").c_str(), "Float"));
        // Both operators join the group, so the fetch is part of what CreateBindOperator later
        // moves into the compound.
        in_pGroup->AddOperator(lFetch);
        in_pGroup->AddOperator(lUser);
        return lUser;
    }

    // Lists the tags in the iteration order of the group's operator set, so comparing with a fixed
    // list is only independent of that order when one operator is left.
    static std::vector<std::string> OperatorTags(const CallGroup* in_pGroup) {
        std::vector<std::string> lTags;
        for (const Operator* lOperator : in_pGroup->GetContainedOperators())
            lTags.push_back(Tag(lOperator));
        return lTags;
    }
};

TEST_F(Binding, AFetchIsMadeOnlyForAnUnconnectedPortOfTheResourcesName) {
    CallGroup* lGroup = Group("g", {"%a"});
    Operator* lOperator = MakeOperator("op", {In("%a", "Float"), In("%b", "Float")});
    // Connecting %b beforehand sets up the refusal below; %a stays open and is the port that gets
    // a fetch.
    link(lOperator, "%b", MakeData("given", "Float"));

    EXPECT_FALSE(lGroup->CreateFetchOperator(lOperator, R("%b"), G()));
    EXPECT_TRUE(lGroup->CreateFetchOperator(lOperator, R("%a"), G()));
    // The refused call left no trace: one count for %a and, below, one operator in the group.
    EXPECT_EQ(Counts(lGroup), "%a:1");
    ASSERT_EQ(lGroup->GetContainedOperators().size(), 1u);
    Operator* lFetch = *lGroup->GetContainedOperators().begin();
    EXPECT_EQ(Tag(lFetch), "op_fetch_%a");
    Data* lTarget = PortOf(lOperator, "%a")->GetConnectedData();
    ASSERT_NE(lTarget, nullptr);
    EXPECT_EQ(Tag(lTarget), "op_fetch_%a_fetchtarget_");
    // The new datum sits between the two operators: written by the fetch's value port, read by the
    // port %a.
    EXPECT_EQ(Connectors(lTarget), "op_fetch_%a.value@* | op.%a@*");

    // A connected port yields false, but a resource with no port of its name is an error, so
    // callers must pass only names the operator has.
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->CreateFetchOperator(lOperator, R("%c"), G()); }),
              "portit != in_pOperator->GetPorts().end()");
}

// The fetch count and the functor's remaining parameters are checked separately because they can
// differ: with a second reader %a is fetched and still stays a parameter.
TEST_F(Binding, BindOperatorResourcesAreFetchedAndTheFunctorLosesItsParameters) {
    struct Case {
        const char* mName;
        std::vector<std::string> mParameters;
        bool mSecondReader;
        std::string mFunctorParameters;
        std::size_t mFetches;
    };
    const std::vector<Case> lCases = {
        {"no parameters: only the call flag", {}, false, "", 0},
        {"parameters fetched, functor without them", {"%a", "%b"}, false, "", 2},
        {"a second reader keeps the functor's parameters", {"%a"}, true, "%a", 1},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        CallGroup* lGroup = Group("g", {"%a", "%b"});
        const FunctorType lFunctor = FunctorOf(lCase.mParameters);
        auto* lBind = new BindOperator(Id("bind"), lFunctor.GetType(), G());
        for (const std::string& lName : lCase.mParameters) {
            // The ports carry the parameters' names and stay unconnected, which is the condition
            // under which CreateFetchOperator makes a fetch.
            auto* lPort = new OperatorInputPort(lName.c_str(), T("Float"));
            lPort->SetOptional(true);
            lBind->AppendPort(lPort);
        }
        auto* lFunctorData = new Data(Id("functor"), lFunctor.GetType(), G());
        Link(lBind->GetTargetFunctorPort(), lFunctorData);
        // Another operator now reads the functor datum beside the bind operator that yields it;
        // this alone separates the third case from the second.
        if (lCase.mSecondReader)
            Link(MakeOperator("reader", {In("f", "Float")})->GetPorts()[0], lFunctorData);

        EXPECT_EQ(lGroup->SetupBindOperatorResources(lBind), 0);
        EXPECT_TRUE(lBind->IsCallFlagSet());
        EXPECT_EQ(lGroup->GetContainedOperators().size(), lCase.mFetches);
        const FunctorType lAfter = lBind->GetTargetFunctorPort()->GetType().GetAsFunctor();
        std::string lNames;
        for (std::uint64_t i = 0; i < lAfter.GetParameterCount(); ++i)
            lNames += (i == 0 ? "" : " ") + lAfter.GetParameterName(i);
        EXPECT_EQ(lNames, lCase.mFunctorParameters);
        // The functor datum keeps its name even in the case where the functor's type loses its
        // parameters.
        EXPECT_EQ(lBind->GetTargetFunctorPort()->GetConnectedData()->GetName().GetPostfix(), sharedstring("functor"));
        // Checked here because TearDown only sees the last graph. The groups go before G() is
        // cleared, as in TearDown, so no group is left holding operators that are gone.
        Check();
        mGroups = std::make_unique<CallGroupGraph>(&mResourcePool);
        G()->Clear();
    }
    EXPECT_EQ(RuntimeErrorText([&] { Group("g", {})->SetupBindOperatorResources(nullptr); }), "in_pBindOp != NULL");
}

TEST_F(Binding, TheBoundCompoundFetchesTheKeysThatAreNotBoundParameters) {
    struct Case {
        const char* mName;
        // Separates a null list from an empty one: an empty list binds nothing, so both keys are
        // fetched, while a null list makes both keys parameters and fetches none.
        bool mWithList;
        std::vector<std::string> mBound;
        std::size_t mFetches;
        std::string mFunctorParameters;
    };
    const std::vector<Case> lCases = {
        {"all keys bound", true, {"%a", "%b"}, 0, "%a %b"},
        {"none bound", true, {}, 2, ""},
        {"one bound", true, {"%b"}, 1, "%b"},
        {"no list: every key is a parameter", false, {}, 0, "%a %b"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        CallGroup* lParent = Group("parent", {"%a", "%b"});
        CallGroup* lGroup = Group("g", {"%a", "%b"}, {lParent});
        FetchingOperator(lGroup, "useA", "%a");
        FetchingOperator(lGroup, "useB", "%b");
        const ResourceVector lBound = Rs(lCase.mBound);

        // Worked through for "one bound": %b is in the list and becomes the functor's parameter,
        // %a is not and gets a fetch, so the group ends with 1 + 1 = 2 operators.
        ASSERT_EQ(lGroup->CreateBindOperator(false, nullptr, Port::iterator(), TypePath::kRootPath,
                                             lCase.mWithList ? &lBound : nullptr, G(), 0),
                  0);
        ASSERT_NE(lGroup->GetRootBindOp(), nullptr);
        EXPECT_EQ(lGroup->GetTermBindOp(), nullptr);
        // The bind operator and one fetch per key that is not bound.
        EXPECT_EQ(lGroup->GetContainedOperators().size(), 1 + lCase.mFetches);
        const FunctorType lFunctor = lGroup->GetRootBindOp()->GetTargetFunctorPort()->GetType().GetAsFunctor();
        std::string lNames;
        for (std::uint64_t i = 0; i < lFunctor.GetParameterCount(); ++i)
            lNames += (i == 0 ? "" : " ") + lFunctor.GetParameterName(i);
        EXPECT_EQ(lNames, lCase.mFunctorParameters);
        // The operators left the root graph for the compound.
        for (const auto& lEntry : G()->GetContainedData())
            EXPECT_NE(Tag(lEntry.second), "useA");
        // Without a record the parent evaluates the compound first.
        EXPECT_EQ(Names(lParent->GetPreconditions()), Name(lGroup));
        Check();
        mGroups = std::make_unique<CallGroupGraph>(&mResourcePool);
        G()->Clear();
    }
}

// Counterpart of the previous test: the group carries a record here, and the parent's precondition
// list stays empty.
TEST_F(Binding, AGroupWithARecordIsNoPreconditionAndKeepsTheBoundParameters) {
    CallGroup* lParent = Group("parent", {});
    Bind(Group("pre", {}), {});
    CallGroup* lPrecondition = nullptr;
    // Bind returns the functor datum, not the group, so the group is looked up again. Names end in
    // an instance number, hence the prefix test; "parent" does not start with "pre".
    for (CallGroup* lCandidate : mGroups->GetAllGroups())
        if (Name(lCandidate).rfind("pre", 0) == 0)
            lPrecondition = lCandidate;
    CallGroup* lGroup = Group("g", {"%a"}, {lParent}, Record(7, {"%a"}));
    ASSERT_TRUE(lGroup->AddPrecondition(lPrecondition, 0));
    FetchingOperator(lGroup, "useA", "%a");
    const ResourceVector lBound = Rs({"%a"});

    ASSERT_EQ(lGroup->CreateBindOperator(false, nullptr, Port::iterator(), TypePath::kRootPath, &lBound, G(), 0), 0);
    EXPECT_TRUE(lParent->GetPreconditions().empty());
    // The precondition is the bind operator's now.
    EXPECT_TRUE(lGroup->GetPreconditions().empty());
    // The link is gone from both sides, as Check demands, and the bind operator counts one
    // precondition instead.
    EXPECT_TRUE(lPrecondition->GetPreconditionOf().empty());
    EXPECT_EQ(lGroup->GetRootBindOp()->GetPreconditionCount(), 1u);
    // %a is still counted although its fetch has left the group: it is a bound parameter, so only
    // the bind operator remains.
    EXPECT_EQ(Counts(lGroup), "%a:1");
    EXPECT_EQ(OperatorTags(lGroup), std::vector<std::string>{"cluster__bind"});
}

} // namespace
} // namespace callgrouptest
