// The invariants of a call-group graph, checked by the call-group and the preconditioning tests.
#pragma once

#include <iterator>
#include <string>

#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"

namespace callgrouptest {

namespace cg = quill::compiler::core;

inline std::string GroupName(const cg::CallGroup* in_pGroup) {
    return static_cast<const std::string&>(in_pGroup->GetDataID().GetCompositePostfix());
}

// What breaks the invariants of the group graph, one line each; "" when they hold: the operator
// map agrees with the groups' operator sets, parent, child and precondition links hold on both
// sides, every key has a count, and the settings are sorted without duplicates, each in name
// order with one entry per name.
inline std::string CallGroupInvariantViolations(const cg::CallGroupGraph& in_rGraph) {
    std::string lText;
    const auto lFail = [&lText](const std::string& in_line) { lText += in_line + "\n"; };
    for (const auto& [lOperator, lGroup] : in_rGraph.GetCallGroupMap()) {
        if (in_rGraph.GetAllGroups().count(lGroup) == 0) {
            lFail("the map names an unknown group");
            continue;
        }
        if (lGroup->GetContainedOperators().count(lOperator) == 0)
            lFail(GroupName(lGroup) + " lacks a mapped operator");
    }
    for (cg::CallGroup* lGroup : in_rGraph.GetAllGroups()) {
        for (cg::Operator* lOperator : lGroup->GetContainedOperators()) {
            const auto lEntry = in_rGraph.GetCallGroupMap().find(lOperator);
            if (lEntry == in_rGraph.GetCallGroupMap().end() || lEntry->second != lGroup)
                lFail(GroupName(lGroup) + " holds an operator the map does not give it");
        }
        for (cg::CallGroup* lChild : lGroup->GetChildrenGroups())
            if (!lChild->GetParentGroups().Contains(lGroup))
                lFail(GroupName(lChild) + " does not name its parent " + GroupName(lGroup));
        for (cg::CallGroup* lParent : lGroup->GetParentGroups())
            if (lParent->GetChildrenGroups().count(lGroup) == 0)
                lFail(GroupName(lParent) + " does not name its child " + GroupName(lGroup));
        for (cg::CallGroup* lPrecondition : lGroup->GetPreconditions())
            if (lPrecondition->GetPreconditionOf().count(lGroup) == 0)
                lFail(GroupName(lPrecondition) + " does not know it is a precondition of " + GroupName(lGroup));
        for (cg::CallGroup* lDependent : lGroup->GetPreconditionOf())
            if (lDependent->GetPreconditions().count(lGroup) == 0)
                lFail(GroupName(lDependent) + " does not list its precondition " + GroupName(lGroup));
        const cg::ResourceDependencyCounts& lCounts = lGroup->GetResourceDependencyCounts();
        if (lCounts.mKeys.size() != lCounts.mCounts.size())
            lFail(GroupName(lGroup) + " has keys without counts");
        const cg::Settings& lSettings = lGroup->GetSettings();
        for (auto lSetting = lSettings.begin(); lSetting != lSettings.end(); ++lSetting) {
            if (lSetting != lSettings.begin() && cg::NamedAccess::CompareLists(*std::prev(lSetting), *lSetting) >= 0)
                lFail(GroupName(lGroup) + " settings unsorted or repeated");
            for (std::size_t i = 1; i < lSetting->size(); ++i)
                if (cg::CompareResourceNames((*lSetting)[i - 1].mResource, (*lSetting)[i].mResource) >= 0)
                    lFail(GroupName(lGroup) + " setting entries out of name order");
        }
    }
    return lText;
}

} // namespace callgrouptest
