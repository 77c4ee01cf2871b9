// Fixture of the call-group step tests: groups, records and resources made by hand.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "transform/preconditionfixture.h"

namespace preconditiontest {

// The call groups and resources of a run made by hand, as the pull and resource evaluations
// would leave them.
class CallGroupSteps : public PreconditionFixture {
protected:
    void SetUp() override {
        PreconditionFixture::SetUp();
        mPulls = std::make_unique<core::PullDependencyResult>(&mPool);
        mResources = std::make_unique<core::ResourceDependencyResult>();
        mResources->m_pPool = &mPool;
    }
    void TearDown() override {
        mPulls.reset();
        mResources.reset();
        PreconditionFixture::TearDown();
    }

    core::CallGroupGraph& Groups() { return mPulls->mCallGroupGraph; }

    core::ResourceSet Set(const std::vector<const char*>& in_names) {
        std::vector<core::ParameterRecordRef> lResources;
        for (const char* lName : in_names)
            lResources.push_back(core::MakeParameterRecord(lName, T("Float")));
        core::SortResources(lResources);
        return core::ResourceSet(&mPool, std::move(lResources));
    }

    core::CallGroup* Group(const char* in_pName, const std::vector<core::CallGroup*>& in_parents = {},
                           const std::vector<const char*>& in_keys = {}) {
        core::GroupSet lParents;
        for (core::CallGroup* lParent : in_parents)
            lParents.Merge(Groups().MakeGroupSet(lParent));
        core::CallGroup* lGroup = Groups().CreateCallGroup(graphtest::Id(in_pName), Set(in_keys), lParents, false, nullptr);
        if (in_parents.empty())
            Groups().AddRootGroup(lGroup);
        return lGroup;
    }

    // A layout over the type: each path (a text of the type, "*" the root) pulled by its group.
    core::CallGroupsMask Layout(const std::string& in_type, const std::vector<std::pair<std::string, core::CallGroup*>>& in_paths) {
        core::CallGroupsMask lLayout(T(in_type));
        for (const auto& [lPath, lGroup] : in_paths)
            lLayout.Add(lPath == "*" ? core::TypePath::kRootPath : T(in_type).ParsePath(lPath.c_str()),
                        core::SCallGroupsSetLayoutItem{Groups().MakeGroupSet(lGroup)});
        return lLayout;
    }

    int Build() {
        const int lResult = MakePreconditioner()->BuildCallGroups(G(), *mResources, *mPulls);
        EXPECT_EQ(callgrouptest::CallGroupInvariantViolations(Groups()), "");
        return lResult;
    }

    // The tags of the group's operators in DataID order.
    static std::string Members(const core::CallGroup* in_pGroup) {
        std::string lText;
        for (const core::Operator* lOperator : in_pGroup->GetContainedOperators())
            lText += (lText.empty() ? "" : " ") + Tag(lOperator);
        return lText;
    }

    // The contained operator of that tag; null when there is none or several.
    core::Operator* Op(const std::string& in_tag) const {
        core::Operator* lFound = nullptr;
        for (const auto& [lName, lData] : mGraph->GetContainedData())
            if (auto* lOperator = core::AsA<core::Operator>(lData); lOperator != nullptr && Tag(lData) == in_tag) {
                if (lFound != nullptr)
                    return nullptr;
                lFound = lOperator;
            }
        return lFound;
    }

    static std::string PortNames(const core::Operator* in_pOperator) {
        std::string lText;
        for (const core::OperatorPort* lPort : in_pOperator->GetPorts())
            lText += (lText.empty() ? "" : " ") + lPort->GetName();
        return lText;
    }

    core::Type FunctorReturning(const std::string& in_type, const std::vector<const char*>& in_parameters = {}) {
        std::vector<core::ParameterRecordRef> lParameters;
        for (const char* lName : in_parameters)
            lParameters.push_back(core::MakeParameterRecord(lName, T("Float")));
        return T(in_type).MakeFunctorType(lParameters).GetType();
    }

    // A datum written by a required plain operator.
    core::Data* Made(const char* in_pName, const core::Type& in_rType) {
        core::Data* lData = Value(in_pName, in_rType);
        Plain((std::string("make") + in_pName).c_str(), {}, lData)->mRequired = true;
        return lData;
    }

    core::ResourceSetPool mPool;
    std::unique_ptr<core::PullDependencyResult> mPulls;
    std::unique_ptr<core::ResourceDependencyResult> mResources;
};

} // namespace preconditiontest
