/*
 * Gives each sensitivity level its label and tells the owner what it means for cloud models.
 */
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

std::string displayName(Sensitivity value) {
    switch (value) {
        case Sensitivity::general: return "General";
        case Sensitivity::internal: return "Internal";
        case Sensitivity::confidential: return "Confidential";
        case Sensitivity::restricted: return "Restricted";
    }
    return {};
}

// Only restricted is singled out; general, internal and confidential share the second sentence.
std::string egressConsequence(Sensitivity value) {
    if (value == Sensitivity::restricted) return "Stays on this device. No cloud model will ever see it.";
    return "May be sent to a cloud model you have enabled, to help reason about your day.";
}

}  // namespace orvel
