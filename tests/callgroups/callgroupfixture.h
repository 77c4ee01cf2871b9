// Fixture of the call-group tests: a group graph, short names of resources and settings, invariant checks.
#pragma once

// A call-group graph over the operator-kind fixture, with helpers that name resources, records
// and settings in a few characters, and a checker of the graph's invariants that every test runs
// after each operation.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "graph/opkindsfixture.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/callgroups/callgroup.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/getresourceoperator.h"

namespace quill::compiler::core {

// Reaches the state that only the group's own operations change.
class CallGroupTestPeer {
public:
    static Settings& SettingsOf(CallGroup* in_pGroup) { return in_pGroup->mSettings; }
};

} // namespace quill::compiler::core

namespace callgrouptest {

using namespace quill::compiler::core;
using graphtest::Id;

class CallGroupFixture : public opkindstest::OpKindsFixture {
protected:
    void SetUp() override {
        OpKindsFixture::SetUp();
        mGroups = std::make_unique<CallGroupGraph>(&mResourcePool);
    }

    void TearDown() override {
        if (mGroups) {
            Check();
            mGroups.reset();
        }
        OpKindsFixture::TearDown();
    }

    // The resource of that name ("%a", ...), one record per name for the whole test.
    ParameterRecordRef R(const std::string& in_name) {
        for (const ParameterRecordRef& lResource : mResources)
            if (lResource->GetName() == in_name)
                return lResource;
        mResources.push_back(MakeParameterRecord(in_name, T("Float")));
        return mResources.back();
    }
    ResourceVector Rs(const std::vector<std::string>& in_names) {
        ResourceVector lResources;
        for (const std::string& lName : in_names)
            lResources.push_back(R(lName));
        SortResources(lResources);
        return lResources;
    }
    ResourceSet Keys(const std::vector<std::string>& in_names) { return ResourceSet(&mResourcePool, Rs(in_names)); }

    // A functor type whose parameters are the named resources (Float each).
    FunctorType FunctorOf(const std::vector<std::string>& in_params) {
        std::vector<std::pair<std::string, std::string>> lParams;
        for (const std::string& lName : in_params)
            lParams.emplace_back(lName, "Float");
        return Functor("Float", lParams);
    }

    // A port-less record of the id whose functor has the named parameters.
    ResourceDependency* Record(std::uint64_t in_uId, const std::vector<std::string>& in_params,
                               OperatorPort* in_pPort = nullptr) {
        return mGroups->AddResourceDependency(in_pPort, FunctorOf(in_params), TypePath::kRootPath, TypePath::kRootPath,
                                              nullptr, TypePath::kRootPath, in_uId);
    }

    CallGroup* Group(const char* in_pName, const std::vector<std::string>& in_keys,
                     std::vector<CallGroup*> in_parents = {}, ResourceDependency* in_pRecord = nullptr) {
        GroupSet lParents;
        for (CallGroup* lParent : in_parents)
            lParents.Merge(mGroups->MakeGroupSet(lParent));
        CallGroup* lGroup = mGroups->CreateCallGroup(Id(in_pName), Keys(in_keys), lParents, false, in_pRecord);
        Check();
        return lGroup;
    }

    GetResourceOperator* Fetch(const char* in_pName, const std::string& in_resource) {
        return new GetResourceOperator(Id(in_pName), R(in_resource), G());
    }

    // A group that is bound: its root bind operator yields a functor datum of the functor type.
    Data* Bind(CallGroup* in_pGroup, const std::vector<std::string>& in_params) {
        const FunctorType lFunctor = FunctorOf(in_params);
        auto* lBind = new BindOperator(Id("bind"), lFunctor.GetType(), G());
        auto* lData = new Data(Id("functor"), lFunctor.GetType(), G());
        Link(lBind->GetTargetFunctorPort(), lData);
        in_pGroup->SetRootBindOp(lBind);
        return lData;
    }

    // "%a:2 %b:1": the keys with their counts.
    static std::string Counts(const CallGroup* in_pGroup) {
        const ResourceDependencyCounts& lCounts = in_pGroup->GetResourceDependencyCounts();
        std::string lText;
        std::size_t i = 0;
        for (const ParameterRecordRef& lKey : lCounts.mKeys) {
            lText += (i == 0 ? "" : " ") + static_cast<const std::string&>(lKey->GetName()) + ":" +
                     (i < lCounts.mCounts.size() ? std::to_string(lCounts.mCounts[i]) : "?");
            ++i;
        }
        return lText;
    }

    // "{%a:1,%b:2}|{...}": each setting's entries with their records' ids.
    static std::string Text(const Settings& in_rSettings) {
        std::string lText;
        for (const Setting& lSetting : in_rSettings) {
            lText += lText.empty() ? "{" : "|{";
            for (std::size_t i = 0; i < lSetting.size(); ++i)
                lText += (i == 0 ? "" : ",") + static_cast<const std::string&>(lSetting[i].mResource->GetName()) + ":" +
                         std::to_string(lSetting[i].mRecord->mId);
            lText += "}";
        }
        return lText;
    }

