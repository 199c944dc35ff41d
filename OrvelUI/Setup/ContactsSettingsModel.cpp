/*
 * Keeps the state behind the Contacts pane in step with the contacts source and the owner's folder
 * choice. Loading and asking for access both publish the source's availability and read cards only
 * when it is available. Changes the owner makes are followed by a journal event and then the
 * host's change callback, after the state already shows the result. Folder changes run through
 * callbacks that capture this model, so it must still be alive when they are called.
 */
#include "OrvelUI/Setup/ContactsSettingsModel.h"

#include "OrvelConnectors/Support/SourceFailures.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

ContactsSettingsModel::ContactsSettingsModel(std::shared_ptr<ContactsSource> source, SettingsRecordEvent recordEvent,
                                             SettingsOnChange onChange, std::shared_ptr<const Clock> clock)
    : source_(std::move(source)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      clock_(std::move(clock)) {}

// Ends with either a reading or an explanation in the state. An exception from the source stops
// here, so callers can carry on to their journal entry.
void ContactsSettingsModel::readCards() {
    try {
        auto reading = source_->cards(clock_->now());
        // What this reading passed over is the source's failure now.
        auto skipped = source_->lastSkipped();
        mutate([&](ContactsSettingsState& s) {
            s.reading = std::move(reading);
            s.skippedFiles = std::move(skipped);
            s.failure.reset();
        });
    } catch (const std::exception& e) {
        // A chosen folder that could not be listed is listed as such, with
        // what to do, rather than as a failure to read the cards.
        auto skipped = source_->lastSkipped();
        std::optional<std::string> failure;
        // After a failed reading just one of the two explanations is filled: the skipped list when
        // it names a chosen folder, otherwise the failure sentence with the list emptied.
        if (!sourcefailures::anyChosenFolder(skipped)) {
            skipped.clear();
            std::string description = e.what();
            // An error written for the owner supplies its own summary; the text of what() is used
            // only when there is none.
            if (const auto* owner = dynamic_cast<const OwnerFacingError*>(&e)) description = owner->summary();
            failure = "Orvel could not read your Contacts. " + description;
        }
        mutate([&](ContactsSettingsState& s) {
            // The earlier reading is dropped so old card counts do not stand beside a failure.
            s.reading.reset();
            s.skippedFiles = std::move(skipped);
            s.failure = std::move(failure);
        });
    }
}

void ContactsSettingsModel::load() {
    const auto availability = source_->availability();
    mutate([&](ContactsSettingsState& s) { s.availability = availability; });
    if (availability.isAvailable()) readCards();
}

// Compares the answer with the availability held before asking, because only a changed answer is
// read, journaled and handed on.
void ContactsSettingsModel::requestAccess() {
    const auto before = state().availability;
    std::optional<CapabilityAvailability> asked;
    try {
        asked = source_->requestAccess();
    } catch (...) {
        const auto sentence = settingsNotKept("Contacts access", std::current_exception());
        mutate([&](ContactsSettingsState& s) { s.settingsFailure = sentence; });
        // Leaves before availability is touched, so a choice that was not kept changes nothing but
        // the sentence shown.
        return;
    }
    const auto answer = *asked;
    mutate([&](ContactsSettingsState& s) {
        s.availability = answer;
        s.settingsFailure.reset();
    });
    // A second refusal after a first, or a grant while access is already granted, clears the old
    // failure above and stops here without another journal entry.
    if (answer == before) return;
    const bool granted = answer.isAvailable();
    // Cards are read before the callbacks run, so a host reacting to the change finds the new
    // reading in the state.
    if (granted) readCards();
    if (recordEvent_)
        recordEvent_(settingsEvent(
            OrvelEventKind::userAction,
            granted ? "Granted Orvel access to Contacts. It reads email addresses so it can tell when two records are "
                      "one person; it reads nothing else from a card and adds nobody to the directory."
                    : "Declined Orvel access to Contacts.",
            clock_->now(), std::string("contacts.access.") + (granted ? "grant" : "deny"), "Contacts", std::nullopt,
            granted ? "granted" : "denied"));
    if (onChange_) onChange_();
}

void ContactsSettingsModel::folderChoiceNotKept(const std::exception_ptr& error) {
    const auto sentence = settingsNotKept("The address-book folder you chose", error);
    mutate([&](ContactsSettingsState& s) { s.settingsFailure = sentence; });
}

FolderOffer ContactsSettingsModel::folderOffer() const { return orvel::folderOffer(state().availability, folderChoice_); }

void ContactsSettingsModel::chooseAnotherFolder() {
    // Checked again here rather than left to the pane, so a call made when the offer does not
    // stand does nothing.
    if (!folderOffer().chooseAnother) return;
    folderChoice_.chooseAnother(
        [this] {
            load();
            // load() leaves settingsFailure alone, so the sentence from an earlier failed change
            // has to be cleared separately.
            mutate([](ContactsSettingsState& s) { s.settingsFailure.reset(); });
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                           "Chose another address-book folder for Orvel to read.", clock_->now(),
                                           "contacts.access.change", std::nullopt, std::nullopt, "granted"));
            if (onChange_) onChange_();
        },
        [this](std::exception_ptr error) { folderChoiceNotKept(error); });
}

void ContactsSettingsModel::stopReading() {
    if (!folderOffer().stopReading) return;
    folderChoice_.forget(
        [this] {
            // The source is asked again after the folder is forgotten, so the pane shows its
            // present answer and not an assumed one.
            const auto availability = source_->availability();
            mutate([&](ContactsSettingsState& s) {
                s.availability = availability;
                s.reading.reset();
                s.failure.reset();
                s.skippedFiles.clear();
                s.settingsFailure.reset();
            });
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                           "Stopped Orvel reading the address-book folder.",
                                           clock_->now(), "contacts.access.stop", std::nullopt, std::nullopt,
                                           "stopped"));
            if (onChange_) onChange_();
        },
        [this](std::exception_ptr error) {
            // Only the sentence is set: the reading and availability stay, since the folder is
            // still in use.
            const auto sentence = settingsNotKept("Forgetting the address-book folder", error);
            mutate([&](ContactsSettingsState& s) { s.settingsFailure = sentence; });
        });
}

}  // namespace orvel
