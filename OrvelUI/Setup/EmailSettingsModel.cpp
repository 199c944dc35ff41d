/*
 * Runs the Email pane: it holds the typed form, checks a login with the mail server, and keeps the
 * account, the password and the list of watched senders. Connecting, disconnecting and editing
 * senders each queue their work on one writer, so they run in the order they were pressed. The
 * work fills a shared result without touching the model, and a landing callback then updates the
 * state, journals the event and tells the host. Keyring reads started by loading travel
 * separately, and stamps keep an older answer from overwriting what a later connect or disconnect
 * established.
 */
#include "OrvelUI/Setup/EmailSettingsModel.h"

#include "OrvelUI/Support/KeyringQuestion.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

namespace {

// A sender the store will not take is said as such; any other error is the
// settings refusing the change.
std::string senderListFailure(const std::string& what, const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is found. A null pointer must not be
    // rethrown, so it skips to the general sentence below.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const UnwatchableSenderError& e) {
        return e.summary();
    } catch (...) {
    }
    return settingsNotKept(what, error);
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
      clock_(std::move(clock)),
      writer_(std::make_unique<SettingsWriter>(executor_)) {
    // Starts the form on the first known provider, so that list must hold at least one entry.
    mutate([](EmailSettingsState& s) { applyProvider(s, MailProvider::known().front()); });
}

// A provider without a host changes the label alone. If the owner typed a server with port 1993
// and then picks such a provider, both stay as typed.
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

// The host may leave either callback empty, so both are tested before each call here and in
// changed().
void EmailSettingsModel::record(const OrvelEvent& event) const {
    if (recordEvent_) recordEvent_(event);
}
void EmailSettingsModel::changed() const {
    if (onChange_) onChange_();
}
// A connect or disconnect that landed knows the answer: every keyring read
// begun before it is out of date.
void EmailSettingsModel::passwordKnown(EmailSettingsState& s, bool held) {
    // Dropping the reads already begun makes load()'s callback refuse their answers when they
    // arrive. Without it, a read started before a connect could land afterwards and report that no
    // password is held.
    keyringOrder_.dropBegun();
    keyringAnswered_ = true;
    s.hasPassword = held;
    s.isAskingKeyring = false;
}

// Shows the stored settings at once and lets the keyring's answer follow, because that answer
// arrives through a callback.
void EmailSettingsModel::load() {
    const auto account = store_.account();
    const auto senders = store_.senders();
    mutate([&](EmailSettingsState& s) {
        // With no stored account the form fields keep whatever they hold, so text typed before
        // this call is not wiped.
        if (account) {
            s.host = account->host;
            s.port = account->port;
            s.username = account->username;
            // Runs after the stored host and port are set: a matching provider that names a host
            // puts its own values over them, and one that names none leaves the stored ones
            // standing.
            applyProvider(s, MailProvider::matching(account->host));
            s.isConnected = true;
        }
        s.senders = senders;
        // Until the first answer lands the pane says it is asking; after
        // that the last answer stands until the next one lands.
        s.isAskingKeyring = !keyringAnswered_;
    });

    askKeyringHolds(*executor_, secrets_, SecretKey::emailPassword(), keyringOrder_,
                    [this, alive = alive_](ReadOrder::Stamp stamp, bool held) {
                        // The alive flag is tested first because the stamp check already reads a
                        // member of the model. The flag is shared with the callback, so it can be
                        // read even after the model is gone.
                        if (!*alive || !keyringOrder_.admit(stamp)) return;
                        keyringAnswered_ = true;
                        mutate([&](EmailSettingsState& s) {
                            s.hasPassword = held;
                            s.isAskingKeyring = false;
                        });
                    });
}

// Checks the login before keeping anything, then stores the password and last the account. The
// form is validated here first, so an incomplete one never reaches the writer.
void EmailSettingsModel::connect() {
    const auto host = trimmedWhitespace(state().host);
    const auto username = trimmedWhitespace(state().username);
    // Blanks around a pasted password are dropped, so " abcd " is checked and stored as "abcd".
    // The text in the form itself is not altered.
    const auto password = trimmedWhitespace(state().passwordEntry);
    if (host.empty() || username.empty() || password.empty()) {
        mutate([](EmailSettingsState& s) {
            s.outcome = EmailSettingsOutcome::failed("A server, a username, and an app-specific password are all needed.");
        });
        return;
    }
    // Set before the work is queued, so the status line says the server is being asked even while
    // earlier writes are still waiting.
    mutate([](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::of(EmailSettingsOutcome::Case::checking); });
    const EmailAccount account{host, state().port, username};

    // Carries the outcome from the work to the landing callback. Expected failures are recorded
    // here rather than thrown, because each needs its own sentence and its own decision about the
    // journal.
    struct Result {
        EmailSource::ConnectionCheck check = EmailSource::ConnectionCheck::accepted();
        std::optional<std::string> storeFailure;
        std::exception_ptr accountFailure;
        bool hasPassword = false;
    };
    auto result = std::make_shared<Result>();
    // Queued with the model's other settings writes, so a disconnect pressed
    // while the login is checked runs after it, never between the password
    // and the account being kept.
    writer_->write(
        [source = source_, secrets = secrets_, store = store_, account, password, result] mutable {
            result->check = source->verify(account, password);
            if (!result->check.isAccepted()) return;
            try {
                // A missing keyring is turned into an exception so it takes the same path as a
                // refusing one. The general handler below catches it, so the owner sees that
                // sentence and not this text.
                if (!secrets) throw std::runtime_error("no keyring");
                // Stored ahead of the account, so a keyring that refuses leaves the settings
                // without a mailbox that has no password.
                secrets->store(password, SecretKey::emailPassword());
            } catch (const SecretStoreError& e) {
                result->storeFailure = e.summary();
                return;
            } catch (...) {
                result->storeFailure = "The keyring refused to store the password.";
                return;
            }
            try {
                store.setAccount(account);
                result->hasPassword = true;
            } catch (...) {
                // The password is kept but the account could not be: take
                // the password back so nothing half-connected stays behind.
                result->accountFailure = std::current_exception();
                try {
                    // A failed removal is swallowed because the check that follows decides what is
                    // reported.
                    secrets->remove(SecretKey::emailPassword());
                } catch (...) {
                    // Whether it went is read back below, never assumed.
                }
                try {
                    result->hasPassword = secrets->contains(SecretKey::emailPassword());
                } catch (...) {
                    result->hasPassword = true;  // not known to be gone
                }
            }
        },
        [this, account, result] {
            const auto now = clock_->now();
            // The outcomes are tested in the order the work could stop: server, keyring, settings.
            // Each returns, so the connected state below is reached only when all three succeeded.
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
                // Only the outcome changes: the typed password stays in the form for another try,
                // and nothing is journaled.
                mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(*result->storeFailure); });
                return;
            }
            if (result->accountFailure) {
                const auto sentence = settingsNotKept("the mailbox " + account.username + " at " + account.host,
                                                      result->accountFailure);
                mutate([&](EmailSettingsState& s) {
                    // Uses what the keyring said after the password was taken back, so the state
                    // still shows a password held if the removal did not work.
                    passwordKnown(s, result->hasPassword);
                    s.outcome = EmailSettingsOutcome::failed("The server accepted the login, but " + sentence);
                });
                return;
            }
            mutate([&](EmailSettingsState& s) {
                passwordKnown(s, true);
                // The typed password is dropped from the state once the keyring holds it.
                s.passwordEntry.clear();
                s.isConnected = true;
                s.outcome = EmailSettingsOutcome::of(EmailSettingsOutcome::Case::saved);
            });
            record(settingsEvent(OrvelEventKind::userAction,
                                 "Connected the mailbox " + account.username + " at " + account.host +
                                     "; the server accepted the login. Read-only, and Orvel reads nothing until "
                                     "senders are named.",
                                 now, "email.account.connect", "IMAP", account.host, "connected"));
            changed();
        },
        [this, account](std::exception_ptr error) {
            // For an error the work did not record in its result, such as one thrown by verify,
            // which runs outside any try. It replaces the checking outcome, which would otherwise
            // stay on screen.
            const auto sentence = settingsNotKept("the mailbox " + account.username + " at " + account.host, error);
            mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(sentence); });
        });
}

