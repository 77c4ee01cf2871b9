// The frame every data-flow evaluation runs in: traversal, payload masks per datum, port gathering.
#pragma once

// The frame of every data-flow evaluation: a graph traversal that keeps a payload mask per datum,
// gathers the payloads of the connected data onto an operator's ports, lets the concrete
// evaluation compute the ports' new payloads and scatters them back. N = 1 walks against the data
// flow (reverse traversal, batches from last to first), N = 0 along it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "quillcompiler/core/graph/accesslevel.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/analysis/datanumbering.h"
#include "quillcompiler/core/analysis/executionconditionmap.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/analysis/graphtraverser.h"
#include "quillcompiler/core/values/mapfinger.h"
#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorport.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/analysis/payloadmasks.h"
#include "quillcompiler/core/graph/rtti.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

// The payload of one operator port or graph parameter, and whether the evaluation changed it.
template <class Item>
struct PortPayload {
    PayloadMask<Item> mMask;
    bool mChanged = false;
};

// Execution levels: 3 every evaluation, 2 termination only, 1 initialisation only, 0 nothing.
enum EExecutionLevel : std::int32_t {
    EExecutionLevel_None = 0,
    EExecutionLevel_InitOnly = 1,
    EExecutionLevel_TermOnly = 2,
    EExecutionLevel_Always = 3,
};

template <class Item, int N>
class BaseEvaluator : protected GraphTraverser {
    static_assert(N == 0 || N == 1, "N is the direction: 0 along the data flow, 1 against it");

public:
    using PayloadMaskType = PayloadMask<Item>;
    using Payload = PortPayload<Item>;
    using Payloads = std::vector<Payload>;

    static constexpr bool kReverse = N == 1;
    // Passes of an initialisation-level loop after which it is taken as not converging.
    static constexpr std::uint64_t kMaxPasses = 1000;

    BaseEvaluator(IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter) : GraphTraverser(in_pFrontEnd, in_pReporter) {}

protected:
    // The initial payload of a datum when it is activated.
    virtual void InitData(Data* in_pData, PayloadMaskType& io_rPayload) = 0;
    // Records the final payload of a completed datum; clears mStable when the record changed.
    virtual bool UpdateData(Data* in_pData, PayloadMaskType& io_rPayload) = 0;
    // Computes the operator's port payloads (one per port, in port order) from the gathered ones.
    virtual bool EvaluateOperator(Operator* in_pOperator, Payloads& io_rPayloads) = 0;

    // Drops every payload; the next pass is the first, at the level of every evaluation.
    void Reset() {
        mConditionsFinger.Reset();
        mItems.clear();
        mNumbering.Clear();
        mIteration = 0;
        mExecutionLevel = EExecutionLevel_Always;
    }

    void SetExecutionConditions(const ExecutionConditionMap* in_pConditions) {
        Reset();
        mExecutionConditions = in_pConditions;
    }

    // What an evaluation keeps in the object beyond the payloads (result pointers, look-up
    // fingers, scratch maps); cleared before and after every evaluation.
    virtual void ClearEvaluationState() {}
    // Called once the graph's data are numbered, before the first pass.
    virtual void StartEvaluationState() {}

    // Clears every trace of an evaluation, on entry and on every exit of an Evaluate, exceptions
    // included: no payload or pointer into the caller's results outlives the call.
    class EvaluationScope {
    public:
        explicit EvaluationScope(BaseEvaluator& io_rEvaluator) : mEvaluator(io_rEvaluator) { mEvaluator.ClearEvaluation(); }
        ~EvaluationScope() { mEvaluator.ClearEvaluation(); }
        EvaluationScope(const EvaluationScope&) = delete;
        EvaluationScope& operator=(const EvaluationScope&) = delete;

    private:
        BaseEvaluator& mEvaluator;
    };

    void ClearEvaluation() {
        Reset();
        mExecutionConditions = nullptr;
        ClearEvaluationState();
    }

    // One empty payload per graph parameter, of the parameter's type.
    static Payloads EmptyParameterPayloads(const Graph* in_pGraph) {
        Payloads lParameters;
        lParameters.reserve(in_pGraph->GetParameters().size());
        for (const ParameterData* lParameter : in_pGraph->GetParameters())
            lParameters.push_back({PayloadMaskType(lParameter->GetType()), false});
        return lParameters;
    }

    // The passes of an evaluation at the level of every evaluation, filtered by the conditions.
    int EvaluateUnder(Graph* in_pGraph, const ExecutionConditionMap* in_pConditions, Payloads& io_rParameters) {
        SetExecutionConditions(in_pConditions);
        return EvaluateToFixedPoint(in_pGraph, EExecutionLevel_Always, io_rParameters);
    }

