/*
 * Gives each level its wording for the owner and moves a level one step along the loudness scale
 * by arithmetic on the enumerator values.
 */
#include "OrvelCore/Interruptions/InterruptionLevel.h"

namespace orvel {

std::string displayName(InterruptionLevel level) {
    switch (level) {
        case InterruptionLevel::critical: return "Critical";
        case InterruptionLevel::important: return "Important";
        case InterruptionLevel::routine: return "Routine";
        case InterruptionLevel::archive: return "Archive";
    }
    // Reached only by a value outside the four enumerators; the caller then gets an empty string.
    return {};
}

std::string behavior(InterruptionLevel level) {
    switch (level) {
        case InterruptionLevel::critical: return "Interrupt immediately.";
        case InterruptionLevel::important: return "Surface at a natural breakpoint or prominently in-app.";
        case InterruptionLevel::routine: return "Roll into the next briefing or review.";
        case InterruptionLevel::archive: return "Record quietly.";
    }
    return {};
}

std::optional<InterruptionLevel> promoted(InterruptionLevel level) {
    if (level == InterruptionLevel::critical) return std::nullopt;
    // The cast needs the enumerator values to stay consecutive, 0 to 3: routine is 1, so 1 + 1
    // gives 2, important. Critical has already returned, so the sum never passes 3.
    return static_cast<InterruptionLevel>(loudness(level) + 1);
}

std::optional<InterruptionLevel> demoted(InterruptionLevel level) {
    if (level == InterruptionLevel::archive) return std::nullopt;
    return static_cast<InterruptionLevel>(loudness(level) - 1);
}

}  // namespace orvel
