#pragma once

#include <memory>

#include "OrvelCore/Vocabulary/JobRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Agent jobs in the Vault's record store: the last saved version of each,
// listed in the order each job was first saved.
class SqliteJobs : public JobRepository {
public:
    explicit SqliteJobs(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::vector<AgentJob> jobs() override;
    std::optional<AgentJob> job(const AgentJobID& id) override;
    void save(const AgentJob& job) override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
