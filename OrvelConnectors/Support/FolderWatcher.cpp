/*
 * Watches folders and their direct sub-folders through inotify and reports changes by a callback.
 * The constructor sets up the watches and then starts one thread, which sleeps in poll on two
 * descriptors: inotify for changes and an eventfd that the destructor writes to end it. The
 * callback runs on that thread.
 */
#include "OrvelConnectors/Support/FolderWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

namespace {
constexpr std::uint32_t kEvents = IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
}

FolderWatcher::FolderWatcher(const std::vector<std::filesystem::path>& folders, std::function<void()> onChange)
    : onChange_(std::move(onChange)) {
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (inotify_ < 0 || wake_ < 0) {
        // The reason is taken before the closes, which may overwrite errno.
        const std::string reason = std::strerror(errno);
        if (inotify_ >= 0) ::close(inotify_);
        if (wake_ >= 0) ::close(wake_);
        throw OrvelError("Orvel cannot watch folders for changes: " + reason);
    }
    for (const auto& folder : folders) {
        // Watched before it is listed, so a sub-folder created in between still raises an event.
        watch(folder, true);
        std::error_code ec;
        for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (it->is_directory(ec)) watch(it->path(), false);
    }
    // Started last: the top-level table is filled by now and the thread only reads it, so it needs
    // no lock.
    thread_ = std::thread([this] { run(); });
}

// Joins before closing, so the thread never polls a closed descriptor. It must not run inside the
// callback, since a thread cannot join itself.
FolderWatcher::~FolderWatcher() {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_, &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    ::close(inotify_);
    ::close(wake_);
}

void FolderWatcher::watch(const std::filesystem::path& folder, bool topLevel) {
    const int wd = ::inotify_add_watch(inotify_, folder.c_str(), kEvents | IN_ONLYDIR);
    if (wd >= 0 && topLevel) topLevel_.emplace(wd, folder);
}

void FolderWatcher::run() {
    std::array<pollfd, 2> fds{pollfd{inotify_, POLLIN, 0}, pollfd{wake_, POLLIN, 0}};
    alignas(inotify_event) std::array<char, 16 * 1024> buffer{};
    while (true) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        bool changed = false;
        // Drains the queue until the non-blocking read has nothing left, so a burst of events
        // gives one callback.
        while (true) {
            const auto n = ::read(inotify_, buffer.data(), buffer.size());
            if (n <= 0) break;
            for (ssize_t offset = 0; offset < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
                // Records vary in length: the 16-byte header is followed by `len` bytes of padded
                // name, so a `len` of 16 advances by 32.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                changed = true;
                // A new sub-folder of a watched folder is watched too.
                auto top = topLevel_.find(event->wd);
                // Only top-level folders pass this test, so with "/p" chosen a new "/p/a" is
                // watched but "/p/a/b" is not.
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)) && event->len &&
                    top != topLevel_.end())
                    watch(top->second / event->name, false);
            }
        }
        if (changed && onChange_) onChange_();
    }
}

}  // namespace orvel
