// Shared call groups: one bound compound for parents that pull alike, a clone for the others.
#include <algorithm>
#include <vector>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupsettings.h"
#include "quillcompiler/core/graph/evalfunctoroperator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/transform/preconditioner.h"

namespace quill::compiler::core {

namespace {

// The group's settings as the parent pulls it: the parent's settings on the group's keys.
Settings RestrictedSettings(const CallGroup* in_pParent, const ResourceSet& in_rKeys) {
    Settings lSettings = in_pParent->GetSettings();
    CompactSettings(lSettings, in_rKeys);
    return lSettings;
}

bool SameSettings(const Settings& a, const Settings& b) {
    if (a.size() != b.size())
        return false;
    for (auto lA = a.begin(), lB = b.begin(); lA != a.end(); ++lA, ++lB)
        if (NamedAccess::CompareLists(*lA, *lB) != 0)
            return false;
    return true;
}

// Whether a group without own resources, pulled by several parents, is bound for the parent.
bool BindsForParent(const CallGroup* in_pGroup, const CallGroup* in_pParent) {
    if (in_pParent->GetRootBindOp() != nullptr)
        return true;
    if (const ResourceDependency* lRecord = in_pParent->GetResourceDependency()) {
        if (!lRecord->mResources.empty() || lRecord->mPort == nullptr ||
            !IsA<EvalFunctorOperator>(lRecord->mPort->GetOperator()))
            return true;
    }
    return in_pGroup->GetSettings().size() != in_pParent->GetSettings().size();
}

} // namespace

int Preconditioner::ProcessGroupSharing(CallGroup* in_pGroup, CallGroup* in_pParent, bool& io_rChanged) {
    if (in_pGroup->GetRootBindOp() != nullptr || in_pGroup->GetParentGroups().empty())
        return 0;
    const GroupSet lParents = in_pGroup->GetParentGroups();
    if (lParents.size() == 1) {
        if ((*lParents.begin())->GetRootBindOp() == nullptr)
            return 0;
        io_rChanged = true;
        return BindGroup(in_pGroup, false);
    }
    // The group is processed as the child of one of its parents.
    CallGroup* lParent = in_pParent != nullptr ? in_pParent : *lParents.begin();
    if (in_pGroup->GetResourceDependencyCounts().empty()) {
        if (!BindsForParent(in_pGroup, lParent))
            return 0;
        io_rChanged = true;
        return BindGroup(in_pGroup, false);
    }
    Settings lSettings;
    std::vector<CallGroup*> lOwnSide;
    std::vector<CallGroup*> lOtherSide;
    CollectSettings(in_pGroup, lParent, true, lSettings, lOwnSide, lOtherSide);
    if (lOtherSide.empty()) {
        if (lOwnSide.size() < 2 || !BindsForParent(in_pGroup, lParent))
            return 0;
        io_rChanged = true;
        return BindGroup(in_pGroup, false);
    }
    in_pGroup->HoldResources();
    if (in_pGroup->GetRootBindOp() == nullptr && in_pGroup->IsCostly(false))
        if (const int lResult = BindGroup(in_pGroup, true); lResult < 0)
            return lResult;
    CallGroup* lClone = CloneCallGroups(in_pGroup, true, lSettings, lOtherSide);
    lClone->ReleaseHeldResources();
    io_rChanged = true;
    in_pGroup->ReleaseHeldResources();
    return 0;
}

void Preconditioner::CollectSettings(CallGroup* in_pGroup, CallGroup* in_pParent, bool in_bSortUnique,
                                     Settings& out_rSettings, std::vector<CallGroup*>& out_rOwnSide,
                                     std::vector<CallGroup*>& out_rOtherSide) {
    const ResourceSet& lKeys = in_pGroup->GetResourceDependencyCounts().mKeys;
    out_rSettings = RestrictedSettings(in_pParent, lKeys);
    if (in_bSortUnique)
        SortSettingsByName(out_rSettings);
    out_rOwnSide.assign(1, in_pParent);
    out_rOtherSide.clear();
    // A parent joins the own side when it pulls the group exactly as the given parent does: one
    // compound then serves both. Both lists keep the group order of the parents.
    for (CallGroup* lOther : in_pGroup->GetParentGroups()) {
        if (lOther == in_pParent)
            continue;
        Settings lTheirs = RestrictedSettings(lOther, lKeys);
        if (in_bSortUnique)
            SortSettingsByName(lTheirs);
        if (SameSettings(lTheirs, out_rSettings))
            out_rOwnSide.push_back(lOther);
        else
            out_rOtherSide.push_back(lOther);
    }
    const CallGroupNameLess lLess;
    std::sort(out_rOwnSide.begin(), out_rOwnSide.end(), lLess);
}

} // namespace quill::compiler::core
