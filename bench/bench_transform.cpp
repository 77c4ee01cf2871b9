// Cost per node of each middle phase of a compile on graphs of four shapes.
// Three shapes are items built by the front end: a chain of steps, one step's output fanned out to
// all others, and a chain of nested compounds; the fourth is a core graph of copies that each
// write one element of a static array (the front end builds such items too slowly for 100k
// elements). Sizes of 1k, 10k and 100k nodes; the time and the peak of heap bytes per node of each
// phase should stay flat. Each iteration builds the graphs anew and runs the phases before the
// measured one untimed, since the phases rewrite the graphs; the time measured is the processor
// time of the phase.
#include <benchmark/benchmark.h>

#include <ctime>
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchgraph.h"
#include "builtitem.h"
#include "cacheflush.h"
#include "genlibrary.h"
#include "heapcounter.h"
#include "quill/datamodel/itemlibrary.h"
#include "quillcompiler/core/transform/compoundcycle.h"
#include "quillcompiler/core/transform/graphoptimizer.h"
#include "quillcompiler/core/transform/graphsimplification.h"
#include "quillcompiler/core/transform/middlephases.h"
#include "quillcompiler/core/transform/parameteroptimizer.h"
#include "quillcompiler/core/transform/serializeexecutereplacement.h"

namespace {

namespace core = quill::compiler::core;
namespace dm = quill::datamodel;
namespace gen = quill::genlibrary;

enum EShape : std::int64_t { EShape_Chain, EShape_Fan, EShape_Nested, EShape_Array };
enum EPhase { EPhase_CycleCheck, EPhase_Parameters, EPhase_Optimization, EPhase_Simplification, EPhase_Road };

const char* ShapeName(std::int64_t in_shape) {
    switch (in_shape) {
    case EShape_Chain:
        return "chain";
    case EShape_Fan:
        return "fan";
    case EShape_Nested:
        return "nested";
    default:
        return "array";
    }
}

struct ShapeLibrary {
    std::unique_ptr<dm::ItemLibrary> mLibrary;
    std::string mRoot;
};

// The front end's library of a shape other than the array.
ShapeLibrary MakeLibrary(std::int64_t in_shape, std::int64_t in_nodes) {
    if (in_shape == EShape_Array)
        return {};
    const gen::EShape lShape = in_shape == EShape_Chain ? gen::EShape::Chain
                               : in_shape == EShape_Fan ? gen::EShape::Fan
                                                        : gen::EShape::Nested;
    const gen::GeneratedLibrary lGenerated = gen::GenerateLibrary(lShape, static_cast<std::size_t>(in_nodes));
    dm::LibraryResult lResult = gen::BuildLibrary(lGenerated);
    if (!lResult)
        throw std::runtime_error(lResult.mError.ToString());
    return {std::move(lResult.mLibrary), lGenerated.mRootItem};
}

void Require(std::int32_t in_result, const char* in_pPhase) {
    if (in_result != 0)
        throw std::runtime_error(std::string(in_pPhase) + " answered " + std::to_string(in_result));
}

quill::compiler::OptimizationSettings Settings(bool in_bOptimize) {
    quill::compiler::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(in_bOptimize);
    return lSettings;
}

// The graphs one iteration works on: an item built by the front end, or a core graph.
class PhaseInput {
public:
    PhaseInput(const ShapeLibrary& in_rLibrary, std::int64_t in_shape, std::int64_t in_nodes) {
        if (in_shape == EShape_Array)
            mGraph = std::make_unique<quill::bench::BenchGraph>(quill::bench::EShape_Array, in_nodes);
        else
            mItem = std::make_unique<quill::bench::BuiltItem>(*in_rLibrary.mLibrary, in_rLibrary.mRoot);
    }
    core::Graph* GetRoot() const { return mItem ? mItem->GetRoot() : mGraph->Get(); }
    quill::compiler::IFrontEnd* GetFrontEnd() const { return mItem ? &mItem->GetFrontEnd() : nullptr; }
    quill::compiler::ErrorReporter* GetReporter() { return mItem ? &mItem->GetReporter() : &mReporter; }

private:
    std::unique_ptr<quill::bench::BuiltItem> mItem;
    std::unique_ptr<quill::bench::BenchGraph> mGraph;
    quill::bench::ThrowingReporter mReporter;
};

// Runs the phase on the graphs, or the phases before it when in_bBefore.
void RunPhase(EPhase in_phase, PhaseInput& io_rInput, bool in_bBefore) {
    core::Graph* lRoot = io_rInput.GetRoot();
    quill::compiler::IFrontEnd* lFrontEnd = io_rInput.GetFrontEnd();
    quill::compiler::ErrorReporter* lReporter = io_rInput.GetReporter();
    const quill::compiler::TargetPlatform lPlatform;
    if (in_bBefore) {
        if (in_phase == EPhase_Optimization || in_phase == EPhase_Simplification)
            Require(core::OptimizeParameters(lRoot, lFrontEnd, lReporter), "parameter optimisation");
        return;
    }
    switch (in_phase) {
    case EPhase_CycleCheck: {
        std::list<core::Graph*> lPath;
        if (core::FindCompoundCycle(lRoot, lPath))
            throw std::runtime_error("a cycle");
        break;
    }
    case EPhase_Parameters:
        Require(core::OptimizeParameters(lRoot, lFrontEnd, lReporter), "parameter optimisation");
        break;
    case EPhase_Optimization:
        Require(core::OptimizeGraph(core::GraphOptimizer{lPlatform, Settings(true), lFrontEnd}, lRoot),
                "graph optimisation");
        break;
    case EPhase_Simplification:
        Require(core::SimplifyGraphs(lRoot), "simplification");
        Require(core::ReplaceSerializeExecuteSolve(lRoot), "serialise-execute replacement");
        break;
    case EPhase_Road:
        Require(core::RunMiddlePhases(lRoot, lPlatform, Settings(true), lFrontEnd, lReporter, nullptr),
                "the middle phases");
        break;
    }
}

// The processor time of this thread: other processes on the machine do not count.
double ThreadSeconds() {
    timespec lTime{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &lTime);
    return static_cast<double>(lTime.tv_sec) + static_cast<double>(lTime.tv_nsec) * 1e-9;
}

template <EPhase Phase>
void BM_Phase(benchmark::State& io_rState) {
    const std::int64_t lShape = io_rState.range(0);
    const std::int64_t lNodes = io_rState.range(1);
    const ShapeLibrary lLibrary = MakeLibrary(lShape, lNodes);
    std::size_t lPeak = 0;
    double lSeconds = 0;
    for (auto _ : io_rState) {
        auto lItem = std::make_unique<PhaseInput>(lLibrary, lShape, lNodes);
        RunPhase(Phase, *lItem, true);
        quill::bench::FlushCaches();
        const std::size_t lBase = gLiveBytes;
        gPeakBytes = lBase;
        const double lStart = ThreadSeconds();
        RunPhase(Phase, *lItem, false);
        const double lElapsed = ThreadSeconds() - lStart;
        lPeak = std::max(lPeak, gPeakBytes - lBase);
        lSeconds += lElapsed;
        io_rState.SetIterationTime(lElapsed);
        lItem.reset();
    }
    const double lCount = static_cast<double>(lNodes);
    io_rState.SetLabel(ShapeName(lShape));
    io_rState.counters["ns_per_node"] =
        benchmark::Counter(lSeconds * 1e9 / (static_cast<double>(io_rState.iterations()) * lCount));
    io_rState.counters["peak_bytes_per_node"] = benchmark::Counter(static_cast<double>(lPeak) / lCount);
}

// Each shape at one size; smaller sizes run more iterations, their times vary more.
template <std::int64_t Nodes>
void Shapes(benchmark::internal::Benchmark* io_pBenchmark) {
    for (const std::int64_t lShape : {EShape_Chain, EShape_Fan, EShape_Nested, EShape_Array})
        io_pBenchmark->Args({lShape, Nodes});
    io_pBenchmark->ArgNames({"shape", "nodes"})
        ->UseManualTime()
        ->Iterations(Nodes <= 1000 ? 20 : Nodes <= 10000 ? 5 : 3)
        ->Unit(benchmark::kMillisecond);
}

#define QUILL_BENCH_PHASE(Phase, Label)                                                    \
    BENCHMARK_TEMPLATE(BM_Phase, Phase)->Name(Label)->Apply(Shapes<1000>);   \
    BENCHMARK_TEMPLATE(BM_Phase, Phase)->Name(Label)->Apply(Shapes<10000>);  \
    BENCHMARK_TEMPLATE(BM_Phase, Phase)->Name(Label)->Apply(Shapes<100000>)

QUILL_BENCH_PHASE(EPhase_CycleCheck, "CycleCheck");
QUILL_BENCH_PHASE(EPhase_Parameters, "ParameterOptimization");
QUILL_BENCH_PHASE(EPhase_Optimization, "GraphOptimization");
// Between 1k and 10k nodes the graphs outgrow the caches.
BENCHMARK_TEMPLATE(BM_Phase, EPhase_Optimization)->Name("GraphOptimization")->Apply(Shapes<2000>);
BENCHMARK_TEMPLATE(BM_Phase, EPhase_Optimization)->Name("GraphOptimization")->Apply(Shapes<5000>);
QUILL_BENCH_PHASE(EPhase_Simplification, "Simplification");
QUILL_BENCH_PHASE(EPhase_Road, "MiddlePhases");

} // namespace