    // Runs passes at the requested level (one pass at levels 2 and 3, none at 0, at level 1 until
    // a pass changes nothing). 0, or the negative code of a failed pass.
    int EvaluateToFixedPoint(Graph* in_pGraph, std::int32_t in_iLevel, Payloads& io_rParameters) {
        Reset();
        // The graph does not change during the evaluation: one numbering serves every pass.
        mNumbering.Assign(in_pGraph);
        mItems.Reset();
        StartEvaluationState();
        if (in_iLevel < mExecutionLevel)
            mExecutionLevel = in_iLevel;
        mStable = false;
        do {
            ++mIteration;
            mStable = true;
            if (mExecutionLevel != EExecutionLevel_None &&
                (mExecutionLevel == EExecutionLevel_InitOnly || mIteration == 1)) {
                if (mIteration > kMaxPasses)
                    throw InternalError("Evaluation did not reach a fixed point", in_pGraph->GetName());
                const int lResult = RunPass(in_pGraph, io_rParameters);
                if (lResult < 0)
                    return lResult;
            }
        } while (!mStable);
        return 0;
    }

    // One traversal; the parameters' payloads go in before it and come back after it.
    int RunPass(Graph* in_pGraph, Payloads& io_rParameters) {
        const Graph::Parameters& lParameters = in_pGraph->GetParameters();
        if (io_rParameters.size() != lParameters.size())
            throw std::runtime_error("io_rParameterData.size() == in_pGraph->GetParameters().size()");
        for (std::size_t lIndex = 0; lIndex < lParameters.size(); ++lIndex)
            mItems[lParameters[lIndex]] = io_rParameters[lIndex].mMask;
        const int lResult = Traverse(in_pGraph, kReverse);
        if (lResult < 0)
            return lResult;
        for (std::size_t lIndex = 0; lIndex < lParameters.size(); ++lIndex) {
            io_rParameters[lIndex].mMask = mItems[lParameters[lIndex]];
            io_rParameters[lIndex].mChanged = true;
        }
        return 0;
    }

