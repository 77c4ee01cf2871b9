// Tests of call-group processing: the passes, the child disposition, deep trees, bypasses and sharing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "transform/callgroupstepsfixture.h"

namespace quill::compiler::core {

// Sets the settings that only the group's own operations change.
class CallGroupTestPeer {
public:
    static Settings& SettingsOf(CallGroup* in_pGroup) { return in_pGroup->mSettings; }
};

} // namespace quill::compiler::core

namespace {

using namespace preconditiontest;

class CallGroupProcessing : public CallGroupSteps {
protected:
    // A preconditioner without step observer: checking every pass of a deep tree would cost its
    // square.
    std::unique_ptr<core::Preconditioner> Quiet() {
        auto lPreconditioner = std::make_unique<core::Preconditioner>(mPlatform, mSettings, &mFrontEnd, &mCancel, &mReporter);
        lPreconditioner->SetRootGraph(G());
        return lPreconditioner;
    }

    // A plain operator of the group writing a datum of its own.
    core::Operator* Member(core::CallGroup* in_pGroup, const std::string& in_name) {
        core::Operator* lOperator = Plain(in_name.c_str(), {}, Value((in_name + "_v").c_str(), T("Float")));
        in_pGroup->AddOperator(lOperator);
        return lOperator;
    }

    // A record of the id: port-less, its functor without parameters.
    const core::ResourceDependency* Record(std::uint64_t in_uId) {
        return Groups().AddResourceDependency(nullptr, core::FunctorType(), core::TypePath::kRootPath,
                                              core::TypePath::kRootPath, nullptr, core::TypePath::kRootPath, in_uId);
    }

