#include "OrvelHost/Support/FileLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <memory>
#include <mutex>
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

// A wait for the lock on a thread of its own, since flock cannot wait with a
// time limit. The caller stops waiting at its deadline; the wait itself goes
// on until the lock comes, and then lets it go at once.
struct Wait {
    std::mutex mutex;
    std::condition_variable settled;
    bool done = false;       // the waiting thread has finished
    bool abandoned = false;  // the caller stopped waiting
    int error = 0;
    int fd = -1;     // the lock file; the caller's once taken
    int queue = -1;  // the queue file, or -1 without one

    void run() {
        // Holding the queue file's lock until the lock itself comes puts
        // whoever asks next behind this wait.
        int failure = queue >= 0 ? lock(queue, LOCK_EX) : 0;
        if (failure == 0) failure = lock(fd, LOCK_EX);
        if (queue >= 0) ::close(queue);
        std::lock_guard guard(mutex);
        done = true;
        error = failure;
        if (abandoned) ::close(fd);
        settled.notify_all();
    }
};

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

    auto wait = std::make_shared<Wait>();
    wait->fd = fd;
    wait->queue = queue;
    try {
        std::thread([wait] { wait->run(); }).detach();
    } catch (...) {
        if (queue >= 0) ::close(queue);
        throw;
    }
    held.fd_ = -1;  // the wait owns the descriptor until it hands it back

    std::unique_lock guard(wait->mutex);
    if (!wait->settled.wait_for(guard, patience, [&] { return wait->done; })) {
        wait->abandoned = true;
        return std::nullopt;
    }
    if (wait->error != 0) {
        ::close(fd);
        throw FileError(file, std::strerror(wait->error));
    }
    return FileLock(fd);
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace orvel::files
