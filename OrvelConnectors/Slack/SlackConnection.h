#pragma once

#include <optional>
#include <string>
#include <variant>

#include "OrvelConnectors/Slack/SlackIdentity.h"

namespace orvel {

// The Slack connection as the settings screen shows it.
class SlackConnection {
public:
    enum class Case { notConfigured, connected, rejected };

    // No user token is stored.
    static SlackConnection notConfigured() { return SlackConnection(NotConfigured{}); }
    // The token was verified and belongs to this identity.
    static SlackConnection connected(SlackIdentity identity) { return SlackConnection(Connected{std::move(identity)}); }
    // The token was refused, is not verified yet, or the check failed.
    static SlackConnection rejected(std::string reason, bool isCredentialProblem) {
        return SlackConnection(Rejected{std::move(reason), isCredentialProblem});
    }

    Case kind() const { return static_cast<Case>(value_.index()); }
    // The identity of `connected`; none otherwise.
    std::optional<SlackIdentity> identity() const;
    bool isConnected() const { return kind() == Case::connected; }
    // The sentence and flag of `rejected`; empty and false otherwise.
    std::string reason() const;
    bool isCredentialProblem() const;

    friend bool operator==(const SlackConnection&, const SlackConnection&) = default;

private:
    struct NotConfigured {
        friend bool operator==(const NotConfigured&, const NotConfigured&) = default;
    };
    struct Connected {
        SlackIdentity identity;
        friend bool operator==(const Connected&, const Connected&) = default;
    };
    struct Rejected {
        std::string reason;
        bool isCredentialProblem;
        friend bool operator==(const Rejected&, const Rejected&) = default;
    };
    using Value = std::variant<NotConfigured, Connected, Rejected>;
    explicit SlackConnection(Value v) : value_(std::move(v)) {}
    Value value_;
};

}  // namespace orvel
