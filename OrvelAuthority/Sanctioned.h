#pragma once

#include <optional>
#include <string>

#include "OrvelAuthority/HumanConfirmation.h"
#include "OrvelCore/Authority/AuthorityDecision.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/AuditDetails.h"

namespace orvel {

class PolicyEngine;

// The audit details of a caller's own entry about applying a sanctioned
// action; see Sanctioned::auditDetails.
AuditDetails sanctionedAuditDetails(const std::string& actionIdentifier, const AuthorityDecision& decision,
                                    const std::optional<HumanConfirmation>& confirmation,
                                    std::optional<std::string> toolOrModel, std::optional<std::string> destination,
                                    std::optional<std::string> result, std::optional<std::string> rollback);

// Proof that an action was sanctioned, and under what. Only the policy
// engine makes one; it never expires and is never evaluated again.
template <class A>
class Sanctioned {
public:
    const A& action() const { return action_; }
    // Permitted or requires confirmation, never denied.
    const AuthorityDecision& decision() const { return decision_; }
    Instant sanctionedAt() const { return sanctionedAt_; }
    const std::optional<HumanConfirmation>& confirmation() const { return confirmation_; }

    // For the caller's own journal entry about applying the action: the
    // action's identifier, the four texts as given, the decision's policy and
    // tier, and the confirmation's channel when there was one.
    AuditDetails auditDetails(std::optional<std::string> toolOrModel = std::nullopt,
                              std::optional<std::string> destination = std::nullopt,
                              std::optional<std::string> result = std::nullopt,
                              std::optional<std::string> rollback = std::nullopt) const {
        return sanctionedAuditDetails(action_.descriptor().identifier, decision_, confirmation_,
                                      std::move(toolOrModel), std::move(destination), std::move(result),
                                      std::move(rollback));
    }

private:
    friend class PolicyEngine;
    Sanctioned(A action, AuthorityDecision decision, Instant sanctionedAt,
               std::optional<HumanConfirmation> confirmation)
        : action_(std::move(action)),
          decision_(std::move(decision)),
          sanctionedAt_(sanctionedAt),
          confirmation_(std::move(confirmation)) {}

    A action_;
    AuthorityDecision decision_;
    Instant sanctionedAt_;
    std::optional<HumanConfirmation> confirmation_;
};

}  // namespace orvel
