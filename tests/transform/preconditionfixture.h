// Fixture of the preconditioning tests: a run over the fixture graph, its messages and group checks.
#pragma once

// Runs preconditioning (or one of its steps) over the evaluator fixture's graph, keeps the messages
// it reports, checks the call-group invariants after every step of the call-group phase, and
// checks what a finished preconditioning leaves: no scope converter and no call without
// preconditions.

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyses/evaluator2fixture.h"
#include "callgroups/callgroupinvariants.h"
#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace preconditiontest {

namespace core = quill::compiler::core;
using graphtest::Tag;

// Keeps every message with its level as "0: text".
class RecordingReporter : public quill::compiler::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_Level, const char* in_pMessage) override {
        mMessages.push_back(std::to_string(in_Level) + ": " + (in_pMessage != nullptr ? in_pMessage : ""));
    }
    std::vector<std::string> mMessages;
};

// Names every datum "[tag]" by the tag it was made with.
class TagFrontEnd : public quill::compiler::IFrontEnd {
public:
    core::sharedstring GetUserFriendlyName(const core::DataID& in_rDataID, const char*, bool) const override {
        return core::sharedstring("[" + static_cast<const std::string&>(in_rDataID.GetPostfix()) + "]");
    }
    core::sharedstring GetCompilerTag(const core::DataID& in_rDataID, const char* in_pSeparator) const override {
        return in_rDataID.GetCompilerTag(in_pSeparator);
    }
};

// The messages joined by "\n".
inline std::string JoinedLines(const std::vector<std::string>& in_rLines) {
    std::string lText;
    for (const std::string& lLine : in_rLines)
        lText += (lText.empty() ? "" : "\n") + lLine;
    return lText;
}

// What a finished preconditioning must not leave in any graph of the root: a scope converter, or
// a call bind operator without preconditions. "" when there is none.
inline std::string LeftOvers(core::Graph* in_pRoot) {
    std::list<core::Graph*> lGraphs;
    core::Graph::CollectGraphs(in_pRoot, lGraphs);
    std::string lText;
    for (const core::Graph* lGraph : lGraphs)
        for (const auto& [lName, lData] : lGraph->GetContainedData()) {
            if (core::IsA<core::SIMDScopeConverter>(lData))
                lText += "converter " + Tag(lData) + "; ";
            const auto* lBind = core::AsA<core::BindOperator>(lData);
            if (lBind != nullptr && lBind->IsCallFlagSet() && !lBind->IsControllerFlagSet() &&
                lBind->GetPreconditionCount() == 0)
                lText += "call " + Tag(lData) + "; ";
        }
    return lText;
}

class PreconditionFixture : public evaluator2test::Evaluator2Fixture {
protected:
    // A preconditioner over the fixture's graph whose step observer checks the group invariants
    // after every step and every pass of a group's processing.
    std::unique_ptr<core::Preconditioner> MakePreconditioner() {
        auto lPreconditioner = std::make_unique<core::Preconditioner>(mPlatform, mSettings, &mFrontEnd, &mCancel, &mReporter);
        lPreconditioner->SetRootGraph(G());
        lPreconditioner->SetStepObserver([this](const char* in_pStep, const core::CallGroupGraph& in_rGroups) {
            // Every pass of a group's processing is checked; the steps list the phase's steps.
            if (std::string(in_pStep) != "pass")
                mSteps.emplace_back(in_pStep);
            EXPECT_EQ(callgrouptest::CallGroupInvariantViolations(in_rGroups), "") << "after " << in_pStep;
        });
        return lPreconditioner;
    }

    // The whole run; a successful one leaves no converter and no call.
    int Precondition() {
        const int lResult = MakePreconditioner()->Run(G());
        if (lResult == 0) {
            EXPECT_EQ(LeftOvers(G()), "");
        }
        return lResult;
    }

    std::string Messages() const { return JoinedLines(mReporter.mMessages); }

    // The contained operators of the graph, "tag" each in DataID order, joined by " ".
    std::string OperatorTags() const {
        std::string lText;
        for (const auto& [lName, lData] : mGraph->GetContainedData())
            if (core::IsA<core::Operator>(lData))
                lText += (lText.empty() ? "" : " ") + Tag(lData);
        return lText;
    }

    TagFrontEnd mFrontEnd;
    quill::compiler::OptimizationSettings mSettings;
    bool mCancel = false;
    RecordingReporter mReporter;
    std::vector<std::string> mSteps;
};

} // namespace preconditiontest
