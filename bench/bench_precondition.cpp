// Cost per node of preconditioning the graphs of a generated library: chain, fan-out, nested
// compounds and a loop of 1k, 10k and 100k nodes (2k and 5k show where the working set leaves the
// caches), nested Ifs and evaluations that bind local parameters of 1k and 10k. Each iteration
// builds and validates the item's graphs (not timed), pushes them out of the caches, then times
// preconditioning alone; the time and the peak of heap bytes that preconditioning adds, per node,
// should stay flat. A shape that preconditioning refuses is reported as skipped with the reason.
// A chain of compounds that each call the one below twice is refused by the inlining bound; the
// time to the refusal is shown too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <stdexcept>
#include <string>

#include "builtitem.h"
#include "cacheflush.h"
#include "genlibrary.h"
#include "heapcounter.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/core/transform/preconditioner.h"
#include "quillcompiler/exceptions.h"
#include "quillcompiler/targetplatform.h"

namespace {

namespace dm = quill::datamodel;
namespace gen = quill::genlibrary;

void BM_Precondition(benchmark::State& io_rState) {
    const auto lShape = static_cast<gen::EShape>(io_rState.range(0));
    const auto lNodes = static_cast<std::size_t>(io_rState.range(1));
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(lShape, lNodes);
    dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lLibrary));
    if (!lLoaded)
        throw std::runtime_error(lLoaded.mError.ToString());
    const quill::compiler::TargetPlatform lPlatform;
    const quill::compiler::OptimizationSettings lSettings;
    std::size_t lPeak = 0;
    double lSeconds = 0;
    for (auto _ : io_rState) {
        quill::bench::BuiltItem lBuilt(*lLoaded.mLibrary, lLibrary.mRootItem);
        lBuilt.Validate();
        bool lCancel = false;
        quill::bench::FlushCaches();
        const std::size_t lBase = gLiveBytes;
        gPeakBytes = lBase;
        const auto lStart = std::chrono::steady_clock::now();
        std::string lFailure;
        try {
            const std::int32_t lResult = quill::compiler::core::PreconditionGraph(
                lBuilt.GetRoot(), lPlatform, lSettings, &lBuilt.GetFrontEnd(), &lCancel, &lBuilt.GetReporter());
            if (lResult != 0)
                lFailure = "preconditioning answered " + std::to_string(lResult);
        } catch (const std::exception& lError) {
            lFailure = lError.what();
        }
        const double lElapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count();
        io_rState.SetIterationTime(lElapsed);
        lSeconds += lElapsed;
        lPeak = std::max(lPeak, gPeakBytes - lBase);
        if (!lFailure.empty()) {
            io_rState.SkipWithError(lFailure.c_str());
            return;
        }
    }
    const double lCount = static_cast<double>(lLibrary.mNodeCount);
    io_rState.SetLabel(std::string(gen::ShapeName(lShape)));
    io_rState.counters["ns_per_node"] =
        benchmark::Counter(lSeconds * 1e9 / (static_cast<double>(io_rState.iterations()) * lCount));
    io_rState.counters["peak_bytes_per_node"] = benchmark::Counter(static_cast<double>(lPeak) / lCount);
}

void Sizes(benchmark::internal::Benchmark* io_pBenchmark) {
    for (const gen::EShape lShape : {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested, gen::EShape::Loop})
        for (const std::int64_t lNodes : {1000, 2000, 5000, 10000, 100000})
            io_pBenchmark->Args({static_cast<std::int64_t>(lShape), lNodes});
    // Nested Ifs and local-parameter evaluations nest their call groups as deep as the graph is
    // large; their cost per node still grows with the size, so 100k nodes are left out.
    for (const gen::EShape lShape : {gen::EShape::NestedIf, gen::EShape::Locals})
        for (const std::int64_t lNodes : {1000, 10000})
            io_pBenchmark->Args({static_cast<std::int64_t>(lShape), lNodes});
}

// 25 and 40 levels of compounds that call the level below twice (2^24 and 2^39 inlined steps).
void BM_RefuseDoublingChain(benchmark::State& io_rState) {
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(gen::EShape::Doubling, static_cast<std::size_t>(io_rState.range(0)));
    dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lLibrary));
    if (!lLoaded)
        throw std::runtime_error(lLoaded.mError.ToString());
    for (auto _ : io_rState) {
        quill::bench::BuiltItem lBuilt(*lLoaded.mLibrary, lLibrary.mRootItem);
        bool lCancel = false;
        const auto lStart = std::chrono::steady_clock::now();
        bool lRefused = false;
        try {
            quill::compiler::core::PreconditionGraph(lBuilt.GetRoot(), quill::compiler::TargetPlatform(),
                                                     quill::compiler::OptimizationSettings(), &lBuilt.GetFrontEnd(), &lCancel,
                                                     &lBuilt.GetReporter());
        } catch (const quill::compiler::CompilerError&) {
            lRefused = true;
        }
        io_rState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - lStart).count());
        if (!lRefused)
            throw std::runtime_error("the doubling chain was not refused");
    }
}

BENCHMARK(BM_RefuseDoublingChain)->Arg(49)->Arg(79)->UseManualTime()->Unit(benchmark::kMicrosecond)->ArgNames({"nodes"});

BENCHMARK(BM_Precondition)
    ->Apply(Sizes)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"shape", "nodes"});

} // namespace
