/*
 * Runs the calendar settings: asking for access and restoring it, classifying calendars, and
 * changing or giving up the folder read. Settings are written through one writer, with a landing
 * for success and another for failure, so the state shows a choice once it has been kept. A
 * success generally clears the old failure, records an event, and calls the change callback last,
 * after the state is up to date. Loading is the common step that refreshes availability,
 * classifications and skipped files after access changes. A remembered flag that access was once
 * given decides whether a start may ask for it again.
 */
#include "OrvelUI/Setup/CalendarSettingsModel.h"

#include "OrvelConnectors/Support/SourceFailures.h"
#include "OrvelUI/Setup/SkippedFilesPresenter.h"
#include "OrvelUI/Support/SettingsChange.h"

namespace orvel {

// Picks out the calendars still on their default classification, as copies in the order they are
// listed.
std::vector<CalendarClassification> CalendarSettingsState::unclassified() const {
    std::vector<CalendarClassification> out;
    for (const auto& c : classifications)
        if (c.isDefault) out.push_back(c);
    return out;
}

std::string unclassifiedCalendarsNote(const CalendarSettingsState& state) {
    const std::string classify = "Classify them so Orvel knows which office they belong to and what may leave.";
    // When chosen folders could not be read, that sentence replaces the claim that the events show
    // in the brief; the request to classify ends the note either way.
    if (const auto unread = unreadChosenFolders(state.skippedFiles)) return *unread + " " + classify;
    return "Their events show in the brief but stay on this device. " + classify;
}

CalendarSettingsModel::CalendarSettingsModel(std::shared_ptr<CalendarSource> source, CalendarClassificationStore store,
                                             std::shared_ptr<SettingsStore> defaults, SettingsRecordEvent recordEvent,
                                             SettingsOnChange onChange, std::shared_ptr<const Clock> clock,
                                             std::shared_ptr<Executor> executor)
    : source_(std::move(source)),
      store_(std::move(store)),
      defaults_(std::move(defaults)),
      recordEvent_(std::move(recordEvent)),
      onChange_(std::move(onChange)),
      clock_(std::move(clock)),
      writer_(std::make_unique<SettingsWriter>(std::move(executor))) {
    // Reads availability at once, so the source must be set. Classifications and skipped files
    // stay empty until `load`.
    mutate([&](CalendarSettingsState& s) { s.availability = source_->availability(); });
}

// A flag that was never written counts as not granted, so a first start asks for nothing.
bool CalendarSettingsModel::wasGrantedBefore() const {
    return defaults_->boolean(wasGrantedKey).value_or(false);
}

void CalendarSettingsModel::load() {
    // Set for the whole load, which makes `followReading` stand aside until the lists have been
    // filled.
    mutate([](CalendarSettingsState& s) { s.isLoading = true; });
    const auto availability = source_->availability();
    if (!availability.isAvailable()) {
        mutate([&](CalendarSettingsState& s) {
            s.availability = availability;
            // Empties what is shown, not what is stored: the classifications are listed again by a
            // load once access is back.
            s.classifications.clear();
            s.skippedFiles.clear();
            s.isLoading = false;
        });
        return;
    }
    mutate([&](CalendarSettingsState& s) { s.availability = availability; });
    source_->calendarNames();  // registers calendars new since the last load
    // Must follow the call above, or a calendar seen for the first time would be missing from this
    // list until the next load.
    auto all = store_.all();
    // The pane reads no events; the brief's last reading says what it passed over.
    auto skipped = source_->lastSkipped();
    mutate([&](CalendarSettingsState& s) {
        s.classifications = std::move(all);
        s.skippedFiles = std::move(skipped);
        s.isLoading = false;
    });
}

// Takes up what the latest reading skipped without a full load. Without access the list must stay
// empty, and during a load that load fills it.
void CalendarSettingsModel::followReading() {
    if (!state().hasAccess() || state().isLoading) return;
    auto skipped = source_->lastSkipped();
    mutate([&](CalendarSettingsState& s) { s.skippedFiles = std::move(skipped); });
}

void CalendarSettingsModel::requestAccess() {
    // The answer is shown only once what it needs is kept: the folder
    // choice (kept by the source) and the flag that access was given.
    std::optional<CapabilityAvailability> asked;
    try {
        asked = source_->requestAccess();
    } catch (...) {
        // The request itself failed, so there is no answer to show: availability stays as it was
        // and nothing is recorded.
        const auto sentence = settingsNotKept("Calendar access", std::current_exception());
        mutate([&](CalendarSettingsState& s) {
            s.failure = sentence;
            s.failedCalendar.reset();
        });
        return;
    }
    const auto answer = *asked;
    // Serves both answers. It clears the old failure, records the answer, loads, and then tells
    // the listener, which therefore finds the lists already refreshed.
    auto landed = [this, answer] {
        mutate([&](CalendarSettingsState& s) {
            s.availability = answer;
            s.failure.reset();
            s.failedCalendar.reset();
        });
        const bool granted = answer.isAvailable();
        if (recordEvent_)
            recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                       granted ? "Granted Orvel read access to the calendar."
                                               : "Calendar access was not granted. The brief will show what it can "
                                                 "and say what is missing.",
                                       clock_->now(), "calendar.access.request", "EventKit", std::nullopt,
                                       granted ? "granted" : "denied"));
        load();
        if (onChange_) onChange_();
    };
    // A refusal needs nothing written, so it lands at once, and the flag of an earlier grant is
    // left as it was.
    if (!answer.isAvailable()) {
        landed();
        return;
    }
    // Lands the grant after the flag is written. If that write fails, `landed` does not run: the
    // old availability stays on show with the failure sentence, and no event says access was
    // granted.
    writer_->write([defaults = defaults_] { defaults->setBoolean(wasGrantedKey, true); }, std::move(landed),
                   [this](std::exception_ptr error) {
                       const auto sentence = settingsNotKept("Calendar access", error);
                       mutate([&](CalendarSettingsState& s) {
                           s.failure = sentence;
                           s.failedCalendar.reset();
                       });
                   });
}

