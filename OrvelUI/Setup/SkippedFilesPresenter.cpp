/*
 * Words what a folder source's last reading passed over, both as a one-line subtitle and as a card
 * of groups. The subtitle and the card's folder group count the same flagged entries and build on
 * the same sentence, so they agree when given the same list. The functions keep no state and leave
 * their input untouched.
 */
#include "OrvelUI/Setup/SkippedFilesPresenter.h"

namespace orvel {

namespace {

// What is true of `n` chosen folders that could not be listed.
std::string chosenFoldersNotRead(std::size_t n) {
    // Expects at least 1, since 0 would read "0 of the folders you chose"; both callers test for
    // that first.
    return n == 1 ? "Orvel cannot read the folder you chose."
                  : "Orvel cannot read " + std::to_string(n) + " of the folders you chose.";
}

}  // namespace

std::optional<std::string> unreadChosenFolders(const std::vector<sourcefailures::Skipped>& skipped) {
    std::size_t n = 0;
    for (const auto& s : skipped) n += s.chosenFolder ? 1 : 0;
    if (n == 0) return std::nullopt;
    return chosenFoldersNotRead(n);
}

std::string folderSourceSubtitle(const std::vector<sourcefailures::Skipped>& skipped, const std::string& connected) {
    return unreadChosenFolders(skipped).value_or(connected);
}

std::vector<SkippedFilesGroup> presentSkippedFiles(const std::vector<sourcefailures::Skipped>& skipped,
                                                   const std::string& noun) {
    SkippedFilesGroup folders, unread, partly;
    // Each entry lands in exactly one group, and the chosen-folder flag is tested first: an entry
    // that is both a chosen folder and read in part goes under the folders. Within a group the
    // lines keep the order of the input.
    for (const auto& s : skipped)
        (s.chosenFolder ? folders : s.readInPart ? partly : unread).lines.push_back(sourcefailures::skippedLine(s));
    std::vector<SkippedFilesGroup> out;
    if (const auto n = folders.lines.size(); n > 0) {
        folders.heading = chosenFoldersNotRead(n) + " Choose another folder or stop reading " +
                          (n == 1 ? "it." : "them.");
        out.push_back(std::move(folders));
    }
    if (const auto n = unread.lines.size(); n > 0) {
        // The plural is made by adding an "s" to the noun, so the noun must be a singular that
        // allows it: 2 with "calendar file" gives "Orvel could not read 2 calendar files. Mend or
        // remove them; the rest were read."
        unread.heading = "Orvel could not read " + std::to_string(n) + " " + noun +
                         (n == 1 ? ". Mend or remove it; the rest were read." : "s. Mend or remove them; the rest were read.");
        out.push_back(std::move(unread));
    }
    if (const auto n = partly.lines.size(); n > 0) {
        partly.heading = "Orvel read " + std::to_string(n) + " " + noun +
                         (n == 1 ? " only in part; what is said below was passed over in it."
                                 : "s only in part; what is said below was passed over in each.");
        out.push_back(std::move(partly));
    }
    return out;
}

}  // namespace orvel
