/*
 * Runs the Slack settings pane: storing and removing the token, checking the connection, listing
 * conversations and saving what is watched and how it is classified. Slow work goes to the
 * executor or, for changes to settings, through writer_, and a landing callback then updates the
 * state with mutate. Conversation lists can arrive out of order, so each is stamped through
 * listOrder_ and shown only if admit accepts its stamp. Landed changes are journaled with record
 * where they are the owner's doing, and the host is told through changed. Work off the screen
 * thread uses captured copies and shared result holders instead of the model itself.
 */
#include "OrvelUI/Setup/SlackSettingsModel.h"

#include "OrvelConnectors/Slack/SlackError.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

namespace {

// Rethrows the stored error so that its type picks the wording: Orvel's own errors give their
// summary, other standard exceptions their what(). Anything else falls out of the empty handler to
// the fixed sentence at the end. The pointer must not be null, since rethrowing a null one is
// undefined.
std::string refreshFailure(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SlackError& e) {
        return e.summary();
    } catch (const OwnerFacingError& e) {
        return e.summary();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Orvel could not list the Slack conversations.";
}

// A missing store counts as holding no token. The lookup itself may throw when the keyring cannot
// answer, which loadWatchList catches.
bool holdsToken(const std::shared_ptr<SecretStore>& secrets) {
    return secrets && secrets->contains(SecretKey::slackUserToken());
}

}  // namespace

std::vector<SlackConversationWatch> SlackSettingsState::watched() const {
    std::vector<SlackConversationWatch> out;
    for (const auto& c : conversations)
        if (c.isWatched) out.push_back(c);
    return out;
}

