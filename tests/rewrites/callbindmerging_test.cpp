// Tests of merging compound calls into their caller: fetch and return copies, shared compounds, flags.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graph/opkindsfixture.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/callbindmerging.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/graphchecks.h"

namespace {

using namespace opkindstest;
using coretypetest::RuntimeErrorText;
using graphtest::In;
using graphtest::InOut;
using graphtest::Out;
using graphtest::Snapshot;
using graphtest::Tag;

// The text of the first connection that crosses graphs; "" when none does.
std::string CrossingConnection(const Graph& in_rGraph) {
    // Turns the check's exception into a string, so a test can compare it with "" and a failing
    // test prints which connection crosses.
    try {
        CheckNoCrossGraphConnections(in_rGraph);
    } catch (const std::runtime_error& lError) {
        return lError.what();
    }
    return "";
}

// Compounds and calls are built as matching pairs: the ports bin, bout and bio stand in the order
// of the parameters pin, pout and pio, and all six have type Vec2. A change on one side needs the
// same change on the other, because a merge refuses a call whose binding count or binding types
// differ from the parameters.
class CallMerging : public OpKindsFixture {
protected:
    // A compound contained in the outer graph, with the parameters "pin" (read by "use"), "pout"
    // (written by "make") and "pio" (updated by "upd"), all of type Vec2.
    Graph* MakeCompound(const char* in_pName, Graph* in_pOwner = nullptr) {
        Graph* lCompound = new Graph(Id(in_pName), in_pOwner != nullptr ? in_pOwner : G());
        // The first mask of a parameter holds what the compound writes, the second what it reads.
        // So pin has {} and {(root)}, pout has them the other way round, and pio has the root in
        // both.
        link(MakeOperator("use", {In("in", "Vec2")}, lCompound), "in",
             MakeParameter("pin", "Vec2", "{}", "{(root)}", lCompound));
        link(MakeOperator("make", {Out("out", "Vec2")}, lCompound), "out",
             MakeParameter("pout", "Vec2", "{(root)}", "{}", lCompound));
        link(MakeOperator("upd", {InOut("io", "Vec2")}, lCompound), "io",
             MakeParameter("pio", "Vec2", "{(root)}", "{(root)}", lCompound));
        return lCompound;
    }

    // A call of the compound with one binding port per parameter (In, Out, InOut as named).
    BindOperator* MakeCall(const char* in_pName, Data* in_pCompound, Graph* in_pOwner = nullptr) {
        auto* lCall = new BindOperator(Id(in_pName), T("Job"), in_pOwner != nullptr ? in_pOwner : G());
        // Without this flag the merge raises an error, as the case "no call flag" shows.
        lCall->SetCallFlag(true);
        // A null compound leaves the graph port unconnected while the three bindings are still
        // added, which is the state the case "unconnected with bindings" needs.
        if (in_pCompound != nullptr)
            Link(lCall->GetGraphPort(), in_pCompound);
        // Bindings are paired with parameters by position, not by name, so the order of these
        // three calls matters: bin meets pin, bout meets pout and bio meets pio.
        lCall->AppendPort(new OperatorInputPort("bin", T("Vec2")));
        lCall->AppendPort(new OperatorOutputPort("bout", T("Vec2")));
        lCall->AppendPort(new OperatorInputOutputPort("bio", T("Vec2")));
        return lCall;
    }

    // The contained datum whose name ends in the tag; null when there is none or several.
    static Data* Find(const Graph& in_rGraph, const std::string& in_tag) {
        Data* lFound = nullptr;
        for (const auto& lEntry : in_rGraph.GetContainedData())
            if (Tag(lEntry.second) == in_tag) {
                // A second match gives up instead of picking one, so a test that expects a single
                // inlined operator fails when the contents were inlined twice.
                if (lFound != nullptr)
                    return nullptr;
                lFound = lEntry.second;
            }
        return lFound;
    }

    // Tells "none" from "several", which Find answers alike with null. Data inside nested graphs
    // are not counted.
    static std::size_t Count(const Graph& in_rGraph, const std::string& in_tag) {
        std::size_t lCount = 0;
        for (const auto& lEntry : in_rGraph.GetContainedData())
            lCount += Tag(lEntry.second) == in_tag ? 1 : 0;
        return lCount;
    }

