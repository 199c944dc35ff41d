#pragma once

#include <cstddef>
#include <deque>

#include "OrvelCore/Support/Executor.h"

namespace orvel::testing {

// Runs nothing until told: each queued job runs with its continuation when
// the test calls runNext() or runAll(), on the test's own thread.
class ManualExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override;
    void post(Work work) override;

    std::size_t pending() const { return queue_.size(); }
    // Runs the oldest queued job and its continuation; false when none.
    bool runNext() { return runOne(false); }
    // Runs the most recently queued job and its continuation, so a test can
    // let a later request finish before an earlier one.
    bool runNewest() { return runOne(true); }
    // Runs queued work, including work queued meanwhile, until none is left.
    void runAll();
    // Forgets the queued work without running it.
    void drop() { queue_.clear(); }

private:
    bool runOne(bool newest);

    struct Item {
        Work job;
        Work continuation;
    };
    std::deque<Item> queue_;
};

}  // namespace orvel::testing
