// Preconditioning: the driver object of one run, its steps and the phase's entry point.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "quillcompiler/core/analysis/pulldependencyevaluator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"
#include "quillcompiler/core/analysis/simdcontexts.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/callgroups/callgroupsettings.h"
#include "quillcompiler/core/graph/port.h"
#include "quillcompiler/core/values/functortype.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/ifrontend.h"
#include "quillcompiler/targetplatform.h"

namespace quill::compiler::core {

class CallGroup;
class CallGroupGraph;
class Data;
class DataConnector;
class EvalFunctorOperator;
class Graph;
class Operator;
class OperatorPort;

// Inlines calls where resources or functors flow, simplifies the graphs, replaces the container
// scope converters of the root graph by runtime calls, checks that every local parameter is
// defined, and builds the call groups of the root graph with its parameter fetches. 0, -10 when
// the compile was cancelled, or another negative code; a null cancel flag is never set.
std::int32_t PreconditionGraph(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, bool* in_pCancel,
                               ErrorReporter* in_pReporter);

// The state of one preconditioning run; the steps are its members.
class Preconditioner {
public:
    // Answers whether the compile is cancelled at the in_uRead-th read of the flag (1 first).
    using CancelProbe = std::function<bool(std::uint32_t in_uRead)>;
    // Told after each step of the call-group phase ("build", "prune", "process", "fetches") and
    // after each pass of a group's processing ("pass").
    using StepObserver = std::function<void(const char* in_pStep, const CallGroupGraph& in_rGroups)>;

    Preconditioner(const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                   IFrontEnd* in_pFrontEnd, const bool* in_pCancel, ErrorReporter* in_pReporter);
    Preconditioner(const Preconditioner&) = delete;
    Preconditioner& operator=(const Preconditioner&) = delete;

    // The steps in order: inlining, simplification, the execution and SIMD-context evaluations,
    // container conversion, the execution and resource evaluations, the undefined-parameter check,
    // then the pull evaluation and the call-group optimisation. Every evaluation runs on the root
    // graph. An exception of the last two is reported as "Internal compiler error: " and its text (a
    // CompilerError as "Compiler error: " and its text, as the driver reports one)
    // and answered -1; the others leave the run.
    std::int32_t Run(Graph* in_pRoot);

    // Reads the cancel flag (through the probe when one is set).
    bool IsCancelled();
    // Replaces the reads of the cancel flag, so that a test can cancel at any read.
    void SetCancelProbe(CancelProbe in_probe) { mCancelProbe = std::move(in_probe); }
    // Lets a test look at the call groups between the steps.
    void SetStepObserver(StepObserver in_observer) { mStepObserver = std::move(in_observer); }

    // Inlines every call (Graph's MergeCallBindOperators) when some graph reached from the root
    // fetches a resource or reads a functor.
    void InlineCallsIfNeeded(Graph* in_pRoot);
    // Some graph of the list holds a GetResourceOperator, or an operator port that reads a value
    // with a functor inside.
    static bool UsesResourcesOrFunctors(const std::list<Graph*>& in_rGraphs);

    // Container scope conversion (containerconversion.cpp). Every coarsening converter of the map,
    // then every refining converter it lists (once each), is replaced by calls of the runtime's
    // container functions; 0.
    int ConvertContainerAccesses(SIMDContextResult& io_rResult, Graph* in_pRoot);
    int ConvertCreateFromElement(const SIMDContextEntry& in_rEntry, Graph* in_pRoot);
    int ConvertCoarseningScope(const SIMDContextEntry& in_rEntry, const SIMDContextEntry& in_rFirstRefining,
                               Graph* in_pRoot);
    int ConvertRefiningScope(const SIMDContextEntry& in_rEntry, const Type& in_rIteratorType, Graph* in_pRoot);
    static void CreateContainerSetCall(const std::string& in_rFunction, const SIMDContainerType& in_rContainer,
                                       const DataID& in_rConverter, bool in_bIterate, DataConnector* in_pValue,
                                       DataConnector* in_pContainer, Graph* in_pRoot);
    static void CreateGetElementCall(const DataID& in_rConverter, const SIMDContainerType& in_rContainer,
                                     const Type& in_rIteratorType, DataConnector* in_pContainer,
                                     DataConnector* in_pOutput, Graph* in_pRoot);
    static void CreateSetElementCall(const DataID& in_rConverter, const SIMDContainerType& in_rContainer,
                                     const Type& in_rIteratorType, DataConnector* in_pValue, Data* in_pGlue,
                                     Graph* in_pRoot);

