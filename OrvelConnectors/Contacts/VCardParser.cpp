#include "OrvelConnectors/Contacts/VCardParser.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace orvel {

namespace {

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return upper(a) == upper(b); }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t more;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c == 0xE0) more = 2, low = 0xA0;
        else if (c == 0xED) more = 2, high = 0x9F;
        else if (c >= 0xE1 && c <= 0xEF) more = 2;
        else if (c == 0xF0) more = 3, low = 0x90;
        else if (c == 0xF4) more = 3, high = 0x8F;
        else if (c >= 0xF1 && c <= 0xF3) more = 3;
        else return false;
        if (i + more >= s.size()) return false;
        for (std::size_t k = 1; k <= more; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) return false;
        }
        i += more + 1;
    }
    return true;
}

// The physical line at `at`, without its end (CRLF, LF or CR); `at` moves
// past the end.
std::string_view nextLine(std::string_view text, std::size_t& at) {
    const auto start = at;
    const auto end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
        at = text.size();
        return text.substr(start);
    }
    at = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    return text.substr(start, end - start);
}

// Splits at `separator` outside double quotes.
std::vector<std::string_view> splitOutsideQuotes(std::string_view s, char separator) {
    std::vector<std::string_view> parts;
    bool quoted = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '"') quoted = !quoted;
        if (s[i] == separator && !quoted) {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

std::string unquoted(std::string_view s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return std::string(s);
}

struct ContentLine {
    std::string_view head;  // group, name and parameters
    std::string value;      // raw, folded lines joined
};

// Where the value starts: the first colon outside quotes.
std::optional<std::size_t> valueColon(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"') quoted = !quoted;
        if (line[i] == ':' && !quoted) return i;
    }
    return std::nullopt;
}

bool isQuotedPrintableHead(std::string_view head) {
    const auto h = upper(head);
    return h.find("QUOTED-PRINTABLE") != std::string::npos;
}

// A length before each piece of a packed property, seven bits a byte.
void putLength(std::string& out, std::size_t n) {
    while (n >= 0x80) {
        out.push_back(static_cast<char>((n & 0x7F) | 0x80));
        n >>= 7;
    }
    out.push_back(static_cast<char>(n));
}

std::size_t takeLength(std::string_view packed, std::size_t& at) {
    std::size_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(packed[at++]);
        n |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return n;
    }
}

std::string_view takePiece(std::string_view packed, std::size_t& at) {
    const auto n = takeLength(packed, at);
    const auto piece = packed.substr(at, n);
    at += n;
    return piece;
}

// Text escapes resolved where the text lies; the text only shrinks.
void unescapeInPlace(std::string& text) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            text[out++] = text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'n' || next == 'N') text[out++] = '\n';
        else if (next == ',' || next == ';' || next == '\\' || next == ':') text[out++] = next;
        else {
            text[out++] = '\\';
            text[out++] = next;
        }
    }
    text.resize(out);
}

// `bytes` as UTF-8, reusing its buffer when it is UTF-8 already.
std::string toUtf8Owned(std::string bytes, std::string_view charset);

std::optional<VCardProperty> property(ContentLine line) {
    auto parts = splitOutsideQuotes(line.head, ';');
    std::string_view name = parts.front();
    VCardProperty out;
    if (auto dot = name.rfind('.'); dot != std::string_view::npos) {
        if (dot > 0) out.group = std::string(name.substr(0, dot));
        name = name.substr(dot + 1);
    }
    if (name.empty()) return std::nullopt;
    out.name = upper(name);

    std::string encoding, charset;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const auto p = parts[i];
        if (p.empty()) continue;
        const auto eq = p.find('=');
        std::string key = eq == std::string_view::npos ? "TYPE" : upper(p.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string(p) : unquoted(p.substr(eq + 1));
        if (eq == std::string_view::npos && (equalsIgnoringCase(p, "QUOTED-PRINTABLE") || equalsIgnoringCase(p, "BASE64")))
            key = "ENCODING";
        if (key == "ENCODING") encoding = upper(value);
        if (key == "CHARSET") charset = value;
        out.parameters.emplace_back(std::move(key), std::move(value));
    }

    std::string bytes = std::move(line.value);
    bool escaped = true;
    if (encoding == "QUOTED-PRINTABLE" || encoding == "QP") {
        bytes = VCardParser::decodeQuotedPrintable(bytes);
    } else if (encoding == "B" || encoding == "BASE64") {
        auto decoded = VCardParser::decodeBase64(bytes);
        if (!decoded) return std::nullopt;
        bytes = std::move(*decoded);
        escaped = false;
    }
    out.value = toUtf8Owned(std::move(bytes), charset);
    if (escaped) unescapeInPlace(out.value);
    return out;
}

}  // namespace

