// The preconditioning run: inlining, simplification, the evaluations in order and their results.
#include "quillcompiler/core/transform/preconditioner.h"

#include <exception>
#include <memory>
#include <utility>

#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/analysis/simdcontextevaluator.h"
#include "quillcompiler/core/callgroups/callgroupgraph.h"
#include "quillcompiler/core/graph/callbindmerging.h"
#include "quillcompiler/core/graph/getresourceoperator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/simdscopeconverter.h"
#include "quillcompiler/core/transform/graphediting.h"
#include "quillcompiler/core/transform/graphsimplification.h"
#include "quillcompiler/exceptions.h"

namespace quill::compiler::core {

namespace {

// A scope converter left in a graph: no backend can run it.
void RequireNoScopeConverter(Graph* in_pRoot) {
    // Covers every graph collected from the root, not just the root itself. The exception is
    // raised outside the try block in Run, so it leaves the run instead of being reported there.
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pRoot, lGraphs);
    for (const Graph* lGraph : lGraphs)
        for (const auto& lEntry : lGraph->GetContainedData())
            if (IsA<SIMDScopeConverter>(lEntry.second))
                throw CompilerError("Container error; container scope conversion left a scope converter.",
                                    lEntry.second->GetName());
}

// The text of an exception of the call-group steps.
std::string ExceptionText(std::exception_ptr in_exception) {
    // Rethrowing lets the handlers sort the exception by type. They are tried in order, so the two
    // compiler exceptions answer with GetMessage before the general handler can take what().
    // Anything else gives an empty text.
    try {
        std::rethrow_exception(in_exception);
    } catch (const CompilerError& lError) {
        return lError.GetMessage();
    } catch (const InternalError& lError) {
        return lError.GetMessage();
    } catch (const std::exception& lError) {
        return lError.what();
    } catch (...) {
    }
    return "";
}

} // namespace

std::int32_t PreconditionGraph(Graph* in_pRoot, const TargetPlatform& in_rPlatform,
                               const OptimizationSettings& in_rSettings, IFrontEnd* in_pFrontEnd, bool* in_pCancel,
                               ErrorReporter* in_pReporter) {
    Preconditioner lPreconditioner(in_rPlatform, in_rSettings, in_pFrontEnd, in_pCancel, in_pReporter);
    // Callers only see 0 or a negative code; a positive result is folded into 0.
    const std::int32_t lResult = lPreconditioner.Run(in_pRoot);
    return lResult < 0 ? lResult : 0;
}

// The platform and the settings are copied, while the front end, the cancel flag and the reporter
// are held by pointer and must outlive this object.
Preconditioner::Preconditioner(const TargetPlatform& in_rPlatform, const OptimizationSettings& in_rSettings,
                               IFrontEnd* in_pFrontEnd, const bool* in_pCancel, ErrorReporter* in_pReporter)
    : mReporter(in_pReporter),
      mPlatform(in_rPlatform),
      mSettings(in_rSettings),
      mFrontEnd(in_pFrontEnd),
      mCancel(in_pCancel) {}

// The count rises before the probe is asked, so the first read is number 1. A probe replaces the
// flag completely: its answer stands even when the flag is set.
bool Preconditioner::IsCancelled() {
    ++mCancelReads;
    if (mCancelProbe)
        return mCancelProbe(mCancelReads);
    return mCancel != nullptr && *mCancel;
}

