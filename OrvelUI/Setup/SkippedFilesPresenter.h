#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Support/SourceFailures.h"

namespace orvel {

// The card a source's settings pane shows for the files its last reading
// passed over: the folders the owner chose that could not be listed (gone,
// say: nothing in them was read), those it could not read at all, then
// those it read only in part, each group under its own sentence with one
// "item: reason" line a file or folder. No group is empty; no card at all
// when nothing was passed over.
struct SkippedFilesGroup {
    std::string heading;
    std::vector<std::string> lines;
    friend bool operator==(const SkippedFilesGroup&, const SkippedFilesGroup&) = default;
};

// `noun` names one file ("calendar file").
std::vector<SkippedFilesGroup> presentSkippedFiles(const std::vector<sourcefailures::Skipped>& skipped,
                                                   const std::string& noun);

// What is true of the folders the owner chose when the last reading could
// not list one: the sentence the card's group of them opens with, without
// what to do ("Orvel cannot read the folder you chose."). None when every
// chosen folder was listed.
std::optional<std::string> unreadChosenFolders(const std::vector<sourcefailures::Skipped>& skipped);

// What a folder source's pane says under its title once the source is
// read: `connected`, the subtitle of a connected source, while every
// chosen folder was listed at the last reading; else what is true of them
// now, in the words of the card below it.
std::string folderSourceSubtitle(const std::vector<sourcefailures::Skipped>& skipped, const std::string& connected);

}  // namespace orvel
