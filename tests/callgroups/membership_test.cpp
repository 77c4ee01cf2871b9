// Tests of call-group membership: operators, children and preconditions joining, leaving and merging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callgroupfixture.h"
#include "core/typefixture.h"

namespace callgrouptest {
namespace {

using coretypetest::RuntimeErrorText;

// Builds small graphs of call groups, changes who belongs to whom, and compares the outcome as
// text: key counts such as "%a:2 %b:1", and group names that carry an instance number. A group's
// count for a key is the sum of its own holds, its fetches, its children and its preconditions, so
// the expected numbers can be added up from the setup lines. Operators, children and preconditions
// each have a gentle removal and a case that reports an error or false. Losing the last parent
// empties a group, which is why several tests give a child a second parent before detaching it.
class Membership : public CallGroupFixture {
protected:
    Operator* Op(const char* in_pName) { return MakeOperator(in_pName, {graphtest::Out("out", "Float")}); }

    // Whether the core graph holds a datum named with the tag.
    bool InGraph(const std::string& in_tag) {
        // Operators are found here too, as the tests ask for "op" and "fetch". The match is by
        // tag, so a test that expects absence must use the tag for one operator only.
        for (const auto& lEntry : G()->GetContainedData())
            if (graphtest::Tag(lEntry.second) == in_tag)
                return true;
        return false;
    }
};

// Group membership and graph membership are separate: TryRemoveOperator ends only the first,
// RemoveOperatorByName ends both.
TEST_F(Membership, OperatorsJoinAndLeaveTheMap) {
    CallGroup* lGroup = Group("g", {});
    Operator* lOperator = Op("op");
    lGroup->AddOperator(lOperator);
    Check();
    EXPECT_EQ(mGroups->GetGroupOfOperator(lOperator), lGroup);
    EXPECT_FALSE(lGroup->AreAllOperatorsTrivial());
    // The expected text is the failed condition itself, spaces included, so rewording that check
    // in the group code breaks this line.
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->AddOperator(lOperator); }),
              "mContainedOperators.find( in_pOp ) == mContainedOperators.end()");

    Operator* lOutsider = Op("outsider");
    // An operator that is not in the group gives false, not an error, and the one member stays.
    EXPECT_FALSE(lGroup->TryRemoveOperator(lOutsider));
    EXPECT_EQ(lGroup->GetContainedOperators().size(), 1u);
    EXPECT_TRUE(lGroup->TryRemoveOperator(lOperator));
    Check();
    EXPECT_EQ(mGroups->GetGroupOfOperator(lOperator), nullptr);
    EXPECT_EQ(lOperator->GetGraph(), G()); // still in the core graph
    // A group without operators counts as trivial.
    EXPECT_TRUE(lGroup->AreAllOperatorsTrivial());
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->EraseOperator(lGroup->GetContainedOperators().end()); }),
              "item != mContainedOperators.end()");

    // The operator can join again because the earlier removal left it in the core graph.
    lGroup->AddOperator(lOperator);
    EXPECT_TRUE(lGroup->RemoveOperatorByName(lOperator));
    Check();
    EXPECT_FALSE(InGraph("op")); // deleted from the core graph
    EXPECT_FALSE(lGroup->RemoveOperatorByName(lOutsider));
}

// The child already gives its parent one count of %a when it is created with that parent. A second
// count for the same child would show as %a:2.
TEST_F(Membership, AddingAnExistingChildChangesNothing) {
    CallGroup* lParent = Group("p", {"%a"});
    CallGroup* lChild = Group("c", {"%a"}, {lParent});
    EXPECT_EQ(Counts(lParent), "%a:1");
    lParent->AddChildGroup(lChild);
    Check();
    EXPECT_EQ(Counts(lParent), "%a:1");
    EXPECT_EQ(lChild->GetParentGroups().size(), 1u);
}

