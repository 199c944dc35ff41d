/*
 * Reads the held state through std::get_if, so asking for the identity, reason or flag of another
 * state yields none, an empty string or false, not an exception.
 */
#include "OrvelConnectors/Slack/SlackConnection.h"

namespace orvel {

std::optional<SlackIdentity> SlackConnection::identity() const {
    if (const auto* c = std::get_if<Connected>(&value_)) return c->identity;
    return std::nullopt;
}

std::string SlackConnection::reason() const {
    if (const auto* r = std::get_if<Rejected>(&value_)) return r->reason;
    return {};
}

bool SlackConnection::isCredentialProblem() const {
    const auto* r = std::get_if<Rejected>(&value_);
    return r && r->isCredentialProblem;
}

}  // namespace orvel
