/*
 * Holds rules in a vector under one mutex and returns copies, so a caller's edits reach the store
 * only through save. Retiring stamps a time on the rule instead of removing it, which keeps it
 * available to lookups by id.
 */
#include "Support/InMemoryRules.h"

#include <algorithm>

namespace orvel::testing {

std::vector<Rule> InMemoryRules::rules(bool includingRetired) const {
    std::lock_guard lock(mutex_);
    if (includingRetired) return rules_;
    std::vector<Rule> active;
    std::copy_if(rules_.begin(), rules_.end(), std::back_inserter(active), [](const Rule& r) { return r.isActive(); });
    return active;
}

std::optional<Rule> InMemoryRules::rule(const RuleID& id) const {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(rules_.begin(), rules_.end(), [&](const Rule& r) { return r.id == id; });
    if (it == rules_.end()) return std::nullopt;
    return *it;
}

void InMemoryRules::save(const Rule& rule) {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(rules_.begin(), rules_.end(), [&](const Rule& r) { return r.id == rule.id; });
    if (it == rules_.end())
        rules_.push_back(rule);
    else
        *it = rule;
}

void InMemoryRules::retire(const RuleID& id, Instant at) {
    std::lock_guard lock(mutex_);
    // An unknown id changes nothing and raises no error; retiring a rule again overwrites the
    // earlier time.
    for (auto& rule : rules_)
        if (rule.id == id) rule.retiredAt = at;
}

}  // namespace orvel::testing
