// RunChild: posix_spawn with a clean signal state, a polled standard-error pipe and a deadline.
#include "quill/cpptools/childprocess.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quill::cpptools {

namespace {

using Clock = std::chrono::steady_clock;

// Owns a file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int in_fd) : mFd(in_fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { Close(); }
    int Get() const { return mFd; }
    void Reset(int in_fd) { Close(); mFd = in_fd; }
    void Close() {
        if (mFd >= 0)
            ::close(mFd);
        mFd = -1;
    }

private:
    int mFd = -1;
};

// The spawn attributes and file actions, released whatever happens.
struct SpawnSetup {
    posix_spawnattr_t mAttributes;
    posix_spawn_file_actions_t mActions;
    SpawnSetup() {
        posix_spawnattr_init(&mAttributes);
        posix_spawn_file_actions_init(&mActions);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&mActions);
        posix_spawnattr_destroy(&mAttributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
};

// Keeps the first bytes of a stream and counts the rest away.
void Keep(ChildResult& io_rResult, const char* in_pBytes, std::size_t in_count, std::size_t in_max) {
    const std::size_t lRoom = in_max > io_rResult.mErrorOutput.size() ? in_max - io_rResult.mErrorOutput.size() : 0;
    const std::size_t lTaken = in_count < lRoom ? in_count : lRoom;
    io_rResult.mErrorOutput.append(in_pBytes, lTaken);
    if (lTaken < in_count)
        io_rResult.mErrorOutputCut = true;
}

// True once the child has ended; it is left unreaped (a zombie), so its process id, which is also
// its group's id, cannot be reused while the group is killed.
bool HasEnded(pid_t in_pid) {
    siginfo_t lInfo;
    std::memset(&lInfo, 0, sizeof lInfo);
    while (::waitid(P_PID, static_cast<id_t>(in_pid), &lInfo, WEXITED | WNOHANG | WNOWAIT) != 0) {
        if (errno != EINTR)
            return true; // not our child any more: nothing to wait for
    }
    return lInfo.si_pid == in_pid;
}

void Reap(pid_t in_pid, ChildResult& io_rResult, bool in_timedOut) {
    int lStatus = 0;
    while (::waitpid(in_pid, &lStatus, 0) < 0 && errno == EINTR) {
    }
    if (in_timedOut)
        io_rResult.mOutcome = ChildResult::Outcome::TimedOut;
    else if (WIFSIGNALED(lStatus)) {
        io_rResult.mOutcome = ChildResult::Outcome::Signalled;
        io_rResult.mSignal = WTERMSIG(lStatus);
    } else {
        io_rResult.mOutcome = ChildResult::Outcome::Exited;
        io_rResult.mExitCode = WIFEXITED(lStatus) ? WEXITSTATUS(lStatus) : -1;
    }
}

std::string ErrorText(const char* in_pWhat, int in_error) {
    return std::string(in_pWhat) + ": " + std::strerror(in_error);
}

} // namespace

ChildResult RunChild(const ChildRequest& in_rRequest) {
    ChildResult lResult;
    if (in_rRequest.mArguments.empty() || in_rRequest.mArguments[0].empty()) {
        lResult.mSpawnError = "no program to run";
        return lResult;
    }
    for (const std::string& lArgument : in_rRequest.mArguments) {
        if (lArgument.find('\0') != std::string::npos) {
            lResult.mSpawnError = "an argument holds a NUL character";
            return lResult;
        }
    }
    if (in_rRequest.mOutputPath.find('\0') != std::string::npos) {
        lResult.mSpawnError = "the output path holds a NUL character";
        return lResult;
    }

    int lPipe[2];
    if (::pipe2(lPipe, O_CLOEXEC) != 0) {
        lResult.mSpawnError = ErrorText("cannot make a pipe", errno);
        return lResult;
    }
    Descriptor lReadEnd(lPipe[0]);
    Descriptor lWriteEnd(lPipe[1]);

    SpawnSetup lSetup;
    sigset_t lSignals;
    sigemptyset(&lSignals);
    posix_spawnattr_setsigmask(&lSetup.mAttributes, &lSignals);
    sigfillset(&lSignals);
    posix_spawnattr_setsigdefault(&lSetup.mAttributes, &lSignals);
    posix_spawnattr_setpgroup(&lSetup.mAttributes, 0);
    posix_spawnattr_setflags(&lSetup.mAttributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    posix_spawn_file_actions_addopen(&lSetup.mActions, 0, "/dev/null", O_RDONLY, 0);
    if (in_rRequest.mOutputPath.empty())
        posix_spawn_file_actions_addopen(&lSetup.mActions, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&lSetup.mActions, 1, in_rRequest.mOutputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&lSetup.mActions, lWriteEnd.Get(), 2);
    posix_spawn_file_actions_addclosefrom_np(&lSetup.mActions, 3);
    if (!in_rRequest.mWorkingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&lSetup.mActions, in_rRequest.mWorkingFolder.c_str());

    std::vector<char*> lArgv;
    for (const std::string& lArgument : in_rRequest.mArguments)
        lArgv.push_back(const_cast<char*>(lArgument.c_str()));
    lArgv.push_back(nullptr);

    pid_t lPid = -1;
    const int lSpawnError =
        ::posix_spawnp(&lPid, lArgv[0], &lSetup.mActions, &lSetup.mAttributes, lArgv.data(), environ);
    lWriteEnd.Close();
    if (lSpawnError != 0) {
        lResult.mSpawnError = ErrorText(("cannot run " + in_rRequest.mArguments[0]).c_str(), lSpawnError);
        return lResult;
    }

    const Clock::time_point lDeadline = Clock::now() + std::chrono::milliseconds(in_rRequest.mTimeLimitMs);
    char lBuffer[4096];
    // Reads what is there within in_waitMs; false once the pipe is closed.
    const auto lReadSome = [&](int in_waitMs) {
        pollfd lPoll{lReadEnd.Get(), POLLIN, 0};
        const int lReady = ::poll(&lPoll, 1, in_waitMs);
        if (lReady < 0 && errno != EINTR)
            lReadEnd.Close();
        if (lReady <= 0)
            return lReadEnd.Get() >= 0;
        const ssize_t lCount = ::read(lReadEnd.Get(), lBuffer, sizeof lBuffer);
        if (lCount > 0)
            Keep(lResult, lBuffer, static_cast<std::size_t>(lCount), in_rRequest.mMaxErrorBytes);
        else if (lCount == 0 || errno != EINTR)
            lReadEnd.Close();
        return lReadEnd.Get() >= 0;
    };
    const auto lMsLeft = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(lDeadline - Clock::now()).count();
    };

    bool lTimedOut = false;
    while (!HasEnded(lPid)) {
        const auto lLeft = lMsLeft();
        if (lLeft <= 0) {
            lTimedOut = true;
            break;
        }
        const int lWait = static_cast<int>(lLeft < 20 ? lLeft : 20);
        if (lReadEnd.Get() < 0 || !lReadSome(lWait))
            std::this_thread::sleep_for(std::chrono::milliseconds(lWait));
    }
    // The group is the child's and whatever it started; the child itself is not reaped yet, so its
    // id still names the group.
    ::kill(-lPid, SIGKILL);
    // What the child wrote before it ended; a writer that left the group is not waited for long.
    const Clock::time_point lDrainEnd = Clock::now() + std::chrono::milliseconds(200);
    while (!lTimedOut && lReadEnd.Get() >= 0 && Clock::now() < lDrainEnd && lReadSome(20)) {
    }
    Reap(lPid, lResult, lTimedOut);
    return lResult;
}

} // namespace quill::cpptools
