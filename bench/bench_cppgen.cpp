// Cost per node of C++ generation plus writing the program, over the generated shapes at 1k, 10k
// and 100k nodes; the front end's time is not counted. The time per node should stay flat.
// BM_CppCompilerSyntax reports what the C++ compiler itself takes for the written program.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "builtitem.h"
#include "genlibrary.h"
#include "quill/datamodel/libraryloader.h"
#include "quillcompiler/backend/cppbackend/cppgenerator.h"

// POSIX leaves declaring this variable to the program. It hands the current environment to the
// spawned compiler.
extern char** environ;

namespace {

namespace dm = quill::datamodel;
namespace gen = quill::genlibrary;
namespace qc = quill::compiler;

// Generates and writes the program of the built item; answers its length.
std::size_t GenerateAndWrite(quill::bench::BuiltItem& io_rBuilt, const dm::ItemLibraryAccessor& in_rLibrary,
                             std::string& out_rProgram) {
    qc::TargetPlatform lPlatform;
    lPlatform.SetLanguage(qc::TargetLanguage::Cpp);
    qc::EmptyErrorReporter lReporter;
    // The generator borrows the front end and the reporter by pointer, so both must outlive it. It
    // ends with this call, and only the text in out_rProgram remains.
    qc::backend::cppbackend::CppGenerator lGenerator(lPlatform, true, io_rBuilt.GetBoolType(), &io_rBuilt.GetFrontEnd(),
                                                     in_rLibrary, &lReporter);
    // Generation has to succeed before there is a program to write, so a failure throws instead of
    // timing a partial result.
    if (!lGenerator.Generate(io_rBuilt.GetRoot()))
        throw std::runtime_error("generation failed");
    // The caller passes the same string in every iteration; emptying it keeps the returned length
    // that of one program.
    out_rProgram.clear();
    lGenerator.WriteProgram(out_rProgram, lPlatform);
    return out_rProgram.size();
}

void BM_CppGeneration(benchmark::State& io_rState) {
    const auto lShape = static_cast<gen::EShape>(io_rState.range(0));
    const gen::GeneratedLibrary lLibrary = gen::GenerateLibrary(lShape, static_cast<std::size_t>(io_rState.range(1)));
    // Loaded once for all iterations; only the graphs are built anew from it each time.
    const dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lLibrary));
    if (!lLoaded)
        throw std::runtime_error(lLoaded.mError.ToString());
    std::string lProgram;
    for (auto _ : io_rState) {
        // The timer is stopped while the graphs are built, runs for GenerateAndWrite alone, and is
        // stopped again before the inner block ends, so that freeing the graphs is not counted
        // either. It must be running again when the body ends, as the next iteration begins by
        // pausing it.
        io_rState.PauseTiming();
        {
            quill::bench::BuiltItem lBuilt(*lLoaded.mLibrary, lLibrary.mRootItem);
            io_rState.ResumeTiming();
            benchmark::DoNotOptimize(GenerateAndWrite(lBuilt, lLoaded.mLibrary->GetAccessor(), lProgram));
            io_rState.PauseTiming();
        }
        io_rState.ResumeTiming();
    }
    const double lCount = static_cast<double>(lLibrary.mNodeCount);
    io_rState.SetLabel(std::string(gen::ShapeName(lShape)));
    // The rate flag multiplies by the iterations and divides by the time, and the invert flag
    // turns that into seconds per node: 1000 nodes over 10 iterations in 0.05 s give 200000 nodes
    // per second, shown as 5 microseconds.
    io_rState.counters["time_per_node"] =
        benchmark::Counter(lCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Uses the length of the program left by the last iteration.
    io_rState.counters["bytes_per_node"] = benchmark::Counter(static_cast<double>(lProgram.size()) / lCount);
}

// Four shapes by three sizes make 12 runs. The shape travels as an integer in range(0) and is cast
// back there, so the argument order must match ArgNames.
void Sizes(benchmark::internal::Benchmark* io_pBenchmark) {
    for (const gen::EShape lShape : {gen::EShape::Chain, gen::EShape::Fan, gen::EShape::Nested, gen::EShape::Loop})
        for (const std::int64_t lNodes : {1000, 10000, 100000})
            io_pBenchmark->Args({static_cast<std::int64_t>(lShape), lNodes});
}
BENCHMARK(BM_CppGeneration)->Apply(Sizes)->Unit(benchmark::kMillisecond)->ArgNames({"shape", "nodes"});

// The build's C++ compiler checking the written program of a chain (reported, not gated).
void BM_CppCompilerSyntax(benchmark::State& io_rState) {
    const gen::GeneratedLibrary lLibrary =
        gen::GenerateLibrary(gen::EShape::Chain, static_cast<std::size_t>(io_rState.range(0)));
    const dm::LibraryResult lLoaded = dm::LoadItemLibraryText(gen::WriteLibraryJson(lLibrary));
    if (!lLoaded)
        throw std::runtime_error(lLoaded.mError.ToString());
    std::string lProgram;
    {
        // The block frees the graphs before the compiler starts; only the program text is needed
        // from here on.
        quill::bench::BuiltItem lBuilt(*lLoaded.mLibrary, lLibrary.mRootItem);
        GenerateAndWrite(lBuilt, lLoaded.mLibrary->GetAccessor(), lProgram);
    }
    // The process id keeps benchmark processes running side by side from writing to the same file.
    const std::filesystem::path lSource =
        std::filesystem::temp_directory_path() / ("quill_bench_cppgen_" + std::to_string(getpid()) + ".cpp");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the compiler reads it.
    std::ofstream(lSource, std::ios::binary) << lProgram;
    // The compiler only parses and checks, writing no object file, with warnings turned off.
    std::vector<std::string> lArguments{QUILL_BENCH_CXX, "-std=c++17", "-fsyntax-only", "-w", "-I",
                                        QUILL_CPPRUNTIME_INCLUDE, lSource.string()};
    // These pointers refer into the strings of lArguments, which must therefore stay unchanged
    // until the last spawn. The closing null marks the end of the list.
    std::vector<char*> lArgv;
    for (std::string& lArgument : lArguments)
        lArgv.push_back(lArgument.data());
    lArgv.push_back(nullptr);
    for (auto _ : io_rState) {
        pid_t lPid = 0;
        // Searches PATH for the compiler and answers an error number directly, so anything but
        // zero means that no process was started.
        if (posix_spawnp(&lPid, lArgv[0], nullptr, nullptr, lArgv.data(), environ) != 0)
            throw std::runtime_error("cannot start the C++ compiler");
        // Waiting inside the loop makes the iteration last as long as the compiler runs, and reaps
        // the child.
        int lStatus = 0;
        waitpid(lPid, &lStatus, 0);
    }
    std::filesystem::remove(lSource);
    io_rState.counters["time_per_node"] = benchmark::Counter(
        static_cast<double>(lLibrary.mNodeCount), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// The work happens in a child process, whose processor time is not part of this one's, so
// wall-clock time is measured. One iteration means one compiler run per size.
BENCHMARK(BM_CppCompilerSyntax)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
