#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvel {

// An address as the owner wrote it, split into its parts without changing
// any of them: scheme, user information, host (IPv6 brackets kept), port,
// path, query and fragment. Nothing is resolved or normalised.
struct EndpointAddress {
    std::string text;                     // the address exactly as given
    std::optional<std::string> scheme;    // as written; none without a valid "scheme:"
    std::optional<std::string> userInfo;  // before "@" in the authority
    std::optional<std::string> host;      // none without "//"; may be empty
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static EndpointAddress parse(std::string_view text);
    // The host with percent-escapes decoded.
    std::string hostAsWritten() const;
    // The parts put back together around another path.
    std::string withPath(const std::string& newPath) const;
    // Whether the text can be a web address at all: no space, line break or
    // other control character anywhere, a host of address characters (or an
    // IPv6 address in brackets) and a port of digits.
    bool isWellFormed() const;
};

// Whether a host names this machine: lower-cased, trailing dots dropped,
// brackets removed, it is localhost, 127.0.0.1, ::1 or 0:0:0:0:0:0:0:1. No
// name is looked up.
bool isLoopbackHost(std::string_view host);

}  // namespace orvel
