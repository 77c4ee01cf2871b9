// The command line's compile mode: request, exit codes and accepted values.
#pragma once

#include <string>
#include <vector>

namespace quillc {

// Exit codes shared by every mode.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// Prints "error: <message>" to stderr and returns the code.
int Fail(int in_code, const std::string& in_message);

// What the compile mode is asked to do.
struct CompileRequest {
    std::string mLibraryPath;
    std::string mItemName;
    // One of ItemKindNames(); empty: the one item of that name, whatever its kind.
    std::string mItemKind;
    std::string mTarget = "vm";
    std::string mPlatform = "Win64";
    std::string mOutputPath;
    // Empty: no Graphviz files.
    std::string mDotDirectory;
    // The Graphviz files show the graphs after the middle phases instead of as built.
    bool mDotAfterPhases = false;
    // Graph optimisation, or else simplification, in the middle phases.
    bool mOptimize = true;
};

// The values --kind, --target and --platform accept.
std::vector<std::string> ItemKindNames();
std::vector<std::string> TargetNames();
std::vector<std::string> PlatformNames();

// Builds the graphs of one library item and runs the middle phases of a compile on them; returns
// the process exit code. The output path is checked before anything is built.
int RunCompile(const CompileRequest& in_rRequest);

} // namespace quillc
