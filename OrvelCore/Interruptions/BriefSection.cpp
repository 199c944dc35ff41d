/*
 * Gives each section of the brief its heading for the owner, separate from the identifier strings
 * in EnumTraits.
 */
#include "OrvelCore/Interruptions/BriefSection.h"

namespace orvel {

std::string displayName(BriefSection section) {
    switch (section) {
        case BriefSection::mattersToday: return "What matters today";
        case BriefSection::decisions: return "Requires a decision";
        case BriefSection::responses: return "Requires a response";
        case BriefSection::changed: return "What changed";
        case BriefSection::canWait: return "What can safely wait";
        case BriefSection::focusWindows: return "Focus windows";
        case BriefSection::recommendations: return "Recommendations";
    }
    // Reached only by a value that is no declared enumerator, such as one cast from an integer.
    return {};
}

}  // namespace orvel
