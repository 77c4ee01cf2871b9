// Cost per node of each middle phase of a compile on items of four shapes built by the front end.
// The shapes: a chain of steps, one step's output fanned out to all others, a chain of nested
// compounds, and steps that each write one element of a static array. Sizes of 1k, 10k and 100k
// nodes; the time and the peak of heap bytes per node of each phase should stay flat. Each
// iteration builds the item anew and runs the phases before the measured one untimed, since the
// phases rewrite the graphs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include "builtitem.h"
#include "genlibrary.h"
#include "heapcounter.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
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

// in_nodes steps, each writing one element of the output, a static array of two rows (one static
// array holds at most 65536 elements).
ShapeLibrary ArrayLibrary(std::int64_t in_nodes) {
    const std::int64_t lRow = in_nodes / 2;
    dm::LibraryBuilder b;
    b.StaticArray("Row", "Float", static_cast<std::uint64_t>(lRow));
    b.StaticArray("Rows", "Row", 2);
    b.Solver("Step").Input("x", "Float", "1.0").Output("y", "Float").Solve("gen::Step::solve");
    dm::ItemBuilder lCompound = b.Compound("Array").Input("x", "Float").Output("rows", "Rows");
    for (std::int64_t i = 0; i < in_nodes; ++i) {
        const auto lNode = static_cast<std::uint64_t>(10 + i);
        lCompound.Node(lNode, "n" + std::to_string(i), "Step");
        const std::string lElement = "[" + std::to_string(i / lRow) + "][" + std::to_string(i % lRow) + "]";
        lCompound.Connect({static_cast<std::uint64_t>(2 * i + 1), {1, "x", ""}, {lNode, "x", ""}, false});
        lCompound.Connect({static_cast<std::uint64_t>(2 * i + 2), {lNode, "y", ""}, {2, "rows", lElement}, false});
    }
    dm::LibraryResult lResult = b.Build();
    if (!lResult)
        throw std::runtime_error(lResult.mError.ToString());
    return {std::move(lResult.mLibrary), "Array"};
}

ShapeLibrary MakeLibrary(std::int64_t in_shape, std::int64_t in_nodes) {
    if (in_shape == EShape_Array)
        return ArrayLibrary(in_nodes);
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

// Runs the phase on the built item, or the phases before it when in_bBefore.
void RunPhase(EPhase in_phase, quill::bench::BuiltItem& io_rItem, bool in_bBefore) {
    core::Graph* lRoot = io_rItem.GetRoot();
    quill::compiler::IFrontEnd* lFrontEnd = &io_rItem.GetFrontEnd();
    const quill::compiler::TargetPlatform lPlatform;
    if (in_bBefore) {
        if (in_phase == EPhase_Optimization || in_phase == EPhase_Simplification)
            Require(core::OptimizeParameters(lRoot, lFrontEnd, &io_rItem.GetReporter()), "parameter optimisation");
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
        Require(core::OptimizeParameters(lRoot, lFrontEnd, &io_rItem.GetReporter()), "parameter optimisation");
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
        Require(core::RunMiddlePhases(lRoot, lPlatform, Settings(true), lFrontEnd, &io_rItem.GetReporter(), nullptr),
                "the middle phases");
        break;
    }
}

template <EPhase Phase>
void BM_Phase(benchmark::State& io_rState) {
    const std::int64_t lShape = io_rState.range(0);
    const std::int64_t lNodes = io_rState.range(1);
    const ShapeLibrary lLibrary = MakeLibrary(lShape, lNodes);
    std::size_t lPeak = 0;
    double lSeconds = 0;
    for (auto _ : io_rState) {
        auto lItem = std::make_unique<quill::bench::BuiltItem>(*lLibrary.mLibrary, lLibrary.mRoot);
        RunPhase(Phase, *lItem, true);
        const std::size_t lBase = gLiveBytes;
        gPeakBytes = lBase;
        const auto lStart = std::chrono::steady_clock::now();
        RunPhase(Phase, *lItem, false);
        const double lElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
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

void Sizes(benchmark::internal::Benchmark* io_pBenchmark) {
    for (const std::int64_t lShape : {EShape_Chain, EShape_Fan, EShape_Nested, EShape_Array})
        for (const std::int64_t lNodes : {1000, 10000, 100000})
            io_pBenchmark->Args({lShape, lNodes});
    io_pBenchmark->ArgNames({"shape", "nodes"})->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK_TEMPLATE(BM_Phase, EPhase_CycleCheck)->Name("CycleCheck")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Phase, EPhase_Parameters)->Name("ParameterOptimization")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Phase, EPhase_Optimization)->Name("GraphOptimization")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Phase, EPhase_Simplification)->Name("Simplification")->Apply(Sizes);
BENCHMARK_TEMPLATE(BM_Phase, EPhase_Road)->Name("MiddlePhases")->Apply(Sizes);

} // namespace
