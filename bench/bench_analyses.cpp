// Cost per operator of each data-flow evaluation over three graph shapes of growing size: a chain,
// a fan-out of one datum to many readers, and a static array written element by element (two
// rows of N/2 elements, as one static array holds at most 65536). The time per operator should
// stay flat.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchgraph.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/typedescriptor.h"
#include "quillcompiler/core/graph/connection.h"
#include "quillcompiler/core/graph/copyoperator.h"
#include "quillcompiler/core/graph/data.h"
#include "quillcompiler/core/analysis/datadependencyevaluator.h"
#include "quillcompiler/core/analysis/executionconditionevaluator.h"
#include "quillcompiler/core/graph/graph.h"
#include "quillcompiler/core/graph/operator.h"
#include "quillcompiler/core/graph/operatorportkinds.h"
#include "quillcompiler/core/graph/parameterdata.h"
#include "quillcompiler/core/analysis/pulldependencyevaluator.h"
#include "quillcompiler/core/analysis/resourcedependencyevaluator.h"
#include "quillcompiler/core/analysis/simdcontextevaluator.h"
#include "quillcompiler/core/values/typetable.h"

namespace {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;

using quill::bench::BenchGraph;
using quill::bench::EShape;
using quill::bench::EShape_Array;
using quill::bench::EShape_Chain;
using quill::bench::EShape_FanOut;
using quill::bench::kSizes;

// Zero counts as success. Any other code goes into the report as an error text in place of a time,
// and control returns to the caller.
void Check(int in_code, benchmark::State& state) {
    if (in_code != 0)
        state.SkipWithError(("evaluation answered " + std::to_string(in_code)).c_str());
}

// The port conditions of an execution evaluation of the graph.
core::ExecutionConditionMap PortConditions(core::Graph* in_pGraph) {
    // Evaluate fills both maps, but only the port conditions are handed on, as the other
    // evaluations take just those. With no benchmark state to mark here, a failure throws.
    core::OperatorExecutionConditionMap lOperators;
    core::ExecutionConditionMap lPorts;
    core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
    if (lEvaluator.Evaluate(in_pGraph, lOperators, lPorts) != 0)
        throw std::runtime_error("execution evaluation failed");
    return lPorts;
}

// The shape is a template argument and the size a run-time one, so one function serves all three
// shapes.
template <EShape Shape>
void Execution(benchmark::State& state) {
    // Built once ahead of the loop, so building the graph is not timed and every iteration
    // evaluates the same graph.
    BenchGraph lGraph(Shape, state.range(0));
    for (auto _ : state) {
        // New maps in each iteration make every evaluation start from empty results. Creating and
        // freeing them falls inside the measured time.
        core::OperatorExecutionConditionMap lOperators;
        core::ExecutionConditionMap lPorts;
        core::CExecutionEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lOperators, lPorts), state);
        benchmark::DoNotOptimize(lPorts);
    }
    // Turns the total time into a rate per operator: 10 iterations at size 1000 count as 10000
    // items, so a steady items-per-second figure across the sizes means linear cost.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void SIMDContexts(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    // Computed before the loop so that the execution evaluation this one depends on stays out of
    // its time.
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    for (auto _ : state) {
        // The result keeps a plain pointer to the pool. Declaring the pool first makes it outlive
        // the result, since locals are destroyed in reverse order.
        core::SIMDContextSetPool lPool;
        core::SIMDContextResult lResult;
        lResult.m_pPool = &lPool;
        core::CSIMDContextEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResult), state);
        benchmark::DoNotOptimize(lResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void Resources(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    for (auto _ : state) {
        // A pool per iteration, declared ahead of the result pointing to it, so sets made by one
        // iteration cannot serve the next.
        core::ResourceSetPool lPool;
        core::ResourceDependencyResult lResult;
        lResult.m_pPool = &lPool;
        core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResult), state);
        benchmark::DoNotOptimize(lResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void Pulls(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    // Unlike in Resources, one pool lives across all iterations: the resource result made below
    // points to it and is an input of every timed evaluation, and each pull result is given the
    // same pool.
    core::ResourceSetPool lPool;
    core::ResourceDependencyResult lResources;
    lResources.m_pPool = &lPool;
    {
        // Pull evaluation needs finished resource dependencies, so they are made once here,
        // untimed. The block ends the evaluator's life before timing starts. A failure reported
        // before the loop keeps the loop body from running.
        core::CResourceDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResources), state);
    }
    for (auto _ : state) {
        core::PullDependencyResult lResult(&lPool);
        core::CPullDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lResources, lResult), state);
        benchmark::DoNotOptimize(lResult);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <EShape Shape>
void DataDependencies(benchmark::State& state) {
    BenchGraph lGraph(Shape, state.range(0));
    const core::ExecutionConditionMap lConditions = PortConditions(lGraph.Get());
    for (auto _ : state) {
        // This evaluation fills two outputs, one per port and one per operator, and needs the port
        // conditions as input.
        core::PortDependencyMap lLayouts;
        core::OperatorLevelMap lLevels;
        core::CDependencyEvaluator lEvaluator(nullptr, nullptr);
        Check(lEvaluator.Evaluate(lGraph.Get(), lConditions, lLayouts, lLevels), state);
        benchmark::DoNotOptimize(lLayouts);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Apply calls this once for each registered benchmark; each size becomes a separate run that reads
// it back as range(0).
void Sizes(benchmark::internal::Benchmark* in_pBenchmark) {
    for (const std::int64_t lSize : kSizes)
        in_pBenchmark->Arg(lSize);
    in_pBenchmark->Unit(benchmark::kMillisecond);
}

// Adjacent literals join into the name, so Execution with the chain shape is reported as
// "Execution/Chain". The last line has no semicolon because the place of use supplies it.
#define QUILL_BENCH_EVALUATION(Evaluation)                                                      \
    BENCHMARK_TEMPLATE(Evaluation, EShape_Chain)->Name(#Evaluation "/Chain")->Apply(Sizes);   \
    BENCHMARK_TEMPLATE(Evaluation, EShape_FanOut)->Name(#Evaluation "/FanOut")->Apply(Sizes); \
    BENCHMARK_TEMPLATE(Evaluation, EShape_Array)->Name(#Evaluation "/Array")->Apply(Sizes)

// Each use registers three benchmarks during static initialisation, one per shape.
QUILL_BENCH_EVALUATION(Execution);
QUILL_BENCH_EVALUATION(SIMDContexts);
QUILL_BENCH_EVALUATION(Resources);
QUILL_BENCH_EVALUATION(Pulls);
QUILL_BENCH_EVALUATION(DataDependencies);

} // namespace
