#include "OrvelUI/Setup/EmailSettingsModel.h"

#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

namespace {

std::string describe(std::exception_ptr error, const std::string& fallback) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const OwnerFacingError& e) {
        return e.summary();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return fallback;
}

}  // namespace

EmailSettingsModel::EmailSettingsModel(std::shared_ptr<EmailSource> source, EmailWatchStore store,
                                       std::shared_ptr<SecretStore> secrets, SettingsRecordEvent recordEvent,
                                       SettingsOnChange onChange, std::shared_ptr<Executor> executor,
                                       std::shared_ptr<const Clock> clock)
    : source_(std::move(source)),
      store_(std::move(store)),
      secrets_(std::move(secrets)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      executor_(std::move(executor)),
      clock_(std::move(clock)) {
    mutate([](EmailSettingsState& s) { applyProvider(s, MailProvider::known().front()); });
}

void EmailSettingsModel::applyProvider(EmailSettingsState& s, const MailProvider& provider) {
    s.provider = provider;
    if (provider.host) {
        s.host = *provider.host;
        s.port = provider.port;
    }
}

void EmailSettingsModel::setHost(std::string host) { mutate([&](EmailSettingsState& s) { s.host = std::move(host); }); }
void EmailSettingsModel::setUsername(std::string username) {
    mutate([&](EmailSettingsState& s) { s.username = std::move(username); });
}
void EmailSettingsModel::setPasswordEntry(std::string password) {
    mutate([&](EmailSettingsState& s) { s.passwordEntry = std::move(password); });
}
void EmailSettingsModel::setSenderEntry(std::string sender) {
    mutate([&](EmailSettingsState& s) { s.senderEntry = std::move(sender); });
}
void EmailSettingsModel::setPort(std::uint16_t port) { mutate([&](EmailSettingsState& s) { s.port = port; }); }
void EmailSettingsModel::setProvider(const MailProvider& provider) {
    mutate([&](EmailSettingsState& s) { applyProvider(s, provider); });
}

void EmailSettingsModel::record(const OrvelEvent& event) const {
    if (recordEvent_) recordEvent_(event);
}
void EmailSettingsModel::changed() const {
    if (onChange_) onChange_();
}
bool EmailSettingsModel::readHasPassword() const {
    return secrets_ && secrets_->contains(SecretKey::emailPassword());
}

void EmailSettingsModel::load() {
    const auto account = store_.account();
    const auto senders = store_.senders();
    const bool hasPassword = readHasPassword();
    mutate([&](EmailSettingsState& s) {
        if (account) {
            s.host = account->host;
            s.port = account->port;
            s.username = account->username;
            applyProvider(s, MailProvider::matching(account->host));
            s.isConnected = true;
        }
        s.senders = senders;
        s.hasPassword = hasPassword;
    });
}

void EmailSettingsModel::connect() {
    const auto host = trimmedWhitespace(state().host);
    const auto username = trimmedWhitespace(state().username);
    const auto password = trimmedWhitespace(state().passwordEntry);
    if (host.empty() || username.empty() || password.empty()) {
        mutate([](EmailSettingsState& s) {
            s.outcome = EmailSettingsOutcome::failed("A server, a username, and an app-specific password are all needed.");
        });
        return;
    }
    mutate([](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::of(EmailSettingsOutcome::Case::checking); });
    const EmailAccount account{host, state().port, username};

    struct Result {
        EmailSource::ConnectionCheck check = EmailSource::ConnectionCheck::accepted();
        std::optional<std::string> storeFailure;
    };
    auto result = std::make_shared<Result>();
    executor_->run(
        [source = source_, secrets = secrets_, account, password, result] {
            result->check = source->verify(account, password);
            if (!result->check.isAccepted()) return;
            try {
                if (!secrets) throw std::runtime_error("no keyring");
                secrets->store(password, SecretKey::emailPassword());
            } catch (const SecretStoreError& e) {
                result->storeFailure = e.summary();
            } catch (...) {
                result->storeFailure = "The keyring refused to store the password.";
            }
        },
        [this, alive = alive_, account, result] {
            if (!*alive) return;
            const auto now = clock_->now();
            if (!result->check.isAccepted()) {
                mutate([&](EmailSettingsState& s) {
                    s.outcome = EmailSettingsOutcome::failed(result->check.reason() + " " + result->check.recovery());
                });
                record(settingsEvent(OrvelEventKind::failure,
                                     "The mail server refused the mailbox " + account.username + " at " +
                                         account.host + ". Nothing was stored.",
                                     now, "email.account.connect", "IMAP", account.host, "refused"));
                return;
            }
            if (result->storeFailure) {
                mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(*result->storeFailure); });
                return;
            }
            try {
                store_.setAccount(account);
            } catch (const std::exception&) {
                // The password is kept but the account could not be: take the
                // password back so nothing half-connected stays behind.
                try {
                    secrets_->remove(SecretKey::emailPassword());
                } catch (...) {
                    // Whether it went is read back below, never assumed.
                }
                mutate([&](EmailSettingsState& s) {
                    s.hasPassword = readHasPassword();
                    s.outcome = EmailSettingsOutcome::failed(
                        "The server accepted the login, but Orvel could not save the mailbox's settings.");
                });
                return;
            }
            mutate([&](EmailSettingsState& s) {
                s.passwordEntry.clear();
                s.hasPassword = true;
                s.isConnected = true;
                s.outcome = EmailSettingsOutcome::of(EmailSettingsOutcome::Case::saved);
            });
            record(settingsEvent(OrvelEventKind::userAction,
                                 "Connected the mailbox " + account.username + " at " + account.host +
                                     "; the server accepted the login. Read-only, and Orvel reads nothing until "
                                     "senders are named.",
                                 now, "email.account.connect", "IMAP", account.host, "connected"));
            changed();
        });
}

