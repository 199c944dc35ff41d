#pragma once

#include <cstdint>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// The mailbox the mail connector reads: server, port and login name. The
// password is never part of it; it lives in the secret store.
struct EmailAccount {
    std::string host{};
    std::uint16_t port = 993;
    std::string username{};

    friend bool operator==(const EmailAccount&, const EmailAccount&) = default;
};

// {"host": ..., "port": ..., "username": ...}; all three required, the port a
// whole number from 0 to 65,535.
template <>
struct Codec<EmailAccount> {
    static Json encode(const EmailAccount& account);
    static EmailAccount decode(const Decoder& decoder);
};

}  // namespace orvel
