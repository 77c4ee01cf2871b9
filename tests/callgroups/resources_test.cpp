// Tests of the resource keys of call groups: adding, removing, holding and retiring functor arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callgroupfixture.h"
#include "core/typefixture.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"

namespace callgrouptest {
namespace {

using coretypetest::RuntimeErrorText;

// Checks how the count behind each resource key of a call group rises and falls, and what follows
// when it reaches zero. At zero the key leaves the group, its column leaves the settings, and the
// parents lose the one count they had for this child. When the group's record binds the key, the
// parents are not told; instead the matching functor argument is retired. HoldResources adds one
// to each key, which postpones all this until ReleaseHeldResources.
class Resources : public CallGroupFixture {};

struct AddCase {
    std::vector<std::string> mAdded;
    std::string mCounts;
    std::string mError;
};

TEST_F(Resources, AddResourcesCountsKeysAndSkipsOthers) {
    // The hold sets the counts to 1, 1, 1, so any higher number comes from the call. A resource
    // that sorts between two keys is skipped, but one past the last key is left over at the end
    // and raises the error.
    const std::vector<AddCase> lCases = {
        {{"%a", "%c"}, "%a:2 %b:1 %c:2", "<none>"},
        {{"%b0"}, "%a:1 %b:1 %c:1", "<none>"}, // between two keys: not counted
        {{}, "%a:1 %b:1 %c:1", "<none>"},
        {{"%z"}, "%a:1 %b:1 %c:1", "addit == in_rResourcesToAdd.end()"},
        {{"%a", "%z"}, "%a:2 %b:1 %c:1", "addit == in_rResourcesToAdd.end()"}, // counts made stay
    };
    for (const AddCase& lCase : lCases) {
        CallGroup* lGroup = Group("g", {"%a", "%b", "%c"});
        lGroup->HoldResources();
        // The counts are compared after an error as well, since the case with %a and %z expects %a
        // to have gone up to 2 before the failure.
        EXPECT_EQ(RuntimeErrorText([&] { lGroup->AddResources(Rs(lCase.mAdded)); }), lCase.mError);
        Check();
        EXPECT_EQ(Counts(lGroup), lCase.mCounts) << lCase.mCounts;
    }
}

// One call of RemoveResources on the child, with the counts of child and parent and the child's
// settings afterwards.
struct RemoveCase {
    std::vector<std::string> mRemoved;
    std::string mCounts;
    std::string mParentCounts;
    std::string mSettings;
    std::string mError;
};

// Keys {a, b} with counts (2, 1); the parent counts (3, 3): its own hold, this child and a second
// child with the same keys. The settings bind a to 1 and b to 2.
TEST_F(Resources, RemoveResourcesDropsKeysAtZeroAndTellsTheParents) {
    // Removing %b takes it from 1 to 0, so the key and its column go and the parent drops from 3
    // to 2. Removing %a only takes it from 2 to 1, so the parent and the settings stay. Unlike in
    // AddResources, a resource between two keys is an error here.
    const std::vector<RemoveCase> lCases = {
        {{"%b"}, "%a:2", "%a:3 %b:2", "{%a:1}", "<none>"},
        {{"%a"}, "%a:1 %b:1", "%a:3 %b:3", "{%a:1,%b:2}", "<none>"},
        {{"%a", "%b"}, "%a:1", "%a:3 %b:2", "{%a:1}", "<none>"},
        {{"%a0"}, "%a:2 %b:1", "%a:3 %b:3", "{%a:1,%b:2}", "false"},
        {{"%z"}, "%a:2 %b:1", "%a:3 %b:3", "{%a:1,%b:2}", "removeit == in_rResourcesToRemove.end()"},
    };
    for (const RemoveCase& lCase : lCases) {
        CallGroup* lParent = Group("p", {"%a", "%b"});
        lParent->HoldResources();
        CallGroup* lChild = Group("c", {"%a", "%b"}, {lParent});
        Group("other", {"%a", "%b"}, {lParent});
        lChild->HoldResources();
        lChild->AddResources(Rs({"%a"}));
        // Written directly into the group, because the parent has no settings to derive them from.
        SettingsOf(lChild) = Parse("{%a:1,%b:2}");
        EXPECT_EQ(RuntimeErrorText([&] { lChild->RemoveResources(Rs(lCase.mRemoved)); }), lCase.mError);
        Check();
        EXPECT_EQ(Counts(lChild), lCase.mCounts);
        EXPECT_EQ(Counts(lParent), lCase.mParentCounts);
        EXPECT_EQ(Text(lChild->GetSettings()), lCase.mSettings);
    }
}

// An empty group fails on an earlier check than a missing key does. Adding a single resource needs
// an existing key too: it raises a count and never creates a key.
TEST_F(Resources, SingleRemovalErrors) {
    CallGroup* lEmpty = Group("e", {});
    EXPECT_EQ(RuntimeErrorText([&] { lEmpty->RemoveResourceDependency(R("%a")); }),
              "!mResourceDependencyCounts.empty()");
    CallGroup* lGroup = Group("g", {"%a"});
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->RemoveResourceDependency(R("%b")); }),
              "lookup != mResourceDependencyCounts.end()");
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->AddResourceDependency(R("%b")); }),
              "lookup != mResourceDependencyCounts.end()");
}