    // Visits the operator at its execution level: gathers, evaluates and scatters its payloads.
    bool VisitWithExecutionLevel(Operator* in_pOperator, Payloads& io_rPayloads) {
        const std::int32_t lSavedLevel = mExecutionLevel;
        const std::int32_t lOwnLevel = in_pOperator->IsInitOnly()   ? EExecutionLevel_InitOnly
                                       : in_pOperator->IsTermOnly() ? EExecutionLevel_TermOnly
                                                                    : EExecutionLevel_Always;
        if (lOwnLevel < mExecutionLevel)
            mExecutionLevel = lOwnLevel;
        if (mExecutionLevel == EExecutionLevel_None || (mExecutionLevel == EExecutionLevel_Always && mIteration != 1)) {
            mExecutionLevel = lSavedLevel;
            return true;
        }
        const Operator::Ports& lPorts = in_pOperator->GetPorts();
        bool lResult;
        if constexpr (kReverse) {
            for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex)
                GatherPortPayload(lPorts[lIndex], io_rPayloads[lIndex]);
            lResult = EvaluateOperator(in_pOperator, io_rPayloads);
            for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
                ClearConnectedPayloads(lPorts[lIndex]);
                SubtractWrittenPortion(lPorts[lIndex], io_rPayloads[lIndex]);
            }
        } else {
            for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex) {
                GatherPortPayload(lPorts[lIndex], io_rPayloads[lIndex]);
                SubtractWrittenPortion(lPorts[lIndex], io_rPayloads[lIndex]);
            }
            lResult = EvaluateOperator(in_pOperator, io_rPayloads);
            for (OperatorPort* lPort : lPorts)
                ClearConnectedPayloads(lPort);
        }
        for (std::size_t lIndex = 0; lIndex < lPorts.size(); ++lIndex)
            ScatterPortPayload(lPorts[lIndex], io_rPayloads[lIndex]);
        mExecutionLevel = lSavedLevel;
        return lResult;
    }

    // The port's payload becomes what its connected data hold at the connected sub-paths, placed
    // at the port's sub-paths; simplified when several connections meet.
    void GatherPortPayload(OperatorPort* in_pPort, Payload& io_rPayload) {
        io_rPayload.mMask.SetType(in_pPort->GetType());
        for (Connector* lConnector : *in_pPort) {
            const Connector* lDataEnd = lConnector->GetOppositeConnector();
            Data* lData = static_cast<OperatorConnector*>(lConnector)->GetData();
            if (lData == nullptr)
                continue;
            io_rPayload.mMask.CopySubMask(mItems[lData], lDataEnd->GetPath(), lConnector->GetPath());
        }
        if (in_pPort->size() >= 2)
            io_rPayload.mMask.Simplify();
    }

    // Removes what the port overwrites at the current execution level.
    void SubtractWrittenPortion(const OperatorPort* in_pPort, Payload& io_rPayload) {
        if (in_pPort->GetWriteOnlyLevel() == EAccessLevel_None)
            return;
        if (SubtractPaths(io_rPayload.mMask, GetWriteOnlyPortion(in_pPort)))
            io_rPayload.mChanged = true;
    }

    // Removes the payload of every connected datum at the connected sub-path.
    void ClearConnectedPayloads(OperatorPort* in_pPort) {
        for (Connector* lConnector : *in_pPort) {
            Data* lData = static_cast<OperatorConnector*>(lConnector)->GetData();
            if (lData == nullptr)
                continue;
            PayloadMaskType& lItems = mItems[lData];
            if (lItems.size() != 0)
                lItems.Remove(lConnector->GetOppositeConnector()->GetPath());
        }
    }

    // Merges the port's payload into every connected datum at the connected sub-path.
    void ScatterPortPayload(OperatorPort* in_pPort, const Payload& in_rPayload) {
        if (in_rPayload.mMask.size() == 0)
            return;
        for (Connector* lConnector : *in_pPort) {
            Data* lData = static_cast<OperatorConnector*>(lConnector)->GetData();
            if (lData == nullptr)
                continue;
            PayloadMaskType& lItems = mItems[lData];
            PayloadMaskType lMoved(lItems.GetType());
            lMoved.CopySubMask(in_rPayload.mMask, lConnector->GetPath(), lConnector->GetOppositeConnector()->GetPath());
            lItems.Merge(lMoved);
        }
    }

    // What the port writes without reading and executes at or below the current level.
    Mask GetWriteOnlyPortion(const OperatorPort* in_pPort) {
        static const ExecutionConditionMap kNoConditions;
        const ExecutionConditionMap& lConditions = mExecutionConditions != nullptr ? *mExecutionConditions : kNoConditions;
        Mask lPortion;
        core::GetWriteOnlyPortion(lConditions, mConditionsFinger.Find(lConditions, in_pPort), mExecutionLevel, in_pPort,
                                  lPortion, true);
        return lPortion;
    }

    // The hooks of the traversal, the same for every payload.
    bool BeginTraversal(Graph*, bool) override { return true; }
    bool EndTraversal(Graph*) override { return true; }
    bool OnExternalWritePortionReleased(Data*, const Mask&) override { return true; }

    bool OnDataActivated(Data* in_pData) override {
        if (IsA<ParameterData>(in_pData))
            return true;
        // Member data keep their payload from pass to pass.
        if (in_pData->IsMemberData() && in_pData->GetExternalWriteLevel() == EAccessLevel_None && mIteration != 1)
            return true;
        PayloadMaskType& lPayload = mItems[in_pData];
        lPayload.SetType(in_pData->GetType());
        InitData(in_pData, lPayload);
        return true;
    }

    bool OnDataCompleted(Data* in_pData) override {
        if (IsA<ParameterData>(in_pData))
            return true;
        if (!in_pData->IsMemberData() && in_pData->GetExternalReadLevel() == EAccessLevel_None) {
            mItems.erase(in_pData);
            return true;
        }
        PayloadMaskType& lPayload = mItems[in_pData];
        lPayload.Simplify();
        UpdateData(in_pData, lPayload);
        return true;
    }

    void TakeReadySet(ReadySet& io_rReady, ReadySet& io_rBatch) override { io_rReady.swap(io_rBatch); }

    bool ProcessReadySet(ReadySet& io_rBatch) override {
        bool lAll = true;
        const auto lVisit = [&](Data* in_pData) {
            auto* lOperator = static_cast<Operator*>(in_pData);
            ActivateData(lOperator);
            Payloads lPayloads(lOperator->GetPorts().size());
            lAll = VisitWithExecutionLevel(lOperator, lPayloads) && lAll;
            CompleteData(lOperator);
        };
        if constexpr (kReverse) {
            for (auto lEntry = io_rBatch.rbegin(); lEntry != io_rBatch.rend(); ++lEntry)
                lVisit(*lEntry);
        } else {
            for (Data* lData : io_rBatch)
                lVisit(lData);
        }
        return lAll;
    }

    // The evaluated graph's data, and the payload of each datum that holds one.
    DataNumbering mNumbering;
    SparseDataMap<PayloadMaskType> mItems{mNumbering};
    std::uint64_t mIteration = 0;
    std::int32_t mExecutionLevel = EExecutionLevel_None;
    const ExecutionConditionMap* mExecutionConditions = nullptr;
    // Ports are looked up in the conditions in about the order they are visited.
    MapFindFinger<ExecutionConditionMap> mConditionsFinger;
    bool mStable = false;
};

} // namespace quill::compiler::core
