/*
 * Builds the starting entry for a conversation nobody has classified yet, and turns entries into
 * JSON and back. The two codec directions share their seven key names, so a key renamed in one
 * must be renamed in the other, and entries saved under the old name no longer match.
 */
#include "OrvelConnectors/Slack/SlackConversationWatch.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

SlackConversationWatch SlackConversationWatch::unwatched(std::string conversationID, std::string conversationName,
                                                         bool isDirectMessage) {
    // Filled by position, in the order the struct declares its fields: the false is isWatched and
    // the final true is isDefault.
    return SlackConversationWatch{std::move(conversationID),
                                  std::move(conversationName),
                                  isDirectMessage,
                                  false,
                                  Office::chiefOfStaff(),
                                  Sensitivity::restricted,
                                  true};
}

Json Codec<SlackConversationWatch>::encode(const SlackConversationWatch& value) {
    return Json{{"conversationID", value.conversationID},
                {"conversationName", value.conversationName},
                {"isDirectMessage", value.isDirectMessage},
                {"isWatched", value.isWatched},
                {"office", orvel::encode(value.office)},
                {"sensitivity", orvel::encode(value.sensitivity)},
                {"isDefault", value.isDefault}};
}

SlackConversationWatch Codec<SlackConversationWatch>::decode(const Decoder& d) {
    d.expectObject();
    // Also positional. The two leading strings have the same type, so swapping them would compile
    // and exchange ID and name.
    return SlackConversationWatch{d.required<std::string>("conversationID"),
                                  d.required<std::string>("conversationName"),
                                  d.required<bool>("isDirectMessage"),
                                  d.required<bool>("isWatched"),
                                  d.required<Office>("office"),
                                  d.required<Sensitivity>("sensitivity"),
                                  d.required<bool>("isDefault")};
}

}  // namespace orvel