TEST_F(Resources, HoldAndReleaseChangeTheKeysOnceAtTheRelease) {
    CallGroup* lParent = Group("p", {"%r", "%s"});
    lParent->HoldResources();
    CallGroup* lGroup = Group("g", {"%r", "%s"}, {lParent});
    GetResourceOperator* lFetchR = Fetch("fr", "%r");
    lGroup->AddOperator(lFetchR);
    lGroup->AddOperator(Fetch("fs", "%s"));
    Check();
    // Each fetch gives the group one count. The parent has its own hold plus one for this child.
    EXPECT_EQ(Counts(lGroup), "%r:1 %s:1");
    EXPECT_EQ(Counts(lParent), "%r:2 %s:2");

    // Nothing removed in between: nothing changes.
    lGroup->HoldResources();
    lGroup->ReleaseHeldResources();
    Check();
    EXPECT_EQ(Counts(lGroup), "%r:1 %s:1");
    EXPECT_EQ(Counts(lParent), "%r:2 %s:2");

    // The last fetch of r goes while held: the key stays until the release tells the parent once.
    lGroup->HoldResources();
    // The hold had raised both keys to 2, so losing the fetch leaves %r at 1, not at zero.
    EXPECT_TRUE(lGroup->TryRemoveOperator(lFetchR));
    Check();
    EXPECT_EQ(Counts(lGroup), "%r:1 %s:2");
    EXPECT_EQ(Counts(lParent), "%r:2 %s:2");
    // The release takes one from each key: %r reaches zero and leaves, and the parent falls from 2
    // to 1, while %s returns to 1.
    lGroup->ReleaseHeldResources();
    Check();
    EXPECT_EQ(Counts(lGroup), "%s:1");
    EXPECT_EQ(Counts(lParent), "%r:1 %s:2");
    EXPECT_EQ(lFetchR->GetGraph(), G()); // erased from the group only
}

// A parent group with an evaluation of a functor of r; the functor group computes the functor
// and its record binds r; the parameter group computes the argument r.
class FunctorArgument : public CallGroupFixture {
protected:
    // The order matters: the record needs the evaluation's functor port, the functor group needs
    // the record and the parent, and the parameter group needs the argument port.
    void SetUp() override {
        CallGroupFixture::SetUp();
        mEval = new EvalFunctorOperator(Id("eval"), FunctorOf({"r"}), T("Float"), G());
        mParent = Group("parent", {"%r"});
        mParent->HoldResources();
        mParent->AddOperator(mEval);
        mRecord = Record(1, {"r"}, mEval->GetPorts()[0]);
        mFunctorGroup = Group("functor", {"%r"}, {mParent}, mRecord);
        mParamGroup = Group("param", {}, {mParent});
        mParamGroup->SetParamPort(mEval->GetArgumentPort(0));
        mFetch = Fetch("fetch", "%r");
        mFunctorGroup->AddOperator(mFetch);
        Check();
    }

    EvalFunctorOperator* mEval = nullptr;
    CallGroup* mParent = nullptr;
    ResourceDependency* mRecord = nullptr;
    CallGroup* mFunctorGroup = nullptr;
    CallGroup* mParamGroup = nullptr;
    // Gives %r its only count in the functor group, so removing it brings the key to zero.
    GetResourceOperator* mFetch = nullptr;
};

