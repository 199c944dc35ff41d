#pragma once

#include <functional>
#include <memory>
#include <thread>

namespace orvel {

// A queue of releases run one after another on a thread of its own, started
// when the first is handed over. When no thread can be started (the system
// has none to give), a release runs at once on the caller's thread instead,
// and the next one tries again: nothing handed over is lost, and nothing is
// thrown at a caller that may be a destructor. A release that throws is
// let go of quietly wherever it runs. Going, it runs what is still queued.
class BackgroundReleaser {
public:
    using Release = std::function<void()>;
    // Starts a thread running `loop`, or throws as std::thread does.
    using StartThread = std::function<std::thread(std::function<void()> loop)>;

    explicit BackgroundReleaser(StartThread start = {});
    ~BackgroundReleaser();
    BackgroundReleaser(const BackgroundReleaser&) = delete;
    BackgroundReleaser& operator=(const BackgroundReleaser&) = delete;

    void release(Release release);
    // `drained` runs on the releasing thread each time it has freed all it
    // was handed, after the last of them (once per run of releases), from
    // then on; it replaces the one set before. Not run for a release freed
    // on its caller's thread.
    void whenDrained(std::function<void()> drained);

private:
    struct Queue;
    std::unique_ptr<Queue> queue_;
};

}  // namespace orvel