std::int32_t Preconditioner::Run(Graph* in_pRoot) {
    // Set before any step, because RunCallGroupSteps takes the root from this field and not from
    // an argument.
    mRootGraph = in_pRoot;
    // Inlining comes first so that simplification and all evaluations see the merged graphs.
    InlineCallsIfNeeded(in_pRoot);
    if (const std::int32_t lResult = SimplifyGraphs(in_pRoot); lResult < 0)
        return lResult;
    if (IsCancelled())
        return -10;

    // The pools outlive every result whose sets they hold.
    ResourceSetPool lResourcePool;
    SIMDContextSetPool lSIMDPool;
    ExecutionConditionMap lConditions;
    // Run twice, before and after the container conversion. Both runs fill the shared lConditions,
    // while the per-operator conditions are dropped at the end of each.
    const auto lEvaluateExecution = [&] {
        OperatorExecutionConditionMap lOperatorConditions;
        CExecutionEvaluator lExecution(mFrontEnd, nullptr);
        return lExecution.Evaluate(in_pRoot, lOperatorConditions, lConditions);
    };
    if (const int lResult = lEvaluateExecution(); lResult < 0)
        return lResult;
    {
        // The contexts live only in this block: they describe the graph before conversion and are
        // gone before it is evaluated again. Their pool has to be set before the evaluator fills
        // them.
        SIMDContextResult lContexts;
        lContexts.m_pPool = &lSIMDPool;
        CSIMDContextEvaluator lSIMD(mFrontEnd, nullptr);
        if (const std::int32_t lResult = lSIMD.Evaluate(in_pRoot, lConditions, lContexts); lResult < 0)
            return lResult;
        if (const int lResult = ConvertContainerAccesses(lContexts, in_pRoot); lResult < 0)
            return lResult;
        RequireNoScopeConverter(in_pRoot);
    }
    // Emptied so that the second evaluation does not mix with conditions found before the
    // converters were replaced.
    lConditions.clear();
    // The conversion changed the graph.
    if (const int lResult = lEvaluateExecution(); lResult < 0)
        return lResult;
    ResourceDependencyResult lResources;
    lResources.m_pPool = &lResourcePool;
    {
        CResourceDependencyEvaluator lEvaluator(mFrontEnd, nullptr);
        if (const std::int32_t lResult = lEvaluator.Evaluate(in_pRoot, lConditions, lResources); lResult < 0)
            return lResult;
    }
    // The last read of the flag in this function, placed before the parameter check so that a
    // cancelled compile does not go on to report undefined parameters.
    if (IsCancelled())
        return -10;
    // The check reports its own findings, so only the code is answered here.
    if (!CheckUndefinedLocalParameters(in_pRoot, lResources))
        return -1;

    // Only exceptions are turned into messages here; a negative code from the steps passes through
    // without a report.
    try {
        return RunCallGroupSteps(lConditions, lResources, lResourcePool);
    } catch (const CompilerError& lError) {
        // A refusal of the user's graph, worded as the driver words its own.
        std::string lText = "Compiler error: " + lError.GetMessage();
        // The location is added only when the exception names a datum: text T and datum D give
        // "Compiler error: T near D", otherwise the message ends after T.
        if (lError.GetDataID().IsValid())
            lText += " near " + DisplayName(lError.GetDataID());
        if (mReporter != nullptr)
            mReporter->Report(ErrorReporter::ELevel_Error, lText);
        return -1;
    } catch (...) {
        // InternalError arrives here as well, since only CompilerError has a handler above. The
        // exception is fetched inside the handler, where it is still the current one.
        const std::string lText = ExceptionText(std::current_exception());
        if (mReporter != nullptr)
            mReporter->Report(ErrorReporter::ELevel_Error, "Internal compiler error: " + lText);
        return -1;
    }
}

int Preconditioner::RunCallGroupSteps(const ExecutionConditionMap& in_rConditions,
                                      ResourceDependencyResult& io_rResources, ResourceSetPool& io_rPool) {
    // Cleared (every group and record released) before the resource results go.
    PullDependencyResult lPulls(&io_rPool);
    CPullDependencyEvaluator lEvaluator(mFrontEnd, nullptr);
    // The conditions and resources must belong to the converted graph, which is why Run evaluates
    // both after the conversion. The pull result shares the resource pool through its constructor.
    if (const std::int32_t lResult = lEvaluator.Evaluate(mRootGraph, in_rConditions, io_rResources, lPulls); lResult < 0)
        return lResult;
    if (const int lResult = OptimizeCallGroups(io_rResources, lPulls); lResult < 0)
        return lResult;
    // Only the successful path empties these by hand; on an early return or an exception the
    // destruction of lPulls releases them, still ahead of the resources, which the caller owns.
    lPulls.mOperatorsToSplit.clear();
    lPulls.mCallGroupGraph.Clear();
    return 0;
}

