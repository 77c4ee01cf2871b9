// Tests of the call-group graph: group names, parent key counts, records, operator index and group sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callgroupfixture.h"
#include "core/typefixture.h"

namespace callgrouptest {
namespace {

using coretypetest::RuntimeErrorText;

class GroupGraph : public CallGroupFixture {};

TEST_F(GroupGraph, NamesTakeTheNextInstanceNumber) {
    CallGroup* lFirst = Group("g", {});
    CallGroup* lSecond = Group("g", {});
    EXPECT_EQ(Name(lFirst), "g_1");
    EXPECT_EQ(Name(lSecond), "g_2");

    // A counter value that would give the name back is skipped.
    CallGroupGraph lGraph(&mResourcePool);
    DataID lNumbered = Id("h");
    lNumbered.SetInstanceNumber(1);
    CallGroup* lGroup = lGraph.CreateCallGroup(lNumbered, ResourceSet(), GroupSet(), true, nullptr);
    EXPECT_EQ(Name(lGroup), "h_2");
    EXPECT_TRUE(lGroup->IsUnshared());
    EXPECT_TRUE(lGroup->IsDirty());
    EXPECT_TRUE(lGroup->GetSettings().empty());
    EXPECT_TRUE(lGroup->GetParentGroups().empty());
}

TEST_F(GroupGraph, ParentsCountTheKeysLessTheRecordsResources) {
    CallGroup* lP1 = Group("p1", {"%a", "%b"});
    CallGroup* lP2 = Group("p2", {"%a", "%b"});
    ResourceDependency* lRecord = Record(4, {"b"});
    CallGroup* lChild = Group("c", {"%a", "%b"}, {lP2, lP1}, lRecord);
    EXPECT_EQ(Counts(lP1), "%a:1 %b:0");
    EXPECT_EQ(Counts(lP2), "%a:1 %b:0");
    EXPECT_EQ(Counts(lChild), "%a:0 %b:0");
    EXPECT_EQ(Names(lChild->GetParentGroups()), "p1_1 p2_2"); // by name, not by creation
    EXPECT_EQ(lChild->GetResourceRecords().size(), 1u);
    EXPECT_EQ(*lChild->GetResourceRecords().begin(), lRecord);
    EXPECT_EQ(Text(lChild->GetSettings()), "{%b:4}");
}

TEST_F(GroupGraph, RecordsHoldTheFunctorsParametersSortedByName) {
    ResourceDependency* lNull = mGroups->AddResourceDependency(nullptr, FunctorType(), TypePath::kRootPath,
                                                               TypePath::kRootPath, nullptr, TypePath::kRootPath, 0);
    EXPECT_TRUE(lNull->mResources.empty());
    ResourceDependency* lFirst = Record(7, {"z", "a", "m"});
    ResourceDependency* lSecond = Record(7, {"z", "a", "m"});
    EXPECT_NE(lFirst, lSecond); // equal records are not merged
    EXPECT_EQ(mGroups->GetResourceDependencies().size(), 3u);
    std::vector<std::string> lNames;
    for (const ParameterRecordRef& lResource : lFirst->mResources)
        lNames.push_back(lResource->GetName());
    EXPECT_EQ(lNames, (std::vector<std::string>{"%a", "%m", "%z"}));
    EXPECT_EQ(lFirst->mResources.GetBody(), lSecond->mResources.GetBody()); // one interned body

    // Record sets order by id, then by creation.
    RecordSet lRecords = mGroups->MakeRecordSet(lSecond);
    lRecords.Merge(mGroups->MakeRecordSet(lFirst));
    lRecords.Merge(mGroups->MakeRecordSet(lNull));
    EXPECT_EQ(std::vector<const ResourceDependency*>(lRecords.begin(), lRecords.end()),
              (std::vector<const ResourceDependency*>{lNull, lFirst, lSecond}));
}

TEST_F(GroupGraph, OperatorIndexAndRetargeting) {
    auto* lOld = MakeOperator("old", {graphtest::In("f", "Fn")});
    auto* lNew = MakeOperator("new", {graphtest::In("g", "Fn")});
    ResourceDependency* lRecord = Record(1, {}, PortOf(lOld, "f"));
    Record(2, {}); // port-less: not indexed
    mGroups->BuildOperatorIndex();
    EXPECT_TRUE(mGroups->IsOperatorIndexValid());
    ASSERT_EQ(mGroups->GetOperatorIndex().size(), 1u);

    OperatorMask lTargets(T("Fn"), true, lNew);
    mGroups->RetargetResourceDependencies(lNew, lTargets); // no records: nothing changes
    EXPECT_EQ(lRecord->mPort, PortOf(lOld, "f"));
    mGroups->RetargetResourceDependencies(lOld, lTargets);
    EXPECT_EQ(lRecord->mPort, PortOf(lNew, "g"));
    ASSERT_EQ(lRecord->mResources.size(), 1u);
    EXPECT_EQ(static_cast<const std::string&>(lRecord->mResources.begin()->Get()->GetName()), "%t");
    mGroups->ClearOperatorIndex();
    EXPECT_FALSE(mGroups->IsOperatorIndexValid());
    EXPECT_TRUE(mGroups->GetOperatorIndex().empty());
}

TEST_F(GroupGraph, PortMaskAndParameterGroups) {
    auto* lOperator = MakeOperator("op", {graphtest::In("in", "SAB")});
    Data* lData = MakeData("d", "SAB");
    Link(PortOf(lOperator, "in"), lData);
    OperatorPort* lPort = PortOf(lOperator, "in");
    EXPECT_EQ(mGroups->FindParameterGroup(lPort), nullptr); // the operator has no group
    Mask lMask;
    EXPECT_EQ(RuntimeErrorText([&] { mGroups->GetPortMask(lPort, lMask); }), "lookup != mCallGroupMap.end()");
    auto* lLoose = MakeOperator("loose", {graphtest::In("in", "SAB")});
    EXPECT_EQ(RuntimeErrorText([&] { mGroups->GetPortMask(PortOf(lLoose, "in"), lMask); }),
              "in_pOperatorPort->GetConnectedData()?true:false");

    CallGroup* lGroup = Group("g", {});
    lGroup->AddOperator(lOperator);
    mGroups->GetPortMask(lPort, lMask);
    EXPECT_EQ(lMask.size(), 1u);
    EXPECT_TRUE(lMask.IsWhole()); // no child pulls: the accessed mask

    // A child pulling a.x through the port makes that path an entry of its own.
    ResourceDependency* lRecord = Record(1, {}, lPort);
    lRecord->mPortPath = lData->GetType().ParsePath("a.x");
    Group("pull", {}, {lGroup}, lRecord);
    mGroups->GetPortMask(lPort, lMask);
    EXPECT_EQ(lMask.size(), 3u); // a.x, a.y, b
    EXPECT_TRUE(lMask.Contains(lRecord->mPortPath));

    CallGroup* lParam = Group("param", {}, {lGroup});
    lParam->SetParamPort(lPort);
    EXPECT_EQ(mGroups->FindParameterGroup(lPort), lParam);
    mGroups->GetPortMask(lPort, lMask);
    EXPECT_TRUE(lMask.IsWhole());
}

// Handles into the group-set pool may outlive the groups they name: releasing them after the
// graph was cleared touches no group.
TEST_F(GroupGraph, GroupSetsOutliveAClear) {
    CallGroup* lA = Group("a", {});
    CallGroup* lB = Group("b", {});
    GroupSet lBoth = mGroups->MakeGroupSet(lA);
    lBoth.Merge(mGroups->MakeGroupSet(lB));
    GroupSet* lKept = mGroups->GetGroupSetPool()->AddKeptHandle();
    *lKept = mGroups->MakeGroupSet(lB);
    mGroups->Clear();
    EXPECT_TRUE(mGroups->GetAllGroups().empty());
    EXPECT_EQ(mGroups->GetGroupSetPool()->GetBodyCount(), 1u); // only the outside handle's
    lBoth.Release();
    EXPECT_EQ(mGroups->GetGroupSetPool()->GetBodyCount(), 0u);
}

} // namespace
} // namespace callgrouptest
