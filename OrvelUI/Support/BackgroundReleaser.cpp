/*
 * Runs releases in order on one thread, with a mutex guarding the queue, the drained callback and
 * the ending flag. release() starts the thread on first need and queues the work, or runs it on
 * the spot when there is no thread. Callbacks run with the mutex free, so they may hand over
 * further releases.
 */
#include "OrvelUI/Support/BackgroundReleaser.h"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace orvel {

namespace {

void runQuietly(BackgroundReleaser::Release& release) {
    try {
        release();
    } catch (...) {
        // A destructor that throws frees what it can; nothing is waiting
        // on the outcome.
    }
    // Destroys what the callable captured here, while the mutex is still free, instead of when the
    // caller's variable goes.
    release = nullptr;
}

}  // namespace

struct BackgroundReleaser::Queue {
    StartThread start;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Release> waiting;
    std::function<void()> drained;
    bool ending = false;
    std::thread thread;  // not joinable until the first release starts it

    void loop() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return ending || !waiting.empty(); });
            if (waiting.empty()) return;  // ending, and nothing left to free
            auto next = std::move(waiting.front());
            waiting.pop_front();
            lock.unlock();
            runQuietly(next);
            lock.lock();
            if (waiting.empty() && drained) {
                // A copy, because whenDrained may replace the callback once the lock is let go.
                // Releases queued meanwhile are not missed: the wait tests the queue before
                // sleeping.
                auto after = drained;
                lock.unlock();
                runQuietly(after);
                lock.lock();
            }
        }
    }
};

BackgroundReleaser::BackgroundReleaser(StartThread start) : queue_(std::make_unique<Queue>()) {
    queue_->start = start ? std::move(start) : [](std::function<void()> loop) { return std::thread(std::move(loop)); };
}

BackgroundReleaser::~BackgroundReleaser() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->ending = true;
    }
    queue_->wake.notify_one();
    // The loop returns only once the queue is empty, so this waits for every queued release, and
    // the Queue outlives the thread that uses it by raw pointer.
    if (queue_->thread.joinable()) queue_->thread.join();
}

void BackgroundReleaser::whenDrained(std::function<void()> drained) {
    std::lock_guard lock(queue_->mutex);
    queue_->drained = std::move(drained);
}

void BackgroundReleaser::release(Release release) {
    if (!release) return;
    {
        std::lock_guard lock(queue_->mutex);
        bool running = queue_->thread.joinable();
        if (!running && !queue_->ending) {
            try {
                // The new loop needs the mutex held here, so it cannot look at the queue before
                // this release is in it.
                queue_->thread = queue_->start([queue = queue_.get()] { queue->loop(); });
                running = queue_->thread.joinable();
            } catch (...) {
                // No thread to be had now: freed here, and the next
                // release tries again.
            }
        }
        if (running && !queue_->ending) {
            queue_->waiting.push_back(std::move(release));
            queue_->wake.notify_one();
            return;
        }
    }
    runQuietly(release);
}

}  // namespace orvel
