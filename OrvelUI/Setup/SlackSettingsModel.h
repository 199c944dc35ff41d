#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelConnectors/Slack/SlackWatchStore.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

struct SlackSettingsOutcome {
    enum class Case { idle, working, connected, failed, disconnected };
    Case kind = Case::idle;
    std::string text{};  // the team name of `connected`, the sentence of `failed`
    // The conversation a refused watch or classification was for: the pane
    // says it in that conversation's row.
    std::optional<std::string> conversationID{};

    static SlackSettingsOutcome of(Case c) { return {c, {}}; }
    static SlackSettingsOutcome connected(std::string team) { return {Case::connected, std::move(team)}; }
    static SlackSettingsOutcome failed(std::string m) { return {Case::failed, std::move(m)}; }

    friend bool operator==(const SlackSettingsOutcome&, const SlackSettingsOutcome&) = default;
};

struct SlackSettingsState {
    SlackConnection connection = SlackConnection::notConfigured();
    std::vector<SlackConversationWatch> conversations{};
    SlackSettingsOutcome outcome{};
    std::string tokenEntry{};
    // Whether the keyring holds the token: read on load, connect and
    // disconnect, never on a paint, so a locked keyring cannot stall a frame.
    bool hasToken = false;

    std::vector<SlackConversationWatch> watched() const;

    friend bool operator==(const SlackSettingsState&, const SlackSettingsState&) = default;
};

// The Slack pane's model: the user token, the workspace it opens, and the
// conversations Orvel watches with their office and sensitivity. Every
// call that reaches Slack or the keyring runs off the screen thread; the
// model journals the owner's changes and then calls `onChange`.
class SlackSettingsModel final : public Observable<SlackSettingsState> {
public:
    static constexpr const char* vendorDomain = "slack.com";

    SlackSettingsModel(std::shared_ptr<SlackSource> source, std::shared_ptr<SecretStore> secrets, SlackWatchStore store,
                       SettingsRecordEvent recordEvent, SettingsOnChange onChange, std::shared_ptr<Executor> executor,
                       std::shared_ptr<const Clock> clock);
    ~SlackSettingsModel() { *alive_ = false; }

    static const std::vector<std::string>& requiredScopes() { return SlackSource::requiredScopes(); }

    void setOffices(OfficeDirectory offices) { offices_ = std::move(offices); }
    void setTokenEntry(std::string token);

    void load();
    void loadWatchList();
    void connect();
    void verify();
    void refresh();
    void disconnect();
    void setWatched(const SlackConversationWatch& conversation, bool watched);
    void classify(const SlackConversationWatch& conversation, const Office& office, Sensitivity sensitivity);
    void dismissOutcome();

private:
    // Lists the conversations; `then` runs once the listing has landed or failed.
    void refresh(std::function<void()> then);
    void afterVerify(const SlackConnection& connection, bool journal);
    void record(const OrvelEvent& event) const;
    void changed() const;
    // Writes `next` off the screen thread; once it has landed, shows the
    // list as stored and runs `landed`. A refusal says `what` was not kept.
    void storeWatch(const SlackConversationWatch& next, std::string what, std::function<void()> landed);

    std::shared_ptr<SlackSource> source_;
    std::shared_ptr<SecretStore> secrets_;
    SlackWatchStore store_;
    SettingsRecordEvent recordEvent_;
    SettingsOnChange onChange_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    ReadOrder listOrder_;  // of the reads of the conversation list
    OfficeDirectory offices_ = OfficeDirectory::builtInsOnly();
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<SettingsWriter> writer_;
};

}  // namespace orvel
