// Runs the quillc tool of this build tree for the tests and collects its exit code and output.
#pragma once

// Runs the quillc tool of the same build tree (tools/quillc/quillc beside tests/) as a child
// process with an argument vector (no shell, RunChild of the C++ tools) and collects its exit
// code and output.

#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "quill/cpptools/childprocess.h"

namespace quillctest {

inline std::filesystem::path QuillcPath() {
    const std::filesystem::path lTest = std::filesystem::read_symlink("/proc/self/exe");
    return lTest.parent_path().parent_path().parent_path() / "tools" / "quillc" / "quillc";
}

// A path of this process's own, so that tests running side by side do not meet.
inline std::filesystem::path TemporaryPath(const std::string& in_name) {
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_quillc_" + in_name);
}

// Marks a path as one argument in the argument text of RunQuillc(const std::string&).
inline std::string Quoted(const std::filesystem::path& in_path) { return "'" + in_path.string() + "'"; }

struct QuillcRun {
    int mExitCode = -1;
    std::string mOut;
    std::string mErr;
};

inline std::string ReadWholeFile(const std::filesystem::path& in_path) {
    std::ifstream lIn(in_path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
}

inline QuillcRun RunQuillc(const std::vector<std::string>& in_arguments) {
    const std::filesystem::path lOut = TemporaryPath("stdout.txt");
    quill::cpptools::ChildRequest lRequest;
    lRequest.mArguments.push_back(QuillcPath().string());
    lRequest.mArguments.insert(lRequest.mArguments.end(), in_arguments.begin(), in_arguments.end());
    lRequest.mOutputPath = lOut.string();
    lRequest.mTimeLimitMs = 600000;
    lRequest.mMaxErrorBytes = std::size_t{64} << 20;
    const quill::cpptools::ChildResult lResult = quill::cpptools::RunChild(lRequest);
    QuillcRun lRun;
    if (lResult.mOutcome == quill::cpptools::ChildResult::Outcome::Exited)
        lRun.mExitCode = lResult.mExitCode;
    lRun.mOut = ReadWholeFile(lOut);
    lRun.mErr = lResult.mErrorOutput;
    std::filesystem::remove(lOut);
    return lRun;
}

// The same with the arguments in one text: words split at blanks, a '...' group is one word
// (as Quoted makes it). Nothing else is interpreted.
inline QuillcRun RunQuillc(const std::string& in_arguments) {
    std::vector<std::string> lWords;
    std::string lWord;
    bool lInWord = false;
    bool lQuoted = false;
    for (const char lChar : in_arguments) {
        if (lChar == '\'') {
            lQuoted = !lQuoted;
            lInWord = true;
        } else if (lChar == ' ' && !lQuoted) {
            if (lInWord)
                lWords.push_back(lWord);
            lWord.clear();
            lInWord = false;
        } else {
            lWord += lChar;
            lInWord = true;
        }
    }
    if (lInWord)
        lWords.push_back(lWord);
    return RunQuillc(lWords);
}

} // namespace quillctest
