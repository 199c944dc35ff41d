/*
 * Turns a Slack failure into an error value that carries a case, an optional text and an optional
 * wait, and derives all wording from those three. The named factories feed one private
 * constructor, which hands the headline to the base class. The headline and the advice are each
 * chosen by a switch over the case, so a new case needs a branch in both, and a decision in
 * isCredentialProblem.
 */
#include "OrvelConnectors/Slack/SlackError.h"

#include <cmath>

namespace orvel {
namespace {

// A free function over plain values, so the constructor can call it before any member exists and
// summary() can later rebuild the same sentence from the stored ones.
std::string summaryOf(SlackError::Case c, const std::string& text) {
    using Case = SlackError::Case;
    switch (c) {
        case Case::notConfigured: return "Orvel has no Slack token.";
        case Case::wrongTokenType:
            return std::string("That is a bot token (") + SlackError::botTokenPrefix + "). Orvel needs a user token (" +
                   SlackError::userTokenPrefix + ").";
        case Case::credentialRejected: return "Slack rejected the token (" + text + ").";
        case Case::missingScope: return "The Slack token is missing the " + text + " permission.";
        case Case::rateLimited: return "Slack is rate-limiting Orvel.";
        case Case::transport: return "Orvel could not reach Slack: " + text;
        case Case::api: return "Slack returned an error: " + text;
    }
    // Reached only if the value matches no enumerator; with no default label, compilers can warn
    // when a new case is left out.
    return {};
}

// Whole seconds, the fraction dropped; none when the wait has no such form.
std::optional<long long> wholeSeconds(double seconds) {
    // Infinity and NaN have no integer form, so they are turned away before the cast.
    if (!std::isfinite(seconds)) return std::nullopt;
    const double whole = std::trunc(seconds);
    // Converting a double outside the range of long long is undefined behaviour. The bound sits
    // just inside the type's limit of about 9.22e18; a wait of 30.7 passes and becomes 30.
    if (whole < -9.2e18 || whole > 9.2e18) return std::nullopt;
    return static_cast<long long>(whole);
}

}  // namespace

// The base class is initialised first, so summaryOf reads the text before it is moved into text_.
SlackError::SlackError(Case c, std::string text, std::optional<double> retryAfter)
    : OwnerFacingError(summaryOf(c, text)), case_(c), text_(std::move(text)), retryAfter_(retryAfter) {}

SlackError SlackError::notConfigured() { return SlackError(Case::notConfigured, {}, std::nullopt); }
SlackError SlackError::wrongTokenType() { return SlackError(Case::wrongTokenType, {}, std::nullopt); }
SlackError SlackError::credentialRejected(std::string code) {
    return SlackError(Case::credentialRejected, std::move(code), std::nullopt);
}
SlackError SlackError::missingScope(std::string needed) {
    return SlackError(Case::missingScope, std::move(needed), std::nullopt);
}
SlackError SlackError::rateLimited(std::optional<double> retryAfter) {
    return SlackError(Case::rateLimited, {}, retryAfter);
}
SlackError SlackError::transport(std::string detail) {
    return SlackError(Case::transport, std::move(detail), std::nullopt);
}
SlackError SlackError::api(std::string code) { return SlackError(Case::api, std::move(code), std::nullopt); }

std::string SlackError::summary() const { return summaryOf(case_, text_); }

std::optional<std::string> SlackError::recoveryAction() const { return advice(); }

std::string SlackError::advice() const {
    switch (case_) {
        case Case::notConfigured: return "Add a Slack user token in Settings › Slack.";
        case Case::wrongTokenType:
            return "On the OAuth & Permissions page, the scopes go under **User Token Scopes**, not Bot Token Scopes — "
                   "then reinstall and copy the token labelled \"User OAuth Token\". A bot cannot see your direct "
                   "messages at all, which is most of what Orvel is looking for.";
        case Case::credentialRejected:
            return "The token is no longer valid. Create a new one and paste it into Settings › Slack.";
        case Case::missingScope:
            return "Add the " + text_ + " scope to your Slack app, reinstall it, and paste the new token in.";
        case Case::rateLimited:
            // A wait that is absent or that wholeSeconds turns down falls through to the general
            // advice below.
            if (retryAfter_)
                if (const auto wait = wholeSeconds(*retryAfter_))
                    return "Slack asked Orvel to wait " + std::to_string(*wait) +
                           " seconds. It will retry on the next refresh.";
            return "Orvel will retry on the next refresh. Watching fewer conversations reduces this.";
        case Case::transport: return "Check the network connection. Orvel will retry on the next refresh.";
        case Case::api:
            return "Slack said \"" + text_ + "\". If it persists, check the app's scopes and channel membership.";
    }
    return {};
}

// True for the cases the owner must fix at the token; rate limits, transport trouble and other API
// codes are false, because a new token is not their remedy.
bool SlackError::isCredentialProblem() const noexcept {
    return case_ == Case::notConfigured || case_ == Case::wrongTokenType || case_ == Case::credentialRejected ||
           case_ == Case::missingScope;
}

}  // namespace orvel
