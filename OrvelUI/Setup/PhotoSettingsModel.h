#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "OrvelConnectors/Photos/PhotoSource.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelUI/Setup/FolderChoice.h"
#include "OrvelUI/Setup/SettingsJournal.h"
#include "OrvelUI/Support/Observable.h"

namespace orvel {

struct PhotoSettingsState {
    CapabilityAvailability availability = CapabilityAvailability::needsPermission(PermissionDenial::Capability::photos);
    // None while no chosen folder could be read: an empty day is no count.
    std::optional<PhotoSource::DayInPictures> today{};
    // The folders the last reading passed over, "folder: what is wrong" each.
    std::vector<sourcefailures::Skipped> skippedFiles{};
    // A change that could not be kept: what happened and how to recover.
    std::optional<std::string> failure{};

    friend bool operator==(const PhotoSettingsState&, const PhotoSettingsState&) = default;
};

// One of the four counts the Photos pane shows.
struct PhotoStatCell {
    std::string label{};
    std::string value{};
    bool muted = false;

    friend bool operator==(const PhotoStatCell&, const PhotoStatCell&) = default;
};

// "Today", "First", "Last", "With a place".
std::vector<PhotoStatCell> photoStatCells(const PhotoSource::DayInPictures& day);

// The Photos pane's model: whether the photo folders may be read, and
// today's counts. Journals a grant or refusal that changed the state, and
// tells `onChange` of a grant, another folder or a stop (the brief reads
// photos too).
class PhotoSettingsModel final : public Observable<PhotoSettingsState> {
public:
    PhotoSettingsModel(std::shared_ptr<PhotoSource> source, SettingsRecordEvent recordEvent,
                       std::shared_ptr<const Clock> clock, Calendar calendar, SettingsOnChange onChange = {});

    void load();
    // Never throws: a folder choice the source could not keep leaves the
    // state as it was and says so in `failure`.
    void requestAccess();
    // The host could not keep the folder the owner chose before asking.
    void folderChoiceNotKept(const std::exception_ptr& error);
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
    void readToday();

    std::shared_ptr<PhotoSource> source_;
    SettingsRecordEvent recordEvent_;
    SettingsOnChange onChange_;
    std::shared_ptr<const Clock> clock_;
    FolderChoice folderChoice_;
    Calendar calendar_;
};

}  // namespace orvel
