// Inlining compound calls: checking, moving contents and replacing parameters by fetch/return copies.
#include "quillcompiler/core/graph/callbindmerging.h"

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/connector.h"
#include "quillcompiler/core/graph/copies.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/graph/portconnection.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

[[noreturn]] void Fail(const char* in_pText) { throw std::runtime_error(in_pText); }

bool HasOtherUsers(const Data* in_pData) { return in_pData->size() + in_pData->GetReferenceCount() > 1; }

// The compound a bind operator calls and whether other users keep it, found without changing
// anything. A reference on the way counts as a user that stays.
struct CalledCompound {
    Data* mConnected = nullptr; // the datum at the "compound" port
    Data* mFinal = nullptr;     // after the chain of references
    bool mShared = false;
    // The connected datum is a reference used by nothing else: it goes with the call.
    bool mDropsReference = false;
};

CalledCompound FindCalledCompound(const BindOperator& in_rBindOp) {
    CalledCompound lCompound;
    lCompound.mConnected = in_rBindOp.GetGraphPort()->GetConnectedData();
    lCompound.mFinal = lCompound.mConnected;
    lCompound.mShared = lCompound.mConnected != nullptr && HasOtherUsers(lCompound.mConnected);
    while (const auto* lReference = AsA<ExternalDataReference>(lCompound.mFinal)) {
        Data* lTarget = lReference->GetReferencedData();
        if (!lCompound.mShared) {
            lCompound.mDropsReference = lReference == lCompound.mConnected;
            lCompound.mShared = lTarget != nullptr && lTarget->GetReferenceCount() + lTarget->size() != 0;
        }
        lCompound.mFinal = lTarget;
    }
    return lCompound;
}

// The single path of a read or write portion; an empty portion gives nothing to copy.
bool SinglePath(const Mask& in_rPortion, const char* in_pCondition, TypePath& out_rPath) {
    if (in_rPortion.empty())
        return false;
    if (in_rPortion.size() != 1)
        Fail(in_pCondition);
    out_rPath = in_rPortion.begin()->first;
    return true;
}

// Every condition of the merge, checked before anything changes.
void CheckMergeable(const Graph& in_rGraph, const BindOperator& in_rBindOp, const Graph* in_pCompound) {
    if (in_pCompound == nullptr) {
        if (in_rBindOp.GetNbBindings() != 0)
            Fail("in_pBindOp->GetNbBindings() == 0");
        return;
    }
    if (in_rBindOp.GetNbBindings() != in_pCompound->GetParameters().size())
        Fail("in_pBindOp->GetNbBindings() == pCalledCompound->GetParameters().size()");

    auto lPort = in_rBindOp.GetPorts().begin() + static_cast<std::ptrdiff_t>(in_rBindOp.GetFirstBindingIndex());
    for (const ParameterData* lParameter : in_pCompound->GetParameters()) {
        const OperatorPort* lBinding = *lPort++;
        if (!(lParameter->GetType() == lBinding->GetType()))
            Fail("pParameter->GetType() == pOpPort->GetType()");
        if (lParameter->GetReferenceCount() != 0)
            Fail("a parameter that a reference targets cannot be inlined");
        if (lParameter->empty())
            continue;
        for (const Connector* lConnector : *lBinding) {
            const auto* lDataEnd = static_cast<const DataConnector*>(lConnector->GetOppositeConnector());
            if (!lDataEnd->IsAttached())
                continue;
            if (lDataEnd->GetData()->GetGraph() != &in_rGraph)
                Fail("a binding of an inlined call leads outside the calling graph");
            const PortionsAccessed lAccesses = Connector::GetPortionsAccessed(lDataEnd);
            TypePath lPath;
            SinglePath(lAccesses.mReads, "accesses.mReads.size() == 1", lPath);
            SinglePath(lAccesses.mWrites, "accesses.mWrites.size() == 1", lPath);
        }
    }

    for (const auto& lEntry : in_pCompound->GetContainedData()) {
        const auto* lOperator = AsA<Operator>(lEntry.second);
        if (lOperator == nullptr)
            continue;
        if (in_rBindOp.IsInitOnly() && lOperator->IsTermOnly())
            Fail("!in_bValue || !mTermOnly");
        if (in_rBindOp.IsTermOnly() && lOperator->IsInitOnly())
            Fail("!in_bValue || !mInitOnly");
    }
}

