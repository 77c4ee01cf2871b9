// Tests of the walks through bind operators: bound graphs collected, binding cycles, binders found.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "opkindsfixture.h"
#include "quillcompiler/core/graph/externaldatareference.h"

namespace {

using namespace opkindstest;

// root holds the compounds A, B, C and D and binds A twice, B once and D only through a
// controller; A and B each bind C through a reference of their own.
class GraphWalks : public OpKindsFixture {
protected:
    void SetUp() override {
        OpKindsFixture::SetUp();
        mA = new Graph(Id("A"), G());
        mB = new Graph(Id("B"), G());
        mC = new Graph(Id("C"), G());
        mD = new Graph(Id("D"), G());
        mRootBindsA = Bind(G(), "bindA", mA);
        mRootBindsB = Bind(G(), "bindB", mB);
        mRootBindsAAgain = Bind(G(), "bindA2", mA);
        Bind(G(), "controller", mD)->SetControllerFlag(true);
        mABindsC = Bind(mA, "bindC", new ExternalDataReference(Id("refC"), mC, mA));
        mBBindsC = Bind(mB, "bindC", new ExternalDataReference(Id("refC"), mC, mB));
    }

    BindOperator* Bind(Graph* in_pGraph, const char* in_pName, Data* in_pCompound) {
        auto* const lBind = new BindOperator(Id(in_pName), T("Job"), in_pGraph);
        Link(lBind->GetGraphPort(), in_pCompound);
        return lBind;
    }

    std::vector<Graph*> Collect() {
        std::list<Graph*> lGraphs{mD};
        Graph::CollectGraphs(G(), lGraphs);
        return std::vector<Graph*>(lGraphs.begin(), lGraphs.end());
    }

    std::vector<BindOperator*> FindBinders(const Graph* in_pTarget) {
        std::vector<BindOperator*> lOperators;
        G()->FindBindOperatorsOf(in_pTarget, lOperators);
        return lOperators;
    }

    Graph *mA, *mB, *mC, *mD;
    BindOperator *mRootBindsA, *mRootBindsB, *mRootBindsAAgain, *mABindsC, *mBBindsC;
};

TEST_F(GraphWalks, CollectGraphsListsBoundGraphsFirstOnceEach) {
    // C is bound from A and from B, A twice from the root; D only by a controller.
    EXPECT_EQ(Collect(), (std::vector<Graph*>{mC, mA, mB, G()}));

    std::list<Graph*> lGraphs{mD};
    Graph::CollectGraphs(mC, lGraphs);
    EXPECT_EQ(lGraphs, std::list<Graph*>{mC});
    Graph::CollectGraphs(nullptr, lGraphs);
    EXPECT_TRUE(lGraphs.empty());
}

TEST_F(GraphWalks, CollectGraphsEndsOnBindingCycles) {
    // C binds A in turn: each graph is still listed once, the root last.
    Bind(mC, "bindA", new ExternalDataReference(Id("refA"), mA, mC));
    EXPECT_EQ(Collect(), (std::vector<Graph*>{mC, mA, mB, G()}));
    // C now reaches A: from C the walk lists A's bound graphs before A.
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(mC, lGraphs);
    EXPECT_EQ(lGraphs, (std::list<Graph*>{mA, mC}));
}

TEST_F(GraphWalks, FindBindOperatorsOf) {
    EXPECT_EQ(FindBinders(mA), (std::vector<BindOperator*>{mRootBindsA, mRootBindsAAgain}));
    EXPECT_EQ(FindBinders(mB), std::vector<BindOperator*>{mRootBindsB});
    // A is bound twice but searched once, so its binder of C is listed once.
    EXPECT_EQ(FindBinders(mC), (std::vector<BindOperator*>{mABindsC, mBBindsC}));
    EXPECT_TRUE(FindBinders(mD).empty());
    EXPECT_TRUE(FindBinders(G()).empty());

    // The search does not enter the target: binders inside A are not found when A is the target.
    BindOperator* const lCBindsA = Bind(mC, "bindA", new ExternalDataReference(Id("refA"), mA, mC));
    EXPECT_EQ(FindBinders(mA), (std::vector<BindOperator*>{mRootBindsA, lCBindsA, mRootBindsAAgain}));
    std::vector<BindOperator*> lFromA;
    mA->FindBindOperatorsOf(mC, lFromA);
    EXPECT_EQ(lFromA, std::vector<BindOperator*>{mABindsC});
}

} // namespace
