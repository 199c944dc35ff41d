#pragma once

#include <memory>
#include <shared_mutex>
#include <vector>

#include "OrvelAuthority/AuthorityEvaluating.h"

namespace orvel {

// Decides whether an action may go ahead, under the owner's standing
// policies. A few refusals are fixed and no policy lifts them; when no policy
// matches, the implied observe-only policy answers, so every request gets a
// decision. Thread-safe: the policy list is guarded by the engine's own lock.
class PolicyEngine final : public AuthorityEvaluating {
public:
    explicit PolicyEngine(std::vector<AuthorityPolicy> policies);

    std::vector<AuthorityPolicy> activePolicies() const override;
    // Takes effect for the next evaluation, never in the middle of one.
    void replacePolicies(std::vector<AuthorityPolicy> policies);
    AuthorityDecision evaluate(const AuthorityRequest& request) const override;

    // The floor that answers when no policy grants an action.
    static const AuthorityPolicy& impliedObservePolicy();

private:
    mutable std::shared_mutex mutex_;
    std::vector<AuthorityPolicy> policies_;
};

}  // namespace orvel
