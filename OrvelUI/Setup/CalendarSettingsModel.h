#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarClassificationStore.h"
#include "OrvelConnectors/Calendar/CalendarSource.h"
#include "OrvelCore/People/OfficeDirectory.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelUI/Setup/FolderChoice.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Support/Observable.h"
#include "OrvelUI/Support/SettingsWriter.h"

namespace orvel {

struct CalendarSettingsState {
    CapabilityAvailability availability = CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar);
    std::vector<CalendarClassification> classifications{};  // sorted by calendar name
    bool isLoading = false;
    // The files the last reading of events passed over, "file: what is
    // wrong" each.
    std::vector<sourcefailures::Skipped> skippedFiles{};  // as the last reading found them
    // A change that could not be kept: what happened and how to recover.
    std::optional<std::string> failure{};
    // The calendar whose classification `failure` is about: said in its row.
    std::optional<std::string> failedCalendar{};

    bool hasAccess() const { return availability.isAvailable(); }
    // A folder the owner chose could not be listed at the last reading: the
    // calendars it held were not read, so none listed is no empty calendar.
    bool chosenFolderUnread() const { return sourcefailures::anyChosenFolder(skippedFiles); }
    // The calendars still filed under the default classification.
    std::vector<CalendarClassification> unclassified() const;

    friend bool operator==(const CalendarSettingsState&, const CalendarSettingsState&) = default;
};

// The sentence under the count of unclassified calendars: that their events
// show in the brief while every chosen folder is read; else what is true of
// the folders now, in the words of the list of folders passed over. Then
// what classifying them does.
std::string unclassifiedCalendarsNote(const CalendarSettingsState& state);

// The Calendars pane's model: whether the calendar folders may be read,
// each calendar's office and sensitivity, and the journal entries of every
// access request and classification. On this build access is the owner's
// choice of folders: asking opens the folder chooser the source was given.
// Lives on the screen thread; the folder reads are local and short, and its
// own settings (the flag and the classifications) are written through the
// executor, a change showing once its write has landed.
class CalendarSettingsModel final : public Observable<CalendarSettingsState> {
public:
    static constexpr const char* wasGrantedKey = "orvel.connectors.calendarWasGranted";

    CalendarSettingsModel(std::shared_ptr<CalendarSource> source, CalendarClassificationStore store,
                          std::shared_ptr<SettingsStore> defaults, SettingsRecordEvent recordEvent,
                          SettingsOnChange onChange, std::shared_ptr<const Clock> clock,
                          std::shared_ptr<Executor> executor);

    bool wasGrantedBefore() const;
    // Names offices in the journal; the host keeps it current.
    void setOffices(OfficeDirectory offices) { offices_ = std::move(offices); }
    const OfficeDirectory& offices() const { return offices_; }

    void load();
    // The brief read the calendar again: what that reading passed over (a
    // chosen folder gone, say) is shown. Reads no folder.
    void followReading();
    // Never throws: a choice or flag that could not be kept leaves the state
    // as it was and says so in `failure`, as does a refused classification.
    void requestAccess();
    // The host could not keep the folder the owner chose before asking.
    void folderChoiceNotKept(const std::exception_ptr& error);
    // Asks again only when access was granted before and is undecided now.
    // Nothing drops a folder choice on this build, so it normally does nothing.
    void restoreAccessIfDropped();
    void classify(const std::string& calendarName, const Office& office, Sensitivity sensitivity);
    // Once the folders are read: what the pane offers, another folder in
    // place of the chosen one, and stopping. Stopping forgets the folder
    // setting alone and shows the source as never given access; nothing
    // else the owner has is deleted. Never throw: a change the settings
    // refuse leaves the state as it was and says so.
    void setFolderChoice(FolderChoice choice) { folderChoice_ = std::move(choice); }
    FolderOffer folderOffer() const;
    void chooseAnotherFolder();
    void stopReading();

private:
    std::shared_ptr<CalendarSource> source_;
    CalendarClassificationStore store_;
    std::shared_ptr<SettingsStore> defaults_;
    SettingsRecordEvent recordEvent_;
    SettingsOnChange onChange_;
    std::shared_ptr<const Clock> clock_;
    FolderChoice folderChoice_;
    OfficeDirectory offices_ = OfficeDirectory::builtInsOnly();
    std::unique_ptr<SettingsWriter> writer_;
};

}  // namespace orvel
