#pragma once

#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The replies of the Slack Web API methods Orvel reads, decoded by key and
// never written. A required key that is missing, null or mistyped, an
// optional key of the wrong type, or one bad list element refuses the whole
// reply (DecodeError); unknown keys are ignored. Field names are Slack's.

// Whether a method succeeded; every reply carries it.
struct SlackEnvelope {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> needed;
};

// "auth.test"
struct AuthTestResponse {
    std::string user;  // the handle
    std::string user_id;
    std::string team;  // the workspace's name
    std::string team_id;
};

struct RawChannel {
    std::string id;
    std::optional<std::string> name;
    std::optional<bool> is_im;        // a direct message with one person
    std::optional<bool> is_mpim;      // a group direct message
    std::optional<std::string> user;  // the other person of a direct message
};

// "users.conversations"
struct ConversationsResponse {
    std::vector<RawChannel> channels;
};

struct RawMessage {
    std::optional<std::string> user;
    std::optional<std::string> text;     // with Slack markup
    std::string ts;                      // seconds since 1970 as a decimal number
    std::optional<std::string> subtype;  // system and bot messages
};

// "conversations.history"
struct HistoryResponse {
    std::vector<RawMessage> messages;
};

struct RawUser {
    struct Profile {
        std::optional<std::string> display_name;
    };
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> real_name;
    std::optional<Profile> profile;
};

struct Cursor {
    std::optional<std::string> next_cursor;  // empty: no further page
};

// "users.list"
struct UsersResponse {
    std::vector<RawUser> members;
    std::optional<Cursor> response_metadata;
};

#define ORVEL_SLACK_DECODES(T)                   \
    template <>                                  \
    struct Codec<T> {                            \
        static T decode(const Decoder& decoder); \
    };
ORVEL_SLACK_DECODES(SlackEnvelope)
ORVEL_SLACK_DECODES(AuthTestResponse)
ORVEL_SLACK_DECODES(RawChannel)
ORVEL_SLACK_DECODES(ConversationsResponse)
ORVEL_SLACK_DECODES(RawMessage)
ORVEL_SLACK_DECODES(HistoryResponse)
ORVEL_SLACK_DECODES(RawUser::Profile)
ORVEL_SLACK_DECODES(RawUser)
ORVEL_SLACK_DECODES(Cursor)
ORVEL_SLACK_DECODES(UsersResponse)
#undef ORVEL_SLACK_DECODES

}  // namespace orvel