// The datum of the calling graph that replaces a connected parameter, fed by fetch copies before
// the compound's accesses and read back by return copies after them.
void ReplaceParameter(Graph& io_rGraph, const Graph& in_rCompound, ParameterData& io_rParameter,
                      OperatorPort& io_rBinding) {
    Data* lReplacement = new Data(in_rCompound.GetName() + io_rParameter.GetName() + sharedstring("_param_"),
                                  io_rParameter.GetType(), &io_rGraph);
    lReplacement->TakeOverConnectors(io_rParameter);

    for (Connector* lOperatorEnd : io_rBinding) {
        auto* lDataEnd = static_cast<DataConnector*>(lOperatorEnd->GetOppositeConnector());
        if (!lDataEnd->IsAttached())
            continue;
        Data* lData = lDataEnd->GetData();
        const TypePath lDataPath = lDataEnd->GetPath();
        const TypePath lBindingPath = lOperatorEnd->GetPath();
        const PortionsAccessed lAccesses = Connector::GetPortionsAccessed(lDataEnd);
        DataConnector* lReadEnd = nullptr;
        DataConnector* lWriteEnd = nullptr;
        TypePath lPath;
        if (SinglePath(lAccesses.mReads, "accesses.mReads.size() == 1", lPath)) {
            InsertCopyOperator(io_rGraph, lData->GetName() + sharedstring("_inlinefetch_" + lPath.ToString()),
                             TypeAtPath(*lData, lPath), lReadEnd, lWriteEnd);
            lData->InsertConnector(lDataEnd->GetPosition(), lReadEnd, lPath);
            lReplacement->PrependConnector(lWriteEnd, lBindingPath + lDataPath.StripPrefix(lPath));
        }
        if (SinglePath(lAccesses.mWrites, "accesses.mWrites.size() == 1", lPath)) {
            InsertCopyOperator(io_rGraph, lData->GetName() + sharedstring("_inlinereturn_" + lPath.ToString()),
                             TypeAtPath(*lData, lPath), lReadEnd, lWriteEnd);
            lReplacement->AppendConnector(lReadEnd, lBindingPath + lDataPath.StripPrefix(lPath));
            lData->InsertConnector(lDataEnd->GetPosition(), lWriteEnd, lPath);
        }
    }
}

// Moves every datum of the compound but its parameters into the graph, renamed after the bind
// operator, with the call's execution flags. The bind operators that move are appended to
// io_pMovedBinds when it is given.
void MoveContents(Graph& io_rGraph, Graph& io_rCompound, const BindOperator& in_rBindOp,
                  std::vector<BindOperator*>* io_pMovedBinds) {
    while (!io_rCompound.GetContainedData().empty()) {
        Data* lData = io_rCompound.GetContainedData().begin()->second;
        io_rCompound.RemoveContainedData(io_rCompound.GetContainedData().begin());
        if (IsA<ParameterData>(lData)) {
            delete lData;
            continue;
        }
        lData->SetDataID(io_rGraph.MakeUniqueDataID(in_rBindOp.GetName() + lData->GetName()));
        if (auto* lOperator = AsA<Operator>(lData)) {
            if (in_rBindOp.IsInitOnly())
                lOperator->SetInitOnly(true);
            if (in_rBindOp.IsTermOnly())
                lOperator->SetTermOnly(true);
            if (in_rBindOp.GetInheritedFlag())
                lOperator->SetInheritedFlag(true);
        }
        io_rGraph.AddContainedData(lData);
        if (io_pMovedBinds != nullptr)
            if (auto* lBindOp = AsA<BindOperator>(lData))
                io_pMovedBinds->push_back(lBindOp);
    }
}

