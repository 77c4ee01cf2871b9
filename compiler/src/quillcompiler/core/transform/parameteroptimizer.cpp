// The parameter-optimisation driver: call tree, colouring classification and the fixed-point loop.
#include "quillcompiler/core/transform/parameteroptimizer.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <stdexcept>

#include "quillcompiler/core/graph/bindoperator.h"
#include "quillcompiler/core/graph/externaldatareference.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// A bind operator that the call tree follows: not a controller, binding a graph.
Graph* TakingPartGraph(Data* in_pData) {
    // AsA yields null for a datum of another kind, so one test covers both non-operators and
    // controllers. A non-null result therefore proves that the datum is a BindOperator, which
    // BuildCallTree relies on for its unchecked cast.
    BindOperator* lBind = AsA<BindOperator>(in_pData);
    if (lBind == nullptr || lBind->IsControllerFlagSet())
        return nullptr;
    return lBind->GetBoundGraph();
}

// Two callers in different graphs can carry the same name; the name of the holding graph then
// decides, so the order never falls back on addresses.
bool CallerBefore(const BindOperator* in_pA, const BindOperator* in_pB) {
    const int lNames = in_pA->GetName().Compare(in_pB->GetName());
    if (lNames != 0)
        return lNames < 0;
    return in_pA->GetGraph()->GetName() < in_pB->GetGraph()->GetName();
}

// Ordering by name instead of address keeps the walk over a set the same from run to run. Two data
// with equal names count as one entry.
struct DataByName {
    bool operator()(const Data* in_pA, const Data* in_pB) const { return in_pA->GetName() < in_pB->GetName(); }
};

// The first match wins: a member datum that is also weakly constant gets the member colour. Data
// of different base colours never land in one group, and colour 0 keeps external references and
// constants out of grouping altogether.
std::uint64_t BaseColor(const Data* in_pData) {
    if (IsA<ExternalDataReference>(in_pData) || IsA<ConstantData>(in_pData))
        return ParameterOptimizer::EColor_None;
    if (in_pData->IsMemberData())
        return ParameterOptimizer::EColor_MemberData;
    if (in_pData->IsWeaklyConstant())
        return ParameterOptimizer::EColor_WeaklyConstant;
    return ParameterOptimizer::EColor_Other;
}

// Readers are tested first, so a parameter that is written but not read counts as unread, not as
// read-write.
std::uint64_t ParameterColor(const Data* in_pParameter) {
    if (!in_pParameter->HasReaders())
        return ParameterOptimizer::EColor_UnreadParameter;
    return in_pParameter->HasWriters() ? ParameterOptimizer::EColor_ReadWriteParameter
                                       : ParameterOptimizer::EColor_ReadOnlyParameter;
}

} // namespace

bool IsParameterOptimizationDisabled() {
    static const bool sDisabled = std::getenv("QUILL_DISABLE_PARAMETER_OPTIMIZATION") != nullptr;
    return sDisabled;
}

std::int32_t OptimizeParameters(Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter) {
    ParameterOptimizer lOptimizer(in_pRoot, in_pFrontEnd, in_pReporter);
    return lOptimizer.Run();
}

ParameterOptimizer::ParameterOptimizer(Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter)
    : mRoot(in_pRoot), mFrontEnd(in_pFrontEnd), mReporter(in_pReporter) {}

const ParameterOptimizer::SGraphParameterInfo* ParameterOptimizer::FindInfo(const Graph* in_pGraph) const {
    const auto lInfo = mGraphInfo.find(in_pGraph);
    return lInfo != mGraphInfo.end() ? &lInfo->second : nullptr;
}

// For graphs that must have a record: a missing one is a broken invariant and throws, where
// FindInfo answers null. The reference stays valid while other records are added, since std::map
// does not move its elements.
ParameterOptimizer::SGraphParameterInfo& ParameterOptimizer::InfoOf(const Graph* in_pGraph) {
    const auto lInfo = mGraphInfo.find(in_pGraph);
    if (lInfo == mGraphInfo.end())
        throw std::runtime_error("mGraphInfo.find( in_pGraph ) != mGraphInfo.end()");
    return lInfo->second;
}

