#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "OrvelConnectors/Mail/EmailAccount.h"
#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelConnectors/Mail/IMAPConnection.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelCore/Vocabulary/SourceHealthProviding.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// The mail connector: reads, read-only over IMAP, the headers of recent
// INBOX messages from the senders the owner watches. It never reads a body,
// never marks anything read and never sends mail; with no watched senders it
// opens no connection at all. Settings and the password are read afresh on
// every call.
//
// Thread-safe: `lastFetch` and `lastFailure` sit behind a lock that is never
// held while talking to the server, so two reads may overlap, each with a
// connection of its own; whichever ends last records its outcome.
class EmailSource : public SourceHealthProviding {
public:
    using Account = EmailAccount;

    // One message waiting for the owner: who wrote, about what, when.
    struct Waiting {
        // The account's user name, "#", the message's UID.
        std::string id{};
        std::string from{};
        std::string subject{};
        std::optional<Instant> received{};

        friend bool operator==(const Waiting&, const Waiting&) = default;
    };

    // The answer to checking an account before it is saved.
    class ConnectionCheck {
    public:
        static ConnectionCheck accepted() { return ConnectionCheck(std::nullopt); }
        static ConnectionCheck rejected(std::string reason, std::string recovery) {
            return ConnectionCheck(Rejection{std::move(reason), std::move(recovery)});
        }
        bool isAccepted() const { return !rejection_.has_value(); }
        // Empty when accepted.
        std::string reason() const { return rejection_ ? rejection_->reason : std::string(); }
        std::string recovery() const { return rejection_ ? rejection_->recovery : std::string(); }
        friend bool operator==(const ConnectionCheck&, const ConnectionCheck&) = default;

    private:
        struct Rejection {
            std::string reason;
            std::string recovery;
            friend bool operator==(const Rejection&, const Rejection&) = default;
        };
        explicit ConnectionCheck(std::optional<Rejection> rejection) : rejection_(std::move(rejection)) {}
        std::optional<Rejection> rejection_;
    };

    // `connection` is how every connection is made (its trust anchors and
    // deadline); the defaults trust the system and allow 20 seconds.
    EmailSource(std::shared_ptr<SecretStore> secrets, EmailWatchStore store, IMAPConnection::Options connection = {});

    const ConnectorID identifier{"imap.email"};
    const std::string displayName{"Email"};

    std::optional<Account> account() const;
    std::vector<std::string> watchedSenders() const;
    // An account is stored and the secret store holds a password (not read).
    bool isConfigured() const;
    // Configured, and at least one sender is watched.
    bool isReading() const;

    // Tries to log in with the account and password; stores nothing. Never
    // throws: every problem is a rejection with a reason and a recovery.
    ConnectionCheck verify(const Account& account, const std::string& password) const;

    // The INBOX messages from watched senders since the day of `since`
    // (UTC), newest first (undated ones last). `now` is recorded as the time
    // of the read or of its failure. Throws IMAPFailure.
    std::vector<Waiting> messages(Instant since, Instant now);

    SourceHealth health() override;

    std::optional<Instant> lastFetch() const;
    std::optional<OrvelFailure> lastFailure() const;

private:
    void recordFailure(OrvelFailure failure);

    std::shared_ptr<SecretStore> secrets_;
    EmailWatchStore store_;
    IMAPConnection::Options connection_;
    mutable std::mutex mutex_;
    std::optional<Instant> lastFetch_;
    std::optional<OrvelFailure> lastFailure_;
};

}  // namespace orvel
