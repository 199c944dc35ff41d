#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "OrvelCore/Interruptions/RuleRepository.h"

namespace orvel::testing {

// The reference rule store: every rule in memory, in the order first saved.
class InMemoryRules final : public RuleRepository {
public:
    InMemoryRules() = default;
    explicit InMemoryRules(std::vector<Rule> rules) : rules_(std::move(rules)) {}

    std::vector<Rule> rules(bool includingRetired = false) const override;
    std::optional<Rule> rule(const RuleID& id) const override;
    void save(const Rule& rule) override;
    void retire(const RuleID& id, Instant at) override;

private:
    mutable std::mutex mutex_;
    std::vector<Rule> rules_;
};

}  // namespace orvel::testing
