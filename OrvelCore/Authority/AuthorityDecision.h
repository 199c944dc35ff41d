#pragma once

#include <optional>
#include <string>
#include <variant>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/AuthorityTier.h"
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The policy engine's answer to one request.
class AuthorityDecision {
public:
    enum class Case { permitted, requiresConfirmation, denied };

    // The action may go ahead now under `policy` at `tier`.
    struct Permitted {
        AuthorityTier tier;
        AuthorityPolicyID policy;
        std::string reason;
        friend bool operator==(const Permitted&, const Permitted&) = default;
    };
    // The action may go ahead once a human confirms it through `channel`.
    struct RequiresConfirmation {
        AuthorityTier tier;
        AuthorityPolicyID policy;
        ConfirmationChannel channel;
        std::string reason;
        friend bool operator==(const RequiresConfirmation&, const RequiresConfirmation&) = default;
    };
    // The action may not go ahead; `escalation` says what would make it possible.
    struct Denied {
        std::string reason;
        std::optional<std::string> escalation;
        friend bool operator==(const Denied&, const Denied&) = default;
    };

    static AuthorityDecision permitted(AuthorityTier tier, AuthorityPolicyID policy, std::string reason) {
        return AuthorityDecision(Permitted{tier, std::move(policy), std::move(reason)});
    }
    static AuthorityDecision requiresConfirmation(AuthorityTier tier, AuthorityPolicyID policy,
                                                  ConfirmationChannel channel, std::string reason) {
        return AuthorityDecision(RequiresConfirmation{tier, std::move(policy), channel, std::move(reason)});
    }
    static AuthorityDecision denied(std::string reason, std::optional<std::string> escalation = std::nullopt) {
        return AuthorityDecision(Denied{std::move(reason), std::move(escalation)});
    }

    Case kind() const { return static_cast<Case>(value_.index()); }
    const Permitted* asPermitted() const { return std::get_if<Permitted>(&value_); }
    const RequiresConfirmation* asRequiresConfirmation() const { return std::get_if<RequiresConfirmation>(&value_); }
    const Denied* asDenied() const { return std::get_if<Denied>(&value_); }

    // None when denied.
    std::optional<AuthorityTier> tier() const;
    std::optional<AuthorityPolicyID> policy() const;
    const std::string& reason() const;
    bool isPermittedNow() const { return kind() == Case::permitted; }

    friend bool operator==(const AuthorityDecision&, const AuthorityDecision&) = default;

private:
    using Value = std::variant<Permitted, RequiresConfirmation, Denied>;
    explicit AuthorityDecision(Value value) : value_(std::move(value)) {}
    Value value_;
};

// {"permitted": {"tier", "policy", "reason"}},
// {"requiresConfirmation": {"tier", "policy", "channel", "reason"}},
// {"denied": {"reason", "escalation"?}}.
template <>
struct Codec<AuthorityDecision> {
    static Json encode(const AuthorityDecision& value);
    static AuthorityDecision decode(const Decoder& decoder);
};

}  // namespace orvel
