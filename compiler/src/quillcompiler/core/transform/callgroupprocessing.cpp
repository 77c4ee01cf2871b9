// Call-group processing: the passes over a group until nothing changes, and what becomes of its children.
#include <string>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/callgroups/callgroupsettings.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/core/values/typepath.h"

namespace quill::compiler::core {

namespace {

// Nothing is left in the child: no operator, precondition, record, parameter port or child.
bool IsEmptyGroup(const CallGroup* in_pGroup) {
    return in_pGroup->GetContainedOperators().empty() && in_pGroup->GetPreconditions().empty() &&
           !in_pGroup->HasResourceDependency() && in_pGroup->GetParamPort() == nullptr &&
           in_pGroup->GetChildrenGroups().empty();
}

// The set finds by its own ordering, so the hit is compared by address as well: another group that
// the ordering treats as equal does not count as the child.
bool IsChildOf(const CallGroup* in_pChild, const CallGroup* in_pParent) {
    const auto lPosition = in_pParent->GetChildrenGroups().find(const_cast<CallGroup*>(in_pChild));
    return lPosition != in_pParent->GetChildrenGroups().end() && *lPosition == in_pChild;
}

void MarkChildrenDirty(const CallGroup* in_pGroup) {
    // The loop runs over a copy, so it does not depend on the group's own set staying unchanged
    // while the children are marked.
    const CallGroupOrderedSet lChildren = in_pGroup->GetChildrenGroups();
    for (CallGroup* lChild : lChildren)
        lChild->MarkDirty();
}

// The operator that pulls through the record's port, or null.
Operator* PullingOperator(const CallGroup* in_pGroup) {
    const ResourceDependency* lRecord = in_pGroup->GetResourceDependency();
    return lRecord != nullptr && lRecord->mPort != nullptr ? lRecord->mPort->GetOperator() : nullptr;
}

// The children without record first, then those with one, each in child order.
std::vector<CallGroup*> ChildrenInProcessingOrder(const CallGroup* in_pGroup) {
    // Children A (with record), B and C (with record) come out as B, A, C. The list is a snapshot,
    // which is why ProcessCallGroup asks IsChildOf before it pushes an entry.
    std::vector<CallGroup*> lChildren;
    for (CallGroup* lChild : in_pGroup->GetChildrenGroups())
        if (!lChild->HasResourceDependency())
            lChildren.push_back(lChild);
    for (CallGroup* lChild : in_pGroup->GetChildrenGroups())
        if (lChild->HasResourceDependency())
            lChildren.push_back(lChild);
    return lChildren;
}

} // namespace

// Children come before their parent: a frame pushes its children one at a time and, when they are
// done, converts them and settles the group's own sharing. Passes repeat until one reports no
// change; then the dirty flag is cleared. Returns 0, -10 when cancelled, or the negative result of
// the step that failed, and in those two cases the flag of the group in hand is not cleared here.
int Preconditioner::ProcessCallGroup(CallGroup* in_pGroup, CallGroup* in_pParent) {
    // One frame per group being processed; a child is processed in a frame above its parent's,
    // so the depth of the group tree costs heap, not stack.
    struct Frame {
        CallGroup* mGroup;
        CallGroup* mParent;
        std::vector<CallGroup*> mChildren;
        std::size_t mNext = 0;
        // False until the child list of the current pass is built; while it is true the dirty
        // check is skipped.
        bool mInPass = false;
    };
    std::vector<Frame> lStack;
    lStack.push_back({in_pGroup, in_pParent, {}});
    while (!lStack.empty()) {
        // The reference holds until the next push, which may move the frames, so the loop starts
        // over right after pushing.
        Frame& lFrame = lStack.back();
        CallGroup* lGroup = lFrame.mGroup;
        if (!lFrame.mInPass) {
            // A group with several parents is met once per parent; after the first visit has
            // cleared its flag, later visits end here unless something marked it dirty again.
            if (!lGroup->IsDirty()) {
                lStack.pop_back();
                continue;
            }
            if (IsCancelled())
                return -10;
            lFrame.mInPass = true;
            lFrame.mChildren = ChildrenInProcessingOrder(lGroup);
            lFrame.mNext = 0;
        }
        if (lFrame.mNext < lFrame.mChildren.size()) {
            // The index moves on before the push, so the frame resumes with the next child when it
            // is on top again.
            CallGroup* lChild = lFrame.mChildren[lFrame.mNext++];
            // A child that an earlier child's processing removed is gone.
            if (IsChildOf(lChild, lGroup))
                lStack.push_back({lChild, lGroup, {}});
            continue;
        }
        bool lChanged = false;
        // The list is the one taken at the start of the pass, and by now its entries have been
        // processed or were no longer children.
        if (!lFrame.mChildren.empty())
            if (const int lResult = ConvertChildGroups(lGroup, lChanged); lResult < 0)
                return lResult;
        if (const int lResult = CreateGetBypass(lGroup); lResult < 0)
            return lResult;
        // Sharing comes after the children are converted. A null parent, as the outermost call may
        // pass, makes it take the group's first parent instead.
        if (const int lResult = ProcessGroupSharing(lGroup, lFrame.mParent, lChanged); lResult < 0)
            return lResult;
        Observe("pass");
        // The frame may have moved when children were pushed: look it up again.
        Frame& lDone = lStack.back();
        lDone.mInPass = false;
        if (!lChanged) {
            lGroup->ClearDirty();
            lStack.pop_back();
        } else {
            // Another pass; the group is processed again even though it is still dirty.
            if (IsCancelled())
                return -10;
            lDone.mInPass = true;
            // The last pass may have folded, removed or bound children, so the list is built anew.
            // Children that were marked dirty meanwhile are processed again; the clean ones are
            // popped at once.
            lDone.mChildren = ChildrenInProcessingOrder(lGroup);
            lDone.mNext = 0;
        }
    }
    return 0;
}

// Works in rounds: empty children are removed, records are turned into bypasses or functors, and
// each remaining child with a single parent is kept, folded or bound. It ends with the first round
// that folds nothing, or with the first negative result.
int Preconditioner::ConvertChildGroups(CallGroup* in_pGroup, bool& io_rChanged) {
    for (;;) {
        // Folds are collected and carried out after the loop, so no child of this round is judged
        // against a parent that an earlier fold of the same round has changed.
        std::vector<CallGroup*> lFolds;
        const CallGroupOrderedSet lChildren = in_pGroup->GetChildrenGroups();
        for (CallGroup* lChild : lChildren) {
            // The loop runs over a copy, and the work on an earlier child may have detached this
            // one.
            if (!IsChildOf(lChild, in_pGroup))
                continue;
            if (IsEmptyGroup(lChild)) {
                in_pGroup->RemoveChildGroupAndPropagate(in_pGroup->GetChildrenGroups().find(lChild));
                continue;
            }
            if (lChild->HasResourceDependency()) {
                // Ports from index 2 on are the arguments of an evaluation. With exactly two ports
                // there are none, and the evaluation is bypassed; in the other cases a functor is
                // made for the pull point.
                auto* lEval = AsA<EvalFunctorOperator>(PullingOperator(lChild));
                const auto* lController = AsA<BindOperator>(PullingOperator(lChild));
                int lResult = 0;
                if (lController != nullptr && lController->IsControllerFlagSet()) {
                    // A controller reads its binding table as a value: nothing is evaluated on
                    // demand, and the child is treated as any other.
                } else if (lEval != nullptr && lEval->GetPorts().size() == 2) {
                    lResult = CreateEvalBypass(lChild, in_pGroup, lEval);
                } else {
                    lResult = CreatePullPointFunctor(lChild, in_pGroup);
                    // The arguments of the evaluation are no longer computed on demand.
                    if (auto* lPulling = AsA<EvalFunctorOperator>(PullingOperator(lChild)))
                        for (std::size_t i = 2; i < lPulling->GetPorts().size(); ++i)
                            if (CallGroup* lParamGroup = mCallGroupGraph->FindParameterGroup(lPulling->GetPorts()[i]))
                                lParamGroup->SetParamPort(nullptr);
                    io_rChanged = true;
                }
                if (lResult < 0)
                    return lResult;
                // The record goes last, because PullingOperator reads it in the steps above.
                // Without it, ChooseChildDisposition no longer has to keep the child on its
                // account.
                lChild->DropResourceDependency();
                lChild->MarkDirty();
            }
            // A child with several parents is left to ProcessGroupSharing, which runs when the
            // child itself is processed; folding it here would settle it for one parent alone.
            if (!IsChildOf(lChild, in_pGroup) || lChild->GetParentGroups().size() != 1)
                continue;
            // The labels 1 and 2 are kFold and kBind of ChooseChildDisposition and must change
            // together with them.
            switch (ChooseChildDisposition(lChild, in_pGroup)) {
            case 1:
                lFolds.push_back(lChild);
                break;
            case 2:
                if (const int lResult = BindGroup(lChild, false); lResult < 0)
                    return lResult;
                break;
            default:
                break;
            }
        }
        if (lFolds.empty())
            return 0;
        // An earlier merge of this loop may have taken the child away from the group, hence the
        // renewed test.
        for (CallGroup* lChild : lFolds)
            if (IsChildOf(lChild, in_pGroup))
                MergeChildIntoParent(lChild, in_pGroup);
        io_rChanged = true;
    }
}

// The tests run from the most specific to the most general, and the first that applies decides;
// the child is not changed here.
int Preconditioner::ChooseChildDisposition(CallGroup* in_pChild, CallGroup* in_pParent) {
    constexpr int kKeep = 0;
    constexpr int kFold = 1;
    constexpr int kBind = 2;
    // The parent holds no operator and has one precondition and a record. It folds the bound child
    // if the record's functor matches the type of the port the child is bound to, and otherwise
    // keeps it.
    if (in_pChild->GetRootBindOp() != nullptr && in_pParent->GetContainedOperators().empty() &&
        in_pParent->HasResourceDependency() && in_pParent->GetPreconditions().size() == 1) {
        const FunctorType lBound = in_pChild->GetRootBindOp()->GetTargetFunctorPort()->GetType().GetAsFunctor();
        return in_pParent->GetResourceDependency()->mFunctor.Compare(lBound) ? kFold : kKeep;
    }
    if (in_pChild->HasResourceDependency() || in_pChild->GetParamPort() != nullptr)
        return kKeep;
    // Without operators there is no work whose settings could clash, so the settings are not
    // compared. The test above must come first, or a child with a parameter port would be folded
    // here.
    if (in_pChild->GetContainedOperators().empty())
        return kFold;
    if (!in_pChild->GetSettings().empty()) {
        if (!SettingsCompatible(in_pChild->GetSettings(), in_pChild->GetResourceDependencyCounts().mKeys,
                                in_pParent->GetResourceDependencyCounts().mKeys, in_pParent->GetSettings()))
            return kKeep;
        if (in_pChild->AreAllOperatorsTrivial() || in_pChild->GetRootBindOp() != nullptr)
            return kFold;
        // The numbers of keys are compared, not the keys. A child with 2 keys under a parent with
        // 3 is bound, so that it stays a compound of its own; with 3 and 3 it is folded.
        return in_pChild->GetResourceDependencyCounts().mKeys.size() ==
                       in_pParent->GetResourceDependencyCounts().mKeys.size()
                   ? kFold
                   : kBind;
    }
    if (!in_pParent->HasDistinctSettings())
        return kFold;
    // The child has no settings but the parent has distinct ones: a costly child stays apart, a
    // cheap one is folded.
    return in_pChild->IsCostly(true) ? kKeep : kFold;
}

// Picks the way to merge from the state before the merge: whether the parent has operators, a
// binding, a record or exactly one precondition, and whether the child is bound. The result is 0
// on each path.
int Preconditioner::MergeChildIntoParent(CallGroup* in_pChild, CallGroup* in_pParent) {
    // Done first, while the child still lists its own children; they get a new parent and have to
    // be looked at again.
    MarkChildrenDirty(in_pChild);
    BindOperator* lChildBind = in_pChild->GetRootBindOp();
    const bool lParentEmpty = in_pParent->GetContainedOperators().empty();
    const bool lOnePrecondition = in_pParent->GetPreconditions().size() == 1;
    // The bound child is evaluated inside the parent: its bind operator becomes a call there.
    const auto lCallInside = [&] {
        in_pParent->HoldResources();
        in_pParent->RemovePrecondition(in_pChild);
        in_pParent->MergeChildGroup(in_pChild, kBindContext);
        // The operator was fetched before the merge, and its resources are set up after it, when
        // it belongs to the parent.
        in_pParent->SetupBindOperatorResources(lChildBind);
        in_pParent->ReleaseHeldResources();
    };
    if (lParentEmpty && lChildBind == nullptr) {
        in_pParent->MergeChildGroup(in_pChild, kBindContext);
    } else if (lParentEmpty && lOnePrecondition && in_pParent->HasResourceDependency()) {
        lCallInside();
    } else if (lParentEmpty && lOnePrecondition) {
        // The parent takes over the child's binding.
        in_pParent->HoldResources();
        in_pParent->RemovePrecondition(in_pChild);
        BindOperator* lParentBind = in_pParent->GetRootBindOp();
        BindOperator* lParentTerm = in_pParent->GetTermBindOp();
        // Root and term operators are exchanged as a pair, so the child goes into the merge with
        // whatever binding the parent had, possibly none.
        in_pParent->SetRootBindOp(in_pChild->GetRootBindOp());
        in_pParent->SetTermBindOp(in_pChild->GetTermBindOp());
        in_pChild->SetRootBindOp(lParentBind);
        in_pChild->SetTermBindOp(lParentTerm);
        const GroupSet lGrandParents = in_pParent->GetParentGroups();
        // The parent now carries the binding, so the groups above it need it as a precondition.
        for (CallGroup* lGrandParent : lGrandParents)
            lGrandParent->AddPrecondition(in_pParent, kBindContext);
        in_pParent->ReleaseHeldResources();
        in_pParent->MergeChildGroup(in_pChild, kBindContext);
    } else if (lChildBind != nullptr && in_pParent->GetRootBindOp() == nullptr && in_pParent->HasPrecondition(in_pChild)) {
        lCallInside();
    } else {
        in_pParent->MergeChildGroup(in_pChild, kBindContext);
    }
    return 0;
}

// A group that is already bound is left alone, so callers need not check first. A failure is
// reported here, and callers just pass the result on.
int Preconditioner::BindGroup(CallGroup* in_pGroup, bool in_bAllowTemporary) {
    if (in_pGroup->GetRootBindOp() != nullptr)
        return 0;
    if (const int lResult = in_pGroup->CreateBindOperator(in_bAllowTemporary, nullptr, Port::iterator(),
                                                          TypePath::kRootPath, nullptr, mRootGraph, kBindContext);
        lResult < 0) {
        ReportBindFailure(in_pGroup);
        return lResult;
    }
    // A child whose single parent is bound has to be bound too. ProcessGroupSharing sees to that,
    // but it reaches dirty groups only.
    MarkChildrenDirty(in_pGroup);
    return 0;
}

void Preconditioner::ReportBindFailure(const CallGroup* in_pGroup) const {
    if (mReporter == nullptr)
        return;
    // The group's own failure text goes first; the general sentence with the display name stands
    // in when there is none.
    const std::string& lFailure = in_pGroup->GetBindFailure();
    mReporter->Report(ErrorReporter::ELevel_Error,
                      lFailure.empty() ? "The call group " + DisplayName(in_pGroup->GetDataID()) + " could not be bound."
                                       : lFailure);
}

} // namespace quill::compiler::core