    // Reports the resources that reach a parameter of the root graph undefined (functor
    // parameters of the parameter's own functors excepted); true when there are none
    // (undefinedparameters.cpp).
    bool CheckUndefinedLocalParameters(Graph* in_pRoot, ResourceDependencyResult& io_rResources);

    // The call-group phase (callgroupbuilding.cpp): the building step, pruning, the processing of
    // every root group and the parameter fetches of the first. 0, -10 when cancelled, or the
    // negative code of a step.
    int OptimizeCallGroups(ResourceDependencyResult& io_rResources, PullDependencyResult& io_rPulls);
    // Cuts every operator pulled piecewise by several groups into one slice per pulled sub-path.
    int BuildCallGroups(Graph* in_pRoot, ResourceDependencyResult& io_rResources, PullDependencyResult& io_rPulls);
    // Deletes the operators of the root graph that no group pulls; termination calls only when
    // nothing else writes their datum.
    void PruneCallGroups();
    // Processes a dirty group until a pass changes nothing (callgroupprocessing.cpp).
    int ProcessCallGroup(CallGroup* in_pGroup, CallGroup* in_pParent);
    // Replaces the group's operators by one bind operator over a new compound, unless it is bound
    // already; 0 or the bind-graph builder's negative code.
    int BindGroup(CallGroup* in_pGroup, bool in_bAllowTemporary);
    // What becomes of each child of the group: folded, bound, bypassed or made a functor; the flag
    // is set when the children changed.
    int ConvertChildGroups(CallGroup* in_pGroup, bool& io_rChanged);
    // 0 keep, 1 fold into the parent, 2 bind.
    int ChooseChildDisposition(CallGroup* in_pChild, CallGroup* in_pParent);
    // Folds the child's operators, children and preconditions into the parent; 0.
    int MergeChildIntoParent(CallGroup* in_pChild, CallGroup* in_pParent);

    // Pull-point functors and bypasses (pullpointfunctors.cpp).
    // The child becomes a bound compound whose functor the parent's pull point reads; 0 or the
    // bind-graph builder's negative code.
    int CreatePullPointFunctor(CallGroup* in_pChild, CallGroup* in_pParent);
    // The pulled value is the result of an evaluation of the child fed only by fetches of the
    // pulled functor's parameters: the readers read that evaluation's functor instead.
    bool ReuseEvaluatedFunctor(DataConnector* in_pCalling, const FunctorType& in_rPullFunctor, CallGroup* in_pChild);
    // The nearest write of the path before the position writes exactly it, a functor of that type.
    static bool HasMatchingFunctorWrite(Data* in_pData, Port::iterator in_position, const TypePath& in_rPath,
                                        const FunctorType& in_rPullFunctor);
    // An evaluation without arguments becomes a copy of its functor datum into its output; 0.
    int CreateEvalBypass(CallGroup* in_pChild, CallGroup* in_pParent, EvalFunctorOperator* in_pEval);
    // The group reads the value an evaluation's argument computes instead of fetching the resource
    // the argument provides; 0.
    int CreateGetBypass(CallGroup* in_pGroup);

