#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "OrvelCore/Support/Enum.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// A message that waits on the owner's reply. Held in memory only.
struct WaitingMessage {
    enum class Medium { slack, email };

    std::string id;  // unique across media
    Medium medium = Medium::slack;
    std::string context;  // a conversation's name or an e-mail's subject
    std::optional<std::string> excerpt;
    std::optional<Instant> sentAt;
    Sensitivity sensitivity = Sensitivity::general;

    friend bool operator==(const WaitingMessage&, const WaitingMessage&) = default;
};

template <>
struct EnumTraits<WaitingMessage::Medium> {
    static constexpr std::string_view name = "Medium";
    static constexpr std::array cases{std::pair{WaitingMessage::Medium::slack, std::string_view{"slack"}},
                                      std::pair{WaitingMessage::Medium::email, std::string_view{"email"}}};
};

std::string displayName(WaitingMessage::Medium value);

}  // namespace orvel
