/*
 * Names each channel for display, with an empty string for a value outside the enum, and counts
 * only task keys as unstable.
 */
#include "OrvelCore/People/PersonChannel.h"

namespace orvel {

std::string displayName(PersonChannel value) {
    switch (value) {
        case PersonChannel::calendar: return "Calendar";
        case PersonChannel::slack: return "Slack";
        case PersonChannel::email: return "Email";
        case PersonChannel::task: return "Tasks";
    }
    return {};
}

bool keyIsStable(PersonChannel value) { return value != PersonChannel::task; }

}  // namespace orvel