// When the bound key reaches zero, the functor no longer needs the argument. The evaluation loses
// its argument port, the parameter group leaves the parent, and the record's functor loses its
// parameter.
TEST_F(FunctorArgument, ResourceBoundByTheRecordRetiresTheArgument) {
    EXPECT_EQ(Counts(mParent), "%r:1"); // the record's resource is not given to the parent
    EXPECT_EQ(mGroups->FindParameterGroup(mEval->GetArgumentPort(0)), mParamGroup);

    EXPECT_TRUE(mFunctorGroup->TryRemoveOperator(mFetch));
    Check();
    EXPECT_EQ(Counts(mFunctorGroup), "");
    EXPECT_EQ(Counts(mParent), "%r:1");
    EXPECT_EQ(opkindstest::PortNames(*mEval), (std::vector<std::string>{"functor", "output"}));
    EXPECT_FALSE(mParamGroup->IsResourceGroup());
    EXPECT_EQ(Names(mParent->GetChildrenGroups()), "functor_2");
    // The record is still tied to the functor port, which stays first after the argument port has
    // gone.
    EXPECT_EQ(mRecord->mPort, mEval->GetPorts()[0]);
    EXPECT_EQ(mRecord->mFunctor.GetParameterCount(), 0u);
    EXPECT_TRUE(mRecord->mResources.empty());
}

// The same retirement as above, reached through RemoveResources instead of through an operator
// leaving the group.
TEST_F(FunctorArgument, SequenceRemovalRetiresTheArgumentToo) {
    mFunctorGroup->RemoveResources(Rs({"%r"}));
    Check();
    EXPECT_EQ(Counts(mFunctorGroup), "");
    EXPECT_EQ(Counts(mParent), "%r:1");
    EXPECT_EQ(opkindstest::PortNames(*mEval), (std::vector<std::string>{"functor", "output"}));
    EXPECT_TRUE(mRecord->mResources.empty());
}

TEST_F(FunctorArgument, DropResourceDependencyForgetsTheRecordsKeys) {
    // Clean flags first, so that the two checked below show that the call marks the group and its
    // parent.
    mFunctorGroup->ClearDirty();
    mParent->ClearDirty();
    mFunctorGroup->DropResourceDependency();
    Check();
    EXPECT_EQ(mFunctorGroup->GetResourceDependency(), nullptr);
    EXPECT_EQ(Counts(mFunctorGroup), "");
    EXPECT_EQ(Counts(mParent), "%r:1");
    EXPECT_TRUE(mFunctorGroup->IsDirty());
    EXPECT_TRUE(mParent->IsDirty());
    EXPECT_EQ(mEval->GetPorts().size(), 3u); // the argument stays
}

TEST_F(FunctorArgument, ArgumentWithoutParameterGroupIsAnError) {
    // The parameter group stays a child of the parent but no longer names a port, so the lookup
    // for the argument finds no resource group.
    mParamGroup->SetParamPort(nullptr);
    EXPECT_EQ(RuntimeErrorText([&] { mFunctorGroup->RemoveFunctorArgument(R("%r"), mEval); }),
              "pParamGroup->IsResourceGroup()");
    // No argument of the functor is called %q, so this already fails at the search for the port.
    EXPECT_EQ(RuntimeErrorText([&] { mFunctorGroup->RemoveFunctorArgument(R("%q"), mEval); }), "pParamPort != NULL");
}

TEST_F(Resources, ReleaseRootResourceNeedsABindOperator) {
    CallGroup* lGroup = Group("g", {"%r"});
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->ReleaseRootResource(R("%r")); }), "mRootBindOp != NULL");
    // Two holds make the count 2, so a single removal leaves a visible 1. A second removal would
    // make the key disappear.
    lGroup->HoldResources();
    lGroup->HoldResources();
    Bind(lGroup, {});
    // One precondition port of a functor of r: one removal.
    Data* lFunctor = new Data(Id("pre"), FunctorOf({"r"}).GetType(), G());
    ASSERT_TRUE(lGroup->GetRootBindOp()->AddPreconditionPort(lFunctor));
    lGroup->ReleaseRootResource(R("%r"));
    Check();
    EXPECT_EQ(Counts(lGroup), "%r:1");
}

} // namespace
} // namespace callgrouptest