// Clears the settings first and the password second. If the settings refuse, the exception leaves
// the work before the keyring is touched.
void EmailSettingsModel::disconnect() {
    struct Result {
        std::optional<std::string> removalFailure;
        bool stillHeld = false;
    };
    auto result = std::make_shared<Result>();
    writer_->write(
        [store = store_, secrets = secrets_, result] mutable {
            // The settings first, both keys or neither: a mailbox the
            // settings still name stays connected, with its password, and
            // nothing is journaled.
            changeSettingsTogether(*store.defaults(),
                                   {std::string(EmailWatchStore::accountKey), std::string(EmailWatchStore::sendersKey)},
                                   [&] {
                                       store.setAccount(std::nullopt);
                                       store.setSenders({});
                                   });
            try {
                // With no keyring there is nothing to remove, and the check below then reports
                // nothing held.
                if (secrets) secrets->remove(SecretKey::emailPassword());
            } catch (const SecretStoreError& e) {
                result->removalFailure = e.summary();
            } catch (const std::exception& e) {
                result->removalFailure = e.what();
            }
            // Presence is read again: a removal that did not happen is not reported.
            try {
                // This answer outranks the removal's own report. If remove() threw but contains()
                // now says false, the password counts as removed and the recorded failure is not
                // shown.
                result->stillHeld = secrets && secrets->contains(SecretKey::emailPassword());
            } catch (...) {
                // The settings no longer name the mailbox; whether the
                // keyring still holds its password is not known.
                result->stillHeld = true;
                // An earlier message from the removal itself is more exact, so it is not replaced.
                if (!result->removalFailure) result->removalFailure = "The keyring could not be read.";
            }
        },
        [this, result] {
            const bool stillHeld = result->stillHeld;
            mutate([&](EmailSettingsState& s) {
                // Ends the asking state and makes any keyring read still under way out of date.
                passwordKnown(s, stillHeld);
                s.senders.clear();
                s.isConnected = false;
                s.host.clear();
                s.username.clear();
                s.passwordEntry.clear();
                // With a recorded failure of "locked" the sentence ends "still in the keyring:
                // locked"; with none it ends in a full stop.
                s.outcome = stillHeld ? EmailSettingsOutcome::failed(
                                            "The mailbox was disconnected, but its password is still in the keyring" +
                                            (result->removalFailure ? ": " + *result->removalFailure : std::string(".")))
                                      : EmailSettingsOutcome::of(EmailSettingsOutcome::Case::removed);
                // Must follow the clearing of the host: it puts the selected provider's host and
                // port back, leaving the form ready for another mailbox. A provider without a host
                // leaves the host empty.
                applyProvider(s, s.provider);
            });
            // Journaled even when the password stayed, because the mailbox is disconnected and the
            // watch list cleared either way; the last argument tells the two apart.
            record(settingsEvent(
                OrvelEventKind::userAction,
                stillHeld ? "Disconnected the mailbox; its password could not be removed from the keyring. The watch "
                            "list was cleared."
                          : "Disconnected the mailbox and removed its password from the keyring. The watch list was "
                            "cleared.",
                clock_->now(), "email.account.disconnect", std::nullopt, std::nullopt,
                stillHeld ? "password kept" : "removed"));
            changed();
        },
        [this](std::exception_ptr error) {
            const auto sentence = settingsNotKept("Disconnecting the mailbox", error);
            // The connection, senders and password flag are left as they were, matching settings
            // that still name the mailbox.
            mutate([&](EmailSettingsState& s) { s.outcome = EmailSettingsOutcome::failed(sentence); });
        });
}

