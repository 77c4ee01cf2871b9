// Tests of shared call groups that their parents pull under different settings: the clone, the
// data it gets, the accesses that follow each side, and the cases refused.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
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
using evaluator2test::CompilerErrorText;

class GroupSharing : public CallGroupSteps {
protected:
    static std::string Name(const core::CallGroup* in_pGroup) {
        const std::string lName = callgrouptest::GroupName(in_pGroup);
        return lName.substr(0, lName.find('_'));
    }
    template <class Groups>
    static std::string Names(const Groups& in_rGroups) {
        std::string lText;
        for (const core::CallGroup* lGroup : in_rGroups)
            lText += (lText.empty() ? "" : " ") + Name(lGroup);
        return lText;
    }

    // The parents bind %r to the record of their id, each in one setting.
    void Provide(core::CallGroup* in_pParent, std::uint64_t in_uRecord) {
        const core::ResourceSet lKeys = Set({"%r"});
        const core::ResourceDependency* lRecord =
            Groups().AddResourceDependency(nullptr, core::FunctorType(), core::TypePath::kRootPath,
                                           core::TypePath::kRootPath, nullptr, core::TypePath::kRootPath, in_uRecord);
        core::CallGroupTestPeer::SettingsOf(in_pParent) = {{core::NamedAccess{*lKeys.begin(), lRecord}}};
    }

    // Every datum of the root graph that is no operator, in DataID order, with its accesses in
    // order: "operator.port" and the group of the operator.
    std::string DataAccesses() {
        std::string lText;
        for (const auto& [lName, lData] : mGraph->GetContainedData()) {
            if (core::IsA<core::Operator>(lData))
                continue;
            lText += std::string(lName.GetCompositePostfix()) + ":";
            for (const core::Connector* lConnector : *lData) {
                const core::OperatorPort* lPort = static_cast<const core::DataConnector*>(lConnector)->GetOperatorPort();
                const core::CallGroup* lGroup = Groups().GetGroupOfOperator(lPort->GetOperator());
                lText += " " + std::string(lPort->GetOperator()->GetName().GetCompositePostfix()) + "." +
                         lPort->GetName() + "(" + (lGroup != nullptr ? callgrouptest::GroupName(lGroup) : "-") + ")";
            }
            lText += "\n";
        }
        return lText;
    }

    std::string GroupOf(const std::string& in_tag) {
        const core::Operator* lOperator = Op(in_tag);
        if (lOperator == nullptr)
            return "no single " + in_tag;
        const core::CallGroup* lGroup = Groups().GetGroupOfOperator(lOperator);
        return lGroup != nullptr ? callgrouptest::GroupName(lGroup) : "none";
    }

    void Check() { EXPECT_EQ(callgrouptest::CallGroupInvariantViolations(Groups()), ""); }

    // A root group over the parents "a" and "b"; "shared" is the child of both, and "make" in it
    // writes the Vec2 "pair".
    struct Pair {
        core::CallGroup* mRoot = nullptr;
        core::CallGroup* mOwn = nullptr;
        core::CallGroup* mOther = nullptr;
        core::CallGroup* mShared = nullptr;
        core::Data* mPair = nullptr;
    };
    Pair MakePair() {
        Pair lPair;
        lPair.mRoot = Group("root");
        lPair.mOwn = Group("a", {lPair.mRoot});
        lPair.mOther = Group("b", {lPair.mRoot});
        lPair.mShared = Group("shared", {lPair.mOwn, lPair.mOther});
        lPair.mPair = Value("pair", T("Vec2"));
        return lPair;
    }
    core::CallGroup* CloneFor(core::CallGroup* in_pGroup, core::CallGroup* in_pOther) {
        core::CallGroup* lClone = MakePreconditioner()->CloneCallGroups(in_pGroup, true, {}, {in_pOther});
        Check();
        return lClone;
    }

