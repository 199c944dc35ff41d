/*
 * Stores jobs in a vector searched by id under one mutex, and hands out copies, so callers can't
 * change stored jobs.
 */
#include "InMemoryJobs.h"

#include <algorithm>

namespace orvel::testing {

std::vector<AgentJob> InMemoryJobs::jobs() {
    std::lock_guard lock(mutex_);
    return jobs_;
}

std::optional<AgentJob> InMemoryJobs::job(const AgentJobID& id) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const AgentJob& j) { return j.id == id; });
    if (it == jobs_.end()) return std::nullopt;
    return *it;
}

void InMemoryJobs::save(const AgentJob& job) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(jobs_.begin(), jobs_.end(), [&](const AgentJob& j) { return j.id == job.id; });
    // A known id is overwritten in place, which keeps its position in the listing.
    if (it == jobs_.end())
        jobs_.push_back(job);
    else
        *it = job;
}

}  // namespace orvel::testing
