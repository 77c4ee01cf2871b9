// Fixture of the traversal tests: a traverser that logs its hooks, and a second graph for nested walks.
#pragma once

// A traverser that logs its hook calls as short lines ("activate a", "release d:a.x", "take
// o1,o2") and lets a test act while an operator is visited; a fixture with a second graph for
// nested walks.

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "graph/graphfixture.h"
#include "quillcompiler/core/analysis/graphtraverser.h"

namespace traversaltest {

namespace core = quill::compiler::core;
using graphtest::Tag;

class RecordingTraverser : public core::GraphTraverser {
public:
    RecordingTraverser() : GraphTraverser(nullptr, nullptr) {}

    using GraphTraverser::GetCurrentState;

    std::vector<std::string> mLog;
    // Run between the activation and the completion of each visited operator.
    std::function<void(core::Data*)> mOnVisit;
    // How many operators each TakeReadySet moves (from the front).
    std::size_t mTakeAtMost = std::numeric_limits<std::size_t>::max();
    // Moves one operator fewer than it takes out of the ready set.
    bool mLoseOne = false;

protected:
    bool BeginTraversal(core::Graph* in_pGraph, bool in_bReverse) override {
        mLog.push_back("begin " + Tag(in_pGraph) + (in_bReverse ? " reverse" : ""));
        return true;
    }
    bool EndTraversal(core::Graph* in_pGraph) override {
        mLog.push_back("end " + Tag(in_pGraph));
        return true;
    }
    bool OnExternalWritePortionReleased(core::Data* in_pData, const core::Mask& in_rPortion) override {
        mLog.push_back("release " + Tag(in_pData) + ":" + graphtest::PathText(in_rPortion.begin()->first));
        return true;
    }
    bool OnDataCompleted(core::Data* in_pData) override {
        mLog.push_back("complete " + Tag(in_pData));
        return true;
    }
    bool OnDataActivated(core::Data* in_pData) override {
        mLog.push_back("activate " + Tag(in_pData));
        return true;
    }
    void TakeReadySet(ReadySet& io_rReady, ReadySet& io_rBatch) override {
        std::string lLine = "take ";
        for (std::size_t lTaken = 0; lTaken < mTakeAtMost && !io_rReady.empty(); ++lTaken) {
            core::Data* lData = *io_rReady.begin();
            io_rReady.erase(io_rReady.begin());
            if (mLoseOne && lTaken == 0)
                continue;
            io_rBatch.insert(lData);
            lLine += (lTaken != 0 ? "," : "") + Tag(lData);
        }
        mLog.push_back(lLine);
    }
    bool ProcessReadySet(ReadySet& io_rBatch) override {
        for (core::Data* lOperator : io_rBatch) {
            ActivateData(lOperator);
            if (mOnVisit)
                mOnVisit(lOperator);
            CompleteData(lOperator);
        }
        return true;
    }
};

class TraversalFixture : public graphtest::GraphFixture {
protected:
    void TearDown() override {
        if (mInner)
            mInner->Clear();
        mInner.reset();
        GraphFixture::TearDown();
    }

    core::Graph* Inner() {
        if (!mInner)
            mInner = std::make_unique<core::Graph>(graphtest::Id("h"), T("Job"));
        return mInner.get();
    }

    // A parameter written from outside (an input) or read from outside (an output).
    core::ParameterData* Input(const char* in_pName, core::Graph* in_pOwner = nullptr) {
        return MakeParameter(in_pName, "SABC", "{}", "{(root)}", in_pOwner);
    }
    core::ParameterData* Output(const char* in_pName, core::Graph* in_pOwner = nullptr) {
        return MakeParameter(in_pName, "SABC", "{(root)}", "{}", in_pOwner);
    }

    // The log lines joined by "; ".
    static std::string Joined(const std::vector<std::string>& in_lines) {
        std::string lText;
        for (const std::string& lLine : in_lines)
            lText += (lText.empty() ? "" : "; ") + lLine;
        return lText;
    }

    RecordingTraverser mTraverser;
    std::unique_ptr<core::Graph> mInner;
};

} // namespace traversaltest
