#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "OrvelCore/Support/Executor.h"

namespace orvel::testing {

// Runs nothing until told: each queued job runs with its continuation when
// the test calls runNext() or runAll(), on the test's own thread. Work may
// be queued from any thread (a reader thread posting what it read).
class ManualExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override;
    void post(Work work) override;

    std::size_t pending() const;
    // Runs the oldest queued job and its continuation; false when none.
    bool runNext();
    // Runs the most recently queued job and its continuation, so a test can
    // let a later request finish before an earlier one.
    bool runNewest();
    // Runs queued work, including work queued meanwhile, until none is left.
    void runAll();
    // Forgets the queued work without running it.
    void drop();

private:
    struct Item {
        Work job;
        Work continuation;
    };
    bool take(bool newest, Item& item);

    mutable std::mutex mutex_;
    std::deque<Item> queue_;
};

}  // namespace orvel::testing