// Clears `failedCalendar` because this failure belongs to the folder and not to one calendar's
// row.
void CalendarSettingsModel::folderChoiceNotKept(const std::exception_ptr& error) {
    const auto sentence = settingsNotKept("The calendar folder you chose", error);
    mutate([&](CalendarSettingsState& s) {
        s.failure = sentence;
        s.failedCalendar.reset();
    });
}

// Asks again when access was given before and the source now reports that it needs permission; any
// other kind of unavailability is left alone.
void CalendarSettingsModel::restoreAccessIfDropped() {
    if (!wasGrantedBefore()) return;
    if (source_->availability().kind() != CapabilityAvailability::Case::needsPermission) return;
    std::optional<CapabilityAvailability> asked;
    try {
        asked = source_->requestAccess();
    } catch (...) {
        return;  // asked again at the next start
    }
    const auto answer = *asked;
    // Shown even if access was refused again. No flag is written on either answer, since it is
    // already true, and the event names the system as its actor because no user asked for this.
    mutate([&](CalendarSettingsState& s) { s.availability = answer; });
    if (!answer.isAvailable()) return;
    if (recordEvent_)
        recordEvent_(settingsEvent(OrvelEventKind::system,
                                   "Re-granted calendar access; your classifications were kept.", clock_->now(),
                                   "calendar.access.restore", std::nullopt, std::nullopt, "granted", std::nullopt,
                                   OrvelActor::system()));
    load();
    if (onChange_) onChange_();
}

