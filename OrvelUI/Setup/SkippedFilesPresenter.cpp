#include "OrvelUI/Setup/SkippedFilesPresenter.h"

namespace orvel {

std::vector<SkippedFilesGroup> presentSkippedFiles(const std::vector<sourcefailures::Skipped>& skipped,
                                                   const std::string& noun) {
    SkippedFilesGroup folders, unread, partly;
    for (const auto& s : skipped)
        (s.chosenFolder ? folders : s.readInPart ? partly : unread).lines.push_back(sourcefailures::skippedLine(s));
    std::vector<SkippedFilesGroup> out;
    if (const auto n = folders.lines.size(); n > 0) {
        folders.heading = n == 1 ? "Orvel cannot read the folder you chose. Choose another folder or stop reading it."
                                 : "Orvel cannot read " + std::to_string(n) +
                                       " of the folders you chose. Choose another folder or stop reading them.";
        out.push_back(std::move(folders));
    }
    if (const auto n = unread.lines.size(); n > 0) {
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
