#pragma once

#include <memory>

#include "OrvelCore/Interruptions/RuleRepository.h"
#include "OrvelHost/Vault/SqliteDatabase.h"

namespace orvel {

// Standing rules in the Vault's record store, listed in the order each rule
// was first saved. Retired rules stay stored.
class SqliteRules : public RuleRepository {
public:
    explicit SqliteRules(std::shared_ptr<SqliteDatabase> database) : database_(std::move(database)) {}

    std::vector<Rule> rules(bool includingRetired) const override;
    std::optional<Rule> rule(const RuleID& id) const override;
    void save(const Rule& rule) override;
    void retire(const RuleID& id, Instant at) override;

private:
    std::shared_ptr<SqliteDatabase> database_;
};

}  // namespace orvel
