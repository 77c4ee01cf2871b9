// Runs the quillc tool of this build tree for the tests and collects its exit code and output.
#pragma once

// Runs the quillc tool of the same build tree (tools/quillc/quillc beside tests/) as a child
// process with an argument vector (no shell) and collects its exit code and output.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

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
    const std::filesystem::path lErr = TemporaryPath("stderr.txt");
    const std::string lProgram = QuillcPath().string();
    std::vector<char*> lArgv;
    lArgv.push_back(const_cast<char*>(lProgram.c_str()));
    for (const std::string& lArgument : in_arguments)
        lArgv.push_back(const_cast<char*>(lArgument.c_str()));
    lArgv.push_back(nullptr);

    posix_spawn_file_actions_t lActions;
    posix_spawn_file_actions_init(&lActions);
    posix_spawn_file_actions_addopen(&lActions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&lActions, 1, lOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&lActions, 2, lErr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    QuillcRun lRun;
    pid_t lChild = 0;
    const int lSpawned = posix_spawn(&lChild, lProgram.c_str(), &lActions, nullptr, lArgv.data(), environ);
    posix_spawn_file_actions_destroy(&lActions);
    if (lSpawned == 0) {
        int lStatus = 0;
        while (waitpid(lChild, &lStatus, 0) < 0) {
        }
        lRun.mExitCode = WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
        lRun.mOut = ReadWholeFile(lOut);
        lRun.mErr = ReadWholeFile(lErr);
    }
    std::filesystem::remove(lOut);
    std::filesystem::remove(lErr);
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
