#pragma once

#include "OrvelCore/Support/Executor.h"

namespace orvel::testing {

// Runs each job and its continuation at once, on the caller's thread: for
// tests about what a model does with an outcome, not about when it comes.
class InlineExecutor final : public Executor {
public:
    void run(Work job, Work continuation) override {
        try {
            job();
        } catch (...) {
        }
        continuation();
    }
    void post(Work work) override { work(); }
};

}  // namespace orvel::testing