std::int32_t ParameterOptimizer::Run() {
    if (IsParameterOptimizationDisabled() || mRoot == nullptr)
        return 0;
    std::int32_t lResult = BuildCallTree(mRoot);
    if (lResult < 0)
        return lResult;
    // Collected once and walked by every pass. Each graph in it needs a record from BuildCallTree,
    // or InfoOf throws.
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(mRoot, lGraphs);
    for (std::uint64_t lPass = 1;; ++lPass) {
        // The limit counts complete passes: with 1000, pass 1000 may still end the loop normally
        // and only the start of pass 1001 throws.
        if (lPass > mPassLimit)
            throw InternalError("Parameter optimization did not reach a fixed point", mRoot->GetName());
        // All graphs are classified before any is rewritten, so the rewriting below sees settled
        // parameter groups. Clean graphs return at once.
        for (Graph* lGraph : lGraphs)
            if ((lResult = ClassifyGraph(lGraph)) < 0)
                return lResult;
        bool lPassChanged = false;
        // Rewriting walks the list in the opposite direction to classification. ProcessGraph
        // resets the flag it is given, hence a flag per graph that is folded into the one for the
        // pass.
        for (auto lGraph = lGraphs.rbegin(); lGraph != lGraphs.rend(); ++lGraph) {
            bool lChanged = false;
            if ((lResult = ProcessGraph(*lGraph, lChanged)) < 0)
                return lResult;
            lPassChanged = lPassChanged || lChanged;
        }
        // Called before the exit test, so the last pass, which changes nothing, is observed too.
        if (mPassObserver)
            mPassObserver(lPass);
        if (!lPassChanged)
            return 0;
    }
}

std::int32_t ParameterOptimizer::BuildCallTree(Graph* in_pRoot) {
    // A work list instead of recursion: each graph is expanded once, when its record is made.
    mGraphInfo.clear();
    std::vector<Graph*> lPending{in_pRoot};
    mGraphInfo.try_emplace(in_pRoot);
    while (!lPending.empty()) {
        Graph* lGraph = lPending.back();
        lPending.pop_back();
        for (const auto& lEntry : lGraph->GetContainedData()) {
            Graph* lBound = TakingPartGraph(lEntry.second);
            if (lBound == nullptr)
                continue;
            auto* lBind = static_cast<BindOperator*>(lEntry.second);
            // An already recorded graph is not inserted again and so not queued again, which ends
            // the walk even when graphs bind each other in a cycle.
            const auto [lBoundInfo, lInserted] = mGraphInfo.try_emplace(lBound);
            // A term-only bind adds no caller or callee, yet its graph still gets a record and is
            // expanded below.
            if (!lBind->IsTermOnly()) {
                lBoundInfo->second.mCallers.push_back(lBind);
                mGraphInfo[lGraph].mCallees.push_back(lBind);
            }
            if (lInserted)
                lPending.push_back(lBound);
        }
    }
    // Callers were appended in the order the work list happened to reach them; sorting makes that
    // order depend on names alone. Callees need no sort, as they follow the contained data of a
    // single graph.
    for (auto& [lGraph, lInfo] : mGraphInfo)
        std::stable_sort(lInfo.mCallers.begin(), lInfo.mCallers.end(), CallerBefore);
    return 0;
}

