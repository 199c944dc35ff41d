/*
 * Holds queued work in one deque guarded by one mutex. run() and post() append at the back, take()
 * removes one item from either end, and runNext(), runNewest() and runAll() call what was removed
 * on the caller's own thread. The lock is released before the work is called, so a job can queue
 * more work without deadlock.
 */
#include "Support/ManualExecutor.h"

namespace orvel::testing {

void ManualExecutor::run(Work job, Work continuation) {
    std::lock_guard lock(mutex_);
    queue_.push_back({std::move(job), std::move(continuation)});
}

void ManualExecutor::post(Work work) {
    std::lock_guard lock(mutex_);
    // The null job marks posted work: runNext() and runNewest() skip it and call just the
    // continuation.
    queue_.push_back({nullptr, std::move(work)});
}

std::size_t ManualExecutor::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void ManualExecutor::drop() {
    std::lock_guard lock(mutex_);
    queue_.clear();
}

bool ManualExecutor::take(bool newest, Item& item) {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    if (newest) {
        item = std::move(queue_.back());
        queue_.pop_back();
    } else {
        item = std::move(queue_.front());
        queue_.pop_front();
    }
    return true;
}

bool ManualExecutor::runNext() {
    Item item;
    if (!take(false, item)) return false;
    // The item has already left the queue, so a job that throws is not run again and its
    // continuation is skipped.
    if (item.job) item.job();
    if (item.continuation) item.continuation();
    return true;
}

bool ManualExecutor::runNewest() {
    Item item;
    if (!take(true, item)) return false;
    if (item.job) item.job();
    if (item.continuation) item.continuation();
    return true;
}

void ManualExecutor::runAll() {
    while (runNext()) {
    }
}

}  // namespace orvel::testing
