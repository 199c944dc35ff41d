#pragma once

#include <optional>
#include <vector>

#include "OrvelCore/Interruptions/Rule.h"
#include "OrvelCore/Support/Instant.h"

namespace orvel {

// The store of standing rules. Thread-safe; every operation may throw, and
// the caller reports the error.
class RuleRepository {
public:
    virtual ~RuleRepository() = default;

    // The stored rules, in no particular order. Without retired rules the
    // list holds every active rule (retired ones may be present as well:
    // readers apply isActive themselves); with them it holds every rule.
    virtual std::vector<Rule> rules(bool includingRetired = false) const = 0;
    // The stored rule with that identifier, retired or not.
    virtual std::optional<Rule> rule(const RuleID& id) const = 0;
    // Stores the rule, replacing a stored rule with the same identifier.
    virtual void save(const Rule& rule) = 0;
    // Stamps the retirement time on the stored rule and keeps it stored.
    // An unknown identifier changes nothing.
    virtual void retire(const RuleID& id, Instant at) = 0;
};

}  // namespace orvel