void DeleteOperator(Operator* in_pOperator) {
    in_pOperator->DisconnectAll();
    in_pOperator->Port::DisconnectAll();
    delete in_pOperator;
}

bool IsInlinedCall(const BindOperator& in_rBindOp) {
    return in_rBindOp.IsCallFlagSet() && !in_rBindOp.IsControllerFlagSet() && in_rBindOp.GetPreconditionCount() == 0;
}

std::uint64_t SaturatingAdd(std::uint64_t in_uA, std::uint64_t in_uB) {
    return in_uA > std::numeric_limits<std::uint64_t>::max() - in_uB ? std::numeric_limits<std::uint64_t>::max()
                                                                     : in_uA + in_uB;
}

// The number of data and operators that inlining every call of a graph gives its caller: its
// own contents (those of the graphs it contains included) and, for every call it holds, the
// inlined size of the called compound and the copies of the bindings. Computed once per graph,
// with a stack of its own; a compound that calls itself counts as endless.
class InlinedSizes {
public:
    std::uint64_t Of(Graph* in_pGraph) {
        if (const auto lKnown = mSizes.find(in_pGraph); lKnown != mSizes.end())
            return lKnown->second;
        std::vector<Frame> lStack;
        Push(lStack, in_pGraph);
        std::uint64_t lResult = 0;
        while (!lStack.empty()) {
            Frame& lFrame = lStack.back();
            if (lFrame.mNext == lFrame.mGraph->GetContainedData().end()) {
                const std::uint64_t lSize = lFrame.mSize;
                mOnStack.erase(lFrame.mGraph);
                mSizes.emplace(lFrame.mGraph, lSize);
                lStack.pop_back();
                if (lStack.empty())
                    lResult = lSize;
                else
                    lStack.back().mSize = SaturatingAdd(lStack.back().mSize, lSize);
                continue;
            }
            Data* lData = (lFrame.mNext++)->second;
            lFrame.mSize = SaturatingAdd(lFrame.mSize, 1);
            Graph* lInner = AsA<Graph>(lData);
            if (lInner == nullptr) {
                const auto* lBindOp = AsA<BindOperator>(lData);
                if (lBindOp == nullptr || !IsInlinedCall(*lBindOp))
                    continue;
                // The fetch and return copies and the datum that replaces the parameter.
                lFrame.mSize = SaturatingAdd(lFrame.mSize, 3 * lBindOp->GetNbBindings());
                lInner = lBindOp->GetBoundGraph();
                if (lInner == nullptr)
                    continue;
            }
            if (mOnStack.count(lInner) != 0) {
                lFrame.mSize = std::numeric_limits<std::uint64_t>::max();
            } else if (const auto lKnown = mSizes.find(lInner); lKnown != mSizes.end()) {
                lFrame.mSize = SaturatingAdd(lFrame.mSize, lKnown->second);
            } else {
                Push(lStack, lInner);
            }
        }
        return lResult;
    }

private:
    struct Frame {
        Graph* mGraph;
        Graph::ContainedData::const_iterator mNext;
        std::uint64_t mSize;
    };

    void Push(std::vector<Frame>& io_rStack, Graph* in_pGraph) {
        mOnStack.insert(in_pGraph);
        io_rStack.push_back({in_pGraph, in_pGraph->GetContainedData().begin(), 0});
    }

    // Looked up only, never walked.
    std::map<const Graph*, std::uint64_t> mSizes;
    std::set<const Graph*> mOnStack;
};

