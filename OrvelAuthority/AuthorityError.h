#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"

namespace orvel {

// Why an action may not go ahead; what sanctioning throws.
class AuthorityError : public OwnerFacingError {
public:
    enum class Case { denied, confirmationRequired, confirmationInsufficient, confidenceTooLow };

    static AuthorityError denied(std::string reason, std::optional<std::string> escalation = std::nullopt);
    static AuthorityError confirmationRequired(ConfirmationChannel channel, std::string reason);
    static AuthorityError confirmationInsufficient(ConfirmationChannel required, std::string reason);
    // For callers; the engine never raises it.
    static AuthorityError confidenceTooLow(std::string reason);

    Case kind() const noexcept { return kind_; }
    const std::string& reason() const noexcept { return reason_; }
    // Denied only.
    const std::optional<std::string>& escalation() const noexcept { return escalation_; }
    // The channel the decision asked for (confirmationRequired and
    // confirmationInsufficient only).
    std::optional<ConfirmationChannel> channel() const noexcept { return channel_; }

    // The reason; for a missing or insufficient confirmation followed by
    // " Requires <channel, lower case>.". Never the escalation.
    std::string summary() const override;

    friend bool operator==(const AuthorityError& a, const AuthorityError& b) {
        return a.kind_ == b.kind_ && a.reason_ == b.reason_ && a.escalation_ == b.escalation_ &&
               a.channel_ == b.channel_;
    }

private:
    AuthorityError(Case kind, std::string reason, std::optional<std::string> escalation,
                   std::optional<ConfirmationChannel> channel);

    Case kind_;
    std::string reason_;
    std::optional<std::string> escalation_;
    std::optional<ConfirmationChannel> channel_;
};

}  // namespace orvel
