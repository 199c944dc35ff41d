/*
 * Splits an endpoint address into its parts, puts them back together around a new path, and judges
 * whether the text and its host are usable. Parsing never fails: it cuts pieces off the text in a
 * fixed order and leaves whatever remains as the path. The validity check is therefore a separate
 * step that callers have to make on the parsed result. The loopback test works on a bare host and
 * does not decode escapes, so it matches local%68ost only after hostAsWritten has turned it into
 * localhost.
 */
#include "OrvelIntelligence/Providers/EndpointAddress.h"

#include <cctype>
#include <string>

namespace orvel {

namespace {

bool validScheme(std::string_view s) {
    if (s.empty() || !std::isalpha(static_cast<unsigned char>(s[0]))) return false;
    for (char c : s)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

EndpointAddress EndpointAddress::parse(std::string_view text) {
    EndpointAddress a;
    a.text = std::string(text);
    std::string_view rest = text;

    // The fragment is cut first and the query second, so a "?" after "#" stays in the fragment,
    // and neither a ":" nor a "/" in them can be mistaken for part of the address.
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        a.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        a.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (auto colon = rest.find(':'); colon != std::string_view::npos && validScheme(rest.substr(0, colon))) {
        a.scheme = std::string(rest.substr(0, colon));
        rest = rest.substr(colon + 1);
    }
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        const auto end = rest.find('/');
        std::string_view authority = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
        // The last "@" separates the host, so "a@b@host" gives user information "a@b" and host
        // "host".
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            a.userInfo = std::string(authority.substr(0, at));
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        // The colons inside an IPv6 address are not port separators, so the port is looked for
        // only after the closing bracket.
        if (!authority.empty() && authority.front() == '[') {
            const auto close = authority.find(']');
            host = authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1);
            std::string_view after = authority.substr(host.size());
            if (!after.empty() && after.front() == ':')
                a.port = std::string(after.substr(1));
            else if (!after.empty())
                host = authority;  // text after the brackets: not an address, and not hidden
        } else if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
            // Splits at the last colon. An unbracketed "::1" becomes host ":" and port "1", which
            // isWellFormed then refuses.
            host = authority.substr(0, colon);
            a.port = std::string(authority.substr(colon + 1));
        }
        a.host = std::string(host);
    }
    a.path = std::string(rest);
    return a;
}

std::string EndpointAddress::hostAsWritten() const {
    if (!host) return "";
    std::string out;
    const std::string& h = *host;
    for (std::size_t i = 0; i < h.size(); ++i) {
        // An incomplete or non-hexadecimal escape is copied as it stands. "%41" becomes 'A', from
        // 4 * 16 + 1 = 65.
        if (h[i] == '%' && i + 2 < h.size()) {
            const int hi = hexValue(h[i + 1]), lo = hexValue(h[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += h[i];
    }
    return out;
}

// Passing the parsed path gives back the original text. User information, query and fragment are
// carried over too, and with a host the new path should start with "/".
std::string EndpointAddress::withPath(const std::string& newPath) const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (userInfo) out += *userInfo + "@";
        out += *host;
        if (port) out += ":" + *port;
    }
    out += newPath;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

bool EndpointAddress::isWellFormed() const {
    // Unsigned, so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : text)
        if (c <= 0x20 || c == 0x7F) return false;
    if (port) {
        // The length and digit checks keep std::stol from throwing; 70000 passes both and fails
        // the range check. An empty port is accepted.
        if (port->size() > 5) return false;
        for (char c : *port)
            if (c < '0' || c > '9') return false;
        if (!port->empty() && std::stol(*port) > 65535) return false;
    }
    // A missing or empty host still passes, so a caller that needs one must check for it
    // separately.
    if (!host) return true;
    const std::string& h = *host;
    if (!h.empty() && h.front() == '[') {
        if (h.size() < 3 || h.back() != ']') return false;
        for (std::size_t i = 1; i + 1 < h.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(h[i])) && h[i] != ':' && h[i] != '.') return false;
        return true;
    }
    constexpr std::string_view allowed = "-._~!$&'()*+,;=";
    for (std::size_t i = 0; i < h.size(); ++i) {
        const auto c = static_cast<unsigned char>(h[i]);
        if (c == '%') {
            if (i + 2 >= h.size() || hexValue(h[i + 1]) < 0 || hexValue(h[i + 2]) < 0) return false;
            i += 2;
        } else if (!std::isalnum(c) && c < 0x80 && allowed.find(static_cast<char>(c)) == std::string_view::npos) {
            return false;
        }
    }
    return true;
}

bool isLoopbackHost(std::string_view host) {
    std::string h;
    for (char c : host) h += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!h.empty() && h.back() == '.') h.pop_back();
    // Follows the removal of trailing dots, so "[::1]." also reduces to "::1".
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    return h == "localhost" || h == "127.0.0.1" || h == "::1" || h == "0:0:0:0:0:0:0:1";
}

}  // namespace orvel
