/*
 * Supplies the display word of a project status and tells which statuses call for attention.
 */
#include "OrvelCore/Records/ProjectStatus.h"

namespace orvel {

std::string displayName(ProjectStatus status) {
    switch (status) {
        case ProjectStatus::active: return "Active";
        case ProjectStatus::blocked: return "Blocked";
        case ProjectStatus::stalled: return "Stalled";
        case ProjectStatus::deferred: return "Deferred";
        case ProjectStatus::complete: return "Complete";
        case ProjectStatus::abandoned: return "Abandoned";
    }
    // Only a value outside the enumeration gets here.
    return {};
}

bool needsAttention(ProjectStatus status) {
    return status == ProjectStatus::blocked || status == ProjectStatus::stalled;
}

}  // namespace orvel
