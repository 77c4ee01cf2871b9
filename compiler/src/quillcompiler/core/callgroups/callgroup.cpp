// Call groups: preconditions, triviality, and building and propagating their settings.
#include "quillcompiler/core/callgroups/callgroup.h"

#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"

namespace quill::compiler::core {

bool OperatorNameLess::operator()(const Operator* a, const Operator* b) const { return a->GetName() < b->GetName(); }

CallGroup::CallGroup(const DataID& in_rName, CallGroupGraph* in_pGraph) : mDataID(in_rName), m_pGraph(in_pGraph) {}

CallGroup::~CallGroup() = default;

bool CallGroup::HasPrecondition(const CallGroup* in_pGroup) const {
    return mPreconditions.find(const_cast<CallGroup*>(in_pGroup)) != mPreconditions.end();
}

bool CallGroup::AreAllOperatorsTrivial() {
    if (mAllTrivial == -1) {
        mAllTrivial = 1;
        for (const Operator* lOperator : mContainedOperators) {
            if (!lOperator->IsTrivial()) {
                mAllTrivial = 0;
                break;
            }
        }
    }
    return mAllTrivial != 0;
}

bool CallGroup::IsCostly(bool in_bTestMemberData) const {
    constexpr int kCostBound = 6;
    int lCost = 0;
    for (const Operator* lOperator : mContainedOperators) {
        if (IsA<CopyOperator>(lOperator))
            lCost += 1;
        else if (!IsA<GetResourceOperator>(lOperator) && !IsA<BindOperator>(lOperator))
            lCost += 2;
        if (lCost > kCostBound)
            return true;
        if (!in_bTestMemberData)
            continue;
        for (const OperatorPort* lPort : lOperator->GetPorts())
            for (const Connector* lConnector : *lPort) {
                const Data* lData = static_cast<const OperatorConnector*>(lConnector)->GetData();
                if (lData != nullptr && lData->IsMemberData())
                    return true;
            }
    }
    return false;
}

bool CallGroup::HasDistinctSettings() const {
    if (mSettings.size() < 2)
        return false;
    const Setting& lFirst = mSettings.front();
    for (const Setting& lSetting : mSettings)
        if (NamedAccess::CompareLists(lSetting, lFirst) != 0)
            return true;
    return false;
}

bool CallGroup::RebuildSettings() {
    Settings lSettings;
    const ResourceSet& lKeys = mResourceDependencyCounts.mKeys;
    const ResourceDependency* lRecord = mResourceDependency;
    auto lBoundByRecord = [&](const ParameterRecordRef& in_rKey) {
        return lRecord != nullptr && lRecord->mFunctor.FindParameter(in_rKey->GetName()) >= 0;
    };
    if (!lKeys.empty()) {
        for (const CallGroup* lParent : mParentGroups) {
            for (const Setting& lParentSetting : lParent->mSettings) {
                Setting lSetting;
                auto lEntry = lParentSetting.begin();
                for (const ParameterRecordRef& lKey : lKeys) {
                    while (lEntry != lParentSetting.end() && CompareResourceNames(lEntry->mResource, lKey) < 0)
                        ++lEntry;
                    const bool lParentBinds =
                        lEntry != lParentSetting.end() && CompareResourceNames(lEntry->mResource, lKey) == 0;
                    if (lBoundByRecord(lKey))
                        lSetting.push_back({lKey, lRecord});
                    else if (lParentBinds)
                        lSetting.push_back({lKey, lEntry->mRecord});
                }
                lSettings.push_back(std::move(lSetting));
            }
        }
        if (lSettings.empty() && lRecord != nullptr) {
            Setting lSetting;
            for (const ParameterRecordRef& lKey : lKeys)
                if (lBoundByRecord(lKey))
                    lSetting.push_back({lKey, lRecord});
            if (!lSetting.empty())
                lSettings.push_back(std::move(lSetting));
        }
    }
    SortSettingsByName(lSettings);
    const bool lChanged = lSettings.size() != mSettings.size();
    mSettings.swap(lSettings);
    return lChanged;
}

void CallGroup::PropagateSettings() {
    // Depth first through the children whose settings changed, on a work stack: a group tree may
    // be as deep as the graph is large. Children go on the stack in reverse, so that they are
    // rebuilt in child order.
    std::vector<CallGroup*> lWork{this};
    while (!lWork.empty()) {
        CallGroup* lGroup = lWork.back();
        lWork.pop_back();
        if (!lGroup->RebuildSettings())
            continue;
        const CallGroupOrderedSet& lChildren = lGroup->mChildrenGroups;
        for (auto lChild = lChildren.rbegin(); lChild != lChildren.rend(); ++lChild)
            lWork.push_back(*lChild);
    }
}

} // namespace quill::compiler::core