    // Looks at the direct contents of the graph only, so calls left inside a nested compound have
    // to be counted on that compound.
    static std::size_t CountBindOperators(const Graph& in_rGraph) {
        std::size_t lCount = 0;
        for (const auto& lEntry : in_rGraph.GetContainedData())
            lCount += IsA<BindOperator>(lEntry.second) ? 1 : 0;
        return lCount;
    }
};

TEST_F(CallMerging, ReadWriteAndReadWriteBindingsBecomeFetchAndReturnCopiesAtTheBindingsPlace) {
    Graph* lCompound = MakeCompound("c");
    Data* lX = MakeData("x", "SAB");
    Data* lY = MakeData("y", "Vec2");
    Data* lZ = MakeData("z", "Vec2");
    // Writes x and z before the call is linked. Connectors stand on a datum in the order of
    // linking, so this writer must come before the fetch copies in the expected texts.
    Operator* lBefore = MakeOperator("w", {Out("o", "SAB"), Out("oz", "Vec2")});
    link(lBefore, "o", lX);
    link(lBefore, "oz", lZ);
    BindOperator* lCall = MakeCall("call", lCompound);
    // The port has type Vec2 and x has type SAB, so the binding is made at the member a of x. The
    // fetch copy has to read that member and not the whole of x.
    link(lCall, "bin", lX, "a");
    link(lCall, "bout", lY);
    link(lCall, "bio", lZ);
    Operator* lAfter = MakeOperator("r", {In("i", "SAB"), In("iy", "Vec2"), In("iz", "Vec2")});
    link(lAfter, "i", lX);
    link(lAfter, "iy", lY);
    link(lAfter, "iz", lZ);

    MergeBindOperator(*G(), lCall);

    // The copy takes the exact place of the call's connector, between the writer w and the reader
    // r. At any other place r or the copy could see a different value of x.
    EXPECT_EQ(Connectors(lX), "w.o@* | x_inlinefetch_a.read@a | r.i@*");
    EXPECT_EQ(Connectors(lY), "y_inlinereturn_.write@* | r.iy@*");
    // A binding that is both read and written gives two copies, the fetch before the return, so
    // the inlined update works on the old value of z and r reads the new one.
    EXPECT_EQ(Connectors(lZ), "w.oz@* | z_inlinefetch_.read@* | z_inlinereturn_.write@* | r.iz@*");
    // Stops the test here if the datum is missing, since the next line dereferences the pointer.
    ASSERT_NE(Find(*G(), "pin_param_"), nullptr);
    // The parameter has become a plain datum of the caller. The fetch copy stands before the
    // compound's own reader; for an output the order is reversed, with the return copy after the
    // writer.
    EXPECT_EQ(Connectors(Find(*G(), "pin_param_")), "x_inlinefetch_a.write@* | use.in@*");
    EXPECT_EQ(Connectors(Find(*G(), "pout_param_")), "make.out@* | y_inlinereturn_.read@*");
    EXPECT_EQ(Connectors(Find(*G(), "pio_param_")), "z_inlinefetch_.write@* | upd.io@* | z_inlinereturn_.read@*");
    // The compound had no other user: its operators moved, renamed after the call, and the empty
    // compound stays where it was.
    ASSERT_NE(Find(*G(), "use"), nullptr);
    // The call's name is appended to the operator's own name, which keeps operators from different
    // calls apart.
    EXPECT_THAT(std::string(Find(*G(), "use")->GetName().GetCompilerTag("/")),
                ::testing::MatchesRegex("use_[0-9]+/call_[0-9]+"));
    EXPECT_EQ(Find(*G(), "call"), nullptr);
    EXPECT_EQ(lCompound->GetGraph(), G());
    EXPECT_TRUE(lCompound->GetContainedData().empty());
    EXPECT_TRUE(lCompound->GetParameters().empty());
    EXPECT_TRUE(lCompound->empty());
    EXPECT_EQ(CrossingConnection(*G()), "");
}

TEST_F(CallMerging, CopiesAddressTheAccessedPortionAtTheMatchingPathsOfBothData) {
    Graph* lCompound = new Graph(Id("c"), G());
    // The parameter is larger than what gets bound to it: p is a whole SAB, while x will supply
    // only its member a.
    link(MakeOperator("use", {In("in", "SAB")}, lCompound), "in",
         MakeParameter("p", "SAB", "{}", "{(root)}", lCompound));
    link(MakeOperator("make", {Out("out", "Vec2")}, lCompound), "out",
         MakeParameter("q", "Vec2", "{(root)}", "{}", lCompound));
    auto* lCall = new BindOperator(Id("call"), T("Job"), G());
    lCall->SetCallFlag(true);
    Link(lCall->GetGraphPort(), lCompound);
    // The first binding is the member a of its port; the second writes only y of what it binds.
    lCall->AppendPort(new OperatorInputPort("b", T("SAB")));
    // The port's first mask holds the reads and the second the writes, so this port reads nothing
    // and writes y.
    lCall->AppendPort(CreateOperatorPort("w", {M("Vec2", "{}"), M("Vec2", "{y}")}, Mask(T("Vec2")), T("Vec2")));
    Data* lX = MakeData("x", "Vec2");
    // The connection is put together by hand because the path a belongs on the operator's side
    // here, while the path given to link applies to the datum.
    auto* lConnection = new Connection();
    // Index 5 is the first binding: the bind operator's own ports take the indices 0 to 4.
    lCall->GetPorts()[5]->AppendConnector(lConnection->GetOperatorConnector(), P("SAB", "a"));
    lX->AppendConnector(lConnection->GetDataConnector(), TypePath::kRootPath);
    Data* lShape = MakeData("s", "SAB");
    link(lCall, "w", lShape, "a");

    MergeBindOperator(*G(), lCall);

    // The root of x corresponds to the member a of the port, so the fetch copy reads x at its root
    // and writes the parameter's datum at a.
    EXPECT_EQ(Connectors(lX), "x_inlinefetch_.read@*");
    EXPECT_EQ(Connectors(Find(*G(), "p_param_")), "x_inlinefetch_.write@a | use.in@*");
    // The path on the caller's side joins the binding's path and the written portion: a and y give
    // a.y. The parameter's datum starts at the binding itself, so there the same portion is just
    // y.
    EXPECT_EQ(Connectors(lShape), "s_inlinereturn_a.y.write@a.y");
    EXPECT_EQ(Connectors(Find(*G(), "q_param_")), "make.out@* | s_inlinereturn_a.y.read@y");
}

TEST_F(CallMerging, AParameterWithoutConnectionsGivesNoDatumAndNoCopies) {
    Graph* lCompound = new Graph(Id("c"), G());
    MakeParameter("pin", "Vec2", "{}", "{(root)}", lCompound);
    MakeParameter("pout", "Vec2", "{(root)}", "{}", lCompound);
    // Here pio is connected inside the compound, but the call's port bio stays unbound. That gives
    // the opposite half of the test: a datum is made, yet there is nothing to copy from or to.
    link(MakeOperator("make", {Out("out", "Vec2")}, lCompound), "out",
         MakeParameter("pio", "Vec2", "{(root)}", "{(root)}", lCompound));
    BindOperator* lCall = MakeCall("call", lCompound);
    Data* lX = MakeData("x", "Vec2");
    link(lCall, "bin", lX);
    link(lCall, "bout", lX);

    MergeBindOperator(*G(), lCall);

    // The bindings of x disappear with the call, and no copy replaces them because pin and pout
    // are unused inside the compound.
    EXPECT_EQ(Connectors(lX), "");
    EXPECT_EQ(Find(*G(), "pin_param_"), nullptr);
    EXPECT_EQ(Find(*G(), "pout_param_"), nullptr);
    EXPECT_EQ(Connectors(Find(*G(), "pio_param_")), "make.out@*");
    for (const auto& lEntry : G()->GetContainedData())
        EXPECT_FALSE(IsA<CopyOperator>(lEntry.second)) << Tag(lEntry.second);
}

TEST_F(CallMerging, ASharedCompoundIsInlinedFromCopiesAndStaysUnchanged) {
    Graph* lCompound = MakeCompound("c");
    // Taken before the calls exist, so the later comparison covers the compound's contents alone.
    const std::string lCompoundBefore = Snapshot(*lCompound);
    BindOperator* lFirst = MakeCall("first", lCompound);
    BindOperator* lSecond = MakeCall("second", lCompound);

    MergeBindOperator(*G(), lFirst);
    EXPECT_EQ(Count(*G(), "use"), 1u);
    // While the second call still uses the compound, the first merge must work on copies. Moving
    // the contents would leave the second call with nothing to inline.
    EXPECT_EQ(Snapshot(*lCompound), lCompoundBefore);
    // The second call is the compound's last user: it takes the compound's own contents.
    MergeBindOperator(*G(), lSecond);

    EXPECT_EQ(Count(*G(), "use"), 2u);
    EXPECT_EQ(Count(*G(), "make"), 2u);
    EXPECT_TRUE(lCompound->GetContainedData().empty());
    EXPECT_EQ(CountBindOperators(*G()), 0u);
    EXPECT_EQ(CrossingConnection(*G()), "");
}

TEST_F(CallMerging, ACompoundReachedThroughAReferenceIsAlwaysCopied) {
    Graph* lCompound = MakeCompound("c");
    const std::string lCompoundBefore = Snapshot(*lCompound);
    // Each call gets its own reference, so each reference has a single user. That must not be
    // mistaken for the compound having a single user.
    auto* lFirstReference = new ExternalDataReference(Id("ref1"), lCompound, G());
    auto* lSecondReference = new ExternalDataReference(Id("ref2"), lCompound, G());
    BindOperator* lFirst = MakeCall("first", lFirstReference);
    BindOperator* lSecond = MakeCall("second", lSecondReference);

    MergeBindOperator(*G(), lFirst);
    MergeBindOperator(*G(), lSecond);

    EXPECT_EQ(Count(*G(), "use"), 2u);
    // Compared after both merges, so even the last call through a reference leaves the contents in
    // place.
    EXPECT_EQ(Snapshot(*lCompound), lCompoundBefore);
    // The references had no other user: they went with their calls.
    EXPECT_EQ(Count(*G(), "ref1") + Count(*G(), "ref2"), 0u);
    EXPECT_EQ(CrossingConnection(*G()), "");
}

TEST_F(CallMerging, TheCallsExecutionAndInheritedFlagsPassToEveryInlinedOperator) {
    for (const char* lFlag : {"init", "term", "inherited"}) {
        SCOPED_TRACE(lFlag);
        // Each round builds its own outer graph, so Find meets one operator per tag and not those
        // of the earlier rounds.
        Graph lGraph(Id("outer"), T("Job"));
        Graph* lCompound = MakeCompound("c", &lGraph);
        BindOperator* lCall = MakeCall("call", lCompound, &lGraph);
        // Exactly one of the three flags is true per round. The comparisons below then also show
        // that the other two are not set by mistake.
        lCall->SetInitOnly(std::string(lFlag) == "init");
        lCall->SetTermOnly(std::string(lFlag) == "term");
        lCall->SetInheritedFlag(std::string(lFlag) == "inherited");

        MergeBindOperator(lGraph, lCall);

        for (const char* lTag : {"use", "make", "upd"}) {
            const auto* lOperator = AsA<Operator>(Find(lGraph, lTag));
            ASSERT_NE(lOperator, nullptr) << lTag;
            EXPECT_EQ(lOperator->IsInitOnly(), std::string(lFlag) == "init") << lTag;
            EXPECT_EQ(lOperator->IsTermOnly(), std::string(lFlag) == "term") << lTag;
            EXPECT_EQ(lOperator->GetInheritedFlag(), std::string(lFlag) == "inherited") << lTag;
        }
        lGraph.Clear();
    }
}

TEST_F(CallMerging, AnUnconnectedCallWithoutBindingsIsDeleted) {
    auto* lCall = new BindOperator(Id("call"), T("Job"), G());
    lCall->SetCallFlag(true);
    Data* lFunctor = MakeData("f", "Job");
    // With a functor connected, the test also shows that deleting the call removes its connector
    // from the functor's datum.
    Link(lCall->GetTargetFunctorPort(), lFunctor);

    MergeBindOperator(*G(), lCall);

    EXPECT_EQ(CountBindOperators(*G()), 0u);
    EXPECT_EQ(Connectors(lFunctor), "");
}

// Each broken condition raises its text before anything changes.
TEST_F(CallMerging, ABrokenConditionRaisesAndLeavesTheGraphsAsTheyWere) {
    struct Case {
        const char* mName;
        std::function<BindOperator*()> mMake;
        const char* mError;
    };
    // The makers run later, one per case on a cleared graph, so nothing may be built while this
    // list is filled. Most expected texts are the failed condition itself and change with its
    // wording.
    const std::vector<Case> lCases = {
        {"no call flag",
         [this] {
             BindOperator* lCall = this->MakeCall("call", this->MakeCompound("c"));
             lCall->SetCallFlag(false);
             return lCall;
         },
         "in_pBindOp->IsCallFlagSet()"},
        {"controller",
         [this] {
             BindOperator* lCall = this->MakeCall("call", this->MakeCompound("c"));
             lCall->SetControllerFlag(true);
             return lCall;
         },
         "!in_pBindOp->IsControllerFlagSet()"},
        {"other graph",
         [this] { return this->MakeCall("call", this->MakeCompound("c"), new Graph(Id("h"), this->G())); },
         "in_pBindOp->GetGraph() == this"},
        {"unconnected with bindings", [this] { return this->MakeCall("call", nullptr); },
         "in_pBindOp->GetNbBindings() == 0"},
        {"binding count",
         [this] {
             BindOperator* lCall = this->MakeCall("call", this->MakeCompound("c"));
             // Drops the last port, bio, which leaves two bindings for three parameters.
             lCall->RemovePort(lCall->GetPorts().end() - 1);
             return lCall;
         },
         "in_pBindOp->GetNbBindings() == pCalledCompound->GetParameters().size()"},
        {"binding type",
         [this] {
             Graph* lCompound = this->MakeCompound("c");
             auto* lCall = new BindOperator(Id("call"), this->T("Job"), this->G());
             lCall->SetCallFlag(true);
             Link(lCall->GetGraphPort(), lCompound);
             // The count is right, but the second type is SAB where pout has Vec2, so the type
             // check is the one that fails.
             for (const char* lType : {"Vec2", "SAB", "Vec2"})
                 lCall->AppendPort(new OperatorInputPort("b", this->T(lType)));
             return lCall;
         },
         "pParameter->GetType() == pOpPort->GetType()"},
        {"two read paths",
         [this] {
             // A fetch copy has one path to read at, while the port below reads the two members a
             // and b of SABC but not the whole datum, so its reads cannot be expressed as a single
             // path.
             Graph* lCompound = new Graph(Id("c"), this->G());
             this->link(this->MakeOperator("use", {In("in", "SABC")}, lCompound), "in",
                    this->MakeParameter("p", "SABC", "{}", "{(root)}", lCompound));
             auto* lCall = new BindOperator(Id("call"), this->T("Job"), this->G());
             lCall->SetCallFlag(true);
             Link(lCall->GetGraphPort(), lCompound);
             // A partial read of two members of the binding's datum.
             lCall->AppendPort(CreateOperatorPort("bad", {this->M("SABC", "{a, b}"), this->M("SABC", "{}")},
                                                  Mask(this->T("SABC")), this->T("SABC")));
             this->link(lCall, "bad", this->MakeData("x", "SABC"));
             return lCall;
         },
         "accesses.mReads.size() == 1"},
        {"term-only operator in an init-only call",
         [this] {
             Graph* lCompound = this->MakeCompound("c");
             // Passing on the call's init-only flag would make this operator both init-only and
             // term-only. The conflict must be found before the merge moves anything, not when the
             // flag is set on the operator.
             AsA<Operator>(this->Find(*lCompound, "make"))->SetTermOnly(true);
             BindOperator* lCall = this->MakeCall("call", lCompound);
             lCall->SetInitOnly(true);
             return lCall;
         },
         "!in_bValue || !mTermOnly"},
        {"init-only operator in a term-only call",
         [this] {
             Graph* lCompound = this->MakeCompound("c");
             AsA<Operator>(this->Find(*lCompound, "use"))->SetInitOnly(true);
             BindOperator* lCall = this->MakeCall("call", lCompound);
             lCall->SetTermOnly(true);
             return lCall;
         },
         "!in_bValue || !mInitOnly"},
        {"call of the calling graph",
         [this] {
             Graph* lCompound = this->MakeCompound("c");
             // The call lies in the compound that it calls, so inlining would add the contents to
             // the graph they are being taken from.
             return this->MakeCall("call", lCompound, lCompound);
         },
         "a compound cannot be inlined into itself or into a graph it contains"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        G()->Clear();
        BindOperator* lCall = lCase.mMake();
        // The case "other graph" passes G() although the call lies in h, which is the mismatch
        // under test. The others pass the call's own graph, so that they get past this condition
        // and reach their own.
        Graph& lCaller = lCase.mName == std::string("other graph") ? *G() : *lCall->GetGraph();
        // Taken after the maker has run, so that any difference comes from the refused merge.
        const std::string lBefore = Snapshot(*G());
        EXPECT_EQ(RuntimeErrorText([&] { MergeBindOperator(lCaller, lCall); }), lCase.mError);
        EXPECT_EQ(Snapshot(*G()), lBefore);
    }
}

TEST_F(CallMerging, MergingAllCallsFlattensNestedCompoundsAndKeepsCallsWithPreconditions) {
    Graph* lInner = MakeCompound("inner");
    Graph* lMiddle = new Graph(Id("middle"), G());
    // The masks allow reading and writing on all three parameters, although the outer call's ports
    // are narrower. The copies on x follow the ports.
    for (const char* lName : {"pin", "pout", "pio"})
        MakeParameter(lName, "Vec2", "{(root)}", "{(root)}", lMiddle);
    BindOperator* lInnerCall = MakeCall("innercall", lInner, lMiddle);
    // Hands the parameters of the middle compound on to the inner call, so data must pass through
    // two levels of copies once both calls are merged.
    link(lInnerCall, "bin", lMiddle->GetParameters()[0]);
    link(lInnerCall, "bout", lMiddle->GetParameters()[1]);
    link(lInnerCall, "bio", lMiddle->GetParameters()[2]);
    Data* lX = MakeData("x", "Vec2");
    BindOperator* lOuterCall = MakeCall("outercall", lMiddle);
    // All three bindings share x, which shows that copies for one datum keep the order of the
    // bindings.
    link(lOuterCall, "bin", lX);
    link(lOuterCall, "bout", lX);
    link(lOuterCall, "bio", lX);
    // Stays: it has a precondition.
    BindOperator* lGuarded = MakeCall("guarded", MakeCompound("other"));
    lGuarded->AddPreconditionPort(MakeData("cond", "Int32"));

    MergeCallBindOperators(G());

    EXPECT_EQ(CountBindOperators(*G()), 1u);
    EXPECT_EQ(Find(*G(), "guarded"), lGuarded);
    EXPECT_EQ(CountBindOperators(*lMiddle), 0u);
    // Only the operator from the inner compound arrives here; the one in the guarded call's
    // compound stays inside it and is not counted.
    EXPECT_EQ(Count(*G(), "use"), 1u);
    EXPECT_EQ(Count(*G(), "innercall"), 0u);
    // Four copies result: bin gives a fetch, bout a return, and bio a fetch followed by a return.
    EXPECT_EQ(Connectors(lX), "x_inlinefetch_.read@* | x_inlinereturn_.write@* | x_inlinefetch_.read@* | "
                              "x_inlinereturn_.write@*");
    EXPECT_EQ(CrossingConnection(*G()), "");
}

} // namespace
