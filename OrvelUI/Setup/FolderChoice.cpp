/*
 * One test sets both flags, so a pane offers both folder actions or neither.
 */
#include "OrvelUI/Setup/FolderChoice.h"

namespace orvel {

FolderOffer folderOffer(const CapabilityAvailability& availability, const FolderChoice& choice) {
    const bool offered = availability.isAvailable() && choice.isGiven();
    return FolderOffer{offered, offered};
}

}  // namespace orvel
