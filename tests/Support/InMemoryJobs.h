#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "OrvelCore/Vocabulary/JobRepository.h"

namespace orvel::testing {

// The reference job store: the last saved version of each job, listed in
// the order each id was first saved. Thread-safe.
class InMemoryJobs : public JobRepository {
public:
    std::vector<AgentJob> jobs() override;
    std::optional<AgentJob> job(const AgentJobID& id) override;
    void save(const AgentJob& job) override;

private:
    std::mutex mutex_;
    std::vector<AgentJob> jobs_;
};

}  // namespace orvel::testing