// Attaching and detaching a child, and adding and erasing a precondition, leave the parent's
// counts as they were, with and without a record that binds some of the child's keys.
TEST_F(Membership, AttachDetachRoundTripsKeepTheCounts) {
    CallGroup* lParent = Group("p", {"%a", "%b", "%c"});
    // The hold gives each key one count, and the added %a makes it two: 2, 1, 1.
    lParent->HoldResources();
    lParent->AddResources(Rs({"%a"}));
    const std::string lBefore = Counts(lParent);
    ASSERT_EQ(lBefore, "%a:2 %b:1 %c:1");

    // The second parent keeps the child alive: without it, RemoveChild below would take the last
    // parent and empty the child.
    CallGroup* lOther = Group("other", {"%a", "%b0"});
    ResourceDependency* lRecord = Record(3, {"b"});
    // b is bound by the record; b0 is no key of the parent, so it is not counted there.
    CallGroup* lChild = Group("child", {"%a", "%b", "%b0"}, {lOther}, lRecord);
    // Only %a goes up, from 2 to 3. The child has three keys, but one is bound by its record and
    // one is unknown to the parent.
    lParent->AddChildGroup(lChild);
    Check();
    EXPECT_EQ(Counts(lParent), "%a:3 %b:1 %c:1");
    EXPECT_TRUE(lParent->RemoveChild(lChild));
    Check();
    EXPECT_EQ(Counts(lParent), lBefore);
    EXPECT_EQ(Names(lChild->GetParentGroups()), "other_2");

    CallGroup* lPrecondition = Group("pre", {});
    // A precondition counts through the parameters of its functor. Here a and c are keys of the
    // parent and b1 is not, so %a goes from 2 to 3 and %c from 1 to 2.
    Data* lFunctor = Bind(lPrecondition, {"a", "b1", "c"});
    EXPECT_TRUE(lParent->AddPrecondition(lPrecondition, 0));
    Check();
    EXPECT_EQ(Counts(lParent), "%a:3 %b:1 %c:2");
    EXPECT_EQ(lFunctor->GetReferenceCount(), 1u);
    EXPECT_FALSE(lParent->AddPrecondition(lPrecondition, 0)); // already there: the count stays
    EXPECT_EQ(lFunctor->GetReferenceCount(), 1u);
    EXPECT_TRUE(lParent->HasPrecondition(lPrecondition));
    EXPECT_TRUE(lParent->RemovePrecondition(lPrecondition));
    Check();
    EXPECT_EQ(Counts(lParent), lBefore);
    EXPECT_EQ(lFunctor->GetReferenceCount(), 0u);
    // Removing an absent precondition gives false, and so does erasing at the end iterator,
    // whereas EraseOperator raises an error for its end iterator.
    EXPECT_FALSE(lParent->RemovePrecondition(lPrecondition));
    EXPECT_FALSE(lParent->ErasePrecondition(lParent->GetPreconditions().end()));
}

// A group can serve as a precondition only once it has a root bind operator, and unbinding asks
// the same of the group itself. Neither group here was given one.
TEST_F(Membership, PreconditionsMustBeBound) {
    CallGroup* lGroup = Group("g", {});
    CallGroup* lUnbound = Group("u", {});
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->AddPrecondition(lUnbound, 0); }),
              "in_pPrecondition->mRootBindOp != NULL");
    EXPECT_EQ(RuntimeErrorText([&] { lGroup->UnbindFromParents(); }), "mRootBindOp != NULL");
}

// Once a group has its own root bind operator, a new precondition becomes a port of that operator.
// The group's precondition set then stays empty and the functor's reference count stays at 0,
// unlike for an unbound group, where it becomes 1.
TEST_F(Membership, BoundGroupsTakePreconditionsAsPorts) {
    CallGroup* lGroup = Group("g", {});
    Bind(lGroup, {});
    CallGroup* lPrecondition = Group("pre", {});
    Data* lFunctor = Bind(lPrecondition, {});
    EXPECT_TRUE(lGroup->AddPrecondition(lPrecondition, 0));
    EXPECT_FALSE(lGroup->AddPrecondition(lPrecondition, 0));
    EXPECT_EQ(lGroup->GetRootBindOp()->GetPreconditionCount(), 1u);
    EXPECT_TRUE(lGroup->GetPreconditions().empty());
    EXPECT_EQ(lFunctor->GetReferenceCount(), 0u);
    EXPECT_TRUE(lGroup->RemovePrecondition(lPrecondition));
    EXPECT_EQ(lGroup->GetRootBindOp()->GetPreconditionCount(), 0u);
}

