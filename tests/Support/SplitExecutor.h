#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "OrvelCore/Support/Executor.h"

namespace orvel::testing {

// Runs a job and its continuation at separate moments, as the app's pool
// can: a job may finish while its continuation waits behind other work on
// the screen thread, and two continuations may land in either order.
//
//   runJob(i)            runs the i-th queued job (0 = oldest); its
//                        continuation is held, not run
//   runContinuation(i)   runs the i-th held continuation (0 = oldest held)
//   runJobsThenContinuationsNewestFirst()
//                        every job in order, then every held continuation,
//                        newest first: the order a stale result lands last
//
// Posted work is held like a continuation. Everything runs on the test's
// own thread; work may be queued from any thread.
class SplitExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override;
    void post(Work work) override;

    std::size_t pendingJobs() const;
    std::size_t heldContinuations() const;

    // False when there is no such job.
    bool runJob(std::size_t index = 0);
    // False when there is no such continuation.
    bool runContinuation(std::size_t index = 0);
    bool runNewestContinuation();
    // Runs every queued job (and those they queue), holding continuations.
    void runAllJobs();
    // Runs held continuations oldest first until none is held (work they
    // queue is run too: jobs first, then continuations).
    void runAll();
    void runJobsThenContinuationsNewestFirst();

private:
    struct Item {
        Work job;
        Work continuation;
    };

    mutable std::mutex mutex_;
    std::deque<Item> jobs_;
    std::deque<Work> continuations_;
};

}  // namespace orvel::testing