void EmailSettingsModel::disconnect() {
    // The settings first, both keys or neither: a mailbox the settings still
    // name stays connected, with its password, and nothing is journaled.
    try {
        const auto& defaults = store_.defaults();
        changeSettingsTogether(*defaults,
                               {std::string(EmailWatchStore::accountKey), std::string(EmailWatchStore::sendersKey)},
                               [&] {
                                   store_.setAccount(std::nullopt);
                                   store_.setSenders({});
                               });
    } catch (...) {
        const auto sentence = settingsNotKept("Disconnecting the mailbox", std::current_exception());
        mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(sentence); });
        return;
    }
    std::optional<std::string> removalFailure;
    try {
        if (secrets_) secrets_->remove(SecretKey::emailPassword());
    } catch (const SecretStoreError& e) {
        removalFailure = e.summary();
    } catch (const std::exception& e) {
        removalFailure = e.what();
    }
    // Presence is read again: a removal that did not happen is not reported.
    const bool stillHeld = readHasPassword();
    mutate([&](EmailSettingsState& s) {
        s.senders.clear();
        s.hasPassword = stillHeld;
        s.isConnected = false;
        s.host.clear();
        s.username.clear();
        s.passwordEntry.clear();
        s.outcome = stillHeld ? EmailSettingsOutcome::failed(
                                    "The mailbox was disconnected, but its password is still in the keyring" +
                                    (removalFailure ? ": " + *removalFailure : std::string(".")))
                              : EmailSettingsOutcome::of(EmailSettingsOutcome::Case::removed);
        applyProvider(s, s.provider);
    });
    record(settingsEvent(OrvelEventKind::userAction,
                         stillHeld ? "Disconnected the mailbox; its password could not be removed from the keyring. "
                                     "The watch list was cleared."
                                   : "Disconnected the mailbox and removed its password from the keyring. The watch "
                                     "list was cleared.",
                         clock_->now(), "email.account.disconnect", std::nullopt, std::nullopt,
                         stillHeld ? "password kept" : "removed"));
    changed();
}

void EmailSettingsModel::addSender() {
    const auto entry = trimmedBlanks(state().senderEntry);
    if (entry.empty()) return;
    auto next = state().senders;
    next.push_back(entry);
    try {
        store_.setSenders(next);
    } catch (...) {
        const auto sentence = describe(std::current_exception(), "Orvel could not save the sender list.");
        mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(sentence); });
        return;
    }
    const auto senders = store_.senders();
    mutate([&](EmailSettingsState& s) {
        s.senders = senders;
        s.senderEntry.clear();
    });
    record(settingsEvent(OrvelEventKind::userAction,
                         "Orvel may now read mail from " + EmailWatchStore::normalisedSender(entry) +
                             ". Subjects and senders only; never message bodies.",
                         clock_->now(), "email.watch.add", std::nullopt, entry, "watching"));
    changed();
}

void EmailSettingsModel::removeSender(const std::string& address) {
    auto next = state().senders;
    std::erase(next, address);
    try {
        store_.setSenders(next);
    } catch (...) {
        const auto sentence = describe(std::current_exception(), "Orvel could not save the sender list.");
        mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(sentence); });
        return;
    }
    const auto senders = store_.senders();
    mutate([&](EmailSettingsState& s) { s.senders = senders; });
    record(settingsEvent(OrvelEventKind::userAction, "Orvel no longer reads mail from " + address + ".", clock_->now(),
                         "email.watch.remove", std::nullopt, address, "stopped"));
    changed();
}

std::string EmailSettingsModel::statusLine() const {
    const auto& s = state();
    if (s.outcome.kind == EmailSettingsOutcome::Case::checking)
        return "Asking the mail server whether it accepts this login…";
    if (!s.isConnected) return "No mailbox connected.";
    if (!s.hasPassword) return "Connected, but Orvel has no password for it.";
    if (s.senders.empty()) return "Connected, and reading nothing — no senders named yet.";
    const auto n = s.senders.size();
    return "Reading mail from " + std::to_string(n) + " sender" + (n == 1 ? "" : "s") + ".";
}

}  // namespace orvel