    // The shape of the table: a root group over the parents; the shared group fetches %r into
    // "rv", and its "work" reads it with "in" (written by the root) into "result", which each
    // parent reads with its own "use" operator. In the costly shape "work" is followed by more
    // solver calls.
    struct Shape {
        core::CallGroup* mRoot = nullptr;
        std::vector<core::CallGroup*> mParents;
        core::CallGroup* mShared = nullptr;
    };
    Shape MakeShape(const std::vector<std::uint64_t>& in_providers, bool in_bCostly) {
        Shape lShape;
        lShape.mRoot = Group("root", {}, {"%r"});
        core::Data* lInput = Value("in", T("Float"));
        lShape.mRoot->AddOperator(Plain("source", {}, lInput));
        for (std::size_t i = 0; i < in_providers.size(); ++i) {
            const std::string lName = std::string(1, static_cast<char>('a' + i));
            lShape.mParents.push_back(Group(lName == "a" ? "a" : lName == "b" ? "b" : "c", {lShape.mRoot}, {"%r"}));
            Provide(lShape.mParents.back(), in_providers[i]);
        }
        lShape.mShared = Group("shared", lShape.mParents, {"%r"});
        core::Data* lValue = Value("rv", T("Float"));
        auto* lFetch = new core::GetResourceOperator(graphtest::Id("fetch"), *Set({"%r"}).begin(), G());
        link(lFetch, "value", lValue);
        lShape.mShared->AddOperator(lFetch);
        core::Data* lResult = Value("result", T("Float"));
        if (in_bCostly) {
            core::Data* lStep = lValue;
            for (const char* lName : {"step1", "step2", "step3"}) {
                core::Data* lNext = Value((std::string(lName) + "_v").c_str(), T("Float"));
                lShape.mShared->AddOperator(Plain(lName, {lStep}, lNext));
                lStep = lNext;
            }
            lValue = lStep;
        }
        lShape.mShared->AddOperator(Plain("work", {lValue, lInput}, lResult));
        for (std::size_t i = 0; i < lShape.mParents.size(); ++i) {
            const std::string lUse = "use" + std::string(1, static_cast<char>('a' + i));
            core::Operator* lReader = Plain(lUse.c_str(), {lResult}, nullptr);
            lShape.mParents[i]->AddOperator(lReader);
        }
        lShape.mShared->PropagateSettings();
        Check();
        return lShape;
    }
};