TEST_F(Membership, ReplaceAndUnbind) {
    CallGroup* lParent = Group("p", {"%a"});
    CallGroup* lChild = Group("c", {}, {lParent});
    CallGroup* lOld = Group("old", {});
    CallGroup* lNew = Group("new", {});
    // Both functors take a, and the child has no keys, so the precondition is the only source of
    // the parent's count. The swap has to leave it at 1.
    Bind(lOld, {"a"});
    Bind(lNew, {"a"});
    ASSERT_TRUE(lParent->AddPrecondition(lOld, 0));
    EXPECT_EQ(lParent->ReplacePrecondition(lOld, lNew, 0), 1);
    Check();
    EXPECT_EQ(Names(lParent->GetPreconditions()), "new_4");
    EXPECT_EQ(Counts(lParent), "%a:1");
    // The old group is no longer a precondition, so nothing is replaced and the result is 0.
    EXPECT_EQ(lParent->ReplacePrecondition(lOld, lNew, 0), 0);

    // A bound child leaves its parents' preconditions and forgets its bind operators.
    Bind(lChild, {});
    // The child is now both a child and a precondition of the same parent.
    lParent->AddPrecondition(lChild, 0);
    EXPECT_EQ(lChild->UnbindFromParents(), 0);
    Check();
    EXPECT_FALSE(lParent->HasPrecondition(lChild));
    EXPECT_EQ(lChild->GetRootBindOp(), nullptr);
    // This takes away the last count of %a, and a key that reaches zero leaves the group, so the
    // counts end up empty.
    lParent->RemoveAllPreconditions();
    Check();
    EXPECT_TRUE(lParent->GetPreconditions().empty());
    EXPECT_EQ(Counts(lParent), "");
}

// Emptying cascades: the child loses its only parent, drops its operators and children, and so
// takes the grandchild's only parent away as well.
TEST_F(Membership, LosingTheLastParentEmptiesTheChild) {
    CallGroup* lParent = Group("p", {"%r"});
    CallGroup* lChild = Group("c", {"%r"}, {lParent});
    CallGroup* lGrandChild = Group("gc", {"%r"}, {lChild});
    Operator* lOperator = Op("op");
    lChild->AddOperator(lOperator);
    lGrandChild->AddOperator(Fetch("fetch", "%r"));
    Check();
    // The fetch two levels down reaches the top as one count, because each group counts a child
    // once per key.
    EXPECT_EQ(Counts(lParent), "%r:1");
    EXPECT_TRUE(lParent->RemoveChild(lChild));
    Check();
    EXPECT_TRUE(lChild->GetContainedOperators().empty());
    EXPECT_TRUE(lChild->GetChildrenGroups().empty());
    EXPECT_TRUE(lGrandChild->GetContainedOperators().empty());
    EXPECT_FALSE(InGraph("op"));
    EXPECT_FALSE(InGraph("fetch"));
    EXPECT_EQ(Counts(lParent), "");
    EXPECT_EQ(mGroups->GetAllGroups().size(), 3u); // emptied groups stay until the graph is cleared
}

TEST_F(Membership, KeepOnlyParentsAndDetach) {
    CallGroup* lP1 = Group("p1", {});
    CallGroup* lP2 = Group("p2", {});
    CallGroup* lP3 = Group("p3", {});
    CallGroup* lChild = Group("c", {}, {lP1, lP2, lP3});
    CallGroup* lOther = Group("o", {});
    // The second group in the set is not a parent. It must not become one: the call only takes
    // parents away.
    lChild->KeepOnlyParents({lP2, lOther});
    Check();
    EXPECT_EQ(Names(lChild->GetParentGroups()), "p2_2");
    lChild->KeepOnlyParents({lP2});
    EXPECT_EQ(Names(lChild->GetParentGroups()), "p2_2");

    CallGroup* lShared = Group("s", {}, {lP1, lP3});
    // The opposite selection: the named parents go and the others stay.
    lShared->DetachFromGroups({lP1});
    Check();
    EXPECT_EQ(Names(lShared->GetParentGroups()), "p3_3");
    EXPECT_EQ(Names(lP1->GetChildrenGroups()), "");
}