// Packed, a property is its group (length 0 when it has none), its name,
// the number of its parameters, each parameter's name and value, and its
// value, each piece after its length.
void VCard::append(const VCardProperty& property) {
    putLength(packed_, property.group ? property.group->size() + 1 : 0);
    if (property.group) packed_ += *property.group;
    putLength(packed_, property.name.size());
    packed_ += property.name;
    putLength(packed_, property.parameters.size());
    for (const auto& [key, value] : property.parameters) {
        putLength(packed_, key.size());
        packed_ += key;
        putLength(packed_, value.size());
        packed_ += value;
    }
    putLength(packed_, property.value.size());
    packed_ += property.value;
    ++count_;
}

std::vector<VCardProperty> VCard::properties() const {
    std::vector<VCardProperty> out;
    out.reserve(count_);
    std::string_view packed(packed_);
    std::size_t at = 0;
    while (at < packed.size()) {
        VCardProperty p;
        if (const auto group = takeLength(packed, at); group > 0) {
            p.group = std::string(packed.substr(at, group - 1));
            at += group - 1;
        }
        p.name = takePiece(packed, at);
        for (auto n = takeLength(packed, at); n > 0; --n) {
            std::string key(takePiece(packed, at));
            p.parameters.emplace_back(std::move(key), std::string(takePiece(packed, at)));
        }
        p.value = takePiece(packed, at);
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<std::string> VCard::values(std::string_view name) const {
    std::vector<std::string> out;
    std::string_view packed(packed_);
    std::size_t at = 0;
    while (at < packed.size()) {
        if (const auto group = takeLength(packed, at); group > 0) at += group - 1;
        const bool wanted = takePiece(packed, at) == name;
        for (auto n = takeLength(packed, at); n > 0; --n) {
            takePiece(packed, at);
            takePiece(packed, at);
        }
        const auto value = takePiece(packed, at);
        if (wanted) out.emplace_back(value);
    }
    return out;
}

std::string VCardParser::decodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
            continue;
        }
        if (i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        if (i + 1 == text.size()) break;  // a soft break left at the end
        out += '=';
    }
    return out;
}

