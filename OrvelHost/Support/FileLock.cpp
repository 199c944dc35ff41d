#include "OrvelHost/Support/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "OrvelHost/Support/Files.h"

namespace orvel::files {

namespace {

// Read-only is enough for flock, and leaves a lock file another user left
// behind usable. Not blocking, so that a pipe put in its place is refused
// rather than waited on.
int openLockFile(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
}

// 0 when taken, else the error (EWOULDBLOCK: held by another).
int lock(int fd, int operation) {
    for (;;) {
        if (::flock(fd, operation) == 0) return 0;
        if (errno != EINTR) return errno;
    }
}

// Takes `fd`'s lock without blocking, trying again until `deadline`: flock
// cannot wait with a time limit, and a blocking wait on a thread of its own
// would stay blocked, and keep its place in the queue, long after the
// caller stopped waiting. The pause between tries grows from a millisecond
// to a few, so a lock let go is taken within a few milliseconds.
int lockBy(int fd, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        const int failure = lock(fd, LOCK_EX | LOCK_NB);
        if (failure != EWOULDBLOCK) return failure;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(4'000));
    }
}

// How long the lock may stay free while the queue stays held before the
// waiter holding the queue counts as making no progress. A waiter tries the
// lock every few milliseconds, so one that is running takes a free lock
// well within this; one that is stopped (SIGSTOP, a suspended terminal) or
// hung never does, and would keep everyone behind it out of a free lock.
constexpr auto stalledWaiter = std::chrono::milliseconds(50);

// Takes the queue file's lock as lockBy does, with `fd` the lock itself.
// While the queue is held by another, looks at the lock between tries, by
// taking it and letting it go at once: when it has stayed free for
// `stalledWaiter`, the waiter ahead is not taking it, and this caller keeps
// it, out of turn, rather than wait behind a waiter that may never move.
// 0 with the queue's lock taken, or with the lock itself when `tookLock`;
// else the error (EWOULDBLOCK: the deadline passed).
int queueBy(int queue, int fd, std::chrono::steady_clock::time_point deadline, bool& tookLock) {
    auto pause = std::chrono::microseconds(500);
    std::optional<std::chrono::steady_clock::time_point> freeSince;
    for (;;) {
        int failure = lock(queue, LOCK_EX | LOCK_NB);
        if (failure != EWOULDBLOCK) return failure;
        failure = lock(fd, LOCK_EX | LOCK_NB);
        const auto now = std::chrono::steady_clock::now();
        if (failure == 0) {
            if (!freeSince) freeSince = now;
            if (now - *freeSince >= stalledWaiter) {
                tookLock = true;
                return 0;
            }
            lock(fd, LOCK_UN);
        } else if (failure == EWOULDBLOCK) {
            freeSince.reset();
        } else {
            return failure;
        }
        if (now >= deadline) return EWOULDBLOCK;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(4'000));
    }
}

}  // namespace

std::optional<FileLock> FileLock::acquire(const std::filesystem::path& file, std::chrono::milliseconds patience) {
    const int fd = openLockFile(file);
    if (fd < 0) throw FileError(file, std::strerror(errno));
    FileLock held(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw FileError(file, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) throw FileError(file, "Not a regular file");

    // Without a queue file (a folder that cannot be written, say) the wait
    // still works; it is only not in turn.
    auto queuePath = file;
    queuePath += ".queue";
    int queue = openLockFile(queuePath);
    if (queue >= 0 && (::fstat(queue, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(queue);
        queue = -1;
    }

    // At once when nobody holds the lock or waits for it.
    int failure = queue >= 0 ? lock(queue, LOCK_EX | LOCK_NB) : 0;
    if (failure != 0 && failure != EWOULDBLOCK) {
        ::close(queue);
        queue = -1;
        failure = 0;
    }
    if (failure == 0) {
        failure = lock(fd, LOCK_EX | LOCK_NB);
        if (failure == 0) {
            if (queue >= 0) ::close(queue);
            return held;
        }
    }
    if (failure != EWOULDBLOCK) {
        if (queue >= 0) ::close(queue);
        throw FileError(file, std::strerror(failure));
    }
    if (patience.count() <= 0) {
        if (queue >= 0) ::close(queue);
        return std::nullopt;
    }

    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Holding the queue file's lock (already this caller's when it was
    // free above) while waiting for the lock itself puts whoever asks next
    // behind this wait. Let go either way: nothing of the wait outlasts it.
    bool tookLock = false;
    int waited = queue >= 0 ? queueBy(queue, fd, deadline, tookLock) : 0;
    if (waited == 0 && !tookLock) waited = lockBy(fd, deadline);
    if (queue >= 0) ::close(queue);
    if (waited == EWOULDBLOCK) return std::nullopt;
    if (waited != 0) throw FileError(file, std::strerror(waited));
    return held;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvel::files