TEST_F(Membership, MarkDirtyStopsAtADirtyGroup) {
    CallGroup* lTop = Group("top", {});
    CallGroup* lMiddle = Group("middle", {}, {lTop});
    CallGroup* lLeaf = Group("leaf", {}, {lMiddle});
    // Start from clean flags, so that the ones checked below come from MarkDirty.
    for (CallGroup* lGroup : {lTop, lMiddle, lLeaf})
        lGroup->ClearDirty();
    lLeaf->MarkDirty();
    EXPECT_TRUE(lTop->IsDirty() && lMiddle->IsDirty() && lLeaf->IsDirty());

    for (CallGroup* lGroup : {lTop, lLeaf})
        lGroup->ClearDirty();
    lLeaf->MarkDirty(); // the middle is dirty already: the top stays clean
    EXPECT_TRUE(lLeaf->IsDirty());
    EXPECT_FALSE(lTop->IsDirty());
    // This reaches the top directly, although the dirty middle group stopped the walk from the
    // leaf.
    mGroups->MarkAllDirty();
    EXPECT_TRUE(lTop->IsDirty());
}

// Merging hands the child's operators, children and preconditions to the parent and leaves the
// child empty and without parents.
TEST_F(Membership, MergeChildGroupMovesEverythingUp) {
    CallGroup* lParent = Group("p", {"%a", "%r"});
    lParent->HoldResources();
    CallGroup* lChild = Group("c", {"%a", "%r"}, {lParent});
    CallGroup* lGrandChild = Group("gc", {"%a"}, {lChild});
    CallGroup* lPrecondition = Group("pre", {});
    Data* lFunctor = Bind(lPrecondition, {"a"});
    ASSERT_TRUE(lChild->AddPrecondition(lPrecondition, 0));
    Operator* lOperator = Op("op");
    GetResourceOperator* lFetch = Fetch("fetch", "%r");
    lChild->AddOperator(lOperator);
    lChild->AddOperator(lFetch);
    Check();
    // In the child, %a is counted by the grandchild and the precondition, and %r by the fetch. The
    // parent has its own hold plus one for the child on each key.
    EXPECT_EQ(Counts(lChild), "%a:2 %r:1");
    EXPECT_EQ(Counts(lParent), "%a:2 %r:2");

    lParent->MergeChildGroup(lChild, 0);
    Check();
    EXPECT_EQ(mGroups->GetGroupOfOperator(lOperator), lParent);
    EXPECT_EQ(mGroups->GetGroupOfOperator(lFetch), lParent);
    EXPECT_EQ(Names(lParent->GetChildrenGroups()), "gc_3");
    EXPECT_EQ(Names(lGrandChild->GetParentGroups()), "p_1");
    EXPECT_EQ(Names(lParent->GetPreconditions()), "pre_4");
    EXPECT_TRUE(lChild->GetParentGroups().empty());
    EXPECT_TRUE(lChild->GetContainedOperators().empty());
    EXPECT_TRUE(lChild->GetPreconditions().empty());
    EXPECT_EQ(lFunctor->GetReferenceCount(), 1u);
    // The parent's own hold, the fetch, the grandchild and the precondition.
    EXPECT_EQ(Counts(lParent), "%a:3 %r:2");
    // The operators moved before the child lost its parent, so they were not deleted with it as in
    // LosingTheLastParentEmptiesTheChild.
    EXPECT_TRUE(InGraph("op"));

    // A group that is not a child of the parent cannot be merged into it.
    CallGroup* lStranger = Group("x", {});
    EXPECT_EQ(RuntimeErrorText([&] { lParent->MergeChildGroup(lStranger, 0); }), "removed");
}

} // namespace
} // namespace callgrouptest
