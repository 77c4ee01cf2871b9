// Runs a tool as a child process from an argument vector, with a time limit and bounded error output.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quill::cpptools {

struct ChildRequest {
    std::vector<std::string> mArguments; // mArguments[0] is the program
    std::string mWorkingFolder;          // the child's working folder
    std::string mOutputPath;             // standard output goes into this file (made 0600); empty: discarded
    unsigned mTimeLimitMs = 0;
    std::size_t mMaxErrorBytes = 0;
};

struct ChildResult {
    enum class Outcome { NotStarted, Exited, Signalled, TimedOut };
    Outcome mOutcome = Outcome::NotStarted;
    int mExitCode = -1;      // Exited
    int mSignal = 0;         // Signalled
    std::string mSpawnError; // NotStarted
    std::string mErrorOutput; // the first mMaxErrorBytes of its standard error
    bool mErrorOutputCut = false;
};

// Starts the program directly (no shell) in a process group of its own, standard input from
// /dev/null, standard output into mOutputPath or discarded, standard error captured. Waits for it to end or for the
// time limit, after which the whole group is killed; the child is always reaped before this
// returns, and whatever the child left running in its group is killed too.
ChildResult RunChild(const ChildRequest& in_rRequest);

} // namespace quill::cpptools
