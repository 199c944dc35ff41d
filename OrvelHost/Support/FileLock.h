#pragma once

#include <chrono>
#include <filesystem>
#include <optional>

namespace orvel::files {

// An exclusive advisory lock on one file, held until the object goes. Any
// other holder waits for it, whether in another process or in this one; the
// system lets it go when the process ends, however it ends.
//
// Waiters are served in turn: a waiter first holds a second lock, the
// queue file beside the lock file ("<lock file>.queue"), while it waits, so
// a holder that lets go and asks again at once stands behind it rather than
// taking the lock back. A waiter ahead that does not take a free lock within
// a few tens of milliseconds (its process stopped) is passed, out of turn.
// A wait is made on the caller's thread, trying again every few
// milliseconds; when it runs out nothing of it is left behind.
class FileLock {
public:
    // Makes the file (owner-only, 0600) when it is missing and takes the
    // lock, waiting up to `patience` for the holders before it to let go.
    // Nothing when the wait runs out; throws FileError when the file cannot
    // be made or opened, or is not a regular file. Reading the file is
    // enough: a lock file the owner may read but not write still locks.
    static std::optional<FileLock> acquire(const std::filesystem::path& file, std::chrono::milliseconds patience);

    FileLock(FileLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace orvel::files
