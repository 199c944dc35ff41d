/*
 * Converts a Slack identity to JSON and back under four shared key names; decoding fills the
 * struct by position, so its four strings must stay in declaration order.
 */
#include "OrvelConnectors/Slack/SlackIdentity.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<SlackIdentity>::encode(const SlackIdentity& value) {
    return Json{
        {"userID", value.userID}, {"userName", value.userName}, {"teamID", value.teamID}, {"teamName", value.teamName}};
}

SlackIdentity Codec<SlackIdentity>::decode(const Decoder& d) {
    d.expectObject();
    return SlackIdentity{d.required<std::string>("userID"), d.required<std::string>("userName"),
                         d.required<std::string>("teamID"), d.required<std::string>("teamName")};
}

}  // namespace orvel
