/*
 * Gives each mode its wording for the screens and turns stored text back into a mode through the
 * enum's table of cases.
 */
#include "OrvelVoice/ConversationMode.h"

namespace orvel {

std::string displayName(ConversationMode mode) {
    switch (mode) {
        case ConversationMode::command: return "Command";
        case ConversationMode::thoughtPartner: return "Thought Partner";
    }
    // Reached only by a value outside the enumerators, such as a cast integer.
    return {};
}

std::string explanation(ConversationMode mode) {
    switch (mode) {
        case ConversationMode::command: return "Orvel listens for a request and acts on it.";
        case ConversationMode::thoughtPartner:
            return "Orvel listens longer, tracks the thread, and challenges assumptions. It will not turn what you say "
                   "into tasks on its own.";
    }
    return {};
}

std::optional<ConversationMode> conversationMode(std::string_view rawValue) {
    return fromRawValue<ConversationMode>(rawValue);
}

}  // namespace orvel
