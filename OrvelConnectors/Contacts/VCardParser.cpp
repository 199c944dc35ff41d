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

// Physical lines without their ends (CRLF, LF or CR).
std::vector<std::string_view> physicalLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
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

std::optional<VCardProperty> property(const ContentLine& line) {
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

    std::string bytes = line.value;
    bool escaped = true;
    if (encoding == "QUOTED-PRINTABLE" || encoding == "QP") {
        bytes = VCardParser::decodeQuotedPrintable(bytes);
    } else if (encoding == "B" || encoding == "BASE64") {
        auto decoded = VCardParser::decodeBase64(bytes);
        if (!decoded) return std::nullopt;
        bytes = std::move(*decoded);
        escaped = false;
    }
    bytes = VCardParser::toUtf8(bytes, charset);
    out.value = escaped ? VCardParser::unescapeText(bytes) : bytes;
    return out;
}

}  // namespace

std::vector<std::string> VCard::values(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& p : properties)
        if (p.name == name) out.push_back(p.value);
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

std::string VCardParser::toUtf8(std::string_view bytes, std::string_view charset) {
    if (bytes.empty()) return {};
    // Most cards are UTF-8 already: only a damaged value needs the converter.
    if ((charset.empty() || equalsIgnoringCase(charset, "UTF-8")) && isValidUtf8(bytes)) return std::string(bytes);
    UErrorCode status = U_ZERO_ERROR;
    const std::string name = charset.empty() ? std::string("UTF-8") : std::string(charset);
    UConverter* converter = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        converter = ucnv_open("UTF-8", &status);
        if (U_FAILURE(status)) return std::string(bytes);
    }
    std::unique_ptr<UConverter, decltype(&ucnv_close)> owned(converter, &ucnv_close);
    std::u16string units(bytes.size() * 2 + 2, u'\0');
    const auto length = ucnv_toUChars(converter, reinterpret_cast<UChar*>(units.data()),
                                      static_cast<int32_t>(units.size()), bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return {};
    units.resize(static_cast<std::size_t>(length));
    std::string out(units.size() * 3 + 1, '\0');
    int32_t written = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &written,
                       reinterpret_cast<const UChar*>(units.data()), static_cast<int32_t>(units.size()), 0xFFFD,
                       nullptr, &status);
    if (U_FAILURE(status)) return {};
    out.resize(static_cast<std::size_t>(written));
    return out;
}

std::string VCardParser::unescapeText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'n' || next == 'N') out += '\n';
        else if (next == ',' || next == ';' || next == '\\' || next == ':') out += next;
        else {
            out += '\\';
            out += next;
        }
    }
    return out;
}

VCardParser::Result VCardParser::parse(std::string_view text, const std::vector<std::string>& only) {
    Result result;
    // A byte-order mark is not part of the first line.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const auto lines = physicalLines(text);

    std::optional<VCard> card;
    int nested = 0;
    bool afterAgent = false;  // a 2.1 AGENT property may hold a whole card
    std::vector<int> damaged;  // lines of the open card passed over
    auto damage = [&](std::size_t index) {
        ++result.damagedLines;
        damaged.push_back(static_cast<int>(index) + 1);
    };
    auto close = [&] {
        std::string name;
        for (const char* property : {"FN", "EMAIL"})
            if (auto values = card->values(property); name.empty() && !values.empty()) name = values.front();
        for (int line : damaged) result.damage.push_back({line, name});
        damaged.clear();
        result.cards.push_back(std::move(*card));
        card.reset();
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view first = lines[i];
        if (first.empty()) continue;
        const auto colon = valueColon(first);
        if (!colon) {
            if (card && !nested) damage(i);
            continue;
        }
        const std::size_t lineIndex = i;
        ContentLine line{first.substr(0, *colon), std::string(first.substr(*colon + 1))};
        // Folded lines begin with a space or a tab; a quoted-printable value
        // may also end in "=" and go on at the next line.
        const bool qp = isQuotedPrintableHead(line.head);
        while (i + 1 < lines.size()) {
            const auto next = lines[i + 1];
            if (!next.empty() && (next.front() == ' ' || next.front() == '\t')) {
                line.value.append(next.substr(1));
            } else if (qp && !line.value.empty() && line.value.back() == '=') {
                line.value.pop_back();
                line.value.append(next);
            } else {
                break;
            }
            ++i;
        }

        const auto head = upper(line.head);
        if (head == "BEGIN" && equalsIgnoringCase(line.value, "VCARD")) {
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
        if (head == "END" && equalsIgnoringCase(line.value, "VCARD")) {
            if (nested) --nested;
            else if (card) close();
            continue;
        }
        if (!card || nested) continue;
        afterAgent = false;
        if (!only.empty()) {
            auto name = head.substr(0, head.find(';'));
            if (auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
            if (name == "AGENT") afterAgent = true;
            if (std::find(only.begin(), only.end(), name) == only.end()) continue;
        }
        if (auto p = property(line)) {
            afterAgent = p->name == "AGENT";
            card->properties.push_back(std::move(*p));
        } else {
            damage(lineIndex);
        }
    }
    if (card) {
        damage(lines.size());  // left open at the end: keep what it had
        close();
    }
    return result;
}

}  // namespace orvel
