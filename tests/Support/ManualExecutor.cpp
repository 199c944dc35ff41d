#include "Support/ManualExecutor.h"

namespace orvel::testing {

void ManualExecutor::run(Work job, Work continuation) { queue_.push_back({std::move(job), std::move(continuation)}); }

void ManualExecutor::post(Work work) { queue_.push_back({nullptr, std::move(work)}); }

bool ManualExecutor::runOne(bool newest) {
    if (queue_.empty()) return false;
    auto item = std::move(newest ? queue_.back() : queue_.front());
    if (newest)
        queue_.pop_back();
    else
        queue_.pop_front();
    if (item.job) item.job();
    if (item.continuation) item.continuation();
    return true;
}

void ManualExecutor::runAll() {
    while (runNext()) {
    }
}

}  // namespace orvel::testing
