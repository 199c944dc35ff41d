/*
 * Turns what a photo source reports into the pane's state, and the owner's changes into journal
 * entries. load() and requestAccess() first store whether photos may be read, and go on to count
 * today only when they may. The folder changes go out through folderChoice_, and the outcome comes
 * back in one of two callbacks. A change that is kept updates the state, then goes to the journal,
 * then calls onChange_, so a listener finds the state already up to date; one that is not kept
 * only sets failure.
 */
#include "OrvelUI/Setup/PhotoSettingsModel.h"

#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

std::vector<PhotoStatCell> photoStatCells(const PhotoSource::DayInPictures& day) {
    // front() and back() need a non-empty list, so a day without hours shows dashes. The hours
    // must run from earliest to latest: 9, 12, 17 gives "9:00" and "17:59", the last hour being
    // taken to its end.
    const bool noHours = day.hours.empty();
    return {{"Today", std::to_string(day.count), day.count == 0},
            {"First", noHours ? "—" : std::to_string(day.hours.front()) + ":00", noHours},
            {"Last", noHours ? "—" : std::to_string(day.hours.back()) + ":59", noHours},
            {"With a place", std::to_string(day.withPlace), day.withPlace == 0}};
}

PhotoSettingsModel::PhotoSettingsModel(std::shared_ptr<PhotoSource> source, SettingsRecordEvent recordEvent,
                                       std::shared_ptr<const Clock> clock, Calendar calendar, SettingsOnChange onChange)
    : source_(std::move(source)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      clock_(std::move(clock)),
      calendar_(std::move(calendar)) {}

void PhotoSettingsModel::readToday() {
    auto day = source_->day(clock_->now(), calendar_);
    // This and the skipped folders are about the reading just made, so both are asked for after
    // day().
    const bool counted = source_->lastDayCounted();
    auto skipped = source_->lastSkipped();
    mutate([&](PhotoSettingsState& s) {
        if (counted)
            s.today = std::move(day);
        else
            s.today.reset();
        s.skippedFiles = std::move(skipped);
    });
}

void PhotoSettingsModel::load() {
    const auto availability = source_->availability();
    mutate([&](PhotoSettingsState& s) { s.availability = availability; });
    if (!availability.isAvailable()) return;
    readToday();
}

void PhotoSettingsModel::requestAccess() {
    const auto before = state().availability;
    // Optional so that the answer can be set inside the try and used after it; the failure path
    // returns before it is read.
    std::optional<CapabilityAvailability> asked;
    try {
        asked = source_->requestAccess();
    } catch (...) {
        const auto sentence = settingsNotKept("Photo access", std::current_exception());
        mutate([&](PhotoSettingsState& s) { s.failure = sentence; });
        return;
    }
    const auto answer = *asked;
    mutate([&](PhotoSettingsState& s) {
        s.availability = answer;
        s.failure.reset();
    });
    // By now the answer is stored and an old failure cleared. Asking again with the same result
    // adds no journal entry and does not count the photos again.
    if (answer == before) return;
    const bool granted = answer.isAvailable();
    if (granted) readToday();
    if (recordEvent_)
        recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                   granted ? "Granted Orvel access to Photos. It counts photos by day and hour; it does "
                                             "not read the images or their locations."
                                           : "Declined Orvel access to Photos.",
                                   clock_->now(), std::string("photos.access.") + (granted ? "grant" : "deny"),
                                   "PhotoKit", std::nullopt, granted ? "granted" : "denied"));
    if (onChange_) onChange_();
}

void PhotoSettingsModel::folderChoiceNotKept(const std::exception_ptr& error) {
    const auto sentence = settingsNotKept("The photo folder you chose", error);
    mutate([&](PhotoSettingsState& s) { s.failure = sentence; });
}

FolderOffer PhotoSettingsModel::folderOffer() const { return orvel::folderOffer(state().availability, folderChoice_); }

void PhotoSettingsModel::chooseAnotherFolder() {
    if (!folderOffer().chooseAnother) return;
    folderChoice_.chooseAnother(
        [this] {
            // The source is asked afresh, since another folder can change both the availability
            // and the counts.
            load();
            mutate([](PhotoSettingsState& s) { s.failure.reset(); });
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction, "Chose another photo folder for Orvel to read.",
                                           clock_->now(), "photos.access.change", std::nullopt, std::nullopt,
                                           "granted"));
            if (onChange_) onChange_();
        },
        [this](std::exception_ptr error) { folderChoiceNotKept(error); });
}

void PhotoSettingsModel::stopReading() {
    if (!folderOffer().stopReading) return;
    folderChoice_.forget(
        [this] {
            const auto availability = source_->availability();
            // The fields are cleared by hand because load() returns before readToday() when photos
            // may not be read, which would leave the forgotten folder's counts on show.
            mutate([&](PhotoSettingsState& s) {
                s.availability = availability;
                s.today.reset();
                s.skippedFiles.clear();
                s.failure.reset();
            });
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction, "Stopped Orvel reading the photo folder.",
                                           clock_->now(), "photos.access.stop", std::nullopt, std::nullopt, "stopped"));
            if (onChange_) onChange_();
        },
        [this](std::exception_ptr error) {
            const auto sentence = settingsNotKept("Forgetting the photo folder", error);
            mutate([&](PhotoSettingsState& s) { s.failure = sentence; });
        });
}

}  // namespace orvel
