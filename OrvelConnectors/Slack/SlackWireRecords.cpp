/*
 * Decodes Slack's JSON replies into plain records. Each decoder insists on an object before it
 * reads keys, and lists and nested records are decoded through the codecs of their elements, so a
 * user list reaches each user, its profile and the page cursor. The values are listed in the order
 * of the struct's fields, which the initialisers depend on.
 */
#include "OrvelConnectors/Slack/SlackWireRecords.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

SlackEnvelope Codec<SlackEnvelope>::decode(const Decoder& d) {
    d.expectObject();
    return SlackEnvelope{d.required<bool>("ok"), d.optional<std::string>("error"), d.optional<std::string>("needed")};
}

AuthTestResponse Codec<AuthTestResponse>::decode(const Decoder& d) {
    d.expectObject();
    // All four fields are strings, so a swapped pair would still compile and mix up the user with
    // the workspace.
    return AuthTestResponse{d.required<std::string>("user"), d.required<std::string>("user_id"),
                            d.required<std::string>("team"), d.required<std::string>("team_id")};
}

RawChannel Codec<RawChannel>::decode(const Decoder& d) {
    d.expectObject();
    return RawChannel{d.required<std::string>("id"), d.optional<std::string>("name"), d.optional<bool>("is_im"),
                      d.optional<bool>("is_mpim"), d.optional<std::string>("user")};
}

ConversationsResponse Codec<ConversationsResponse>::decode(const Decoder& d) {
    d.expectObject();
    return ConversationsResponse{d.required<std::vector<RawChannel>>("channels")};
}

RawMessage Codec<RawMessage>::decode(const Decoder& d) {
    d.expectObject();
    // The time stamp stays the text Slack sent; no conversion to a number happens here.
    return RawMessage{d.optional<std::string>("user"), d.optional<std::string>("text"), d.required<std::string>("ts"),
                      d.optional<std::string>("subtype")};
}

HistoryResponse Codec<HistoryResponse>::decode(const Decoder& d) {
    d.expectObject();
    return HistoryResponse{d.required<std::vector<RawMessage>>("messages")};
}

RawUser::Profile Codec<RawUser::Profile>::decode(const Decoder& d) {
    d.expectObject();
    return RawUser::Profile{d.optional<std::string>("display_name")};
}

RawUser Codec<RawUser>::decode(const Decoder& d) {
    d.expectObject();
    // A missing profile and a profile without a display name stay distinct, so readers have two
    // levels to test.
    return RawUser{d.required<std::string>("id"), d.optional<std::string>("name"), d.optional<std::string>("real_name"),
                   d.optional<RawUser::Profile>("profile")};
}

Cursor Codec<Cursor>::decode(const Decoder& d) {
    d.expectObject();
    return Cursor{d.optional<std::string>("next_cursor")};
}

UsersResponse Codec<UsersResponse>::decode(const Decoder& d) {
    d.expectObject();
    // Missing metadata, metadata without a cursor and an empty cursor remain three different
    // results for the code that pages.
    return UsersResponse{d.required<std::vector<RawUser>>("members"), d.optional<Cursor>("response_metadata")};
}

}  // namespace orvel
