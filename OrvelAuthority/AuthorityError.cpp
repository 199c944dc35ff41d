/*
 * Builds the errors thrown when an action is not sanctioned. Each named factory supplies only the
 * details its case carries and goes through the one private constructor. That constructor composes
 * the owner-facing text once and hands it to the base class, and summary() later reads it back
 * through what().
 */
#include "OrvelAuthority/AuthorityError.h"

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::string summaryOf(AuthorityError::Case kind, const std::string& reason,
                      std::optional<ConfirmationChannel> channel) {
    switch (kind) {
        case AuthorityError::Case::denied:
        case AuthorityError::Case::confidenceTooLow: return reason;
        // Both confirmation factories always pass a channel, and the dereference below depends on
        // it. With the reason "Needs approval." and a channel displayed as "Phone", the text
        // becomes "Needs approval. Requires phone."
        case AuthorityError::Case::confirmationRequired:
        case AuthorityError::Case::confirmationInsufficient:
            return reason + " Requires " + text::lowercased(displayName(*channel)) + ".";
    }
    return reason;
}

}  // namespace

// The base class is initialised before the members, so summaryOf() still reads the full reason;
// only afterwards is it moved into reason_.
AuthorityError::AuthorityError(Case kind, std::string reason, std::optional<std::string> escalation,
                               std::optional<ConfirmationChannel> channel)
    : OwnerFacingError(summaryOf(kind, reason, channel)),
      kind_(kind),
      reason_(std::move(reason)),
      escalation_(std::move(escalation)),
      channel_(channel) {}

AuthorityError AuthorityError::denied(std::string reason, std::optional<std::string> escalation) {
    return AuthorityError(Case::denied, std::move(reason), std::move(escalation), std::nullopt);
}

AuthorityError AuthorityError::confirmationRequired(ConfirmationChannel channel, std::string reason) {
    return AuthorityError(Case::confirmationRequired, std::move(reason), std::nullopt, channel);
}

AuthorityError AuthorityError::confirmationInsufficient(ConfirmationChannel required, std::string reason) {
    return AuthorityError(Case::confirmationInsufficient, std::move(reason), std::nullopt, required);
}

AuthorityError AuthorityError::confidenceTooLow(std::string reason) {
    return AuthorityError(Case::confidenceTooLow, std::move(reason), std::nullopt, std::nullopt);
}

std::string AuthorityError::summary() const { return what(); }

}  // namespace orvel
