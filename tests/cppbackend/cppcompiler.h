// Compiles generated C++ text with the build's C++ compiler (and clang++ when present), and runs it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "quill/cpptools/childprocess.h"

namespace cppbackendtest {

struct ProcessResult {
    int mExitCode = -1;
    std::string mOutput; // stdout and stderr together
};

// A file name of this process's own, so that tests running side by side do not meet.
inline std::filesystem::path TemporaryPath(const std::string& in_name) {
    return std::filesystem::temp_directory_path() / ("quill_cpp_" + std::to_string(getpid()) + "_" + in_name);
}

inline std::string ReadWholeFile(const std::filesystem::path& in_path) {
    std::ifstream lIn(in_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
}

// Runs a program with an argument vector (no shell); its standard output goes to a file read
// back, followed by its standard error.
inline ProcessResult RunProcess(const std::vector<std::string>& in_arguments) {
    ProcessResult lResult;
    const std::filesystem::path lOutput = TemporaryPath("process_output.txt");
    quill::cpptools::ChildRequest lRequest;
    lRequest.mArguments = in_arguments;
    lRequest.mOutputPath = lOutput.string();
    lRequest.mTimeLimitMs = 600000;
    lRequest.mMaxErrorBytes = std::size_t{16} << 20;
    const quill::cpptools::ChildResult lChild = quill::cpptools::RunChild(lRequest);
    if (lChild.mOutcome == quill::cpptools::ChildResult::Outcome::NotStarted) {
        lResult.mOutput = "cannot start " + in_arguments[0] + ": " + lChild.mSpawnError;
        return lResult;
    }
    if (lChild.mOutcome == quill::cpptools::ChildResult::Outcome::Exited)
        lResult.mExitCode = lChild.mExitCode;
    lResult.mOutput = ReadWholeFile(lOutput) + lChild.mErrorOutput;
    std::filesystem::remove(lOutput);
    return lResult;
}

// The C++ compilers the tests use: the build's own, and clang++ when the build found one.
inline std::vector<std::string> TestCompilers() {
    std::vector<std::string> lCompilers{QUILL_TEST_CXX};
#ifdef QUILL_TEST_CLANGXX
    lCompilers.push_back(QUILL_TEST_CLANGXX);
#endif
    return lCompilers;
}

inline std::vector<std::string> CompilerArguments(const std::string& in_compiler) {
    return {in_compiler, "-std=c++17", "-Wall", "-Werror", "-I", QUILL_CPPRUNTIME_INCLUDE};
}

// Checks the text with -fsyntax-only under every test compiler, with the extra arguments before
// the file; answers the first failure's output, or the empty text when all accept it. Without
// in_bWarningsAreErrors warnings are reported but accepted (graphs that skipped the middle phases
// keep dead copies).
inline std::string CheckSyntax(const std::string& in_source, const std::string& in_name,
                               bool in_bWarningsAreErrors = true,
                               const std::vector<std::string>& in_rExtraArguments = {}) {
    const std::filesystem::path lSource = TemporaryPath(in_name + ".cpp");
    std::ofstream(lSource, std::ios::binary) << in_source;
    std::string lFailure;
    for (const std::string& lCompiler : TestCompilers()) {
        std::vector<std::string> lArguments = CompilerArguments(lCompiler);
        if (!in_bWarningsAreErrors)
            std::erase(lArguments, std::string("-Werror"));
        lArguments.push_back("-fsyntax-only");
        lArguments.insert(lArguments.end(), in_rExtraArguments.begin(), in_rExtraArguments.end());
        lArguments.push_back(lSource.string());
        const ProcessResult lResult = RunProcess(lArguments);
        if (lResult.mExitCode != 0) {
            lFailure = lCompiler + " rejects the program:\n" + lResult.mOutput;
            break;
        }
    }
    std::filesystem::remove(lSource);
    return lFailure;
}

struct RunResult {
    bool mCompiled = false;
    std::string mCompilerOutput;
    ProcessResult mRun;
};

// Compiles the text into a program with the build's compiler and runs it.
inline RunResult CompileAndRun(const std::string& in_source, const std::string& in_name) {
    RunResult lResult;
    const std::filesystem::path lSource = TemporaryPath(in_name + ".cpp");
    const std::filesystem::path lProgram = TemporaryPath(in_name + ".out");
    std::ofstream(lSource, std::ios::binary) << in_source;
    std::vector<std::string> lArguments = CompilerArguments(QUILL_TEST_CXX);
    lArguments.insert(lArguments.end(), {"-O1", "-o", lProgram.string(), lSource.string()});
    const ProcessResult lCompile = RunProcess(lArguments);
    lResult.mCompiled = lCompile.mExitCode == 0;
    lResult.mCompilerOutput = lCompile.mOutput;
    if (lResult.mCompiled)
        lResult.mRun = RunProcess({lProgram.string()});
    std::filesystem::remove(lSource);
    std::filesystem::remove(lProgram);
    return lResult;
}

} // namespace cppbackendtest
