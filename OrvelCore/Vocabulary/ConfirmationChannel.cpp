/*
 * Gives each confirmation channel the label a person reads; a value outside the three cases yields
 * an empty string.
 */
#include "OrvelCore/Vocabulary/ConfirmationChannel.h"

namespace orvel {

std::string displayName(ConfirmationChannel channel) {
    switch (channel) {
        case ConfirmationChannel::inApp: return "In-app approval";
        case ConfirmationChannel::spokenWithReadback: return "Spoken confirmation with readback";
        case ConfirmationChannel::trustedDevice: return "Approval on a trusted device";
    }
    return {};
}

}  // namespace orvel
