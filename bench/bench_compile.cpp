// Cost per node of Compile to a VM program end to end, over the generated shapes (chain, fan,
// nested compounds, loop) at 1k, 10k and 100k nodes: the processor time per node, that of each
// phase of the driver's table per node (the front end and freeing make up the rest), the peak of
// heap bytes per node and the bytes of program per node. Every counter should stay flat across
// the sizes.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

#include "genlibrary.h"
#include "heapcounter.h"
#include "quill/datamodel/itemlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/backend/vmbackend/vmprogramdatabase.h"
#include "quillcompiler/compilephases.h"
#include "quillcompiler/datastorage.h"
#include "quillcompiler/errorreporter.h"
#include "quillcompiler/targetplatform.h"

namespace {

namespace dm = quill::datamodel;
namespace gen = quill::genlibrary;
namespace qc = quill::compiler;

// The processor time of this thread: on a shared machine it does not count the time others run.
double ThreadSeconds() {
    timespec lNow{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &lNow);
    return static_cast<double>(lNow.tv_sec) + static_cast<double>(lNow.tv_nsec) * 1e-9;
}

// Processor seconds spent in each phase of the table, added up over the iterations.
struct PhaseTimes {
    double mCycle = 0;
    double mValidate = 0;
    double mPrecondition = 0;
    double mOptimizeParameters = 0;
    double mOptimizeGraph = 0;
    double mSimplify = 0;
    double mSerializeExecute = 0;
    double mBackend = 0;