    // Settings that bind %r to the records of the ids, one setting per id.
    core::Settings SettingsBinding(const core::ResourceSet& in_rKeys, const std::vector<std::uint64_t>& in_ids) {
        core::Settings lSettings;
        for (std::uint64_t lId : in_ids)
            lSettings.push_back({core::NamedAccess{*in_rKeys.begin(), Record(lId)}});
        core::SortSettingsByName(lSettings);
        return lSettings;
    }
};

// One row per rule of the child disposition, the cost bound at both of its sides included.
TEST_F(CallGroupProcessing, TheChildDispositionFollowsItsFirstRuleThatApplies) {
    enum EBuild { kNoOperators, kPlain1, kPlain3, kPlain4, kFetches5, kMemberData };
    struct Case {
        const char* mName;
        EBuild mChild;
        bool mChildRecord;
        bool mChildParamPort;
        int mChildSettings;  // settings of the child (0: none)
        int mParentSettings; // distinct settings of the parent
        bool mSameKeys;
        int mExpected;
    };
    const std::vector<Case> lCases = {
        {"a record keeps the child", kPlain1, true, false, 0, 1, true, 0},
        {"a parameter port keeps the child", kPlain1, false, true, 0, 1, true, 0},
        {"no operators fold", kNoOperators, false, false, 0, 2, true, 1},
        {"compatible settings of a trivial child fold", kFetches5, false, false, 2, 2, false, 1},
        {"compatible settings and as many keys fold", kPlain1, false, false, 2, 2, true, 1},
        {"compatible settings, fewer keys bind", kPlain1, false, false, 2, 2, false, 2},
        {"incompatible settings keep", kPlain1, false, false, 1, 2, true, 0},
        {"one parent setting folds however costly", kPlain4, false, false, 0, 1, true, 1},
        {"cost 6 under distinct settings folds", kPlain3, false, false, 0, 2, true, 1},
        {"cost 8 under distinct settings stays", kPlain4, false, false, 0, 2, true, 0},
        {"fetches cost nothing", kFetches5, false, false, 0, 2, true, 1},
        {"member data is costly", kMemberData, false, false, 0, 2, true, 0},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        mPulls = std::make_unique<core::PullDependencyResult>(&mPool);
        G()->Clear();
        core::CallGroup* lParent = Group("parent", {}, {"%r", "%s"});
        core::CallGroup* lChild = Group("child", {lParent}, lCase.mSameKeys ? std::vector<const char*>{"%r", "%s"}
                                                                          : std::vector<const char*>{"%r"});
        const core::ResourceSet lKeys = lChild->GetResourceDependencyCounts().mKeys;
        std::vector<std::uint64_t> lParentIds;
        for (int i = 0; i < lCase.mParentSettings; ++i)
            lParentIds.push_back(10 + static_cast<std::uint64_t>(i));
        core::CallGroupTestPeer::SettingsOf(lParent) = SettingsBinding(lKeys, lParentIds);
        if (lCase.mChildSettings > 0)
            core::CallGroupTestPeer::SettingsOf(lChild) =
                SettingsBinding(lKeys, std::vector<std::uint64_t>(lParentIds.begin(),
                                                                   lParentIds.begin() + lCase.mChildSettings));
        switch (lCase.mChild) {
        case kNoOperators:
            break;
        case kPlain1:
        case kPlain3:
        case kPlain4: {
            const int lCount = lCase.mChild == kPlain1 ? 1 : lCase.mChild == kPlain3 ? 3 : 4;
            for (int i = 0; i < lCount; ++i)
                Member(lChild, "op" + std::to_string(i));
            break;
        }
        case kFetches5:
            for (int i = 0; i < 5; ++i) {
                auto* lFetch = new core::GetResourceOperator(graphtest::Id(("get" + std::to_string(i)).c_str()),
                                                             *lKeys.begin(), G());
                link(lFetch, "value", Value(("got" + std::to_string(i)).c_str(), T("Float")));
                lChild->AddOperator(lFetch);
            }
            break;
        case kMemberData: {
            core::Data* lMember = Value("member", T("Float"));
            lMember->SetMemberData(true);
            lChild->AddOperator(Plain("toMember", {}, lMember));
            break;
        }
        }
        if (lCase.mChildRecord)
            lChild->SetResourceDependency(Groups().AddResourceDependency(
                nullptr, core::FunctorType(), core::TypePath::kRootPath, core::TypePath::kRootPath, nullptr,
                core::TypePath::kRootPath, 99));
        if (lCase.mChildParamPort)
            lChild->SetParamPort(Plain("user", {}, Value("used", T("Float")))->GetPorts()[0]);
        EXPECT_EQ(MakePreconditioner()->ChooseChildDisposition(lChild, lParent), lCase.mExpected);
        lChild->SetResourceDependency(nullptr);
        lChild->SetParamPort(nullptr);
    }
}

// A bound child of a parent that only evaluates it folds when the parent's record pulls exactly
// the bound functor.
TEST_F(CallGroupProcessing, ABoundChildOfAnEmptyPulledParentFoldsWhenTheFunctorsMatch) {
    for (const bool lMatching : {true, false}) {
        SCOPED_TRACE(lMatching ? "matching" : "other functor");
        mPulls = std::make_unique<core::PullDependencyResult>(&mPool);
        G()->Clear();
        core::CallGroup* lParent = Group("parent");
        core::CallGroup* lChild = Group("child", {lParent});
        const core::Type lFunctor = FunctorReturning("Float");
        auto* lBind = new core::BindOperator(graphtest::Id("bind"), lFunctor, G());
        link(lBind, "functor", Value("f", lFunctor));
        lChild->AddOperator(lBind);
        lChild->SetRootBindOp(lBind);
        ASSERT_TRUE(lParent->AddPrecondition(lChild, 0));
        lParent->SetResourceDependency(Groups().AddResourceDependency(
            nullptr, (lMatching ? FunctorReturning("Float") : FunctorReturning("Int32")).GetAsFunctor(),
            core::TypePath::kRootPath, core::TypePath::kRootPath, nullptr, core::TypePath::kRootPath, 1));
        EXPECT_EQ(MakePreconditioner()->ChooseChildDisposition(lChild, lParent), lMatching ? 1 : 0);
        lParent->SetResourceDependency(nullptr);
    }
}

// A group that is not dirty is not looked at, even with children; a dirty one loses its empty
// child and folds the other.
TEST_F(CallGroupProcessing, OnlyDirtyGroupsAreProcessedAndEmptyChildrenDisappear) {
    core::CallGroup* lRoot = Group("root");
    Member(lRoot, "rootop");
    core::CallGroup* lEmpty = Group("empty", {lRoot});
    core::CallGroup* lFull = Group("full", {lRoot});
    Member(lFull, "fullop");
    lRoot->ClearDirty();
    EXPECT_EQ(MakePreconditioner()->ProcessCallGroup(lRoot, nullptr), 0);
    EXPECT_EQ(lRoot->GetChildrenGroups().size(), 2u);

    Groups().MarkAllDirty();
    EXPECT_EQ(MakePreconditioner()->ProcessCallGroup(lRoot, nullptr), 0);
    EXPECT_TRUE(lRoot->GetChildrenGroups().empty());
    EXPECT_TRUE(lEmpty->GetParentGroups().empty());
    EXPECT_EQ(Members(lRoot), "rootop fullop");
    EXPECT_FALSE(lRoot->IsDirty());
}

// 10,000 nested groups, each a child of the one above, the innermost with an operator and a fetch:
// processing folds them all into the root without recursing per level, and removing a deep
// chain at once empties it the same way.
TEST_F(CallGroupProcessing, TenThousandNestedGroupsAreProcessedWithoutRecursion) {
    constexpr std::size_t kDepth = 10000;
    core::CallGroup* lRoot = Group("root", {}, {"%r"});
    core::CallGroup* lGroup = lRoot;
    for (std::size_t i = 0; i < kDepth; ++i)
        lGroup = Group("level", {lGroup}, {"%r"});
    Member(lGroup, "deepest");
    auto* lFetch = new core::GetResourceOperator(graphtest::Id("get"), *lGroup->GetResourceDependencyCounts().mKeys.begin(), G());
    link(lFetch, "value", Value("got", T("Float")));
    lGroup->AddOperator(lFetch);
    lGroup->MarkDirty();
    lRoot->PropagateSettings();

    Groups().MarkAllDirty();
    EXPECT_EQ(Quiet()->ProcessCallGroup(lRoot, nullptr), 0);
    EXPECT_TRUE(lRoot->GetChildrenGroups().empty());
    EXPECT_EQ(Members(lRoot), "deepest get");
    EXPECT_EQ(lRoot->GetResourceDependencyCounts().mCounts, std::vector<std::uint64_t>{1});

    core::CallGroup* lTop = Group("top", {lRoot});
    lGroup = lTop;
    for (std::size_t i = 0; i < kDepth; ++i)
        lGroup = Group("chain", {lGroup});
    Member(lGroup, "chained");
    EXPECT_TRUE(lRoot->RemoveChild(lTop));
    EXPECT_TRUE(lGroup->GetParentGroups().empty());
    EXPECT_TRUE(lGroup->GetContainedOperators().empty());
    EXPECT_EQ(Op("chained"), nullptr);
    EXPECT_EQ(callgrouptest::CallGroupInvariantViolations(Groups()), "");
}

// A cancelled compile stops at the start of the next pass of any group.
TEST_F(CallGroupProcessing, CancellationStopsTheNextPass) {
    core::CallGroup* lRoot = Group("root");
    Member(Group("child", {lRoot}), "op");
    std::unique_ptr<core::Preconditioner> lPreconditioner = MakePreconditioner();
    lPreconditioner->SetCancelProbe([](std::uint32_t in_uRead) { return in_uRead == 2; });
    EXPECT_EQ(lPreconditioner->ProcessCallGroup(lRoot, nullptr), -10);
}

} // namespace