void EmailSettingsModel::addSender() {
    const auto entry = trimmedBlanks(state().senderEntry);
    if (entry.empty()) return;
    // Added to the list as stored when the write runs. A sender added again
    // once it is on the list is still the owner's change, journaled and
    // handed on; Add pressed again before an earlier press of it landed is
    // that same change, journaled once (unless the earlier one failed and
    // this one added it).
    const auto sender = EmailWatchStore::normalisedSender(entry);
    // Has to be read before the insert below, or every press would find its own mark and count as
    // repeated.
    const bool repeated = sendersInFlight_.contains(sender);
    sendersInFlight_.insert(sender);
    auto senders = std::make_shared<std::vector<std::string>>();
    // Found by comparing list lengths around the write: with 2 senders stored, a new one gives 3
    // and counts as added, while a duplicate that leaves the stored list at 2 does not.
    auto added = std::make_shared<bool>(false);
    writer_->write(
        [store = store_, entry, senders, added] mutable {
            auto next = store.senders();
            const auto before = next.size();
            next.push_back(entry);
            store.setSenders(next);
            *senders = store.senders();
            // A sender already on the list (a second press before the
            // first landed) is not added again.
            *added = senders->size() > before;
        },
        [this, entry, sender, repeated, senders, added] {
            // Both callbacks take the mark away first. One left behind would make a later press of
            // the same sender look repeated.
            landedSender(sender);
            mutate([&](EmailSettingsState& s) {
                s.senders = *senders;
                s.senderEntry.clear();
                // Only a failure is cleared. A login still being checked, or a saved connection,
                // keeps its outcome.
                if (s.outcome.kind == EmailSettingsOutcome::Case::failed) s.outcome = {};
            });
            // Two quick presses of a new sender journal once: the first adds it, the second is
            // repeated and adds nothing. A single press for a sender already listed is not
            // repeated, so it is journaled.
            if (repeated && !*added) return;
            record(settingsEvent(OrvelEventKind::userAction,
                                 "Orvel may now read mail from " + EmailWatchStore::normalisedSender(entry) +
                                     ". Subjects and senders only; never message bodies.",
                                 clock_->now(), "email.watch.add", std::nullopt, entry, "watching"));
            changed();
        },
        [this, entry, sender](std::exception_ptr error) {
            landedSender(sender);
            auto outcome =
                EmailSettingsOutcome::failed(senderListFailure("The sender " + EmailWatchStore::normalisedSender(entry), error));
            // Marks the failure as belonging to the sender list rather than the connection. The
            // typed sender is not cleared here, so it can be corrected.
            outcome.aboutSenders = true;
            mutate([&](EmailSettingsState& s) { s.outcome = outcome; });
        });
}

