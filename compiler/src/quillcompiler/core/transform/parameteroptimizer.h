// Parameter optimisation: the interfaces between callers and called compounds reshaped.
// Parameters that every call feeds from one datum are merged, and data of a caller that feed one
// group of a callee's parameters are packed into one struct.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "quillcompiler/core/values/mask.h"
#include "quillcompiler/core/values/typepath.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"

namespace quill::compiler::core {

class BindOperator;
class Data;
class Graph;

// The phase: nothing when the environment variable "QUILL_DISABLE_PARAMETER_OPTIMIZATION" exists
// (any value; looked up once per process). Reports nothing; 0, or a negative result of a step.
// Broken invariants raise std::runtime_error; more than ParameterOptimizer::kMaxPasses passes
// raise InternalError.
std::int32_t OptimizeParameters(Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

// Whether the environment disables the phase, looked up on the first call only.
bool IsParameterOptimizationDisabled();

// The merged parameter's external accesses: read, then write, over one type.
struct SExternalAccesses {
    Mask mRead;
    Mask mWrite;
};

// The longest common prefix of every path of both masks (an empty mask adds nothing).
TypePath GetLayoutPath(const SExternalAccesses& in_rAccesses);
// Merges into the target a copy of the source's part at or under in_rFrom, re-rooted under in_rTo;
// false and nothing changed for an empty source, else whether the target changed.
bool AddReRootedMask(Mask& io_rTarget, const Mask& in_rSource, const TypePath& in_rFrom, const TypePath& in_rTo);

class ParameterOptimizer {
public:
    // Passes of the colouring and rewriting loop after which it is taken as not converging.
    static constexpr std::uint64_t kMaxPasses = 1000;

    // Colours of the classification; group colours start at kFirstGroupColor.
    enum EColor : std::uint64_t {
        EColor_None = 0,
        EColor_UnreadParameter = 1,
        EColor_ReadOnlyParameter = 2,
        EColor_ReadWriteParameter = 3,
        EColor_MemberData = 4,
        EColor_WeaklyConstant = 5,
        EColor_Other = 7,
        kFirstGroupColor = 8,
    };

    // Ordered by DataID, then by the DataID of the graph that holds them.
    using Callers = std::vector<BindOperator*>;

    // Per graph of the call tree.
    struct SGraphParameterInfo {
        // The taking-part, not term-only bind operators of this graph, in DataID order.
        std::vector<BindOperator*> mCallees;
        // The taking-part, not term-only bind operators that bind this graph.
        Callers mCallers;
        // Groups of this graph's parameter indices that belong together.
        std::vector<std::set<std::uint64_t>> mParameterGroups;
        // The first colour the last classification did not use.
        std::uint64_t mNextColor = kFirstGroupColor;
        // Data grouping has run since the last classification.
        bool mGrouped = false;
        // The graph must be classified again.
        bool mDirty = true;
    };

    // Feeds bindings of one call: a datum and its access flags.
    struct SBindingSource {
        Data* mData;
        std::uint64_t mFlags;
    };
    // Flags first, then the datum's DataID: data of different graphs with equal DataIDs are one key.
    struct BindingSourceOrder {
        bool operator()(const SBindingSource& in_rA, const SBindingSource& in_rB) const;
    };
    // Binding index to the sub-path of the datum that feeds it.
    using BindingPaths = std::map<std::uint64_t, TypePath>;
    using BindingSourceTable = std::map<SBindingSource, BindingPaths, BindingSourceOrder>;

    // Access flags of a binding-source key.
    static constexpr std::uint64_t kReadFlag = 1;
    static constexpr std::uint64_t kWriteFlag = 2;
    static constexpr std::uint64_t kOptionalFlag = 4;

    ParameterOptimizer(Graph* in_pRoot, IFrontEnd* in_pFrontEnd, ErrorReporter* in_pReporter);

    // The call tree, then classification and rewriting until a pass changes nothing.
    std::int32_t Run();
    // For tests: fewer passes before InternalError, and a call after every pass with its number.
    void SetPassLimit(std::uint64_t in_uPasses) { mPassLimit = in_uPasses; }
    void SetPassObserver(std::function<void(std::uint64_t)> in_observer) { mPassObserver = std::move(in_observer); }

    // Records every graph reachable through taking-part bind operators, each once, with its
    // callees and callers, in place of any earlier records. 0.
    std::int32_t BuildCallTree(Graph* in_pRoot);
    // Colours a dirty graph and recomputes its parameter groups; its callers' graphs become dirty.
    // A group naming a binding a callee lacks raises "*portit < pCurrBind->GetNbBindings()". 0.
    std::int32_t ClassifyGraph(Graph* in_pGraph);
    // Parameter merging, then data grouping once per classification. 0.
    std::int32_t ProcessGraph(Graph* in_pGraph, bool& out_rChanged);

    std::int32_t MergeSharedBindings(Graph* in_pGraph, SGraphParameterInfo& io_rInfo, bool& out_rChanged);
    // The sources of the call's bindings; the result binding, unconnected bindings and bindings
    // whose port name begins with "%" are left out.
    void CollectBindingSources(const BindOperator* in_pCall, BindingSourceTable& out_rTable) const;
    // Keeps the entries that the call feeds alike: same key, same bindings at the same paths.
    void IntersectBindingSources(const BindOperator* in_pCall, BindingSourceTable& io_rTable) const;
    // Adds the one parameter that replaces the bound parameters, and in every caller one binding
    // "merged" fed once by the source in place of the old bindings' connections.
    void MergeParameters(Graph* in_pGraph, Data* in_pSource, const Callers& in_rCallers,
                         const BindingPaths& in_rBindings);
    // Deletes the marked parameters and, in every caller, their bindings.
    void DeleteParameters(Graph* in_pGraph, const std::vector<bool>& in_rMarks, const Callers& in_rCallers);
    std::int32_t GroupData(Graph* in_pGraph, SGraphParameterInfo& io_rInfo, bool& out_rChanged);
    // Packs the data into one new datum of struct "__unnamed__" {m0, m1, ...}, named after the
    // first with "_grouped"; the data stay, without connections. 0.
    std::int32_t GroupDataBucket(Graph* in_pGraph, const std::vector<Data*>& in_rBucket);

    // The record of a graph of the call tree; null for another graph.
    const SGraphParameterInfo* FindInfo(const Graph* in_pGraph) const;

private:
    SGraphParameterInfo& InfoOf(const Graph* in_pGraph);

    Graph* mRoot;
    // Kept for the phase's steps; none of them names data or reports yet.
    [[maybe_unused]] IFrontEnd* mFrontEnd;
    [[maybe_unused]] ErrorReporter* mReporter;
    // Looked up only, never walked: which graph's record comes first decides nothing.
    std::map<const Graph*, SGraphParameterInfo> mGraphInfo;
    std::uint64_t mPassLimit = kMaxPasses;
    std::function<void(std::uint64_t)> mPassObserver;
};

} // namespace quill::compiler::core