    // Settings from the text form of Text; the records are made on first use per id.
    Settings Parse(const std::string& in_text) {
        Settings lSettings;
        std::size_t lPosition = 0;
        while ((lPosition = in_text.find('{', lPosition)) != std::string::npos) {
            const std::size_t lEnd = in_text.find('}', lPosition);
            std::istringstream lEntries(in_text.substr(lPosition + 1, lEnd - lPosition - 1));
            Setting lSetting;
            std::string lEntry;
            while (std::getline(lEntries, lEntry, ',')) {
                const std::size_t lColon = lEntry.find(':');
                lSetting.push_back({R(lEntry.substr(0, lColon)), RecordOfId(std::stoull(lEntry.substr(lColon + 1)))});
            }
            lSettings.push_back(std::move(lSetting));
            lPosition = lEnd;
        }
        return lSettings;
    }

    const ResourceDependency* RecordOfId(std::uint64_t in_uId) {
        for (const ResourceDependency& lRecord : mGroups->GetResourceDependencies())
            if (lRecord.mId == in_uId)
                return &lRecord;
        return Record(in_uId, {});
    }

    static Settings& SettingsOf(CallGroup* in_pGroup) { return CallGroupTestPeer::SettingsOf(in_pGroup); }

    static std::string Name(const CallGroup* in_pGroup) {
        return static_cast<const std::string&>(in_pGroup->GetDataID().GetCompositePostfix());
    }
    template <class Groups>
    static std::string Names(const Groups& in_rGroups) {
        std::string lText;
        for (const CallGroup* lGroup : in_rGroups)
            lText += (lText.empty() ? "" : " ") + Name(lGroup);
        return lText;
    }

    // The invariants of the group graph: the operator map agrees with the groups' operator sets,
    // parent, child and precondition links hold on both sides, every key has a count, and the
    // settings are sorted without duplicates, each in name order with one entry per name.
    void Check() {
        const CallGroupGraph& lGraph = *mGroups;
        for (const auto& [lOperator, lGroup] : lGraph.GetCallGroupMap()) {
            ASSERT_TRUE(lGraph.GetAllGroups().count(lGroup)) << "map names an unknown group";
            EXPECT_TRUE(lGroup->GetContainedOperators().count(lOperator)) << Name(lGroup) << " lacks a mapped operator";
        }
        for (CallGroup* lGroup : lGraph.GetAllGroups()) {
            for (Operator* lOperator : lGroup->GetContainedOperators()) {
                const auto lEntry = lGraph.GetCallGroupMap().find(lOperator);
                EXPECT_TRUE(lEntry != lGraph.GetCallGroupMap().end() && lEntry->second == lGroup)
                    << Name(lGroup) << " holds an operator the map does not give it";
            }
            for (CallGroup* lChild : lGroup->GetChildrenGroups()) {
                EXPECT_TRUE(lChild->GetParentGroups().Contains(lGroup))
                    << Name(lChild) << " does not name its parent " << Name(lGroup);
            }
            for (CallGroup* lParent : lGroup->GetParentGroups()) {
                EXPECT_TRUE(lParent->GetChildrenGroups().count(lGroup))
                    << Name(lParent) << " does not name its child " << Name(lGroup);
            }
            for (CallGroup* lPrecondition : lGroup->GetPreconditions()) {
                EXPECT_TRUE(lPrecondition->GetPreconditionOf().count(lGroup));
            }
            for (CallGroup* lDependent : lGroup->GetPreconditionOf()) {
                EXPECT_TRUE(lDependent->GetPreconditions().count(lGroup));
            }
            const ResourceDependencyCounts& lCounts = lGroup->GetResourceDependencyCounts();
            EXPECT_EQ(lCounts.mKeys.size(), lCounts.mCounts.size()) << Name(lGroup);
            const Settings& lSettings = lGroup->GetSettings();
            for (auto lSetting = lSettings.begin(); lSetting != lSettings.end(); ++lSetting) {
                if (lSetting != lSettings.begin()) {
                    EXPECT_LT(NamedAccess::CompareLists(*std::prev(lSetting), *lSetting), 0)
                        << Name(lGroup) << " settings unsorted or repeated: " << Text(lSettings);
                }
                for (std::size_t i = 1; i < lSetting->size(); ++i) {
                    EXPECT_LT(CompareResourceNames((*lSetting)[i - 1].mResource, (*lSetting)[i].mResource), 0)
                        << Name(lGroup) << " setting entries out of name order";
                }
            }
        }
    }

    ResourceSetPool mResourcePool;
    std::vector<ParameterRecordRef> mResources;
    std::unique_ptr<CallGroupGraph> mGroups;
};

} // namespace callgrouptest
