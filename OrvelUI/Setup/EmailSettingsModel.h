#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OrvelConnectors/Mail/EmailSource.h"
#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "OrvelConnectors/Mail/MailProvider.h"
#include "OrvelCore/Support/Executor.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/ReadOrder.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

struct EmailSettingsOutcome {
    enum class Case { failed, idle, checking, saved, removed };
    Case kind = Case::idle;
    std::string message{};  // the sentence of `failed`
    bool aboutSenders = false;  // a refused change to the senders: said beside them

    static EmailSettingsOutcome failed(std::string m) { return {Case::failed, std::move(m)}; }
    static EmailSettingsOutcome of(Case c) { return {c, {}}; }

    friend bool operator==(const EmailSettingsOutcome&, const EmailSettingsOutcome&) = default;
};

struct EmailSettingsState {
    std::string host{};
    std::string username{};
    std::string passwordEntry{};
    std::string senderEntry{};
    MailProvider provider{};
    std::uint16_t port = 993;
    std::vector<std::string> senders{};
    bool hasPassword = false;  // read from the keyring on load, connect and disconnect only
    // The keyring has not yet answered whether it holds the password (its
    // first answer can wait while the session starts its service).
    bool isAskingKeyring = false;
    bool isConnected = false;
    EmailSettingsOutcome outcome{};

    bool isReading() const { return isConnected && hasPassword && !senders.empty(); }

    friend bool operator==(const EmailSettingsState&, const EmailSettingsState&) = default;
};

// The Email pane's model: one read-only IMAP mailbox and the senders it may
// be read for. A login is tried before anything is kept; the password goes
// to the keyring only, the account and senders to the watch store. The
// login, the keyring and the settings writes run off the screen thread, one
// after another, and the model shows a change once it has landed. Never
// throws.
class EmailSettingsModel final : public Observable<EmailSettingsState> {
public:
    EmailSettingsModel(std::shared_ptr<EmailSource> source, EmailWatchStore store, std::shared_ptr<SecretStore> secrets,
                       SettingsRecordEvent recordEvent, SettingsOnChange onChange, std::shared_ptr<Executor> executor,
                       std::shared_ptr<const Clock> clock);
    ~EmailSettingsModel() { *alive_ = false; }

    // ---- the form's fields ----
    void setHost(std::string host);
    void setUsername(std::string username);
    void setPasswordEntry(std::string password);
    void setSenderEntry(std::string sender);
    void setPort(std::uint16_t port);
    // The catalogue entry; fills in its server and port when it has one.
    void setProvider(const MailProvider& provider);

    // Reads the stored account and senders at once; whether the keyring
    // holds the password is asked off the screen thread and lands later.
    void load();
    void connect();
    void disconnect();
    void addSender();
    void removeSender(const std::string& address);

    // The header's status line.
    std::string statusLine() const;

private:
    static void applyProvider(EmailSettingsState& s, const MailProvider& provider);
    void record(const OrvelEvent& event) const;
    void changed() const;
    void passwordKnown(EmailSettingsState& s, bool held);
    void landedSender(const std::string& sender);

    std::shared_ptr<EmailSource> source_;
    EmailWatchStore store_;
    std::shared_ptr<SecretStore> secrets_;
    SettingsRecordEvent recordEvent_;
    SettingsOnChange onChange_;
    std::shared_ptr<Executor> executor_;
    std::shared_ptr<const Clock> clock_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::unique_ptr<SettingsWriter> writer_;
    ReadOrder keyringOrder_;  // of the keyring's answers
    bool keyringAnswered_ = false;
    std::multiset<std::string> sendersInFlight_;  // one per Add whose write has not landed
};

}  // namespace orvel