    double Sum() const {
        return mCycle + mValidate + mPrecondition + mOptimizeParameters + mOptimizeGraph + mSimplify +
               mSerializeExecute + mBackend;
    }
};

// Wraps a phase of the table so that its time adds to the slot.
template <class TResult, class... TArguments>
std::function<TResult(TArguments...)> Timed(std::function<TResult(TArguments...)> in_phase, double& io_rSeconds) {
    return [lPhase = std::move(in_phase), &io_rSeconds](TArguments... in_arguments) {
        const double lStart = ThreadSeconds();
        TResult lResult = lPhase(in_arguments...);
        io_rSeconds += ThreadSeconds() - lStart;
        return lResult;
    };
}

qc::CompilePhases TimedPhases(PhaseTimes& io_rTimes) {
    const qc::CompilePhases& rOwn = qc::GetCompilerPhases();
    qc::CompilePhases lPhases = rOwn;
    lPhases.mFindCompoundCycle = Timed(rOwn.mFindCompoundCycle, io_rTimes.mCycle);
    lPhases.mValidate = Timed(rOwn.mValidate, io_rTimes.mValidate);
    lPhases.mPrecondition = Timed(rOwn.mPrecondition, io_rTimes.mPrecondition);
    lPhases.mOptimizeParameters = Timed(rOwn.mOptimizeParameters, io_rTimes.mOptimizeParameters);
    lPhases.mOptimizeGraph = Timed(rOwn.mOptimizeGraph, io_rTimes.mOptimizeGraph);
    lPhases.mSimplifyGraphs = Timed(rOwn.mSimplifyGraphs, io_rTimes.mSimplify);
    lPhases.mReplaceSerializeExecuteSolve = Timed(rOwn.mReplaceSerializeExecuteSolve, io_rTimes.mSerializeExecute);
    lPhases.mVMBackend = Timed(rOwn.mVMBackend, io_rTimes.mBackend);
    return lPhases;
}

// Keeps the first error, so that a failing compile names its cause.
class FirstErrorReporter : public qc::ErrorReporter {
public:
    using ErrorReporter::Report;
    void Report(ELevel in_level, const char* in_pMessage) override {
        if (in_level == ELevel_Error && mFirstError.empty())
            mFirstError = in_pMessage != nullptr ? in_pMessage : "error";
    }
    std::string mFirstError;
};

dm::ItemID FindRoot(const dm::ItemLibraryAccessor& in_rLibrary, const std::string& in_rName) {
    for (const dm::ItemAccessor& lItem : in_rLibrary.GetTOC(dm::QuillType::gCompound)) {
        std::string lName;
        in_rLibrary.GetItemName(lItem, lName, true, nullptr);
        if (lName == in_rName)
            return lItem.GetItemID();
    }
    throw std::runtime_error("no root item " + in_rName);
}

void BM_CompileToVM(benchmark::State& io_rState) {
    const auto lShape = static_cast<gen::EShape>(io_rState.range(0));
    const bool lOptimize = io_rState.range(2) != 0;
    const gen::GeneratedLibrary lGenerated = gen::GenerateLibrary(lShape, static_cast<std::size_t>(io_rState.range(1)));
    const dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lGenerated));
    if (!lLoaded)
        throw std::runtime_error(lLoaded.mError.ToString());
    const dm::ItemLibraryAccessor lLibrary = lLoaded.mLibrary->GetAccessor();
    const dm::ItemID lRoot = FindRoot(lLibrary, lGenerated.mRootItem);
    PhaseTimes lTimes;
    const qc::CompilePhases lPhases = TimedPhases(lTimes);
    qc::OptimizationSettings lSettings;
    lSettings.SetOptimizationEnabled(lOptimize);
    const qc::TargetPlatform lPlatform;
    const QlwUID lNoUID(nullptr, false);
    std::size_t lPeak = 0;
    std::size_t lProgramBytes = 0;
    for (auto _ : io_rState) {
        const std::size_t lBase = gLiveBytes;
        gPeakBytes = lBase;
        std::int32_t lResult = 0;
        FirstErrorReporter lReporter;
        {
            qc::backend::DataStorage lStorage;
            qc::backend::vmbackend::VMProgramDatabase lDatabase;
            lResult = qc::CompileWithPhases(lLibrary, lRoot, lNoUID, lNoUID, lPlatform, lSettings, lStorage,
                                            &lDatabase, nullptr, &lReporter, lPhases);
            lProgramBytes = lStorage.GetNeededSize();
        }
        lPeak = std::max(lPeak, gPeakBytes - lBase);
        if (lResult != 0) {
            io_rState.SkipWithError(("compile failed: " + lReporter.mFirstError).c_str());
            break;
        }
    }
    const double lCount = static_cast<double>(lGenerated.mNodeCount);
    io_rState.SetLabel(std::string(gen::ShapeName(lShape)) + (lOptimize ? " optimised" : ""));
    io_rState.counters["time_per_node"] =
        benchmark::Counter(lCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    io_rState.counters["peak_bytes_per_node"] = benchmark::Counter(static_cast<double>(lPeak) / lCount);
    io_rState.counters["program_bytes_per_node"] = benchmark::Counter(static_cast<double>(lProgramBytes) / lCount);
    // Seconds per node and iteration of each phase, shown like the time per node.
    const double lRuns = std::max<double>(1, static_cast<double>(io_rState.iterations())) * lCount;
    const std::pair<const char*, double> kPhases[] = {{"cycle", lTimes.mCycle},
                                                     {"validate", lTimes.mValidate},
                                                     {"precondition", lTimes.mPrecondition},
                                                     {"optimize_parameters", lTimes.mOptimizeParameters},
                                                     {"optimize_graph", lTimes.mOptimizeGraph},
                                                     {"simplify", lTimes.mSimplify},
                                                     {"serialize_execute", lTimes.mSerializeExecute},
                                                     {"vm_backend", lTimes.mBackend},
                                                     {"phases", lTimes.Sum()}};
    for (const auto& [lName, lSeconds] : kPhases)
        io_rState.counters[std::string(lName) + "_per_node"] = benchmark::Counter(lSeconds / lRuns);
}

void Sizes(benchmark::internal::Benchmark* io_pBenchmark) {
    for (const std::int64_t lOptimize : {0, 1})
        for (const gen::EShape lShape : {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested, gen::EShape::Loop})
            for (const std::int64_t lNodes : {1000, 10000, 100000})
                io_pBenchmark->Args({static_cast<std::int64_t>(lShape), lNodes, lOptimize});
}

BENCHMARK(BM_CompileToVM)->Apply(Sizes)->Unit(benchmark::kMillisecond)->ArgNames({"shape", "nodes", "optimise"});

} // namespace
