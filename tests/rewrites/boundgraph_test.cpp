// Tests of packing operators into a bound graph: moved and split data, resources, term calls, result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graph/opkindsfixture.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/boundgraph.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graphchecks.h"

namespace {

using namespace opkindstest;
using coretypetest::RuntimeErrorText;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using graphtest::Snapshot;
using graphtest::Tag;

// The tags of the contained data, in DataID order.
std::vector<std::string> Tags(const Graph& in_rGraph) {
    // Operators and nested graphs count as contained data too, so the list shows them beside the
    // plain data, and comparing it pins the order in which they were added.
    std::vector<std::string> lTags;
    for (const auto& lEntry : in_rGraph.GetContainedData())
        lTags.push_back(Tag(lEntry.second));
    return lTags;
}

// Each test builds a small graph in G(), packs some of its items through Request and Build, and
// then inspects mResult and the connections on both sides. Find and Bound fetch what the packing
// created, by tag or through the bind operator.
class BoundGraphs : public OpKindsFixture {
protected:
    // Only the name and the items are filled in. "pk" becomes the prefix of what the packing
    // creates, such as "pk__bind"; tests that need resources or a result datum set those fields
    // afterwards.
    BindGraphRequest Request(std::vector<Data*> in_items) {
        BindGraphRequest lRequest;
        lRequest.mName = Id("pk");
        lRequest.mItems = std::move(in_items);
        return lRequest;
    }

    // Builds and checks that no connection crosses graphs afterwards.
    std::int32_t Build(const BindGraphRequest& in_rRequest) {
        // The answer is 0 on success and -1 when the packing is refused. The connection check runs
        // in both cases, and the answer is left to the caller to judge.
        const std::int32_t lAnswer = BuildBindGraph(*G(), in_rRequest, mResult);
        EXPECT_NO_THROW(CheckNoCrossGraphConnections(*G()));
        return lAnswer;
    }

    // The datum of the graph with that tag; null when there is none.
    static Data* Find(const Graph& in_rGraph, const std::string& in_tag) {
        for (const auto& lEntry : in_rGraph.GetContainedData())
            if (Tag(lEntry.second) == in_tag)
                return lEntry.second;
        return nullptr;
    }

    // Null has two meanings here: there is no bind operator, or the operator has no bound graph
    // because nothing was packed.
    Graph* Bound() const {
        return mResult.mBindOperator != nullptr ? mResult.mBindOperator->GetBoundGraph() : nullptr;
    }

