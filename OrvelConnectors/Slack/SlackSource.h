#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "OrvelConnectors/Slack/SlackConnection.h"
#include "OrvelConnectors/Slack/SlackError.h"
#include "OrvelConnectors/Slack/SlackText.h"
#include "OrvelConnectors/Slack/SlackWatchStore.h"
#include "OrvelConnectors/Slack/SlackWireRecords.h"
#include "OrvelCore/Net/HttpTransport.h"
#include "OrvelCore/Records/SlackMessage.h"
#include "OrvelCore/Support/Clock.h"
#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"
#include "OrvelCore/Vocabulary/SourceHealthProviding.h"

namespace orvel {

// The read-only Slack connector. With the owner's user token it verifies who
// the owner is, lists the conversations the owner can see so some can be
// watched, reads the watched ones and hands back the messages waiting on the
// owner's reply. It calls only Web API methods that read: "auth.test",
// "users.conversations", "conversations.history" and "users.list", each a
// GET over the HTTP transport (https only; plain http to loopback alone).
//
// Thread-safe: its state is guarded by its own lock, never held during a
// request, so other calls may run while one waits on Slack.
class SlackSource : public SourceHealthProviding {
public:
    static constexpr const char* identityKey = "orvel.connectors.slackIdentity";
    // The most bytes of one reply read; Slack's pages are far smaller.
    static constexpr std::size_t maximumReplyBytes = 32 * 1024 * 1024;
    static constexpr int userPagesLimit = 8;

    // The user-token scopes the settings screen asks the owner to grant.
    static const std::vector<std::string>& requiredScopes();

    // Query items in the order they are sent.
    using Query = std::vector<std::pair<std::string, std::string>>;

    // `baseURL` is the Web API's address ("https://slack.com/api"); each
    // method name is appended to it as one path component.
    SlackSource(std::shared_ptr<SecretStore> secrets, SlackWatchStore watches, std::shared_ptr<HttpTransport> session,
                std::string baseURL, std::shared_ptr<SettingsStore> defaults,
                std::shared_ptr<const Clock> clock = SystemClock::shared());

    const ConnectorID& identifier() const { return identifier_; }
    const std::string& displayName() const { return displayName_; }

    // No request; never fails.
    SlackConnection connection() const;
    // Verifies the stored token and learns the identity. Never throws:
    // failures come back as `rejected`, and an identity verified earlier
    // survives a failed re-check.
    SlackConnection connect(std::stop_token stop = {});
    // Forgets the identity, the user names, the watched conversations and the
    // last read; the token stays in the secret store. Throws the settings
    // store's error when they could not be forgotten, and then forgets
    // nothing.
    void forgetWorkspace();
    // Lists the conversations (first 500) and merges them into the watch
    // store. Throws SlackError.
    std::vector<SlackConversationWatch> refreshConversations(std::stop_token stop = {});
    // The watch store's list; no request.
    std::vector<SlackConversationWatch> conversations() const;
    // Reads up to 60 messages since `since` of each watched conversation,
    // one conversation at a time, and gives those waiting on the owner's
    // reply, oldest first. An error on one conversation costs only that
    // one; a rate limit ends the pass with what was read. Throws SlackError.
    std::vector<SlackMessage> waitingOnYou(Instant since, Instant now, std::stop_token stop = {});
    SourceHealth health() override;

    // One Web API method: the decoded reply record, or a SlackError.
    template <class Record>
    Record call(const std::string& method, const Query& query, std::stop_token stop = {});
    // The error for an envelope's "error" and "needed".
    static SlackError apiError(const std::optional<std::string>& code, const std::optional<std::string>& needed);
    // Fills the user-name directory from "users.list" when it is empty, in
    // at most eight pages. Throws SlackError; pages read before stay.
    void loadUserNames(std::stop_token stop = {});
    // The failure the owner sees for a Slack error.
    OrvelFailure failure(const SlackError& error) const;

    // For tests and screens: the user-name directory as it stands.
    SlackUserNames userNames() const;

private:
    // The reply body of a successful envelope.
    std::string request(const std::string& method, const Query& query, std::stop_token stop);
    OrvelFailure conversationFailure(std::string summary, std::string recoveryAction, std::string preservedInput,
                                     Instant now) const;

    const ConnectorID identifier_{"slack"};
    const std::string displayName_{"Slack"};
    std::shared_ptr<SecretStore> secrets_;
    SlackWatchStore watches_;
    std::shared_ptr<HttpTransport> session_;
    std::string baseURL_;
    std::shared_ptr<SettingsStore> defaults_;
    std::shared_ptr<const Clock> clock_;

    mutable std::mutex mutex_;
    std::optional<SlackIdentity> cachedIdentity_;
    SlackUserNames userNames_;
    std::optional<Instant> lastFetch_;
    std::optional<OrvelFailure> lastFailure_;
};

}  // namespace orvel
