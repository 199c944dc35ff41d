#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "OrvelUI/Shell/OrvelTheme.h"

namespace orvel {

// The notice a lensed screen puts above its content while the owner is
// inside a company: what was held back, and the way to show it. The screen
// passes its own `Lensed` result's sentences and owns the showing flag.
struct HeldBackNoteState {
    std::string symbol{};  // "eye.slash" while something is held back, else "eye"
    PaletteToken symbolTone = PaletteToken::goldDim;
    std::string sentence{};
    std::optional<std::string> crossedSentence{};  // drawn in the caution colour
    // The toggle, only while something is held back; its title follows the flag.
    std::optional<std::string> toggleTitle{};

    friend bool operator==(const HeldBackNoteState&, const HeldBackNoteState&) = default;
};

HeldBackNoteState presentHeldBackNote(std::string sentence, std::optional<std::string> crossedSentence,
                                      std::size_t heldCount, bool isShowingHeld);

// The heading over the held-back items while the owner has asked to see them.
struct HeldBackHeadingState {
    std::string rule{};
    std::string caption{};

    friend bool operator==(const HeldBackHeadingState&, const HeldBackHeadingState&) = default;
};

HeldBackHeadingState presentHeldBackHeading(std::string_view companyName);

}  // namespace orvel