    // Holds the outcome of the latest build. Its pointers lead to objects of the graph, so they
    // must not be used once the graph has been cleared.
    BindGraphResult mResult;
};

TEST_F(BoundGraphs, DataOnlyMovedOperatorsUseMoveAlongAndSharedDataAreSplit) {
    // The chain is a -> t -> b -> u -> c. Packing a and b leaves t with users on the inside only,
    // while u is still read by c outside.
    Data* lT = MakeData("t", "Vec2");
    Data* lU = MakeData("u", "Vec2");
    Operator* lA = MakeOperator("a", {Out("o", "Vec2")});
    link(lA, "o", lT);
    Operator* lB = MakeOperator("b", {In("i", "Vec2"), Out("o", "Vec2")});
    link(lB, "i", lT);
    link(lB, "o", lU);
    Operator* lC = MakeOperator("c", {In("i", "Vec2")});
    link(lC, "i", lU);

    // Only the two operators are requested; t is not named, yet it has to follow them.
    ASSERT_EQ(Build(Request({lA, lB})), 0);

    BindOperator* lBind = mResult.mBindOperator;
    ASSERT_NE(lBind, nullptr);
    EXPECT_EQ(mResult.mTermOperator, nullptr);
    Graph* lBound = Bound();
    ASSERT_NE(lBound, nullptr);
    // The bound graph is nested in the graph that it was cut out of.
    EXPECT_EQ(lBound->GetGraph(), G());
    // u and c keep their places and the new data follow: the call, its functor, the bound graph
    // "pk" itself and three memory data.
    EXPECT_EQ(Tags(*G()), (std::vector<std::string>{"u", "c", "pk__bind", "pk__functor", "pk", "pk__membermem",
                                                    "pk__weaklyconstmem", "pk__debugmem"}));
    EXPECT_EQ(Tags(*lBound), (std::vector<std::string>{"t", "u_externalreference", "a", "b"}));
    EXPECT_EQ(Connectors(lT), "a.o@* | b.i@*");
    // u is written inside and read after: it is reached through a reference port of the call.
    EXPECT_EQ(Connectors(lU), "pk__bind.parameterref@* | c.i@*");
    EXPECT_EQ(Connectors(Find(*lBound, "u_externalreference")), "b.o@*");
    EXPECT_EQ(Connectors(Find(*G(), "pk__functor")), "pk__bind.functor@*");
    EXPECT_EQ(Connectors(Find(*G(), "pk__membermem")), "pk__bind.memberdata@*");
    EXPECT_EQ(Connectors(Find(*G(), "pk__weaklyconstmem")), "pk__bind.weaklyconstant@*");
    EXPECT_EQ(Connectors(Find(*G(), "pk__debugmem")), "pk__bind.debugdata@*");
    EXPECT_TRUE(Find(*G(), "pk__membermem")->IsMemberData());
    EXPECT_TRUE(Find(*G(), "pk__weaklyconstmem")->IsWeaklyConstant());
    EXPECT_FALSE(Find(*G(), "pk__debugmem")->IsMemberData());
    // Without a result datum the functor port takes the functor type of the enclosing graph.
    EXPECT_TRUE(lBind->GetTargetFunctorPort()->GetType() == G()->GetType().GetAsFunctor().GetType());
}

TEST_F(BoundGraphs, AParameterOfTheGraphStaysAndIsSplitEvenWhenOnlyMovedOperatorsUseIt) {
    ParameterData* lInput = MakeParameter("in", "Vec2", "{}", "{(root)}");
    Operator* lA = MakeOperator("a", {In("i", "Vec2")});
    link(lA, "i", lInput);

    // As with t in the test above, only a packed operator uses this datum. It must not move all
    // the same, because it belongs to the parameter list of G().
    ASSERT_EQ(Build(Request({lA})), 0);

    EXPECT_EQ(lInput->GetGraph(), G());
    EXPECT_EQ(G()->GetParameters(), (Graph::Parameters{lInput}));
    EXPECT_EQ(Connectors(lInput), "pk__bind.parameterref@*");
    EXPECT_EQ(Connectors(Find(*Bound(), "in_externalreference")), "a.i@*");
}

TEST_F(BoundGraphs, ASharedReferenceGetsACopyInTheBoundGraphAndAnUnusedItemStays) {
    Data* lTarget = MakeData("target", "Vec2");
    auto* lReference = new ExternalDataReference(Id("ref"), lTarget, G());
    Operator* lA = MakeOperator("a", {In("i", "Vec2")});
    link(lA, "i", lReference);
    // c is not packed, so it keeps one user of the reference outside and is the sole user of
    // "unused".
    Operator* lC = MakeOperator("c", {In("i", "Vec2"), In("j", "Vec2")});
    link(lC, "i", lReference);
    // An item that only staying operators use is left alone.
    Data* lUnused = MakeData("unused", "Vec2");
    link(lC, "j", lUnused);

    // lUnused is requested explicitly, but no packed operator touches it, so moving it would cut
    // it off from c.
    ASSERT_EQ(Build(Request({lA, lUnused})), 0);

    // The original reference keeps just its outside reader. The packed one reads through
    // "ref_copy", which refers to the same target datum.
    EXPECT_EQ(Connectors(lReference), "c.i@*");
    auto* lCopy = AsA<ExternalDataReference>(Find(*Bound(), "ref_copy"));
    ASSERT_NE(lCopy, nullptr);
    EXPECT_EQ(lCopy->GetReferencedData(), lTarget);
    EXPECT_EQ(Connectors(lCopy), "a.i@*");
    EXPECT_EQ(lUnused->GetGraph(), G());
    EXPECT_EQ(Connectors(lUnused), "c.j@*");
}

TEST_F(BoundGraphs, ResourcesBecomeBindingsAndParametersInOrderAndFetchesBecomeCopies) {
    // Three resources are passed but only the middle one is fetched, so the checks can tell order
    // and use apart.
    const std::vector<ParameterRecordRef> lResources = {MakeParameterRecord("r1", T("Float")),
                                                        MakeParameterRecord("r2", T("Int32")),
                                                        MakeParameterRecord("r3", T("Vec2"))};
    Data* lV = MakeData("v", "Int32");
    auto* lFetch = new GetResourceOperator(Id("get"), lResources[1], G());
    link(lFetch, "value", lV);
    Operator* lUse = MakeOperator("use", {In("i", "Int32")});
    link(lUse, "i", lV);
    BindGraphRequest lRequest = Request({lFetch, lUse});
    lRequest.mResources = lResources;

    ASSERT_EQ(Build(lRequest), 0);

    const std::vector<std::string> lPorts = PortNames(*mResult.mBindOperator);
    // The first five ports belong to every bind operator here, and the resources follow in request
    // order. Port 6 is therefore r2, as r1 sits at index 5.
    EXPECT_EQ(std::vector<std::string>(lPorts.begin() + 5, lPorts.end()), (std::vector<std::string>{"r1", "r2", "r3"}));
    EXPECT_TRUE(mResult.mBindOperator->GetPorts()[6]->IsOptional());
    Graph* lBound = Bound();
    std::vector<std::string> lParameters;
    // Each resource also becomes a parameter of the bound graph, named from the request name, the
    // resource and "_param": "pk" and "r1" give "pkr1_param".
    for (const ParameterData* lParameter : lBound->GetParameters()) {
        lParameters.push_back(Tag(lParameter));
        EXPECT_TRUE(lParameter->IsMemberData());
        EXPECT_TRUE(lParameter->GetWriteMask().IsWhole());
        EXPECT_TRUE(lParameter->GetReadMask().empty());
    }
    EXPECT_EQ(lParameters, (std::vector<std::string>{"pkr1_param", "pkr2_param", "pkr3_param"}));
    // The fetch operator is gone; "getfetch" takes its place and copies from the parameter of r2
    // into v.
    EXPECT_EQ(Find(*lBound, "get"), nullptr);
    EXPECT_EQ(Connectors(lV), "getfetch.write@* | use.i@*");
    EXPECT_EQ(Connectors(lBound->GetParameters()[1]), "getfetch.read@*");
    // r1 is never fetched, so its parameter has no connections, but it must still exist to keep
    // parameters and bindings in step.
    EXPECT_EQ(Connectors(lBound->GetParameters()[0]), "");
}

TEST_F(BoundGraphs, ATermOnlyOperatorGetsATerminationCallSharingTheInstances) {
    Operator* lA = MakeOperator("a", {Out("o", "Vec2")});
    link(lA, "o", MakeData("t", "Vec2"));
    // The flag is set before packing, since it is what makes the packing create a second call for
    // termination.
    lA->SetTermOnly(true);

    ASSERT_EQ(Build(Request({lA})), 0);

    BindOperator* lTerm = mResult.mTermOperator;
    ASSERT_NE(lTerm, nullptr);
    EXPECT_EQ(Tag(lTerm), "pk__term");
    EXPECT_TRUE(lTerm->IsCallFlagSet());
    EXPECT_TRUE(lTerm->IsTermOnly());
    EXPECT_EQ(lTerm->GetBoundGraph(), Bound());
    // The termination call has a functor datum of its own, but the member and debug memory below
    // is joined to both calls, so they work on the same instances.
    EXPECT_EQ(Connectors(Find(*G(), "pk__Termfunctor")), "pk__term.functor@*");
    EXPECT_EQ(Connectors(Find(*G(), "pk__membermem")), "pk__bind.memberdata@* | pk__term.memberdata@*");
    EXPECT_EQ(Connectors(Find(*G(), "pk__debugmem")), "pk__bind.debugdata@* | pk__term.debugdata@*");
}

TEST_F(BoundGraphs, TheResultDatumStaysAndIsBoundOnce) {
    // Written inside: the reference port that splitting makes is the result binding.
    {
        // SAB is a structure with the parts a and b, and the operator writes part a alone. The
        // result path names the same part, so one port can serve both as reference and as result.
        Data* lResult = MakeData("res", "SAB");
        Operator* lA = MakeOperator("a", {Out("o", "Vec2")});
        link(lA, "o", lResult, "a");
        BindGraphRequest lRequest = Request({lA});
        lRequest.mResultData = lResult;
        lRequest.mResultPosition = lResult->end();
        lRequest.mResultPath = P("SAB", "a");

        ASSERT_EQ(Build(lRequest), 0);

        EXPECT_EQ(lResult->GetGraph(), G());
        EXPECT_EQ(Connectors(lResult), "pk__bind.aparameterref@a");
        ASSERT_TRUE(mResult.mBindOperator->HasResultBinding());
        // Binding indices leave out the five leading ports, so the first port after them is
        // binding 0. The count of 1 below shows that no separate "__result" port was added.
        EXPECT_EQ(mResult.mBindOperator->GetResultBinding(), 0u);
        // The port is already joined at part a, so no path remains to be followed from it.
        EXPECT_TRUE(mResult.mBindOperator->GetResultPath().IsEmpty());
        EXPECT_EQ(mResult.mBindOperator->GetNbBindings(), 1u);
    }
    // Clearing lets the second block reuse the names "res" and "a". Nothing obtained in the first
    // block, mResult included, may be used until the next build has filled it again.
    G()->Clear();
    // Not accessed inside: a "__result" binding joins the result datum at the given position.
    {
        Data* lResult = MakeData("res", "SAB");
        Operator* lC = MakeOperator("c", {In("i", "SAB")});
        link(lC, "i", lResult);
        Operator* lA = MakeOperator("a", {Out("o", "Vec2")});
        link(lA, "o", MakeData("t", "Vec2"));
        BindGraphRequest lRequest = Request({lA});
        lRequest.mResultData = lResult;
        // The position decides where the call stands among the users of the datum: begin() puts it
        // ahead of c, as the connector text below shows.
        lRequest.mResultPosition = lResult->begin();
        lRequest.mResultPath = P("SAB", "b");

        ASSERT_EQ(Build(lRequest), 0);

        EXPECT_EQ(Connectors(lResult), "pk__bind.__result@b | c.i@*");
        EXPECT_EQ(PortTexts(*mResult.mBindOperator).back(), "__result In?");
        EXPECT_EQ(mResult.mBindOperator->GetResultBinding(), 0u);
        // The return type of the functor follows the result path: part b is an Int32, so the
        // functor returns Int32 and takes no arguments.
        EXPECT_TRUE(mResult.mBindOperator->GetTargetFunctorPort()->GetType() ==
                    T("Int32").MakeFunctorType({}).GetType());
    }
}

TEST_F(BoundGraphs, NoItemsGiveOnlyTheBindOperatorItsBindingsAndTheResultBinding) {
    Data* lResult = MakeData("res", "Vec2");
    BindGraphRequest lRequest = Request({});
    lRequest.mResources = {MakeParameterRecord("r1", T("Float"))};
    lRequest.mResultData = lResult;
    lRequest.mResultPosition = lResult->end();

    ASSERT_EQ(Build(lRequest), 0);

    // With nothing to pack there is no "pk" graph and none of the three memory data; the call and
    // its functor are still made.
    EXPECT_EQ(Tags(*G()), (std::vector<std::string>{"res", "pk__bind", "pk__functor"}));
    EXPECT_EQ(Bound(), nullptr);
    // Seven ports are the five leading ones, then r1 and "__result". This makes r1 binding 0 and
    // the result binding 1.
    EXPECT_EQ(PortNames(*mResult.mBindOperator).size(), 7u);
    EXPECT_EQ(mResult.mBindOperator->GetResultBinding(), 1u);
    EXPECT_EQ(Connectors(lResult), "pk__bind.__result@*");
}

// A failure, answered or raised, leaves the graph as it was.
TEST_F(BoundGraphs, AFailedPackingLeavesTheGraphAsItWas) {
    // mMake is a function rather than a finished request because the graph is cleared before each
    // case, so the data must be created after that.
    struct Case {
        const char* mName;
        std::function<BindGraphRequest()> mMake;
        const char* mError; // null: answered -1
    };
    const std::vector<Case> lCases = {
        {"interleaved read-write of another operator",
         [this] {
             // "first" is split (through a reference port) before "d" fails.
             Data* lFirst = this->MakeData("first", "Vec2");
             // d is written by a, then read and written by x, then read by b. With a and b packed
             // into one call and x left out, that call would have to come both before and after x.
             Data* lD = this->MakeData("d", "Vec2");
             Operator* lA = this->MakeOperator("a", {Out("o", "Vec2"), Out("o2", "Vec2")});
             this->link(lA, "o", lD);
             this->link(lA, "o2", lFirst);
             this->link(this->MakeOperator("first_user", {In("i", "Vec2")}), "i", lFirst);
             this->link(this->MakeOperator("x", {InOut("io", "Vec2")}), "io", lD);
             Operator* lB = this->MakeOperator("b", {In("i", "Vec2"), Out("o", "Vec2")});
             this->link(lB, "i", lD);
             this->link(lB, "o", this->MakeData("private", "Vec2"));
             return this->Request({lA, lB});
         },
         nullptr},
        {"item of another graph",
         [this] {
             // The second operator lives in a nested graph, so the packing raises the failed
             // condition as an error instead of answering -1.
             Graph* lOther = new Graph(Id("other"), this->G());
             return this->Request({this->MakeOperator("a", {}), this->MakeOperator("elsewhere", {}, lOther)});
         },
         "pItem->GetGraph() == this"},
        {"resource without parameter",
         [this] {
             // The fetch is packed but its record is not listed in mResources, so the bound graph
             // has no parameter for it to read from.
             Data* lV = this->MakeData("v", "Float");
             auto* lFetch = new GetResourceOperator(Id("get"), MakeParameterRecord("r", this->T("Float")), this->G());
             this->link(lFetch, "value", lV);
             this->link(this->MakeOperator("c", {In("i", "Float")}), "i", lV);
             return this->Request({lFetch});
         },
         "pParameter != nullptr"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        G()->Clear();
        const BindGraphRequest lRequest = lCase.mMake();
        // The snapshot is taken after the case has built its data and before the packing starts,
        // so any difference later was caused by the packing.
        const std::string lBefore = Snapshot(*G());
        if (lCase.mError == nullptr) {
            EXPECT_EQ(BuildBindGraph(*G(), lRequest, mResult), -1);
            // A refusal that is answered must come with a reason in mFailure; a raised one is
            // compared by its exact text.
            EXPECT_NE(mResult.mFailure, "");
        } else {
            EXPECT_EQ(RuntimeErrorText([&] { BuildBindGraph(*G(), lRequest, mResult); }), lCase.mError);
        }
        EXPECT_EQ(mResult.mBindOperator, nullptr);
        EXPECT_EQ(Snapshot(*G()), lBefore);
        // References that the packing took on data while it worked must be released again on
        // failure, or the counts would stay above zero.
        for (const auto& lEntry : G()->GetContainedData())
            EXPECT_EQ(lEntry.second->GetReferenceCount(), 0u) << Tag(lEntry.second);
    }
}

} // namespace
