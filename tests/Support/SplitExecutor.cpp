/*
 * Keeps jobs and continuations in two queues that the test drains by hand, which lets it choose
 * the order in which results land. A job's continuation enters the second queue only once the job
 * has run.
 */
#include "Support/SplitExecutor.h"

#include <utility>

namespace orvel::testing {

void SplitExecutor::run(Work job, Work continuation) {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), std::move(continuation)});
}

void SplitExecutor::post(Work work) {
    std::lock_guard lock(mutex_);
    continuations_.push_back(std::move(work));
}

std::size_t SplitExecutor::pendingJobs() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}

std::size_t SplitExecutor::heldContinuations() const {
    std::lock_guard lock(mutex_);
    return continuations_.size();
}

bool SplitExecutor::runJob(std::size_t index) {
    Item item;
    {
        // The item is taken out under the lock but run after its release, because a job may call
        // run() or post(), which take the same mutex.
        std::lock_guard lock(mutex_);
        if (index >= jobs_.size()) return false;
        item = std::move(jobs_[index]);
        jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (item.job) item.job();
    std::lock_guard lock(mutex_);
    continuations_.push_back(std::move(item.continuation));
    return true;
}

bool SplitExecutor::runContinuation(std::size_t index) {
    Work work;
    {
        std::lock_guard lock(mutex_);
        if (index >= continuations_.size()) return false;
        work = std::move(continuations_[index]);
        continuations_.erase(continuations_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    if (work) work();
    return true;
}

bool SplitExecutor::runNewestContinuation() {
    std::size_t count = heldContinuations();
    return count > 0 && runContinuation(count - 1);
}

void SplitExecutor::runAllJobs() {
    while (runJob(0)) {
    }
}

void SplitExecutor::runAll() {
    // Jobs queued by one continuation run before the next continuation.
    for (;;) {
        runAllJobs();
        if (!runContinuation(0)) return;
    }
}

void SplitExecutor::runJobsThenContinuationsNewestFirst() {
    runAllJobs();
    // With A, B and C held, they run C, B, A; work posted meanwhile is the newest and runs next.
    while (runNewestContinuation()) {
    }
    // Picks up jobs that the continuations queued, and their continuations, oldest first.
    runAll();
}

}  // namespace orvel::testing
