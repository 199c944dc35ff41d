#include "Support/ManualExecutor.h"

namespace orvel::testing {

void ManualExecutor::run(Work job, Work continuation) { queue_.push_back({std::move(job), std::move(continuation)}); }

void ManualExecutor::post(Work work) { queue_.push_back({nullptr, std::move(work)}); }

bool ManualExecutor::runNext() {
    if (queue_.empty()) return false;
    auto item = std::move(queue_.front());
    queue_.pop_front();
    if (item.job) item.job();
    if (item.continuation) item.continuation();
    return true;
}

bool ManualExecutor::runNewest() {
    if (queue_.empty()) return false;
    auto item = std::move(queue_.back());
    queue_.pop_back();
    if (item.job) item.job();
    if (item.continuation) item.continuation();
    return true;
}

void ManualExecutor::runAll() {
    while (runNext()) {
    }
}

}  // namespace orvel::testing
