#pragma once

// An executor for benchmarks of a screen model: it holds each job and its
// continuation, and `drain` runs them, the job as the worker would, untimed,
// and the continuation as screen-thread work, timed.
#include <chrono>
#include <deque>
#include <utility>

#include "OrvelCore/Support/Executor.h"

namespace orvel::bench {

class HeldExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override { held.emplace_back(std::move(job), std::move(continuation)); }
    void post(Work work) override { work(); }
    // Runs what is held (and what that adds); the continuations' seconds.
    double drain() {
        double screen = 0;
        while (!held.empty()) {
            auto [job, continuation] = std::move(held.front());
            held.pop_front();
            job();
            const auto start = std::chrono::steady_clock::now();
            continuation();
            screen += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return screen;
    }
    std::deque<std::pair<Work, Work>> held;
};

}  // namespace orvel::bench
