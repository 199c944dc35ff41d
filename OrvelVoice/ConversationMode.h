#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Enum.h"

namespace orvel {

// How the assistant treats what the owner says.
enum class ConversationMode { command, thoughtPartner };

template <>
struct EnumTraits<ConversationMode> {
    static constexpr std::string_view name = "ConversationMode";
    static constexpr std::array cases{std::pair{ConversationMode::command, std::string_view{"command"}},
                                      std::pair{ConversationMode::thoughtPartner, std::string_view{"thoughtPartner"}}};
};

// Every mode, in the order the screens list them.
inline constexpr std::array allConversationModes{ConversationMode::command, ConversationMode::thoughtPartner};

std::string displayName(ConversationMode mode);
std::string explanation(ConversationMode mode);
// Exact, case-sensitive; any other text gives no mode.
std::optional<ConversationMode> conversationMode(std::string_view rawValue);

}  // namespace orvel
