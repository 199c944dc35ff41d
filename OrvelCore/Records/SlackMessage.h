#pragma once

#include <string>
#include <vector>

#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// One message read from a conversation the owner chose to watch.
struct SlackMessage {
    CommunicationID id{};
    std::string conversationID{};
    std::string conversationName{};
    bool isDirectMessage = false;
    std::string authorID{};
    std::string authorName{};
    std::string text{};
    Instant sentAt{};
    bool mentionsYou = false;
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;
    Provenance provenance{};

    // The messages that still wait for the owner's reply, oldest first: by
    // someone else, addressed to the owner (a direct message or a mention),
    // and later than the owner's latest message in that conversation. Only
    // the owner's own messages settle a conversation.
    static std::vector<SlackMessage> awaitingReply(const std::vector<SlackMessage>& messages,
                                                   const std::string& yourID);

    friend bool operator==(const SlackMessage&, const SlackMessage&) = default;
};

template <>
struct Codec<SlackMessage> {
    static Json encode(const SlackMessage& value);
    static SlackMessage decode(const Decoder& decoder);
};

}  // namespace orvel
