#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

// The owner's photos as the photo source needs them: the access state, an
// access request, and the image assets created in a window (hidden ones
// left out), with when each was created and whether it carries a place.
// Implementations are thread-safe.
class PhotoLibrary {
public:
    enum class Authorization { notDetermined, restricted, denied, authorized, limited, unknown };

    struct Asset {
        std::optional<Instant> creationDate{};
        bool hasLocation = false;
    };

    struct Problem {
        std::string item;
        std::string reason;
        // A folder the owner chose that could not be listed; `reason` in
        // the owner's words.
        bool chosenFolder = false;
    };

    struct Fetch {
        std::vector<Asset> assets{};  // by creation date, earliest first
        std::vector<Problem> problems{};
        // Some chosen folder was listed: without it, a chosen folder's
        // problem means nothing at all was counted.
        bool someFolderListed = false;
    };

    virtual ~PhotoLibrary() = default;

    virtual Authorization authorization() const = 0;
    // Asks for access and answers the state afterwards.
    virtual Authorization requestAuthorization() = 0;
    // Image assets whose creation date is in [start, end).
    virtual Fetch imageAssets(Instant start, Instant end) const = 0;
};

}  // namespace orvel
