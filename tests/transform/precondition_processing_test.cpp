// Tests of call-group processing: the passes, the child disposition, deep trees, bypasses and sharing.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/conditionaloperators.h"
#include "quillcompiler/core/graph/parameterdata.h"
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

    static std::string Name(const core::CallGroup* in_pGroup) { return callgrouptest::GroupName(in_pGroup); }
    static std::string Names(const std::vector<core::CallGroup*>& in_rGroups) {
        std::string lText;
        for (const core::CallGroup* lGroup : in_rGroups)
            lText += (lText.empty() ? "" : " ") + Name(lGroup).substr(0, Name(lGroup).find('_'));
        return lText;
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

// The steps of a shared group's handling, by its parents and their records.
TEST_F(CallGroupProcessing, ASharedGroupIsBoundOnceWhenItsParentsPullItAlike) {
    enum EParent { kUnbound, kBound, kBranchRecord, kEvaluationRecord };
    struct Case {
        const char* mName;
        int mParents;
        EParent mParent;
        bool mBound;
    };
    const std::vector<Case> lCases = {
        {"one unbound parent: left alone", 1, kUnbound, false},
        {"one bound parent: bound", 1, kBound, true},
        {"two parents, the first bound", 2, kBound, true},
        {"two parents pulling a branch alike", 2, kBranchRecord, true},
        {"two evaluations with as many settings", 2, kEvaluationRecord, false},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        mPulls = std::make_unique<core::PullDependencyResult>(&mPool);
        G()->Clear();
        core::CallGroup* lRoot = Group("root");
        core::CallGroup* lFirst = Group("first", {lRoot});
        std::vector<core::CallGroup*> lParents{lFirst};
        if (lCase.mParents == 2)
            lParents.push_back(Group("second", {lRoot}));
        core::CallGroup* lShared = Group("shared", lParents);
        Member(lShared, "work");
        if (lCase.mParent == kBound) {
            const core::Type lFunctor = FunctorReturning("Float");
            auto* lBind = new core::BindOperator(graphtest::Id("parentbind"), lFunctor, G());
            link(lBind, "functor", Value("pf", lFunctor));
            lFirst->AddOperator(lBind);
            lFirst->SetRootBindOp(lBind);
        }
        core::Operator* lPuller = nullptr;
        if (lCase.mParent == kBranchRecord)
            lPuller = new core::IfOperator(graphtest::Id("if"), T("Int32"), FunctorReturning("Float"), T("Float"), G());
        if (lCase.mParent == kEvaluationRecord)
            lPuller = new core::EvalFunctorOperator(graphtest::Id("eval"), FunctorReturning("Float").GetAsFunctor(),
                                                    T("Float"), G());
        if (lPuller != nullptr)
            lFirst->SetResourceDependency(Groups().AddResourceDependency(
                lPuller->GetPorts()[lCase.mParent == kBranchRecord ? 1 : 0], FunctorReturning("Float").GetAsFunctor(),
                core::TypePath::kRootPath, core::TypePath::kRootPath, nullptr, core::TypePath::kRootPath, 1));
        bool lChanged = false;
        EXPECT_EQ(MakePreconditioner()->ProcessGroupSharing(lShared, lFirst, lChanged), 0);
        EXPECT_EQ(lChanged, lCase.mBound);
        EXPECT_EQ(lShared->GetRootBindOp() != nullptr, lCase.mBound);
        if (lCase.mBound) {
            EXPECT_EQ(Members(lShared), "cluster__bind");
            for (core::CallGroup* lParent : lParents) {
                if (lParent->GetRootBindOp() == nullptr) {
                    EXPECT_TRUE(lParent->HasPrecondition(lShared)) << Name(lParent);
                }
            }
        }
        lFirst->SetResourceDependency(nullptr);
        EXPECT_EQ(callgrouptest::CallGroupInvariantViolations(Groups()), "");
    }
}

// The own side of a shared group is the parent and every other parent that binds the group's
// resources as it does; the others are on the other side.
TEST_F(CallGroupProcessing, TheOwnSideHoldsTheParentsWithTheSameSettings) {
    core::CallGroup* lRoot = Group("root", {}, {"%r"});
    core::CallGroup* lA = Group("a", {lRoot}, {"%r"});
    core::CallGroup* lB = Group("b", {lRoot}, {"%r"});
    core::CallGroup* lC = Group("c", {lRoot}, {"%r"});
    core::CallGroup* lShared = Group("shared", {lA, lB, lC}, {"%r"});
    const core::ResourceSet lKeys = lShared->GetResourceDependencyCounts().mKeys;
    core::CallGroupTestPeer::SettingsOf(lA) = SettingsBinding(lKeys, {1});
    core::CallGroupTestPeer::SettingsOf(lB) = SettingsBinding(lKeys, {2});
    core::CallGroupTestPeer::SettingsOf(lC) = core::CallGroupTestPeer::SettingsOf(lA);
    core::Settings lSettings;
    std::vector<core::CallGroup*> lOwn;
    std::vector<core::CallGroup*> lOther;
    MakePreconditioner()->CollectSettings(lShared, lC, true, lSettings, lOwn, lOther);
    EXPECT_EQ(Names(lOwn), "a c");
    EXPECT_EQ(Names(lOther), "b");
    ASSERT_EQ(lSettings.size(), 1u);
    EXPECT_EQ(lSettings.front().front().mRecord->mId, 1u);
}

// A group whose shared datum the bind-graph builder cannot split is not bound: the builder's
// reason is reported as an error and the code passed up.
TEST_F(CallGroupProcessing, ARefusedBindingIsReportedWithItsReason) {
    using graphtest::In;
    using graphtest::InOut;
    using graphtest::Out;
    core::CallGroup* lRoot = Group("root");
    core::CallGroup* lGroup = Group("child", {lRoot});
    core::Data* lShared = MakeData("d", "Vec2");
    core::Operator* lWriter = MakeOperator("a", {Out("o", "Vec2")});
    link(lWriter, "o", lShared);
    link(MakeOperator("x", {InOut("io", "Vec2")}), "io", lShared);
    core::Operator* lReader = MakeOperator("b", {In("i", "Vec2"), Out("o", "Vec2")});
    link(lReader, "i", lShared);
    link(lReader, "o", MakeData("private", "Vec2"));
    lGroup->AddOperator(lWriter);
    lGroup->AddOperator(lReader);
    EXPECT_EQ(MakePreconditioner()->BindGroup(lGroup, false), -1);
    EXPECT_EQ(lGroup->GetRootBindOp(), nullptr);
    ASSERT_EQ(mReporter.mMessages.size(), 1u);
    EXPECT_EQ(mReporter.mMessages[0].rfind("0: Cannot separate the accesses of ", 0), 0u) << Messages();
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

namespace {

using namespace preconditiontest;
using graphtest::Connectors;

// Whole preconditioning runs of small graphs whose pull points are served by bypasses or functors.
class PullPoints : public PreconditionFixture {
protected:
    // Every operator of every graph of the root, "tag" each, graphs in collection order.
    std::vector<std::string> AllOperatorTags() {
        std::list<core::Graph*> lGraphs;
        core::Graph::CollectGraphs(G(), lGraphs);
        std::vector<std::string> lTags;
        for (const core::Graph* lGraph : lGraphs)
            for (const auto& [lName, lData] : lGraph->GetContainedData())
                if (core::IsA<core::Operator>(lData))
                    lTags.push_back(Tag(lData));
        return lTags;
    }
    std::size_t CountTagged(const std::string& in_part) {
        std::size_t lCount = 0;
        for (const std::string& lTag : AllOperatorTags())
            lCount += lTag.find(in_part) != std::string::npos ? 1 : 0;
        return lCount;
    }
    std::size_t CountOf(bool (*in_test)(const core::Data*)) {
        std::list<core::Graph*> lGraphs;
        core::Graph::CollectGraphs(G(), lGraphs);
        std::size_t lCount = 0;
        for (const core::Graph* lGraph : lGraphs)
            for (const auto& [lName, lData] : lGraph->GetContainedData())
                lCount += in_test(lData) ? 1 : 0;
        return lCount;
    }
    // A graph input through which the caller supplies a functor of %x.
    core::ParameterData* FunctorInput(const char* in_pName) {
        auto* lInput = new core::ParameterData(graphtest::Id(in_pName), in_pName,
                                               {core::Mask(FunctorOfX()), core::Mask(FunctorOfX(), true)}, FunctorOfX(), G());
        G()->AddParameter(lInput);
        return lInput;
    }
    core::Type NoParameterFunctor() { return T("Float").MakeFunctorTypeNoParameters().GetType(); }
    core::EvalFunctorOperator* Eval(const char* in_pName, const core::Type& in_rFunctor, core::Data* in_pFunctor,
                                    core::Data* in_pOutput) {
        auto* lEval = new core::EvalFunctorOperator(graphtest::Id(in_pName), in_rFunctor.GetAsFunctor(), T("Float"), G());
        link(lEval, "functor", in_pFunctor);
        link(lEval, "output", in_pOutput);
        return lEval;
    }
};

// An evaluation without arguments becomes a copy of its functor's value, or nothing at all when
// the copy can be forwarded.
TEST_F(PullPoints, AnEvaluationWithoutArgumentsIsBypassed) {
    for (const bool lForwardable : {true, false}) {
        SCOPED_TRACE(lForwardable ? "forwarded" : "copied");
        G()->Clear();
        core::Data* lFunctor = Value("f", NoParameterFunctor());
        Plain("mk", {InputOf("a", "Float")}, lFunctor);
        core::Data* lOut = OutputOf("out", "Float");
        Eval("eval", NoParameterFunctor(), lFunctor, lOut);
        // Member data keeps its writer: the copy cannot be forwarded.
        lFunctor->SetMemberData(!lForwardable);
        EXPECT_EQ(Precondition(), 0) << Messages();
        EXPECT_EQ(CountTagged("eval"), lForwardable ? 0u : 1u);
        EXPECT_EQ(CountTagged("_evalbypass_"), lForwardable ? 0u : 1u);
        EXPECT_EQ(CountOf([](const core::Data* in_pData) { return core::IsA<core::EvalFunctorOperator>(in_pData); }),
                  0u);
    }
}

// A branch whose value an evaluation of its own computes, from the caller's functor and a fetch
// of the branch functor's parameter, reads that functor instead: no functor datum and no bind
// operator are made for it, and the evaluation and its fetch are gone.
TEST_F(PullPoints, AnEvaluatedFunctorIsReusedByThePullPoint) {
    core::ParameterData* lFunctor = FunctorInput("g");
    core::Data* lValue = Value("v", T("Float"));
    auto* lEval = Eval("eval", FunctorOfX(), lFunctor, lValue);
    link(lEval, "%x", Resource("%x"));
    core::ParameterData* lElse = FunctorInput("fe");
    auto* lIf = new core::IfOperator(graphtest::Id("if"), T("Int32"), FunctorOfX(), T("Float"), G());
    link(lIf, "condition", InputOf("c", "Int32"));
    link(lIf, "then", lValue);
    link(lIf, "else", lElse);
    link(lIf, "output", OutputOf("out", "Float"));
    EXPECT_EQ(Precondition(), 0) << Messages();
    EXPECT_EQ(AllOperatorTags(), std::vector<std::string>{"if"});
    EXPECT_EQ(Connectors(lFunctor), "if.then@*");
    EXPECT_EQ(Connectors(lElse), "if.else@*");
}

// A branch read from a graph input that the caller supplies as a functor is left as it is.
TEST_F(PullPoints, AFunctorSuppliedByTheCallerIsNotBound) {
    core::ParameterData* lThen = FunctorInput("ft");
    core::Data* lElse = Value("fe", FunctorOfX());
    Plain("mkelse", {Resource("%x")}, lElse);
    auto* lIf = new core::IfOperator(graphtest::Id("if"), T("Int32"), FunctorOfX(), T("Float"), G());
    link(lIf, "condition", InputOf("c", "Int32"));
    link(lIf, "then", lThen);
    link(lIf, "else", lElse);
    link(lIf, "output", OutputOf("out", "Float"));
    EXPECT_EQ(Precondition(), 0) << Messages();
    EXPECT_EQ(Connectors(lThen), "if.then@*");
    EXPECT_EQ(CountTagged("bind"), 1u);
}

// A functor group that fetches the resource its evaluation receives as an argument reads the
// argument's value instead: no fetch of it is left.
TEST_F(PullPoints, AFetchOfAnArgumentIsBypassed) {
    core::Data* lFunctor = Value("g", FunctorOfX());
    Plain("mkg", {Resource("%x"), InputOf("a", "Float")}, lFunctor);
    core::Data* lArgument = Value("arg", T("Float"));
    Plain("mkarg", {InputOf("b", "Float")}, lArgument);
    auto* lEval = Eval("eval", FunctorOfX(), lFunctor, OutputOf("out", "Float"));
    link(lEval, "%x", lArgument);
    EXPECT_EQ(Precondition(), 0) << Messages();
    EXPECT_EQ(CountOf([](const core::Data* in_pData) { return core::IsA<core::GetResourceOperator>(in_pData); }), 0u);
}

} // namespace