std::optional<std::string> VCardParser::decodeBase64(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=' || c == ' ' || c == '\t') continue;
        else return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

namespace {

std::string toUtf8Owned(std::string bytes, std::string_view charset) {
    if (bytes.empty()) return {};
    // Most cards are UTF-8 already: only a damaged value needs the converter.
    if ((charset.empty() || equalsIgnoringCase(charset, "UTF-8")) && isValidUtf8(bytes)) return bytes;
    // An unknown charset is read as UTF-8.
    std::string from = charset.empty() ? std::string("UTF-8") : std::string(charset);
    UErrorCode status = U_ZERO_ERROR;
    if (UConverter* probe = ucnv_open(from.c_str(), &status); U_FAILURE(status)) {
        from = "UTF-8";
    } else {
        ucnv_close(probe);
    }
    // Straight to UTF-8, measured first so the text is held once at its
    // size; what cannot be read becomes U+FFFD.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return {};
    const auto size = static_cast<int32_t>(bytes.size());
    status = U_ZERO_ERROR;
    const auto length = ucnv_convert("UTF-8", from.c_str(), nullptr, 0, bytes.data(), size, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return {};
    std::string out(static_cast<std::size_t>(length), '\0');
    status = U_ZERO_ERROR;
    const auto written = ucnv_convert("UTF-8", from.c_str(), out.data(), length, bytes.data(), size, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(written));
    return out;
}

}  // namespace

std::string VCardParser::toUtf8(std::string_view bytes, std::string_view charset) {
    return toUtf8Owned(std::string(bytes), charset);
}

std::string VCardParser::unescapeText(std::string_view text) {
    std::string out(text);
    unescapeInPlace(out);
    return out;
}

VCardParser::Result VCardParser::parse(std::string_view text, const std::vector<std::string>& only) {
    Result result;
    // A byte-order mark is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    // The text is read a line at a time, never split into a list of its
    // lines: a large card would hold more in that list than in its text.
    std::optional<VCard> card;
    int nested = 0;
    bool afterAgent = false;   // a 2.1 AGENT property may hold a whole card
    std::vector<int> damaged;  // lines of the open card passed over, as many as will be listed
    auto damage = [&](std::size_t index) {
        ++result.damagedLines;
        if (result.damage.size() + damaged.size() < damageListed) damaged.push_back(static_cast<int>(index) + 1);
    };
    auto close = [&] {
        std::string name;
        if (!damaged.empty())
            for (const char* property : {"FN", "EMAIL"})
                if (auto values = card->values(property); name.empty() && !values.empty()) name = values.front();
        for (int line : damaged) result.damage.push_back({line, name});
        damaged.clear();
        result.cards.push_back(std::move(*card));
        card.reset();
    };
    std::size_t at = 0;
    std::size_t index = 0;  // of the line being read, counted from 0
    while (at < text.size()) {
        const std::size_t lineIndex = index++;
        std::string_view first = nextLine(text, at);
        if (first.empty()) continue;
        const auto colon = valueColon(first);
        if (!colon) {
            if (card && !nested) damage(lineIndex);
            continue;
        }
        const auto head = first.substr(0, *colon);
        // Folded lines begin with a space or a tab; a quoted-printable value
        // may also end in "=" and go on at the next line. The value's size
        // is reckoned first (the "=" of a soft break counted), so a long
        // value is held once rather than grown.
        const bool qp = isQuotedPrintableHead(head);
        auto isContinuation = [](std::string_view next) {
            return !next.empty() && (next.front() == ' ' || next.front() == '\t');
        };
        std::size_t reckoned = first.size() - *colon - 1;
        bool last = first.back() == '=';
        for (auto peek = at;;) {
            if (peek >= text.size()) break;
            const auto next = nextLine(text, peek);
            if (isContinuation(next)) reckoned += next.size() - 1;
            else if (qp && last) reckoned += next.size();
            else break;
            last = next.size() > 1 && next.back() == '=';
        }
        ContentLine line{head, {}};
        line.value.reserve(reckoned);
        line.value.append(first.substr(*colon + 1));
        while (at < text.size()) {
            auto peek = at;
            const auto next = nextLine(text, peek);
            if (isContinuation(next)) {
                line.value.append(next.substr(1));
            } else if (qp && !line.value.empty() && line.value.back() == '=') {
                line.value.pop_back();
                line.value.append(next);
            } else {
                break;
            }
            at = peek;
            ++index;
        }

        const auto upperHead = upper(line.head);
        if (upperHead == "BEGIN" && equalsIgnoringCase(line.value, "VCARD")) {
            if (card && (nested || afterAgent)) {
                ++nested;
            } else {
                if (card) {
                    // The card before was never closed: it ends here.
                    damage(lineIndex);
                    close();
                }
                card.emplace();
            }
            afterAgent = false;
            continue;
        }
        if (upperHead == "END" && equalsIgnoringCase(line.value, "VCARD")) {
            if (nested) --nested;
            else if (card) close();
            continue;
        }
        if (!card || nested) continue;
        afterAgent = false;
        if (!only.empty()) {
            auto name = upperHead.substr(0, upperHead.find(';'));
            if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
            if (name == "AGENT") afterAgent = true;
            if (std::find(only.begin(), only.end(), name) == only.end()) continue;
        }
        if (auto p = property(std::move(line))) {
            afterAgent = p->name == "AGENT";
            card->append(*p);
        } else {
            damage(lineIndex);
        }
    }
    if (card) {
        damage(index);  // left open at the end: keep what it had
        close();
    }
    return result;
}

}  // namespace orvel
