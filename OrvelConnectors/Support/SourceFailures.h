#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Vocabulary/OrvelFailure.h"
#include "OrvelCore/Vocabulary/PermissionDenial.h"

namespace orvel::sourcefailures {

// Access turned off: blocked, the owner's doing, with the permanent
// denial's recovery sentence.
OrvelFailure permission(std::string summary, PermissionDenial::Capability capability, Instant at);

// A reading that went wrong on this computer: degraded, the system's.
OrvelFailure localService(std::string summary, std::optional<std::string> detail, std::string recoveryAction,
                          Instant at);

// Files a reading skipped or read only in part, one "item: reason" line
// each, as a failure whose summary counts the two apart ("Orvel could not
// read 2 calendar files and read 1 only in part."). None when nothing was
// skipped.
struct Skipped {
    std::string item;
    std::string reason;
    // Read all the same, but for what `reason` says was passed over in it.
    bool readInPart = false;
    // A folder the owner chose that could not be listed (gone, say): nothing
    // in it was read. `reason` is in the owner's words
    // (localfiles::unlistedFolderReason).
    bool chosenFolder = false;
    friend bool operator==(const Skipped&, const Skipped&) = default;
};
std::optional<OrvelFailure> skippedFiles(const std::vector<Skipped>& skipped, const std::string& noun,
                                         std::string recoveryAction, Instant at);
bool anyChosenFolder(const std::vector<Skipped>& skipped);

// The failure of a reading that could not list a folder the owner chose:
// none when it listed them all. One folder is named with its path and why
// ("Orvel cannot read the calendar folder you chose, /home/me/Calendars. It
// is gone."), several are counted; the detail lists everything passed over
// (the files too), and the recovery says to choose another folder or stop
// reading it in `pane` ("Settings › Calendars"). `othersRead`: some chosen
// folder was read all the same.
std::optional<OrvelFailure> chosenFolders(const std::vector<Skipped>& skipped, const std::string& folderNoun,
                                          const std::string& pane, bool othersRead, Instant at);
// The "item: reason" line of each file passed over, as the failure's detail
// lists them. A name or reason may hold line breaks of its own, so the
// files are handed on as they are (SourceState::lastSkipped), never read
// back out of the detail.
std::string skippedLine(const Skipped& skipped);
std::vector<std::string> skippedLines(const std::vector<Skipped>& skipped);

}  // namespace orvel::sourcefailures
