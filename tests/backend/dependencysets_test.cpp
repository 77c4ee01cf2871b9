// Shared dependency sets: merging without changing shared sets, the queued release of their locks,
// and the operations of dependency masks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graph/graphfixture.h"
#include "quillcompiler/backend/dependencysets.h"
#include "quillcompiler/core/analysis/graphtraverser.h"

namespace {

namespace core = quill::compiler::core;
using quill::compiler::backend::AssignDependencies;
using quill::compiler::backend::CSharedDependencySet;
using quill::compiler::backend::DependencyMask;
using quill::compiler::backend::DependencySet;
using quill::compiler::backend::DependencySetPool;
using quill::compiler::backend::RemoveDependencies;
using quill::compiler::backend::UniteAll;
using quill::compiler::backend::UniteOverlapping;

// Runs a test body while one operator is visited, its connections locked.
class VisitingTraverser : public core::GraphTraverser {
public:
    VisitingTraverser() : GraphTraverser(nullptr, nullptr) {}
    // Called for each item of a batch between its activation and its completion; if it is left
    // empty, the walk runs without a body.
    std::function<void(core::Operator*)> mVisit;

protected:
    bool BeginTraversal(core::Graph*, bool) override { return true; }
    bool EndTraversal(core::Graph*) override { return true; }
    bool OnExternalWritePortionReleased(core::Data*, const core::Mask&) override { return true; }
    bool OnDataCompleted(core::Data*) override { return true; }
    bool OnDataActivated(core::Data*) override { return true; }
    // Swapping hands over the whole ready set as one batch.
    void TakeReadySet(ReadySet& io_rReady, ReadySet& io_rBatch) override { io_rBatch.swap(io_rReady); }
    bool ProcessReadySet(ReadySet& io_rBatch) override {
        for (core::Data* lData : io_rBatch) {
            ActivateData(lData);
            // The body must run before CompleteData, while the locks on the connections are still
            // held; the tests count marks against that state. The cast relies on the ready set
            // holding operators.
            if (mVisit)
                mVisit(static_cast<core::Operator*>(lData));
            CompleteData(lData);
        }
        return true;
    }
};

class DependencySets : public graphtest::GraphFixture {
protected:
    // One operator writing a datum; the body runs while it is visited, with its connection.
    void WhileVisiting(const std::function<void(core::Connection*)>& in_rBody) {
        core::Data* lData = MakeData("d", "Float");
        graphtest::TestOperator* lOperator = MakeOperator("op", {graphtest::Out("w", "Float")});
        core::Connection* lConnection = link(lOperator, "w", lData);
        // The stored function refers to locals of this call and to the caller's body, so it is
        // good only until this method returns. Set it anew before another traversal.
        mTraverser.mVisit = [&](core::Operator*) { in_rBody(lConnection); };
        mTraverser.Traverse(G(), false);
    }

