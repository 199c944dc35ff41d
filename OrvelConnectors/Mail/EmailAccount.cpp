/*
 * Turns a mailbox account into a three-field JSON object and back, checking the port range on the
 * way in.
 */
#include "OrvelConnectors/Mail/EmailAccount.h"

#include "OrvelCore/Support/Json.h"

namespace orvel {

Json Codec<EmailAccount>::encode(const EmailAccount& account) {
    Json out = Json::object();
    out["host"] = account.host;
    out["port"] = account.port;
    out["username"] = account.username;
    return out;
}

EmailAccount Codec<EmailAccount>::decode(const Decoder& d) {
    d.expectObject();
    auto port = d.required<std::int64_t>("port");
    // Checked while still 64 bits wide: the cast below would wrap 70000 to 4464, which looks like
    // a valid port.
    if (port < 0 || port > 65535) d["port"].corrupted("The port is not a number from 0 to 65535.");
    return EmailAccount{
        .host = d.required<std::string>("host"),
        .port = static_cast<std::uint16_t>(port),
        .username = d.required<std::string>("username"),
    };
}

}  // namespace orvel
