/*
 * Answers whether a source's folders are accessible by asking the supplied functions each time,
 * keeping no answer of its own.
 */
#include "OrvelConnectors/Support/FolderAccess.h"

namespace orvel {

FolderAccess::FolderAccess(std::function<std::vector<std::filesystem::path>()> folders, std::function<bool()> choose)
    : folders_(std::move(folders)), choose_(std::move(choose)) {}

std::vector<std::filesystem::path> FolderAccess::folders() const { return folders_ ? folders_() : std::vector<std::filesystem::path>{}; }

FolderAccess::Answer FolderAccess::request() const {
    if (isChosen()) return Answer::granted;
    if (!choose_) return Answer::failed;
    // The chooser's yes counts only if the folders can then be read back.
    return choose_() && isChosen() ? Answer::granted : Answer::refused;
}

}  // namespace orvel
