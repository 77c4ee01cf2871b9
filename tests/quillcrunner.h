// Runs the quillc tool of this build tree for the tests and collects its exit code and output.
#pragma once

// Runs the quillc tool of the same build tree (tools/quillc/quillc beside tests/) and collects its
// exit code and output. Test suites skip when it has not been built.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace quillctest {

inline std::filesystem::path QuillcPath() {
    const std::filesystem::path lTest = std::filesystem::read_symlink("/proc/self/exe");
    return lTest.parent_path().parent_path().parent_path() / "tools" / "quillc" / "quillc";
}

// A path of this process's own, so that tests running side by side do not meet.
inline std::filesystem::path TemporaryPath(const std::string& in_name) {
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "_quillc_" + in_name);
}

inline std::string Quoted(const std::filesystem::path& in_path) { return "'" + in_path.string() + "'"; }

struct QuillcRun {
    int mExitCode = -1;
    std::string mOut;
    std::string mErr;
};

inline QuillcRun RunQuillc(const std::string& in_arguments) {
    const std::filesystem::path lErr = TemporaryPath("stderr.txt");
    const std::string lCommand = Quoted(QuillcPath()) + " " + in_arguments + " 2>" + Quoted(lErr);
    QuillcRun lRun;
    FILE* lPipe = popen(lCommand.c_str(), "r");
    if (lPipe == nullptr)
        return lRun;
    char lBuffer[4096];
    for (std::size_t lRead; (lRead = std::fread(lBuffer, 1, sizeof lBuffer, lPipe)) > 0;)
        lRun.mOut.append(lBuffer, lRead);
    const int lStatus = pclose(lPipe);
    lRun.mExitCode = WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
    std::ifstream lIn(lErr);
    lRun.mErr.assign(std::istreambuf_iterator<char>(lIn), std::istreambuf_iterator<char>());
    std::filesystem::remove(lErr);
    return lRun;
}

} // namespace quillctest
