/*
 * Assembles the audit details behind Sanctioned::auditDetails, as an ordinary function outside the
 * template because nothing in it depends on the action's type.
 */
#include "OrvelAuthority/Sanctioned.h"

namespace orvel {

AuditDetails sanctionedAuditDetails(const std::string& actionIdentifier, const AuthorityDecision& decision,
                                    const std::optional<HumanConfirmation>& confirmation,
                                    std::optional<std::string> toolOrModel, std::optional<std::string> destination,
                                    std::optional<std::string> result, std::optional<std::string> rollback) {
    AuditDetails audit;
    audit.action = actionIdentifier;
    audit.toolOrModel = std::move(toolOrModel);
    audit.destination = std::move(destination);
    // Policy and tier come from the stored decision, not from the caller, so the entry names the
    // authority the action was sanctioned under.
    audit.policy = decision.policy();
    audit.authorityTier = decision.tier();
    if (confirmation) audit.confirmedVia = confirmation->channel;
    audit.result = std::move(result);
    audit.rollback = std::move(rollback);
    return audit;
}

}  // namespace orvel
