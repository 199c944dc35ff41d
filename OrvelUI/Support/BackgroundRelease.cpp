#include "OrvelUI/Support/BackgroundRelease.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvel {

namespace {

// Set once the releaser is gone, at the process's end.
std::atomic<bool> releaserGone{false};

class Releaser {
public:
    Releaser() : thread_([this] { loop(); }) {}
    ~Releaser() {
        {
            std::lock_guard lock(mutex_);
            ending_ = true;
        }
        wake_.notify_one();
        thread_.join();
        releaserGone = true;
    }
    Releaser(const Releaser&) = delete;
    Releaser& operator=(const Releaser&) = delete;

    // False once the process is ending: the caller releases itself.
    bool hand(std::function<void()>& release) {
        {
            std::lock_guard lock(mutex_);
            if (ending_) return false;
            queue_.push_back(std::move(release));
        }
        wake_.notify_one();
        return true;
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
            if (queue_.empty()) return;  // ending, and nothing left to free
            auto next = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            try {
                next();
            } catch (...) {
                // A destructor that throws frees what it can; nothing is
                // waiting on the outcome.
            }
            next = nullptr;
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool ending_ = false;
    std::thread thread_;
};

}  // namespace

void releaseInBackground(std::function<void()> release) {
    if (!release) return;
    if (releaserGone) {
        release();
        return;
    }
    static Releaser releaser;
    if (!releaser.hand(release)) release();
}

}  // namespace orvel