void EmailSettingsModel::landedSender(const std::string& sender) {
    // Erases through the iterator, which takes out one entry, and does nothing when the sender has
    // no mark.
    if (auto it = sendersInFlight_.find(sender); it != sendersInFlight_.end()) sendersInFlight_.erase(it);
}

// Matches the address exactly, so it must be given as it stands in the stored list. An address
// that is not there still results in a write and a journal entry.
void EmailSettingsModel::removeSender(const std::string& address) {
    auto senders = std::make_shared<std::vector<std::string>>();
    writer_->write(
        [store = store_, address, senders] mutable {
            auto next = store.senders();
            std::erase(next, address);
            store.setSenders(next);
            *senders = store.senders();
        },
        [this, address, senders] {
            mutate([&](EmailSettingsState& s) {
                // Shows the list as the store gave it back after the write, so the pane and the
                // settings agree.
                s.senders = *senders;
                if (s.outcome.kind == EmailSettingsOutcome::Case::failed) s.outcome = {};
            });
            record(settingsEvent(OrvelEventKind::userAction, "Orvel no longer reads mail from " + address + ".",
                                 clock_->now(), "email.watch.remove", std::nullopt, address, "stopped"));
            changed();
        },
        [this, address](std::exception_ptr error) {
            auto outcome = EmailSettingsOutcome::failed(senderListFailure("Removing the sender " + address, error));
            outcome.aboutSenders = true;
            mutate([&](EmailSettingsState& s) { s.outcome = outcome; });
        });
}

// The first condition that holds decides the line, so their order matters. Checking comes before
// the connected test because a first login is checked while no mailbox is connected yet.
std::string EmailSettingsModel::statusLine() const {
    const auto& s = state();
    if (s.outcome.kind == EmailSettingsOutcome::Case::checking)
        return "Asking the mail server whether it accepts this login…";
    if (!s.isConnected) return "No mailbox connected.";
    // Comes before the password test, since hasPassword means nothing until the keyring has
    // answered.
    if (s.isAskingKeyring) return "Connected; asking the keyring whether it holds the password…";
    if (!s.hasPassword) return "Connected, but Orvel has no password for it.";
    if (s.senders.empty()) return "Connected, and reading nothing — no senders named yet.";
    const auto n = s.senders.size();
    // A count of 1 reads "1 sender." and 3 reads "3 senders."; zero was answered above.
    return "Reading mail from " + std::to_string(n) + " sender" + (n == 1 ? "" : "s") + ".";
}

}  // namespace orvel
