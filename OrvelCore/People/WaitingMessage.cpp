/*
 * Gives each message medium its display name; a value outside the enumeration yields an empty
 * string.
 */
#include "OrvelCore/People/WaitingMessage.h"

namespace orvel {

std::string displayName(WaitingMessage::Medium value) {
    switch (value) {
        case WaitingMessage::Medium::slack: return "Slack";
        case WaitingMessage::Medium::email: return "Email";
    }
    return {};
}

}  // namespace orvel
