#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// One Slack conversation and how Orvel treats it: whether it is read, and
// the office and sensitivity its messages are filed under.
struct SlackConversationWatch {
    std::string conversationID{};
    std::string conversationName{};
    bool isDirectMessage = false;  // direct and group direct messages
    bool isWatched = false;
    Office office{};
    Sensitivity sensitivity = Sensitivity::restricted;
    bool isDefault = true;  // still the unclassified default

    const std::string& id() const { return conversationID; }

    // Not watched, the chief of staff's office, restricted, still the default.
    static SlackConversationWatch unwatched(std::string conversationID, std::string conversationName,
                                            bool isDirectMessage);

    friend bool operator==(const SlackConversationWatch&, const SlackConversationWatch&) = default;
};

template <>
struct Codec<SlackConversationWatch> {
    static Json encode(const SlackConversationWatch& value);
    static SlackConversationWatch decode(const Decoder& decoder);
};

}  // namespace orvel
