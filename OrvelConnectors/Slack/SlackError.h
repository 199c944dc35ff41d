#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// What went wrong talking to Slack, with the owner-facing headline, the
// advice, and whether the owner must act on the token.
class SlackError : public OwnerFacingError {
public:
    enum class Case { notConfigured, wrongTokenType, credentialRejected, missingScope, rateLimited, transport, api };

    // The token prefixes Slack issues: user tokens and bot tokens.
    static constexpr const char* userTokenPrefix = "xoxp-";
    static constexpr const char* botTokenPrefix = "xoxb-";

    // No usable token is stored (none, empty, unreadable).
    static SlackError notConfigured();
    // A bot token where a user token is needed.
    static SlackError wrongTokenType();
    // Slack refused the token; the code it gave, or "not_checked".
    static SlackError credentialRejected(std::string code);
    // The token lacks a scope; the scope Slack named, or all required ones.
    static SlackError missingScope(std::string needed);
    // Slack asked to slow down, with the wait it gave in seconds.
    static SlackError rateLimited(std::optional<double> retryAfter);
    // The request failed or the reply was unusable; a sentence saying how.
    static SlackError transport(std::string detail);
    // Any other error code Slack gave ("unknown" when it gave none).
    static SlackError api(std::string code);

    Case kind() const noexcept { return case_; }
    // The code, scope or detail the error carries; empty for the cases without.
    const std::string& text() const noexcept { return text_; }
    const std::optional<double>& retryAfter() const noexcept { return retryAfter_; }

    std::string summary() const override;
    std::optional<std::string> recoveryAction() const override;
    // The advice as plain text (every case has one).
    std::string advice() const;
    bool isCredentialProblem() const noexcept;

    friend bool operator==(const SlackError& a, const SlackError& b) {
        return a.case_ == b.case_ && a.text_ == b.text_ && a.retryAfter_ == b.retryAfter_;
    }

private:
    SlackError(Case c, std::string text, std::optional<double> retryAfter);
    Case case_;
    std::string text_;
    std::optional<double> retryAfter_;
};

}  // namespace orvel