void MergeCall(Graph& io_rGraph, BindOperator* in_pBindOp, std::vector<BindOperator*>* io_pMovedBinds) {
    if (in_pBindOp == nullptr || !in_pBindOp->IsCallFlagSet())
        Fail("in_pBindOp->IsCallFlagSet()");
    if (in_pBindOp->IsControllerFlagSet())
        Fail("!in_pBindOp->IsControllerFlagSet()");
    if (in_pBindOp->GetGraph() != &io_rGraph)
        Fail("in_pBindOp->GetGraph() == this");

    const CalledCompound lCalled = FindCalledCompound(*in_pBindOp);
    Graph* lCompound = AsA<Graph>(lCalled.mFinal);
    if (lCalled.mFinal != nullptr && lCompound == nullptr)
        Fail("the compound port of a call is connected to a graph");
    for (const Graph* lGraph = &io_rGraph; lGraph != nullptr; lGraph = lGraph->GetGraph())
        if (lCompound != nullptr && lGraph == lCompound)
            Fail("a compound cannot be inlined into itself or into a graph it contains");
    // The copy is made first: it may refuse a compound that is connected outside itself.
    std::unique_ptr<Graph> lCopy(lCalled.mShared && lCompound != nullptr ? lCompound->Clone() : nullptr);
    if (lCopy)
        lCompound = lCopy.get();
    CheckMergeable(io_rGraph, *in_pBindOp, lCompound);

    // From here on nothing fails.
    if (lCalled.mDropsReference) {
        Data* lReference = lCalled.mConnected;
        if (Graph* lOwner = lReference->GetGraph())
            lOwner->RemoveContainedData(lReference);
        lReference->Port::DisconnectAll();
        delete lReference;
    }
    io_rGraph.RemoveContainedData(in_pBindOp);

    if (lCompound != nullptr) {
        auto lBinding = in_pBindOp->GetPorts().begin() + static_cast<std::ptrdiff_t>(in_pBindOp->GetFirstBindingIndex());
        for (ParameterData* lParameter : lCompound->GetParameters()) {
            OperatorPort* lPort = *lBinding++;
            if (!lParameter->empty())
                ReplaceParameter(io_rGraph, *lCompound, *lParameter, *lPort);
        }
        MoveContents(io_rGraph, *lCompound, *in_pBindOp, io_pMovedBinds);
    }
    DeleteOperator(in_pBindOp);
}

} // namespace

void MergeCallBindOperators(Graph* in_pRoot) {
    if (in_pRoot == nullptr)
        return;
    InlinedSizes lSizes;
    // The graphs that stay graphs: the root and those bound without being inlined, each once.
    std::vector<Graph*> lKept{in_pRoot};
    std::set<const Graph*> lKnown{in_pRoot}; // membership only
    std::uint64_t lTotal = 0;
    for (std::size_t lIndex = 0; lIndex < lKept.size(); ++lIndex) {
        Graph* lGraph = lKept[lIndex];
        lTotal = SaturatingAdd(lTotal, lSizes.Of(lGraph));
        if (lTotal > kMaxInlinedData)
            throw CompilerError(("Inlining the compound calls would make more than " + std::to_string(kMaxInlinedData) +
                                 " data and operators")
                                    .c_str(),
                                in_pRoot->GetName());
        // The graph's own bind operators in DataID order, then those that each merge moves in.
        std::vector<BindOperator*> lPending;
        for (const auto& lEntry : lGraph->GetContainedData())
            if (auto* lBindOp = AsA<BindOperator>(lEntry.second))
                lPending.push_back(lBindOp);
        for (std::size_t lNext = 0; lNext < lPending.size(); ++lNext) {
            BindOperator* lBindOp = lPending[lNext];
            if (lBindOp->IsControllerFlagSet())
                continue;
            if (IsInlinedCall(*lBindOp)) {
                MergeCall(*lGraph, lBindOp, &lPending);
                continue;
            }
            Graph* lBound = lBindOp->GetBoundGraph();
            if (lBound != nullptr && lKnown.insert(lBound).second)
                lKept.push_back(lBound);
        }
    }
}

void MergeBindOperator(Graph& io_rGraph, BindOperator* in_pBindOp) { MergeCall(io_rGraph, in_pBindOp, nullptr); }

} // namespace quill::compiler::core