// Two or more parents whose settings give the shared group's resource different providers: the
// group is cloned for the parents that differ from the one processed, each parent then has its
// own child, and what the group writes exists twice while what it only reads stays shared.
TEST_F(GroupSharing, ParentsWithDifferentProvidersGetTheirOwnChild) {
    struct Case {
        const char* mName;
        std::vector<std::uint64_t> mProviders;
        bool mCostly;
        const char* mOwnChildren;   // the children of each parent, "|" between parents
        const char* mSharedParents; // the parents the group keeps
        const char* mData;          // the data of the root graph with their accesses
    };
    const std::vector<Case> lCases = {
        {"two providers", {1, 2}, false, "shared|shared", "a",
         "in_1: source_2.out(root_1) work_6.in1(shared_4) work_10.in1(shared_5)\n"
         "rv_3: fetch_4.value(shared_4) work_6.in0(shared_4)\n"
         "result_5: work_6.out(shared_4) usea_7.in0(a_2)\n"
         "rv_11: fetch_9.value(shared_5) work_10.in0(shared_5)\n"
         "result_12: work_10.out(shared_5) useb_8.in0(b_3)\n"},
        {"three parents, two alike", {1, 2, 1}, false, "shared|shared|shared", "a c",
         "in_13: source_14.out(root_1) work_18.in1(shared_5) work_23.in1(shared_6)\n"
         "rv_15: fetch_16.value(shared_5) work_18.in0(shared_5)\n"
         "result_17: work_18.out(shared_5) usea_19.in0(a_2) usec_21.in0(c_4)\n"
         "rv_24: fetch_22.value(shared_6) work_23.in0(shared_6)\n"
         "result_25: work_23.out(shared_6) useb_20.in0(b_3)\n"},
        // Both bind operators bind the one compound, each with its own instance memory.
        {"two providers, costly: bound, then cloned", {1, 2}, true, "shared|shared", "a",
         "in_26: source_27.out(root_1) cluster__bind_40.parameterref(shared_4) cluster__bind_46.parameterref(shared_5)\n"
         "result_30: cluster__bind_40.parameterref(shared_4) usea_38.in0(a_2)\n"
         "cluster__functor_41: cluster__bind_40.functor(shared_4)\n"
         "cluster_42: cluster__bind_40.compound(shared_4) cluster__bind_46.compound(shared_5)\n"
         "cluster__membermem_43: cluster__bind_40.memberdata(shared_4)\n"
         "cluster__weaklyconstmem_44: cluster__bind_40.weaklyconstant(shared_4)\n"
         "cluster__debugmem_45: cluster__bind_40.debugdata(shared_4)\n"
         "result_47: cluster__bind_46.parameterref(shared_5) useb_39.in0(b_3)\n"
         "cluster__functor_48: cluster__bind_46.functor(shared_5)\n"
         "cluster__membermem_49: cluster__bind_46.memberdata(shared_5)\n"
         "cluster__weaklyconstmem_50: cluster__bind_46.weaklyconstant(shared_5)\n"
         "cluster__debugmem_51: cluster__bind_46.debugdata(shared_5)\n"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        mPulls = std::make_unique<core::PullDependencyResult>(&mPool);
        G()->Clear();
        const Shape lShape = MakeShape(lCase.mProviders, lCase.mCostly);
        bool lChanged = false;
        EXPECT_EQ(MakePreconditioner()->ProcessGroupSharing(lShape.mShared, lShape.mParents[0], lChanged), 0);
        EXPECT_TRUE(lChanged);
        Check();

        core::CallGroup* lShared = lShape.mShared;
        EXPECT_EQ(Names(lShared->GetParentGroups()), lCase.mSharedParents);
        core::CallGroup* lClone = *lShape.mParents[1]->GetChildrenGroups().begin();
        ASSERT_EQ(lShape.mParents[1]->GetChildrenGroups().size(), 1u);
        EXPECT_NE(lClone, lShared);
        EXPECT_EQ(Names(lClone->GetParentGroups()), "b");
        std::string lChildren;
        for (const core::CallGroup* lParent : lShape.mParents)
            lChildren += (lChildren.empty() ? "" : "|") + Names(lParent->GetChildrenGroups());
        EXPECT_EQ(lChildren, lCase.mOwnChildren);
        EXPECT_EQ(lClone->GetContainedOperators().size(), lShared->GetContainedOperators().size());
        EXPECT_EQ(lClone->GetRootBindOp() != nullptr, lCase.mCostly);
        EXPECT_EQ(lShared->GetRootBindOp() != nullptr, lCase.mCostly);
        if (lCase.mCostly) {
            // Each parent evaluates its own compound first.
            EXPECT_EQ(Names(lShape.mParents[0]->GetPreconditions()), "shared");
            EXPECT_TRUE(lShape.mParents[0]->HasPrecondition(lShared));
            EXPECT_TRUE(lShape.mParents[1]->HasPrecondition(lClone));
            EXPECT_FALSE(lShape.mParents[1]->HasPrecondition(lShared));
        } else {
            // Each copy of the group is pulled under one provider.
            ASSERT_EQ(lShared->GetSettings().size(), 1u);
            ASSERT_EQ(lClone->GetSettings().size(), 1u);
            EXPECT_EQ(lShared->GetSettings().front().front().mRecord->mId, 1u);
            EXPECT_EQ(lClone->GetSettings().front().front().mRecord->mId, 2u);
        }
        EXPECT_EQ(DataAccesses(), lCase.mData);
    }
}

// A computation that both sides share writes a part of a datum the group writes the rest of: it
// serves both, so the clone copies that part ("set2") into its own datum after the write.
TEST_F(GroupSharing, APartWrittenForBothSidesIsCopiedIntoTheClone) {
    const Pair lPair = MakePair();
    core::CallGroup* lBoth = Group("both", {lPair.mOwn, lPair.mOther});
    lBoth->AddOperator(Plain("count", {}, lPair.mPair, "y"));
    lPair.mShared->AddOperator(Plain("halve", {}, lPair.mPair, "x"));
    lPair.mOwn->AddOperator(Plain("usea", {lPair.mPair}, nullptr));
    lPair.mOther->AddOperator(Plain("useb", {lPair.mPair}, nullptr));
    CloneFor(lPair.mShared, lPair.mOther);
    EXPECT_EQ(DataAccesses(), "pair_1: count_2.out(both_5) pairset2y_8.read(shared_6) halve_3.out(shared_4) "
                              "usea_4.in0(a_2)\n"
                              "pair_7: pairset2y_8.write(shared_6) halve_6.out(shared_6) useb_5.in0(b_3)\n");
}

// A copy whose parts two children pull, one for each side: the copy is cut into portion copies,
// "set1" reading the kept part of the datum and "set2" the moved part of its clone, each in the
// group of its part; the cut copy is gone.
TEST_F(GroupSharing, ACopyServingBothSidesIsCutIntoPortionCopies) {
    const Pair lPair = MakePair();
    lPair.mShared->AddOperator(Plain("make", {}, lPair.mPair));
    core::CallGroup* lPuller = Group("puller", {lPair.mRoot});
    core::Data* lTarget = Value("target", T("Vec2"));
    auto* lCopy = new core::CopyOperator(graphtest::Id("copy"), T("Vec2"), G());
    link(lCopy, "read", lPair.mPair);
    link(lCopy, "write", lTarget);
    lPuller->AddOperator(lCopy);
    lPuller->AddChildGroup(lPair.mOwn);
    lPuller->AddChildGroup(lPair.mOther);
    for (const auto& [lGroup, lPath] : {std::pair{lPair.mOwn, "x"}, std::pair{lPair.mOther, "y"}})
        lGroup->SetResourceDependency(Groups().AddResourceDependency(
            lCopy->GetPorts()[0], core::FunctorType(), T("Vec2").ParsePath(lPath), T("Vec2").ParsePath(lPath), nullptr,
            core::TypePath::kRootPath, 1));
    CloneFor(lPair.mShared, lPair.mOther);
    EXPECT_EQ(Op("copy"), nullptr);
    EXPECT_EQ(DataAccesses(), "pair_1: make_2.out(shared_4) pairset1x_7.read(a_2)\n"
                              "target_3: pairset1x_7.write(a_2) pairset2y_8.write(b_3)\n"
                              "pair_6: make_5.out(shared_6) pairset2y_8.read(b_3)\n");
    // A copy that no entry of the layout covers has no group to join.
    const core::Port::ConnectorRange lCopies{lTarget->begin(), lTarget->end()};
    EXPECT_EQ(coretypetest::RuntimeErrorText([&] {
                  MakePreconditioner()->AssignCopiesToGroups(lCopies, core::TypePath::kRootPath,
                                                             core::TypePath::kRootPath, core::CallGroupLayout(T("Vec2")));
              }),
              "groupit != in_rGroupLayout.end()");
    for (core::CallGroup* lGroup : {lPair.mOwn, lPair.mOther})
        lGroup->SetResourceDependency(nullptr);
}

// What one evaluation would serve for both sides, or outside both, is refused with an error that
// names the group and the datum.
TEST_F(GroupSharing, AccessesThatNoSideOwnsAreRefused) {
    enum EAccess { kReaderOfNeither, kReaderOfBoth, kBindingOfBoth, kGraphOutput };
    struct Case {
        const char* mName;
        EAccess mAccess;
        const char* mError;
    };
    const std::vector<Case> lCases = {
        {"a reader outside both sides", kReaderOfNeither,
         "The shared computation [shared] (shared_4) cannot be given its own copy for the parents that pull it under "
         "other settings: datum [pair] is read by [spy], which serves neither side. @ pair"},
        {"a reader that serves both sides", kReaderOfBoth,
         "The shared computation [shared] (shared_4) cannot be given its own copy for the parents that pull it under "
         "other settings: datum [pair] is read by [peek], which serves both sides. @ pair"},
        {"a binding that reads parts for both sides", kBindingOfBoth,
         "The shared computation [shared] (shared_4) cannot be given its own copy for the parents that pull it under "
         "other settings: datum [pair] [bind] binds parts of it for both sides. @ pair"},
        {"a graph output", kGraphOutput,
         "The shared computation [shared] (shared_4) cannot be given its own copy for the parents that pull it under "
         "other settings: datum [out] is accessed from outside the graph. @ out"},
    };
    for (const Case& lCase : lCases) {
        SCOPED_TRACE(lCase.mName);
        mPulls = std::make_unique<core::PullDependencyResult>(&mPool);
        G()->Clear();
        const Pair lPair = MakePair();
        lPair.mShared->AddOperator(Plain("make", {}, lCase.mAccess == kGraphOutput ? OutputOf("out", "Vec2") : lPair.mPair));
        core::Operator* lReader = nullptr;
        switch (lCase.mAccess) {
        case kReaderOfNeither:
            lReader = Plain("spy", {lPair.mPair}, nullptr);
            Group("elsewhere", {lPair.mRoot})->AddOperator(lReader);
            break;
        case kReaderOfBoth:
            lReader = Plain("peek", {lPair.mPair}, nullptr);
            Group("both", {lPair.mOwn, lPair.mOther})->AddOperator(lReader);
            break;
        case kBindingOfBoth: {
            auto* lBind = new core::BindOperator(graphtest::Id("bind"), FunctorReturning("Float"), G());
            lBind->AppendPort(new core::OperatorInputPort("p", T("Vec2")));
            link(lBind, "p", lPair.mPair);
            core::CallGroup* lPuller = Group("puller", {lPair.mRoot});
            lPuller->AddOperator(lBind);
            lPuller->AddChildGroup(lPair.mOwn);
            lPuller->AddChildGroup(lPair.mOther);
            for (const auto& [lGroup, lPath] : {std::pair{lPair.mOwn, "x"}, std::pair{lPair.mOther, "y"}})
                lGroup->SetResourceDependency(Groups().AddResourceDependency(
                    lBind->GetPorts().back(), core::FunctorType(), T("Vec2").ParsePath(lPath),
                    T("Vec2").ParsePath(lPath), nullptr, core::TypePath::kRootPath, 1));
            break;
        }
        case kGraphOutput:
            break;
        }
        EXPECT_EQ(CompilerErrorText([&] { MakePreconditioner()->CloneCallGroups(lPair.mShared, true, {}, {lPair.mOther}); }),
                  lCase.mError);
        for (core::CallGroup* lGroup : {lPair.mOwn, lPair.mOther})
            lGroup->SetResourceDependency(nullptr);
    }
}

} // namespace