// The writer is built from the member executor_, because the parameter has been moved from by
// then. Members are initialised in the order they are declared, so executor_ has to stay declared
// ahead of writer_.
SlackSettingsModel::SlackSettingsModel(std::shared_ptr<SlackSource> source, std::shared_ptr<SecretStore> secrets,
                                       SlackWatchStore store, SettingsRecordEvent recordEvent,
                                       SettingsOnChange onChange, std::shared_ptr<Executor> executor,
                                       std::shared_ptr<const Clock> clock)
    : source_(std::move(source)),
      secrets_(std::move(secrets)),
      store_(std::move(store)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      executor_(std::move(executor)),
      clock_(std::move(clock)),
      writer_(std::make_unique<SettingsWriter>(executor_)) {}

void SlackSettingsModel::record(const OrvelEvent& event) const {
    if (recordEvent_) recordEvent_(event);
}
void SlackSettingsModel::changed() const {
    if (onChange_) onChange_();
}

// Keeps the text exactly as typed; connect does the trimming.
void SlackSettingsModel::setTokenEntry(std::string token) {
    mutate([&](SlackSettingsState& s) { s.tokenEntry = std::move(token); });
}

// Fills the pane from what the source and the keyring hold, then decides whether Slack needs
// asking: a doubtful connection is verified again, and a connected one with no conversations is
// refreshed.
void SlackSettingsModel::load() {
    struct Read {
        SlackConnection connection = SlackConnection::notConfigured();
        bool hasToken = false;
        std::vector<SlackConversationWatch> conversations;
        ReadOrder::Stamp listStamp = 0;
    };
    auto read = std::make_shared<Read>();
    executor_->run(
        [source = source_, secrets = secrets_, read, stamper = listOrder_.stamper()] {
            read->connection = source->connection();
            read->hasToken = holdsToken(secrets);
            // Stamped right before the list is read, so that the stamp's place in the order
            // matches the age of the list.
            read->listStamp = stamper();
            read->conversations = source->conversations();
        },
        [this, alive = alive_, read] {
            // The flag is shared with this callback, so it can be tested even when the model is
            // gone. It must be checked before anything that touches `this`.
            if (!*alive) return;
            mutate([&](SlackSettingsState& s) {
                s.connection = read->connection;
                s.hasToken = read->hasToken;
            });
            const auto& c = read->connection;
            // The last check failed for a reason other than the token, and a token is present, so
            // the check is worth repeating. The list just read is not shown on this path; a
            // successful check fetches a new one through afterVerify.
            if (c.kind() == SlackConnection::Case::rejected && !c.isCredentialProblem() && read->hasToken) {
                verify();
                return;
            }
            // Skips a list older than one already shown, for example when a watch was saved while
            // this load was on its way.
            if (listOrder_.admit(read->listStamp))
                mutate([&](SlackSettingsState& s) { s.conversations = read->conversations; });
            // Connected with nothing listed, so the source is asked to fetch the conversations.
            if (c.isConnected() && read->conversations.empty()) refresh();
        });
}

// The lighter reload: it updates the list and the token's presence, leaves the connection and the
// outcome alone, and starts no check or refresh of its own.
void SlackSettingsModel::loadWatchList() {
    struct Read {
        std::vector<SlackConversationWatch> conversations;
        std::optional<bool> hasToken;  // none: the keyring could not say
        ReadOrder::Stamp stamp = 0;
    };
    auto read = std::make_shared<Read>();
    executor_->run(
        [source = source_, secrets = secrets_, read, stamper = listOrder_.stamper()] {
            read->stamp = stamper();
            read->conversations = source->conversations();
            try {
                read->hasToken = holdsToken(secrets);
            } catch (...) {
                // The keyring could not say; the token's presence stays as shown.
            }
        },
        [this, alive = alive_, read] {
            if (!*alive) return;
            // The stamp governs the list alone. The token's presence is taken over even when the
            // list is too old to show, provided the keyring gave an answer.
            const bool newest = listOrder_.admit(read->stamp);
            mutate([&](SlackSettingsState& s) {
                if (newest) s.conversations = std::move(read->conversations);
                if (read->hasToken) s.hasToken = *read->hasToken;
            });
        });
}

// Stores the typed token, then has the source connect with it, both in one queued write. An entry
// that is blank after trimming does nothing and leaves the current outcome standing.
void SlackSettingsModel::connect() {
    const auto token = trimmedWhitespace(state().tokenEntry);
    if (token.empty()) return;
    mutate([](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::of(SlackSettingsOutcome::Case::working); });
    struct Result {
        std::optional<std::string> storeFailure;
        SlackConnection connection = SlackConnection::notConfigured();
    };
    auto result = std::make_shared<Result>();
    // One landing serves both the normal and the error callback of the write, and tells the cases
    // apart by what the shared result holds.
    auto landed = [this, alive = alive_, result] {
        if (!*alive) return;
        // The token was not stored. The typed entry and the previous connection stay as they are,
        // so the owner can try again without pasting the token anew.
        if (result->storeFailure) {
            mutate([&](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::failed(*result->storeFailure); });
            return;
        }
        mutate([&](SlackSettingsState& s) {
            s.tokenEntry.clear();
            s.hasToken = true;
            s.connection = result->connection;
        });
        afterVerify(result->connection, true);
    };
    // Queued with the model's other settings writes, so a disconnect
    // pressed meanwhile runs after the token is stored, never beside it.
    writer_->write(
        [source = source_, secrets = secrets_, token, result] {
            try {
                // A missing keyring is raised as an error so that it takes the same way out as a
                // refused one: it ends in the catch-all below and its generic sentence, and the
                // connection is not attempted.
                if (!secrets) throw std::runtime_error("no keyring");
                secrets->store(token, SecretKey::slackUserToken());
            } catch (const SecretStoreError& e) {
                result->storeFailure = e.summary();
                return;
            } catch (...) {
                result->storeFailure = "The keyring refused to store the token.";
                return;
            }
            // Reached only once the token is stored; the failure branches above return before it.
            result->connection = source->connect();
        },
        landed, [landed](std::exception_ptr) { landed(); });
}

// Turns the result of a check into the pane's outcome. `journal` is true when the owner pressed
// connect and false for verify, so a repeated check changes the pane without adding a journal
// entry. In each case the host is told at the end; for a connected workspace that waits until the
// refresh has landed.
void SlackSettingsModel::afterVerify(const SlackConnection& connection, bool journal) {
    const auto now = clock_->now();
    switch (connection.kind()) {
        case SlackConnection::Case::connected: {
            const auto identity = *connection.identity();
            mutate([&](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::connected(identity.teamName); });
            if (journal)
                record(settingsEvent(OrvelEventKind::userAction,
                                     "Connected Slack as " + identity.userName + " in " + identity.teamName +
                                         ". Read-only, and Orvel reads nothing until you choose which conversations "
                                         "to watch.",
                                     now, "slack.connect", "Slack Web API", vendorDomain, "connected"));
            // The conversations are listed before the host hears of the change.
            refresh([this] { changed(); });
            return;
        }
        // The pane shows the reason alone, while the journal puts one of two openings before it,
        // depending on whether the token itself was the problem.
        case SlackConnection::Case::rejected:
            mutate([&](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::failed(connection.reason()); });
            // Only a token Slack turned away was refused; a check that never
            // reached Slack, or that Slack could not answer, left the token
            // unchecked, and the journal says so as the pane does.
            if (journal && connection.isCredentialProblem())
                record(settingsEvent(OrvelEventKind::failure, "Slack refused the token. " + connection.reason(), now,
                                     "slack.connect", std::nullopt, std::nullopt, "rejected"));
            else if (journal)
                record(settingsEvent(OrvelEventKind::failure,
                                     "Orvel could not check the Slack token. " + connection.reason(), now,
                                     "slack.connect", std::nullopt, std::nullopt, "not checked"));
            changed();
            return;
        // After a connect, having nothing configured is a failure worth showing. After a quiet
        // check it just means there is nothing to report, so the outcome returns to idle.
        case SlackConnection::Case::notConfigured:
            mutate([&](SlackSettingsState& s) {
                s.outcome = journal ? SlackSettingsOutcome::failed("The token did not reach the keyring.")
                                    : SlackSettingsOutcome::of(SlackSettingsOutcome::Case::idle);
            });
            changed();
            return;
    }
}

// Checks the stored token again without storing anything, so it runs on the executor and not in
// the writer's queue. Without a token it returns before the outcome turns to working.
void SlackSettingsModel::verify() {
    if (!state().hasToken) return;
    mutate([](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::of(SlackSettingsOutcome::Case::working); });
    auto connection = std::make_shared<SlackConnection>(SlackConnection::notConfigured());
    executor_->run([source = source_, connection] { *connection = source->connect(); },
                   [this, alive = alive_, connection] {
                       if (!*alive) return;
                       mutate([&](SlackSettingsState& s) { s.connection = *connection; });
                       afterVerify(*connection, false);
                   });
}

void SlackSettingsModel::refresh() { refresh(nullptr); }

// Fetches a new list from the source and shows it, or its failure, if nothing newer got there
// first. `then` runs in either case, and also when the result is dropped; afterVerify relies on
// this to tell the host about a new connection even if the listing failed. It does not run once
// the model is gone.
void SlackSettingsModel::refresh(std::function<void()> then) {
    // Stamped when asked for: a disconnect landing before the read runs
    // drops it, as it drops every read begun before it.
    const auto stamp = listOrder_.stamp();
    runForResult<std::vector<SlackConversationWatch>>(
        *executor_, [source = source_] { return source->refreshConversations(); },
        [this, alive = alive_, stamp, then = std::move(then)](Outcome<std::vector<SlackConversationWatch>> outcome) {
            if (!*alive) return;
            // A list, or its failure, asked for before a newer one showed or
            // before the workspace was forgotten says nothing now.
            if (!listOrder_.admit(stamp)) {
            } else if (outcome.succeeded()) {
                mutate([&](SlackSettingsState& s) { s.conversations = std::move(*outcome.value); });
            } else {
                // Replaces whatever outcome was showing, including a "connected" set just before
                // by afterVerify. The conversations already on screen stay.
                const auto sentence = refreshFailure(outcome.error);
                mutate([&](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::failed(sentence); });
            }
            if (then) then();
        });
}

// Forgets the workspace first and removes the token second, in one queued write. The two can fail
// separately: a workspace that could not be forgotten leaves the connection, list and token as
// shown, while a token that could not be removed still counts as disconnected, with a warning.
void SlackSettingsModel::disconnect() {
    mutate([](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::of(SlackSettingsOutcome::Case::working); });
    struct Result {
        std::exception_ptr notForgotten;
        std::optional<std::string> removalFailure;
        bool stillHeld = false;
    };
    auto result = std::make_shared<Result>();
    // Behind a connect still storing its token, never beside it.
    auto landed = [this, alive = alive_, result] {
        if (!*alive) return;
        // Nothing was given up, so just the outcome changes: no journal entry is made and the host
        // is not told.
        if (result->notForgotten) {
            const auto sentence = settingsNotKept("Disconnecting Slack", result->notForgotten);
            mutate([&](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::failed(sentence); });
            return;
        }
        const bool kept = result->stillHeld;
        // Must happen as the list is cleared. A refresh still on its way would otherwise be
        // admitted later and fill the pane with conversations of a workspace that has been
        // forgotten.
        listOrder_.dropBegun();  // a list read before the workspace was forgotten
        mutate([&](SlackSettingsState& s) {
            s.connection = SlackConnection::notConfigured();
            s.conversations.clear();
            // Follows what the keyring holds, not whether the removal complained. If the removal
            // threw but the token is gone, `kept` is false and the outcome is a plain disconnect;
            // if the token is still there, the pane keeps saying so and adds the reason when one
            // was caught.
            s.hasToken = kept;
            s.outcome = kept ? SlackSettingsOutcome::failed(
                                   "Slack was disconnected, but the token is still in the keyring" +
                                   (result->removalFailure ? ": " + *result->removalFailure : std::string(".")))
                             : SlackSettingsOutcome::of(SlackSettingsOutcome::Case::disconnected);
        });
        record(settingsEvent(OrvelEventKind::userAction,
                             kept ? "Disconnected Slack. The token could not be removed from the keyring; the "
                                    "watch list was cleared."
                                  : "Disconnected Slack. The token was removed from the keyring and the watch list "
                                    "was cleared.",
                             clock_->now(), "slack.disconnect", std::nullopt, std::nullopt,
                             kept ? "token kept" : "removed"));
        changed();
    };
    writer_->write(
        [source = source_, secrets = secrets_, result] {
            // The settings first: a workspace they still name stays
            // connected, with its token, and nothing is journaled.
            try {
                // Returning on failure here is what keeps the token in place for a workspace that
                // is still named in the settings.
                source->forgetWorkspace();
            } catch (...) {
                result->notForgotten = std::current_exception();
                return;
            }
            // A failed removal is noted and not passed on, because the workspace is already
            // forgotten by now and the landing still has to clear the pane.
            try {
                if (secrets) secrets->remove(SecretKey::slackUserToken());
            } catch (const SecretStoreError& e) {
                result->removalFailure = e.summary();
            } catch (const std::exception& e) {
                result->removalFailure = e.what();
            }
            // Presence is read again: a removal that did not happen is not reported.
            result->stillHeld = holdsToken(secrets);
        },
        landed, [landed, result](std::exception_ptr error) {
            if (!result->notForgotten) result->notForgotten = error;
            landed();
        });
}

// The common path for changes to one conversation. It saves the row, reads the list back and shows
// it, then calls `landed`, where the callers journal the change and tell the host. `what` names
// the change for the failure sentence. When saving fails `landed` is not called, so a change that
// was not kept is neither journaled nor announced.
void SlackSettingsModel::storeWatch(const SlackConversationWatch& next, std::string what,
                                    std::function<void()> landed) {
    auto list = std::make_shared<std::vector<SlackConversationWatch>>();
    auto stamp = std::make_shared<ReadOrder::Stamp>(0);
    writer_->write(
        [store = store_, source = source_, next, list, stamp, stamper = listOrder_.stamper()]() mutable {
            // Save, stamp, read, in this order: a list stamped before the save could lose to
            // another read that does not contain the change, and one read before it would show the
            // old row.
            store.set(next);
            *stamp = stamper();
            *list = source->conversations();
        },
        [this, list, stamp, landed = std::move(landed)] {
            if (listOrder_.admit(*stamp)) mutate([&](SlackSettingsState& s) { s.conversations = std::move(*list); });
            // A successful save clears an earlier failure from the pane. Other outcomes, such as
            // connected, are left standing.
            if (state().outcome.kind == SlackSettingsOutcome::Case::failed)
                mutate([](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::of(SlackSettingsOutcome::Case::idle); });
            landed();
        },
        [this, what = std::move(what), id = next.conversationID](std::exception_ptr error) {
            // Tagged with the conversation's ID, so the failure can be tied to the row it
            // concerns. The list is not touched and keeps showing the values from before the
            // attempt.
            auto outcome = SlackSettingsOutcome::failed(settingsNotKept(what, error));
            outcome.conversationID = id;
            mutate([&](SlackSettingsState& s) { s.outcome = outcome; });
        });
}

void SlackSettingsModel::setWatched(const SlackConversationWatch& shown, bool watched) {
    // A copy: the caller may pass a row of this model's own state, which the
    // write replaces.
    const SlackConversationWatch conversation = shown;
    // Nothing to do when the row already has this value, unless the row is a default. Setting a
    // default row to "not watched" when it is already unwatched is therefore still saved, which
    // records it as a choice.
    if (watched == conversation.isWatched && !conversation.isDefault) return;
    auto next = conversation;
    next.isWatched = watched;
    const auto& name = conversation.conversationName;
    // The journal entry and the notice to the host sit in the callback so that they follow a
    // successful save. Its own copy of the conversation supplies the name and office, as the row
    // on screen may have been replaced by then.
    storeWatch(next, (watched ? "The watch on " : "Ending the watch on ") + name, [this, conversation, watched] {
        const auto& name = conversation.conversationName;
        record(settingsEvent(
            OrvelEventKind::userAction,
            watched ? "Orvel is now watching " + name +
                          " in Slack. It will read recent messages there to find what is waiting on you."
                    : "Orvel stopped watching " + name + " in Slack. It no longer reads that conversation.",
            clock_->now(), watched ? "slack.watch.start" : "slack.watch.stop", "Slack Web API", std::nullopt, name,
            conversation.office));
        changed();
    });
}

// Sets office and sensitivity together in one saved row, leaving the watch as it was. A call that
// changes neither is ignored; a change in one of them is enough to save.
void SlackSettingsModel::classify(const SlackConversationWatch& shown, const Office& chosenOffice,
                                  Sensitivity sensitivity) {
    // Copies: either may be part of this model's own state, which the write
    // replaces.
    const SlackConversationWatch conversation = shown;
    const Office office = chosenOffice;
    if (office == conversation.office && sensitivity == conversation.sensitivity) return;
    auto next = conversation;
    next.office = office;
    next.sensitivity = sensitivity;
    storeWatch(next, "The classification of " + conversation.conversationName,
               [this, conversation, office, sensitivity] {
                   // Needs the row from before the change: its old sensitivity gives the closing
                   // words of the sentence and the left side of the "old → new" detail, while the
                   // office recorded is the new one.
                   record(settingsEvent(OrvelEventKind::userAction,
                                        "Classified " + conversation.conversationName + " as " + offices_.name(office) +
                                            " · " + sensitivityLabel(sensitivity) +
                                            classificationEnding(conversation.sensitivity, sensitivity,
                                                                 "Messages there"),
                                        clock_->now(), "slack.classify", std::nullopt, residencyLabel(sensitivity),
                                        std::string(rawValue(conversation.sensitivity)) + " → " +
                                            std::string(rawValue(sensitivity)),
                                        office));
                   changed();
               });
}

// Clears the message alone; the connection, the token's presence and the list stay as they are.
void SlackSettingsModel::dismissOutcome() {
    mutate([](SlackSettingsState& s) { s.outcome = SlackSettingsOutcome::of(SlackSettingsOutcome::Case::idle); });
}

}  // namespace orvel