void CalendarSettingsModel::classify(const std::string& calendarName, const Office& office, Sensitivity sensitivity) {
    // Read before the write, because the event compares the old sensitivity with the new one.
    const auto current = store_.classification(calendarName);
    // A default with the same values is not skipped: choosing exactly what the default says still
    // has to be stored, so that the calendar stops counting as unclassified.
    if (current.office == office && current.sensitivity == sensitivity && !current.isDefault) return;
    // Filled in the same piece of work as the write, after the new classification is set, so the
    // list that lands already includes it.
    auto all = std::make_shared<std::vector<CalendarClassification>>();
    writer_->write(
        [store = store_, all, classification = CalendarClassification{calendarName, office, sensitivity, false}]() mutable {
            store.set(classification);
            *all = store.all();
        },
        [this, all, current, calendarName, office, sensitivity] {
            mutate([&](CalendarSettingsState& s) {
                // Replaces the whole list, not one row, and clears the failure of any earlier
                // attempt along with the calendar it named.
                s.classifications = std::move(*all);
                s.failure.reset();
                s.failedCalendar.reset();
            });
            const std::string summary = "Classified calendar \"" + calendarName + "\" as " + offices_.name(office) +
                                        " · " + sensitivityLabel(sensitivity) +
                                        classificationEnding(current.sensitivity, sensitivity, "Its events");
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction, summary, clock_->now(), "calendar.classify",
                                           std::nullopt, residencyLabel(sensitivity),
                                           std::string(rawValue(current.sensitivity)) + " → " +
                                               std::string(rawValue(sensitivity)),
                                           office));
            if (onChange_) onChange_();
        },
        [this, calendarName](std::exception_ptr error) {
            const auto sentence = settingsNotKept("The classification of \"" + calendarName + "\"", error);
            mutate([&](CalendarSettingsState& s) {
                s.failure = sentence;
                // Names the calendar so that the failure can be tied to its row; the failures of
                // access and folder leave this empty. The classifications shown are not touched.
                s.failedCalendar = calendarName;
            });
        });
}

// The qualifier is needed: inside the class the plain name would find this method and not the free
// function.
FolderOffer CalendarSettingsModel::folderOffer() const { return orvel::folderOffer(state().availability, folderChoice_); }

void CalendarSettingsModel::chooseAnotherFolder() {
    // Tests the current offer again, so a call that arrives when another folder is not on offer
    // does nothing.
    if (!folderOffer().chooseAnother) return;
    folderChoice_.chooseAnother(
        [this] {
            // Has to come before the clearing below: `load` fills `skippedFiles` from the source's
            // last reading, so the other order would bring the old folder's files back.
            load();
            mutate([](CalendarSettingsState& s) {
                s.failure.reset();
                s.failedCalendar.reset();
                // Those were passed over in the folder given up; the new
                // folder's are listed once a reading has gone through it.
                s.skippedFiles.clear();
            });
            if (recordEvent_)
                recordEvent_(settingsEvent(OrvelEventKind::userAction, "Chose another calendar folder for Orvel to read.",
                                           clock_->now(), "calendar.access.change", std::nullopt, std::nullopt,
                                           "granted"));
            if (onChange_) onChange_();
        },
        [this](std::exception_ptr error) { folderChoiceNotKept(error); });
}

void CalendarSettingsModel::stopReading() {
    if (!folderOffer().stopReading) return;
    // Used by both steps. If the flag cannot be written, forgetting is not attempted and the
    // folder stays in use. If forgetting fails afterwards, the folder also stays, but the flag is
    // already false and `restoreAccessIfDropped` will not ask.
    auto notKept = [this](std::exception_ptr error) {
        const auto sentence = settingsNotKept("Forgetting the calendar folder", error);
        mutate([&](CalendarSettingsState& s) {
            s.failure = sentence;
            s.failedCalendar.reset();
        });
    };
    // Runs after both steps have succeeded. The event is recorded after the load, so by then the
    // state already reflects the folder being given up.
    auto forgotten = [this] {
        load();  // never given access: nothing listed
        mutate([](CalendarSettingsState& s) {
            s.failure.reset();
            s.failedCalendar.reset();
        });
        if (recordEvent_)
            recordEvent_(settingsEvent(OrvelEventKind::userAction,
                                       "Stopped Orvel reading the calendar folder. Your classifications were kept.",
                                       clock_->now(), "calendar.access.stop", std::nullopt, std::nullopt, "stopped"));
        if (onChange_) onChange_();
    };
    // The flag goes first: without it a forgotten folder is not asked for
    // again at the next start. Should the folder then stay, the flag only
    // ever matters once no folder is chosen.
    writer_->write([defaults = defaults_] { defaults->setBoolean(wasGrantedKey, false); },
                   [this, forgotten, notKept] { folderChoice_.forget(forgotten, notKept); }, notKept);
}

}  // namespace orvel