    // A group with several parents: bound once for all of them, or cloned for the parents that
    // pull it under other settings (callgroupsharing.cpp). 0 or a negative code of BindGroup.
    int ProcessGroupSharing(CallGroup* in_pGroup, CallGroup* in_pParent, bool& io_rChanged);
    // The own side of the group seen from the parent: the parent and every other parent whose
    // settings restricted to the group's keys equal its own; the collected settings are theirs.
    void CollectSettings(CallGroup* in_pGroup, CallGroup* in_pParent, bool in_bSortUnique, Settings& out_rSettings,
                         std::vector<CallGroup*>& out_rOwnSide, std::vector<CallGroup*>& out_rOtherSide);
    // Clones the group, with the data its operators write (what they only read stays shared), for
    // the parents of the other side; each access of a cloned datum goes with the side its group
    // serves, and an access that would serve both sides from one evaluation raises a
    // CompilerError (callgroupcloning.cpp). Without the flag, graph-instance data stay shared.
    CallGroup* CloneCallGroups(CallGroup* in_pGroup, bool in_bCloneAllData, const Settings& in_rSettings,
                               const std::vector<CallGroup*>& in_rOtherSide);
    // Gives the clone in_pClone the moved parts of the access at the position of in_pData: the
    // whole connector when nothing is kept, else a copy cut into portion copies ("set1" kept,
    // "set2" moved) that join the layout's groups. Any other operator accessing parts for both
    // sides raises a CompilerError. Answers the next position of in_pData to look at.
    Port::iterator SplitBindOperator(Data* in_pData, Port::iterator in_position, const Mask& in_rKept, Data* in_pClone,
                                     Port::iterator in_clonePosition, const Mask& in_rMoved, Graph* in_pGraph,
                                     const CallGroupLayout& in_rLayout);
    // Each copy of the range (connectors of the copies' target) joins the group of the layout entry
    // that covers the place it copies in the layout's datum ("groupit != in_rGroupLayout.end()").
    void AssignCopiesToGroups(const Port::ConnectorRange& in_rCopies, const TypePath& in_rSourcePrefix,
                              const TypePath& in_rTargetPrefix, const CallGroupLayout& in_rLayout);
    // The resources the root group fetches become parameters of the graph (parameterfetches.cpp).
    void CreateParameterFetches(Graph* in_pRoot, CallGroup* in_pRootGroup);

    // Graphviz text of the current call groups, for debugging (callgroupdump.cpp); nothing in a
    // compile calls it. Unless skipped, the graph is written first, coloured by the group of each
    // operator, in a digraph of its own; then one node per group with its operators, resource
    // counts, settings, preconditions, pull record and parameter port, an edge to each child and
    // a dotted one to each group whose bind operator gives a precondition. The two groups given
    // (null for none) are highlighted. The colour marks of the graph are put back afterwards. A
    // failed stream is left as it is.
    void DumpCallGroupsDot(std::ostream& io_rOut, Graph* in_pGraph, const CallGroup* in_pFirstHighlight,
                           const CallGroup* in_pSecondHighlight, bool in_bSkipGraph);
    // The same text into "callgroup_<graph's display name>[_<tag>].dot" in the folder, the name
    // and the tag made safe for a file name; false when the file cannot be written.
    bool DumpCallGroupsDot(const std::string& in_rDirectory, Graph* in_pGraph, const CallGroup* in_pFirstHighlight,
                           const CallGroup* in_pSecondHighlight, bool in_bSkipGraph, const std::string& in_rTag = {});

    Graph* GetRootGraph() const { return mRootGraph; }
    // Run sets it; a step called on its own needs it set first.
    void SetRootGraph(Graph* in_pRoot) { mRootGraph = in_pRoot; }
    CallGroupGraph* GetCallGroupGraph() const { return mCallGroupGraph; }
    // Run sets it while its call groups live; a dump of groups made elsewhere needs it set first.
    void SetCallGroupGraph(CallGroupGraph* in_pGroups) { mCallGroupGraph = in_pGroups; }
    IFrontEnd* GetFrontEnd() const { return mFrontEnd; }

private:
    // Sets the call-group graph and resource fields for its lifetime, and then restores them.
    class CallGroupScope {
    public:
        CallGroupScope(Preconditioner& io_rOwner, CallGroupGraph* in_pGroups, ResourceDependencyResult* in_pResources);
        CallGroupScope(const CallGroupScope&) = delete;
        CallGroupScope& operator=(const CallGroupScope&) = delete;
        ~CallGroupScope();

