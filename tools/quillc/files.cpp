// File reading and writing of quillc, on POSIX calls whose failures are reported as texts.

#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace quillc {

namespace {

// Reads errno, so it has to be called before another system call can overwrite the failure being
// reported.
std::string Reason() { return std::strerror(errno); }

// The folder of a path; "." for a bare file name.
std::string FolderOf(const std::string& in_rPath) {
    // For "out/a.bin" this gives "out". For "a.bin" the parent path is empty, which stat and
    // access would reject, hence the ".".
    const std::filesystem::path lFolder = std::filesystem::path(in_rPath).parent_path();
    return lFolder.empty() ? std::string(".") : lFolder.string();
}

// Closes the descriptor on every way out.
struct Descriptor {
    // -1 means that nothing is open. Code that closes the descriptor itself must set this back to
    // -1, or the destructor would close the same number again.
    int mFd = -1;
    ~Descriptor() {
        if (mFd >= 0)
            ::close(mFd);
    }
};

} // namespace

bool ReadWholeFile(const std::string& in_rPath, std::vector<char>& out_rBytes, std::string& out_rError) {
    out_rBytes.clear();
    Descriptor lFile{::open(in_rPath.c_str(), O_RDONLY | O_CLOEXEC)};
    if (lFile.mFd < 0) {
        out_rError = "cannot open " + in_rPath + ": " + Reason();
        return false;
    }
    struct stat lStatus {};
    // Asks the open descriptor rather than the path, so the answer is about the very file that is
    // read below.
    if (::fstat(lFile.mFd, &lStatus) != 0) {
        out_rError = "cannot read " + in_rPath + ": " + Reason();
        return false;
    }
    // Opening a folder read-only succeeds on POSIX, so it has to be turned away here.
    if (!S_ISREG(lStatus.st_mode)) {
        out_rError = "cannot read " + in_rPath + ": " + (S_ISDIR(lStatus.st_mode) ? "it is a folder" : "not a regular file");
        return false;
    }
    // Reads chunks of up to 65536 bytes until read returns 0, without relying on the reported
    // size. A file of 150000 bytes can arrive as 65536, 65536 and 18928 bytes; an empty file
    // succeeds with no bytes.
    char lBuffer[1 << 16];
    while (true) {
        const ssize_t lRead = ::read(lFile.mFd, lBuffer, sizeof lBuffer);
        if (lRead == 0)
            return true;
        if (lRead < 0) {
            if (errno == EINTR)
                continue;
            out_rError = "cannot read " + in_rPath + ": " + Reason();
            // Drops the chunks read so far, so that a failure never leaves part of a file with the
            // caller.
            out_rBytes.clear();
            return false;
        }
        out_rBytes.insert(out_rBytes.end(), lBuffer, lBuffer + lRead);
    }
}

bool CheckOutputPath(const std::string& in_rPath, std::string& out_rError) {
    const std::string lFolder = FolderOf(in_rPath);
    struct stat lStatus {};
    if (::stat(lFolder.c_str(), &lStatus) != 0 || !S_ISDIR(lStatus.st_mode)) {
        out_rError = "cannot write " + in_rPath + ": the folder " + lFolder + " does not exist";
        return false;
    }
    // Creating or renaming an entry in a folder takes both write and search permission on it.
    if (::access(lFolder.c_str(), W_OK | X_OK) != 0) {
        out_rError = "cannot write " + in_rPath + ": the folder " + lFolder + " is not writable";
        return false;
    }
    // A path that does not exist yet passes; only an existing entry that is not a regular file is
    // refused.
    if (::stat(in_rPath.c_str(), &lStatus) == 0 && !S_ISREG(lStatus.st_mode)) {
        out_rError = "cannot write " + in_rPath + ": " + (S_ISDIR(lStatus.st_mode) ? "it is a folder" : "not a regular file");
        return false;
    }
    return true;
}

bool WriteFileAtomically(const std::string& in_rPath, const void* in_pBytes, std::size_t in_uSize,
                         std::string& out_rError) {
    if (!CheckOutputPath(in_rPath, out_rError))
        return false;
    const std::filesystem::path lTarget(in_rPath);
    // A name of this process in the same folder, so that the rename cannot cross file systems.
    std::string lTemporary;
    Descriptor lFile;
    // O_EXCL makes open fail on a name already taken, and the next number is tried, up to 100
    // names. For "out/a.bin" in process 42 these are "out/.a.bin.tmp42_0", then
    // "out/.a.bin.tmp42_1". Any other error ends the loop at once.
    for (int lAttempt = 0; lAttempt < 100 && lFile.mFd < 0; ++lAttempt) {
        lTemporary = (lTarget.parent_path() /
                      ("." + lTarget.filename().string() + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(lAttempt)))
                         .string();
        lFile.mFd = ::open(lTemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (lFile.mFd < 0 && errno != EEXIST)
            break;
    }
    if (lFile.mFd < 0) {
        out_rError = "cannot write " + in_rPath + ": " + Reason();
        return false;
    }
    // The reason is taken before the clean-up can change errno.
    const auto lDiscard = [&](const std::string& in_rReason) {
        if (lFile.mFd >= 0)
            ::close(lFile.mFd);
        // Reset so that the destructor does not close it a second time.
        lFile.mFd = -1;
        ::unlink(lTemporary.c_str());
        out_rError = "cannot write " + in_rPath + ": " + in_rReason;
        return false;
    };
    const char* lBytes = static_cast<const char*>(in_pBytes);
    std::size_t lDone = 0;
    while (lDone < in_uSize) {
        // write may take fewer bytes than offered, so each round continues at lDone: if 6 of 10
        // bytes were taken, the next call offers the last 4. A size of 0 skips the loop and yields
        // an empty file.
        const ssize_t lWritten = ::write(lFile.mFd, lBytes + lDone, in_uSize - lDone);
        if (lWritten < 0 && errno == EINTR)
            continue;
        if (lWritten < 0)
            return lDiscard(Reason());
        lDone += static_cast<std::size_t>(lWritten);
    }
    // The data is flushed to disk before the rename, so that the final name is not given to
    // content that is still only in memory.
    if (::fsync(lFile.mFd) != 0)
        return lDiscard(Reason());
    // Closed by hand because close can still report a write error, which the destructor would
    // ignore. The descriptor is reset before the check, so lDiscard only has to remove the
    // temporary file.
    const int lClosed = ::close(lFile.mFd);
    lFile.mFd = -1;
    if (lClosed != 0)
        return lDiscard(Reason());
    if (::rename(lTemporary.c_str(), in_rPath.c_str()) != 0)
        return lDiscard(Reason());
    return true;
}

} // namespace quillc
