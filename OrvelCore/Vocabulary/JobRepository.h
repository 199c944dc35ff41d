#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Vocabulary/AgentJob.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Keeps the last saved version of each agent job. Implementations accept
// concurrent calls and may throw an error of their own choosing.
class JobRepository {
public:
    virtual ~JobRepository() = default;

    // Every stored job. The job board reads it every 2 seconds while shown.
    virtual std::vector<AgentJob> jobs() = 0;
    // The stored job with this id, if any.
    virtual std::optional<AgentJob> job(const AgentJobID& id) = 0;
    // Stores the job, replacing the stored job with the same id.
    virtual void save(const AgentJob& job) = 0;
};

}  // namespace orvel
