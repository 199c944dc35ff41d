#pragma once

#include <filesystem>
#include <functional>
#include <vector>

namespace orvel {

// Access to a source kept in folders: granted by choosing folders. None
// chosen is undecided; asking calls the owner's folder chooser.
class FolderAccess {
public:
    enum class Answer { granted, refused, failed };

    // `folders`: the chosen folders, asked at every call. `choose`: asks the
    // owner to choose, true when some were chosen; none makes asking fail.
    FolderAccess(std::function<std::vector<std::filesystem::path>()> folders, std::function<bool()> choose);

    std::vector<std::filesystem::path> folders() const;
    bool isChosen() const { return !folders().empty(); }
    // Granted at once when folders are chosen.
    Answer request() const;
    // The same answer in a platform layer's own enumeration of the three.
    template <class PlatformAnswer>
    PlatformAnswer requestAs() const {
        switch (request()) {
            case Answer::granted: return PlatformAnswer::granted;
            case Answer::refused: return PlatformAnswer::refused;
            case Answer::failed: break;
        }
        return PlatformAnswer::failed;
    }

private:
    std::function<std::vector<std::filesystem::path>()> folders_;
    std::function<bool()> choose_;
};

}  // namespace orvel
