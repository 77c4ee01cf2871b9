// Cost per node of reading a generated library and building and validating its graphs: the
// library file text is loaded, the front end builds every graph of the root item and the graphs
// are validated, then freed. Four shapes (chain, fan, nested compounds, loop) of 1k, 10k and 100k
// nodes; the time and the peak of heap bytes per node should stay flat. The time of each step is
// reported too: loading, the front end, validation (freeing makes up the rest). A last row
// builds one node whose static-array input is fed element by element, every other element from a
// connection and the rest by their defaults: the cost per element should stay flat too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "builtitem.h"
#include "heapcounter.h"
#include "genlibrary.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/librarybuilder.h"
#include "quill/datamodel/libraryloader.h"

namespace {

namespace dm = quill::datamodel;
namespace gen = quill::genlibrary;

// Seconds spent in each step, added up over the iterations.
struct StepTimes {
    double mLoad = 0;
    double mFrontEnd = 0;
    double mValidation = 0;
};

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point& io_rStart) {
    const Clock::time_point lNow = Clock::now();
    const double lSeconds = std::chrono::duration<double>(lNow - io_rStart).count();
    io_rStart = lNow;
    return lSeconds;
}

// Loads the library text, builds the root item's graphs and validates them; frees everything.
void LoadBuildAndValidate(const std::string& in_rText, const std::string& in_rRoot, StepTimes& io_rTimes) {
    Clock::time_point lStart = Clock::now();
    dm::LibraryResult lLoaded = dm::LoadItemLibraryText(in_rText);
    io_rTimes.mLoad += SecondsSince(lStart);
    if (!lLoaded)
        throw std::runtime_error(lLoaded.mError.ToString());
    {
        quill::bench::BuiltItem lBuilt(*lLoaded.mLibrary, in_rRoot);
        io_rTimes.mFrontEnd += SecondsSince(lStart);
        lBuilt.Validate();
        io_rTimes.mValidation += SecondsSince(lStart);
    }
}

void BM_FrontEnd(benchmark::State& io_rState) {
    const auto lShape = static_cast<gen::EShape>(io_rState.range(0));
    const auto lNodes = static_cast<std::size_t>(io_rState.range(1));
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(lShape, lNodes);
    const std::string lText = gen::WriteLibraryJson(lLibrary);
    std::size_t lPeak = 0;
    StepTimes lTimes;
    for (auto _ : io_rState) {
        const std::size_t lBase = gLiveBytes;
        gPeakBytes = lBase;
        LoadBuildAndValidate(lText, lLibrary.mRootItem, lTimes);
        lPeak = std::max(lPeak, gPeakBytes - lBase);
    }
    const double lCount = static_cast<double>(lLibrary.mNodeCount);
    io_rState.SetLabel(std::string(gen::ShapeName(lShape)));
    io_rState.counters["time_per_node"] =
        benchmark::Counter(lCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    io_rState.counters["peak_bytes_per_node"] = benchmark::Counter(static_cast<double>(lPeak) / lCount);
    // Seconds per node and iteration, shown like the time per node.
    const double lRuns = static_cast<double>(io_rState.iterations()) * lCount;
    io_rState.counters["load_per_node"] = benchmark::Counter(lTimes.mLoad / lRuns);
    io_rState.counters["frontend_per_node"] = benchmark::Counter(lTimes.mFrontEnd / lRuns);
    io_rState.counters["validation_per_node"] = benchmark::Counter(lTimes.mValidation / lRuns);
}

void Sizes(benchmark::internal::Benchmark* io_pBenchmark) {
    for (const gen::EShape lShape : {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested, gen::EShape::Loop})
        for (const std::int64_t lNodes : {1000, 10000, 100000})
            io_pBenchmark->Args({static_cast<std::int64_t>(lShape), lNodes});
}

BENCHMARK(BM_FrontEnd)->Apply(Sizes)->Unit(benchmark::kMillisecond)->ArgNames({"shape", "nodes"});

// A root compound whose one node takes a static array of N floats: the even elements are
// connected to the root's input, the odd ones keep their defaults.
std::unique_ptr<dm::ItemLibrary> ElementWiseLibrary(std::uint64_t in_elements) {
    dm::LibraryBuilder lBuilder;
    const std::string lArray = "Floats" + std::to_string(in_elements);
    lBuilder.StaticArray(lArray, "Float", in_elements);
    lBuilder.Solver("Sum").Solve("gen::Sum::solve").Input("values", lArray).Output("sum", "Float");
    dm::ItemBuilder lRoot = lBuilder.Compound("Elements").Input("x", "Float").Output("y", "Float");
    // The input and output nodes have their default ids.
    constexpr std::uint64_t kInputs = 1;
    constexpr std::uint64_t kOutputs = 2;
    constexpr std::uint64_t kNode = 10;
    lRoot.Node(kNode, "sum", "Sum");
    std::uint64_t lID = 0;
    for (std::uint64_t i = 0; i < in_elements; i += 2)
        lRoot.Connect({++lID, {kInputs, "x", {}}, {kNode, "values", "[" + std::to_string(i) + "]"}, false});
    lRoot.Connect({++lID, {kNode, "sum", {}}, {kOutputs, "y", {}}, false});
    dm::LibraryResult lResult = lBuilder.Build();
    if (!lResult)
        throw std::runtime_error(lResult.mError.ToString());
    return std::move(lResult.mLibrary);
}

void BM_ElementWiseDefaults(benchmark::State& io_rState) {
    const auto lElements = static_cast<std::uint64_t>(io_rState.range(0));
    const std::unique_ptr<dm::ItemLibrary> lLibrary = ElementWiseLibrary(lElements);
    std::size_t lPeak = 0;
    for (auto _ : io_rState) {
        const std::size_t lBase = gLiveBytes;
        gPeakBytes = lBase;
        {
            quill::bench::BuiltItem lBuilt(*lLibrary, "Elements");
            lBuilt.Validate();
        }
        lPeak = std::max(lPeak, gPeakBytes - lBase);
    }
    const double lCount = static_cast<double>(lElements);
    io_rState.counters["time_per_element"] =
        benchmark::Counter(lCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    io_rState.counters["peak_bytes_per_element"] = benchmark::Counter(static_cast<double>(lPeak) / lCount);
}

BENCHMARK(BM_ElementWiseDefaults)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->ArgNames({"elements"});

} // namespace