std::int32_t ParameterOptimizer::ClassifyGraph(Graph* in_pGraph) {
    SGraphParameterInfo& lInfo = InfoOf(in_pGraph);
    if (!lInfo.mDirty)
        return 0;
    // Without callees no datum can get a group colour: every datum ends with colour 0 whatever its
    // base colour, so one walk does.
    for (const auto& lEntry : in_pGraph->GetContainedData())
        lEntry.second->mColor = lInfo.mCallees.empty() ? EColor_None : BaseColor(lEntry.second);
    // Runs after the loop over the contained data so that a parameter's access colour replaces the
    // base colour it may have received there.
    for (ParameterData* lParameter : in_pGraph->GetParameters())
        lParameter->mColor = ParameterColor(lParameter);

    // Data of one colour that feed one group of a callee's parameters form a class of their own.
    std::uint64_t lNextColor = kFirstGroupColor;
    for (const BindOperator* lCall : lInfo.mCallees) {
        const SGraphParameterInfo& lCallee = InfoOf(lCall->GetBoundGraph());
        for (const std::set<std::uint64_t>& lGroup : lCallee.mParameterGroups) {
            std::map<std::uint64_t, std::set<Data*, DataByName>> lByColor;
            for (const std::uint64_t lBinding : lGroup) {
                // A group index counts the callee's parameters and is used as a binding index of
                // the call, so the two must stay aligned. The check comes before the port lookup,
                // which adds the index to the first binding's position.
                if (lBinding >= lCall->GetNbBindings())
                    throw std::runtime_error("*portit < pCurrBind->GetNbBindings()");
                Data* lData = lCall->GetPorts()[lCall->GetFirstBindingIndex() + lBinding]->GetConnectedData();
                if (lData != nullptr)
                    lByColor[lData->mColor].insert(lData);
            }
            // With callee group {0, 2} fed by a and b, both of colour 7, the two become colour 8
            // and the next group starts at 9. If a later group is fed by b and c, it finds colours
            // 8 and 7, two sets of one, and changes nothing. One datum feeding both bindings is
            // also a set of one.
            for (const auto& [lColor, lData] : lByColor) {
                if (lData.size() == 1)
                    continue;
                for (Data* lDatum : lData)
                    if (lDatum->mColor != EColor_None)
                        lDatum->mColor = lNextColor;
                ++lNextColor;
            }
        }
    }

    // Parameters pass their colours on as index groups for the callers and then drop to 0, so that
    // they keep no group colour themselves. Colours 2, 2 and 3 for parameters 0, 1 and 2 give the
    // single group {0, 1}; the lone index 2 is left out.
    std::map<std::uint64_t, std::set<std::uint64_t>> lParametersByColor;
    const Graph::Parameters& lParameters = in_pGraph->GetParameters();
    for (std::uint64_t lIndex = 0; lIndex < lParameters.size(); ++lIndex) {
        lParametersByColor[lParameters[lIndex]->mColor].insert(lIndex);
        lParameters[lIndex]->mColor = EColor_None;
    }
    // Base colours only served to keep unlike data apart; what remains is 0 or a group colour from
    // 8 up.
    if (!lInfo.mCallees.empty())
        for (const auto& lEntry : in_pGraph->GetContainedData())
            if (lEntry.second->mColor < kFirstGroupColor)
                lEntry.second->mColor = EColor_None;
    lInfo.mParameterGroups.clear();
    for (auto& [lColor, lIndices] : lParametersByColor)
        if (lIndices.size() > 1)
            lInfo.mParameterGroups.push_back(std::move(lIndices));

    // A caller's colouring reads this graph's parameter groups, so it is out of date once they are
    // recomputed. This graph's own flag is cleared afterwards, so a graph that calls itself does
    // not stay dirty.
    for (const BindOperator* lCaller : lInfo.mCallers)
        InfoOf(lCaller->GetGraph()).mDirty = true;
    lInfo.mGrouped = false;
    lInfo.mDirty = false;
    lInfo.mNextColor = lNextColor;
    return 0;
}

std::int32_t ParameterOptimizer::ProcessGraph(Graph* in_pGraph, bool& out_rChanged) {
    out_rChanged = false;
    SGraphParameterInfo& lInfo = InfoOf(in_pGraph);
    // Merging runs in every pass, grouping only once per classification, because grouping works
    // from colours that only ClassifyGraph renews.
    std::int32_t lResult = MergeSharedBindings(in_pGraph, lInfo, out_rChanged);
    if (lResult < 0)
        return lResult;
    if (!lInfo.mGrouped) {
        if ((lResult = GroupData(in_pGraph, lInfo, out_rChanged)) < 0)
            return lResult;
        lInfo.mGrouped = true;
    }
    // A rewritten graph no longer matches its colours and groups. Marking it dirty makes the next
    // pass classify it, which also clears mGrouped and so allows grouping again.
    if (out_rChanged)
        lInfo.mDirty = true;
    return 0;
}

} // namespace quill::compiler::core