    // Declared before the pool because the pool is built from it; members are destroyed in reverse
    // order, so the pool also goes first.
    VisitingTraverser mTraverser;
    DependencySetPool mPool{mTraverser};
};

TEST_F(DependencySets, MergingReusesOnlyASetNobodyElseHolds) {
    const DependencySet lNull;
    DependencySet lA;
    mPool.MakeUnique(lA);
    DependencySet lB;
    mPool.MakeUnique(lB);
    // Merging a set with itself or with null hands back the set already there, without making a
    // new one.
    EXPECT_EQ(mPool.Merge(lA, lA), lA);
    EXPECT_EQ(mPool.Merge(lA, lNull), lA);
    EXPECT_EQ(mPool.Merge(lNull, lB), lB);
    // Only lA holds its set: it is extended, once.
    EXPECT_EQ(mPool.Merge(lA, lB), lA);
    // The second merge finds lB already among the children and must not add it again.
    EXPECT_EQ(mPool.Merge(lA, lB), lA);
    EXPECT_EQ(lA->mChildren, (std::vector<DependencySet>{lB}));
    // A shared set is never changed: the union is a new set of both.
    const DependencySet lShared = lA;
    // lShared is a second holder of lA's set, so extending that set would change what lShared
    // sees. The result is a third set with both as children, and lA keeps its single child.
    const DependencySet lUnion = mPool.Merge(lA, lB);
    EXPECT_NE(lUnion, lA);
    EXPECT_EQ(lUnion->mChildren, (std::vector<DependencySet>{lA, lB}));
    EXPECT_EQ(lA->mChildren.size(), 1u);
    // MergeInto tells whether the destination changed.
    DependencySet lDestination;
    EXPECT_FALSE(mPool.MergeInto(lDestination, lNull));
    // An empty destination takes over lB's set itself rather than a new set around it, so merging
    // lB once more changes nothing.
    EXPECT_TRUE(mPool.MergeInto(lDestination, lB));
    EXPECT_EQ(lDestination, lB);
    EXPECT_FALSE(mPool.MergeInto(lDestination, lB));
}

TEST_F(DependencySets, MakingUniqueWrapsASharedSet) {
    DependencySet lSet;
    mPool.MakeUnique(lSet);
    ASSERT_TRUE(lSet);
    CSharedDependencySet* lFirst = lSet.get();
    // The raw pointer lFirst does not count as a holder, so lSet is still the only one and keeps
    // its set.
    mPool.MakeUnique(lSet);
    EXPECT_EQ(lSet.get(), lFirst);
    const DependencySet lOther = lSet;
    // With lOther as a second holder, lSet gets a new set whose only child is the old one. Locks
    // added to lSet afterwards do not show up in lOther.
    mPool.MakeUnique(lSet);
    EXPECT_NE(lSet.get(), lFirst);
    EXPECT_EQ(lSet->mChildren, (std::vector<DependencySet>{lOther}));
}

TEST_F(DependencySets, AVisitMeetsEverySetOnceChildrenFirst) {
    std::vector<DependencySet> lSets(4);
    for (DependencySet& rSet : lSets)
        mPool.MakeUnique(rSet);
    // 0 has children 1 and 2, both of which have child 3.
    lSets[1]->mChildren.push_back(lSets[3]);
    lSets[2]->mChildren.push_back(lSets[3]);
    lSets[0]->mChildren = {lSets[1], lSets[2]};
    const auto lOrder = [&] {
        std::vector<int> lVisited;
        // Sets are recognised by address and noted by their index in lSets.
        mPool.VisitTree(lSets[0], [&](CSharedDependencySet& in_rSet) {
            for (int i = 0; i < 4; ++i)
                if (lSets[static_cast<std::size_t>(i)].get() == &in_rSet)
                    lVisited.push_back(i);
        });
        return lVisited;
    };
    // Set 3 is reached through both 1 and 2 but visited once, before either of them. Children go
    // in list order, so 1 comes before 2, and the starting set is last.
    EXPECT_EQ(lOrder(), (std::vector<int>{3, 1, 2, 0}));
    EXPECT_EQ(lOrder(), (std::vector<int>{3, 1, 2, 0})) << "each visit starts afresh";
    // Drops the links first, so that each set is then held by lSets alone.
    for (DependencySet& rSet : lSets)
        rSet->mChildren.clear();
}

TEST_F(DependencySets, TheLastHolderUnlocksEveryLockAsOftenAsItWasTaken) {
    WhileVisiting([&](core::Connection* in_pConnection) {
        // The walk itself may hold marks on the connection, so the counts below are compared with
        // this starting value and not with zero.
        const std::uint32_t lHeld = in_pConnection->GetMark();
        DependencySet lSet;
        // The set is still null here, so the first call also creates it. The second adds the same
        // connection again, and both locks must be given back later.
        mPool.AddLock(lSet, in_pConnection);
        mPool.AddLock(lSet, in_pConnection);
        EXPECT_EQ(in_pConnection->GetMark(), lHeld + 2);
        DependencySet lOther = lSet;
        lSet.reset();
        EXPECT_EQ(in_pConnection->GetMark(), lHeld + 2) << "another holder remains";
        lOther.reset();
        EXPECT_EQ(in_pConnection->GetMark(), lHeld);
        // The set is freed in the same step that gives back its locks, not at the end of the walk.
        EXPECT_EQ(mPool.GetLiveCount(), 0u);
    });
}

TEST_F(DependencySets, ReleasesWaitForTheOutermostDeferral) {
    WhileVisiting([&](core::Connection* in_pConnection) {
        const std::uint32_t lHeld = in_pConnection->GetMark();
        {
            DependencySetPool::Deferral lOuter(mPool);
            {
                DependencySetPool::Deferral lInner(mPool);
                // Declared after lInner, so it is destroyed first: its release is queued while
                // both deferrals are active. The end of the inner one must not run the queue,
                // hence the mark is still one higher afterwards.
                DependencySet lSet;
                mPool.AddLock(lSet, in_pConnection);
            }
            EXPECT_EQ(in_pConnection->GetMark(), lHeld + 1);
        }
        EXPECT_EQ(in_pConnection->GetMark(), lHeld);
    });
}

TEST_F(DependencySets, ALongChainOfSetsIsReleasedWithoutNesting) {
    WhileVisiting([&](core::Connection* in_pConnection) {
        const std::uint32_t lHeld = in_pConnection->GetMark();
        DependencySet lSet;
        for (int i = 0; i < 300000; ++i) {
            mPool.AddLock(lSet, in_pConnection);
            // Held twice, so it is wrapped: a chain of 300001 sets.
            const DependencySet lKeep = lSet;
            // lKeep makes the set shared, so a new set is put around it. When lKeep goes, the old
            // set is held only by its parent. The first round makes two sets and each later one
            // adds one, so 300000 rounds give 300001.
            mPool.MakeUnique(lSet);
        }
        EXPECT_EQ(mPool.GetLiveCount(), 300001u);
        // Dropping the top set frees the whole chain. If each set freed its child from within its
        // own release, the calls would nest about 300000 deep and could exhaust the stack.
        lSet.reset();
        EXPECT_EQ(mPool.GetLiveCount(), 0u);
        EXPECT_EQ(in_pConnection->GetMark(), lHeld);
    });
}

TEST_F(DependencySets, SetsLeftOverAfterTheWalkAreFreedWithoutUnlocking) {
    // Declared outside the body so that the set and its lock outlive the walk.
    DependencySet lKept;
    WhileVisiting([&](core::Connection* in_pConnection) { mPool.AddLock(lKept, in_pConnection); });
    // No traversal runs: the release changes no mark.
    lKept.reset();
    EXPECT_EQ(mPool.GetLiveCount(), 0u);
}

TEST_F(DependencySets, MasksRecordAndCollectTheSetsOfParts) {
    DependencySet lA;
    DependencySet lB;
    mPool.MakeUnique(lA);
    mPool.MakeUnique(lB);
    DependencyMask lMask(T("Shape"));
    AssignDependencies(lMask, M("Shape", "{(root)}"), lA);
    // Writing one member splits the whole into members, each keeping the old set.
    AssignDependencies(lMask, M("Shape", "{pos.x}"), lB);
    std::vector<std::string> lEntries;
    for (const auto& [lPath, lSet] : lMask)
        lEntries.push_back(graphtest::PathText(lPath) + (lSet == lA ? ":a" : lSet == lB ? ":b" : ":?"));
    // The assignment to pos.x replaces only that entry. The other parts appear as entries of their
    // own and keep lA, and pos is split because only one of its members changed.
    EXPECT_EQ(lEntries, (std::vector<std::string>{"id:a", "pos.x:b", "pos.y:a", "pts:a"}));

    DependencySet lRead;
    // Reading pos overlaps pos.x with lB and pos.y with lA. The result must cover both, so it
    // cannot be lA itself, which the mask entries share.
    UniteOverlapping(mPool, lMask, M("Shape", "{pos}"), lRead);
    ASSERT_TRUE(lRead);
    EXPECT_NE(lRead, lA);
    DependencySet lOnlyX;
    UniteOverlapping(mPool, lMask, M("Shape", "{pos.x}"), lOnlyX);
    EXPECT_EQ(lOnlyX, lB) << "reading a part collects only the sets of the parts it overlaps";
    DependencySet lAll;
    UniteAll(mPool, lMask, lAll);
    EXPECT_TRUE(lAll);

    // A null set makes a part hold nothing; removing parts splits what covers them.
    AssignDependencies(lMask, M("Shape", "{pos}"), DependencySet());
    RemoveDependencies(lMask, M("Shape", "{id}"));
    lEntries.clear();
    for (const auto& lEntry : lMask)
        lEntries.push_back(graphtest::PathText(lEntry.first));
    // The null set removed both members of pos and the removal took id, so pts is the only entry
    // left.
    EXPECT_EQ(lEntries, (std::vector<std::string>{"pts"}));
    // A mask of another type is refused, even though Vec2 is a struct like the type of the mask.
    EXPECT_THROW(RemoveDependencies(lMask, M("Vec2", "{x}")), std::runtime_error);
}

} // namespace
