#pragma once

#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The Slack user and workspace a token belongs to, as Slack's token check
// reported them.
struct SlackIdentity {
    std::string userID{};
    std::string userName{};
    std::string teamID{};
    std::string teamName{};

    friend bool operator==(const SlackIdentity&, const SlackIdentity&) = default;
};

template <>
struct Codec<SlackIdentity> {
    static Json encode(const SlackIdentity& value);
    static SlackIdentity decode(const Decoder& decoder);
};

}  // namespace orvel