    private:
        Preconditioner& mOwner;
        CallGroupGraph* mGroups;
        ResourceDependencyResult* mResources;
    };

    // The steps from the pull evaluation on, whose exceptions Run reports.
    int RunCallGroupSteps(const ExecutionConditionMap& in_rConditions, ResourceDependencyResult& io_rResources,
                          ResourceSetPool& io_rPool);
    // Takes an operator out of every map that reads its key, then deletes it.
    void ForgetAndDeleteOperator(Operator* in_pOperator);
    // The readable name of a datum for messages: the front end's, else its compiler tag.
    std::string DisplayName(const DataID& in_rName) const;
    void Observe(const char* in_pStep) const {
        if (mStepObserver && mCallGroupGraph != nullptr)
            mStepObserver(in_pStep, *mCallGroupGraph);
    }
    // The two sides of a shared group being cloned: the group with the parents it keeps, the
    // clone with the others.
    struct SharingSides {
        enum class ESide : unsigned { Neither = 0, Own = 1, Other = 2, Both = 3 };
        // The group itself, its clone, or one of their parents; else Neither.
        ESide Direct(const CallGroup* in_pGroup) const;
        // Direct, else the union of the sides that the group's parents serve.
        ESide Of(const CallGroup* in_pGroup);
        // The parent that computes the value of the argument port, or null.
        CallGroup* ParameterGroupOf(const OperatorPort* in_pPort) const;

        CallGroupGraph* mGroups = nullptr;
        CallGroup* mGroup = nullptr;
        CallGroup* mClone = nullptr;
        CallGroupOrderedSet mOwn;
        CallGroupOrderedSet mOther;
        std::map<CallGroup*, ESide, CallGroupNameLess> mSides;
        // Looked up only: the order of the keys decides nothing.
        std::map<const OperatorPort*, CallGroup*> mParameterGroups;
    };
    // The parts of the datum that the connector accesses, each with the group it is accessed for:
    // the accessing operator's, or a child's that pulls that part through the port.
    CallGroupLayout AccessLayout(const DataConnector* in_pConnector, const SharingSides& in_rSides) const;
    // The access at the position writes the datum for both sides: portion copies ("set2") in
    // the cloned group copy what it wrote into the clone. Answers the position after the access.
    Port::iterator ShareWrite(Data* in_pData, Port::iterator in_position, Data* in_pClone, CallGroup* in_pClonedGroup,
                              Graph* in_pGraph);
    // The CompilerError of a shared group that cannot be cloned soundly.
    [[noreturn]] void StopSharing(const CallGroup* in_pGroup, const Data* in_pData, const char* in_pWhy) const;

    // Reports why the bind-graph builder refused to bind the group.
    void ReportBindFailure(const CallGroup* in_pGroup) const;
    // The context word of the bind operators made here; nothing reads it.
    static constexpr std::uint64_t kBindContext = 0;
    // Stops the compile at a group that needs a step this compiler does not do yet.
    [[noreturn]] void StopAtGroup(const CallGroup* in_pGroup, const char* in_pWhat) const;

    Graph* mRootGraph = nullptr;
    CallGroupGraph* mCallGroupGraph = nullptr;
    ErrorReporter* mReporter;
    TargetPlatform mPlatform;
    OptimizationSettings mSettings;
    IFrontEnd* mFrontEnd;
    const bool* mCancel;
    // Set while the call groups are built, for the maps that must forget deleted operators.
    ResourceDependencyResult* mResources = nullptr;
    CancelProbe mCancelProbe;
    StepObserver mStepObserver;
    std::uint32_t mCancelReads = 0;
    // The group CloneCallGroups works on, named by its errors.
    const CallGroup* mCloningGroup = nullptr;
};

} // namespace quill::compiler::core