void Preconditioner::InlineCallsIfNeeded(Graph* in_pRoot) {
    std::list<Graph*> lGraphs;
    Graph::CollectGraphs(in_pRoot, lGraphs);
    // One match anywhere is enough to merge the calls of the whole tree, because the merge starts
    // from the root and not from the graph that matched.
    if (UsesResourcesOrFunctors(lGraphs))
        MergeCallBindOperators(in_pRoot);
}

bool Preconditioner::UsesResourcesOrFunctors(const std::list<Graph*>& in_rGraphs) {
    for (const Graph* lGraph : in_rGraphs) {
        for (const auto& lEntry : lGraph->GetContainedData()) {
            if (IsA<GetResourceOperator>(lEntry.second))
                return true;
            const auto* lOperator = AsA<Operator>(lEntry.second);
            if (lOperator == nullptr)
                continue;
            // Only ports that read count: an operator that merely writes a functor does not cause
            // inlining. The type is searched inside as well, so a struct with a functor member
            // matches.
            for (const OperatorPort* lPort : lOperator->GetPorts())
                if (lPort->GetReadLevel() != EAccessLevel_None &&
                    lPort->GetType().HasPropertyInside(ETypeProperty_Functor))
                    return true;
        }
    }
    return false;
}

// The old pointers are saved in the initialiser list, before the body overwrites them, so nested
// scopes each put back what they found.
Preconditioner::CallGroupScope::CallGroupScope(Preconditioner& io_rOwner, CallGroupGraph* in_pGroups,
                                               ResourceDependencyResult* in_pResources)
    : mOwner(io_rOwner), mGroups(io_rOwner.mCallGroupGraph), mResources(io_rOwner.mResources) {
    mOwner.mCallGroupGraph = in_pGroups;
    mOwner.mResources = in_pResources;
}

// Runs on early returns and exceptions too, so the owner does not go on pointing at results that
// ended with the scope.
Preconditioner::CallGroupScope::~CallGroupScope() {
    mOwner.mCallGroupGraph = mGroups;
    mOwner.mResources = mResources;
}

void Preconditioner::ForgetAndDeleteOperator(Operator* in_pOperator) {
    // Everything that looks the operator up must let go while it and its ports still exist, so the
    // deletion comes last. Either pointer may be null, as when no call groups are being built, and
    // that part is then skipped.
    if (mCallGroupGraph != nullptr)
        mCallGroupGraph->ForgetOperator(in_pOperator);
    if (mResources != nullptr) {
        // This map holds entries for the operator itself as well as for its ports, so both kinds
        // of key are erased.
        mResources->mPortResourceDependencies.erase(in_pOperator);
        for (const OperatorPort* lPort : in_pOperator->GetPorts())
            mResources->mPortResourceDependencies.erase(lPort);
        mResources->mOperatorResourceDependencies.erase(in_pOperator);
    }
    DeleteOperator(*in_pOperator->GetGraph(), in_pOperator);
}

// The casts select the string conversion, and returning by value copies the text, so the caller
// does not depend on the life of the name object.
std::string Preconditioner::DisplayName(const DataID& in_rName) const {
    if (mFrontEnd != nullptr)
        return static_cast<const std::string&>(mFrontEnd->GetUserFriendlyName(in_rName, "|", false));
    return static_cast<const std::string&>(in_rName.GetCompilerTag("/"));
}

// The argument has to be a verb phrase: name N, postfix P and "needs X" give "Call group N (P)
// needs X, which this compiler does not do yet." Thrown during the call-group steps, it is
// reported by Run as an internal compiler error and answered with -1.
void Preconditioner::StopAtGroup(const CallGroup* in_pGroup, const char* in_pWhat) const {
    const DataID& lName = in_pGroup->GetDataID();
    const std::string lText = "Call group " + DisplayName(lName) + " (" +
                              static_cast<const std::string&>(lName.GetCompositePostfix()) + ") " + in_pWhat +
                              ", which this compiler does not do yet.";
    throw InternalError(lText.c_str(), in_pGroup->GetDataID());
}

} // namespace quill::compiler::core
