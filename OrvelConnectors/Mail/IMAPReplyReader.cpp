#include "OrvelConnectors/Mail/IMAPReplyReader.h"

#include <array>
#include <chrono>
#include <limits>

#include <unicode/utf8.h>

#include "OrvelCore/Support/Text.h"

namespace orvel::imap {
namespace {

constexpr std::string_view crlf = "\r\n";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char asciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
    }
    return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// A decimal number of at most 18 digits (no overflow); nothing otherwise.
std::optional<std::int64_t> decimal(std::string_view digits) {
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The byte count of a literal marker "{n}" or "{n+}" closing `segment`.
enum class Marker { none, size, tooLarge };
Marker literalMarker(std::string_view segment, std::size_t& size) {
    if (segment.empty() || segment.back() != '}') return Marker::none;
    auto open = segment.rfind('{');
    if (open == std::string_view::npos) return Marker::none;
    auto digits = segment.substr(open + 1, segment.size() - open - 2);
    if (!digits.empty() && digits.back() == '+') digits.remove_suffix(1);
    if (digits.empty()) return Marker::none;
    for (char c : digits) {
        if (!isDigit(c)) return Marker::none;
    }
    auto value = decimal(digits);
    if (!value || static_cast<std::uint64_t>(*value) > maximumReplyBytes) return Marker::tooLarge;
    size = static_cast<std::size_t>(*value);
    return Marker::size;
}

// Every complete response line of the reply, literals included.
std::vector<std::string_view> responseLines(std::string_view reply) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < reply.size()) {
        auto end = responseLineEnd(reply, start);
        if (end.state != LineEnd::State::complete) break;
        lines.push_back(reply.substr(start, end.end - start - crlf.size()));
        start = end.end;
    }
    return lines;
}

// A cursor over one FETCH response line.
class FetchParser {
public:
    explicit FetchParser(std::string_view line) : s_(line) {}

    // Reads "* n FETCH (...)"; the UID and header block when it is one.
    bool parse(std::optional<std::int64_t>& uid, std::optional<std::string_view>& block) {
        if (!literal("* ")) return false;
        if (!number()) return false;
        if (!spaces()) return false;
        auto keyword = atom();
        if (!equalsIgnoringCase(keyword, "FETCH")) return false;
        if (!spaces() || !literal("(")) return false;
        if (literal(")")) return true;
        for (;;) {
            std::string name(atom());
            if (name.empty()) return false;
            if (peek() == '[') {
                auto close = s_.find(']', p_);
                if (close == std::string_view::npos) return false;
                name.append(s_.substr(p_, close + 1 - p_));
                p_ = close + 1;
            }
            if (peek() == '<') {
                auto close = s_.find('>', p_);
                if (close == std::string_view::npos) return false;
                p_ = close + 1;
            }
            if (!spaces()) return false;
            if (equalsIgnoringCase(name, "UID")) {
                auto value = number();
                if (!value) return false;
                uid = *value;
            } else if (startsWithIgnoringCase(name, "BODY[HEADER")) {
                std::optional<std::string_view> value;
                if (!nstring(value)) return false;
                if (value) block = value;
            } else if (!skipValue(0)) {
                return false;
            }
            if (literal(")")) return true;
            if (!spaces()) return false;
        }
    }

private:
    char peek() const { return p_ < s_.size() ? s_[p_] : '\0'; }

    bool literal(std::string_view text) {
        if (s_.substr(p_, text.size()) != text) return false;
        p_ += text.size();
        return true;
    }

    bool spaces() {
        auto start = p_;
        while (peek() == ' ') ++p_;
        return p_ > start;
    }

    std::optional<std::int64_t> number() {
        auto start = p_;
        while (isDigit(peek())) ++p_;
        return decimal(s_.substr(start, p_ - start));
    }

    // Atom characters: anything but space, controls and the list, quote,
    // literal and section delimiters.
    std::string_view atom() {
        auto start = p_;
        while (p_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[p_]);
            if (c <= 0x20 || c == 0x7F || c == '(' || c == ')' || c == '{' || c == '"' || c == '\\' || c == '[' ||
                c == ']' || c == '<')
                break;
            ++p_;
        }
        return s_.substr(start, p_ - start);
    }

    bool quoted(std::string* out) {
        if (!literal("\"")) return false;
        while (p_ < s_.size()) {
            char c = s_[p_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (p_ >= s_.size()) return false;
                c = s_[p_++];
            }
            if (c == '\r' || c == '\n') return false;
            if (out) out->push_back(c);
        }
        return false;
    }

    bool literalString(std::string_view& out) {
        if (!literal("{")) return false;
        auto start = p_;
        while (isDigit(peek())) ++p_;
        auto size = decimal(s_.substr(start, p_ - start));
        literal("+");
        if (!size || !literal("}") || !literal(crlf)) return false;
        if (static_cast<std::uint64_t>(*size) > s_.size() - p_) return false;
        out = s_.substr(p_, static_cast<std::size_t>(*size));
        p_ += static_cast<std::size_t>(*size);
        return true;
    }

    bool nstring(std::optional<std::string_view>& out) {
        if (peek() == '{') {
            std::string_view value;
            if (!literalString(value)) return false;
            out = value;
            return true;
        }
        if (peek() == '"') {
            // A quoted header block would need its escapes undone; keep the
            // text between the quotes, which is what a server sends for a
            // block without quotes or backslashes.
            auto start = p_ + 1;
            if (!quoted(nullptr)) return false;
            out = s_.substr(start, p_ - 1 - start);
            return true;
        }
        auto word = atom();
        return equalsIgnoringCase(word, "NIL");
    }

    bool skipValue(int depth) {
        if (depth > 16) return false;
        switch (peek()) {
            case '(': {
                ++p_;
                if (literal(")")) return true;
                for (;;) {
                    if (!skipValue(depth + 1)) return false;
                    if (literal(")")) return true;
                    if (!spaces()) return false;
                }
            }
            case '"': return quoted(nullptr);
            case '{': {
                std::string_view ignored;
                return literalString(ignored);
            }
            default: {
                auto start = p_;
                while (p_ < s_.size()) {
                    auto c = s_[p_];
                    if (c == ' ' || c == ')' || c == '(' || c == '\r' || c == '\n') break;
                    if (c == '[') {
                        auto close = s_.find(']', p_);
                        if (close == std::string_view::npos) return false;
                        p_ = close + 1;
                        continue;
                    }
                    ++p_;
                }
                return p_ > start;
            }
        }
    }

    std::string_view s_;
    std::size_t p_ = 0;
};

// Unfolds the header block and reads its From, Subject and Date values.
struct Fields {
    std::string from;
    std::string subject;
    std::string date;
};

Fields readFields(std::string_view blockBytes) {
    auto block = decodeText(blockBytes);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= block.size()) {
        auto lf = block.find('\n', start);
        auto end = lf == std::string::npos ? block.size() : lf;
        std::string_view line(block.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().append(" ").append(line.substr(1));
        } else if (!line.empty()) {
            lines.emplace_back(line);
        }
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    Fields fields;
    for (const auto& line : lines) {
        std::string_view view(line);
        if (startsWithIgnoringCase(view, "from:")) {
            fields.from = text::trimmedSpacesAndTabs(view.substr(5));
        } else if (startsWithIgnoringCase(view, "subject:")) {
            fields.subject = text::trimmedSpacesAndTabs(view.substr(8));
        } else if (startsWithIgnoringCase(view, "date:")) {
            fields.date = text::trimmedSpacesAndTabs(view.substr(5));
        }
    }
    return fields;
}

// Matches one of `names` (three letters, any case); its index or -1.
template <std::size_t N>
int nameIndex(std::string_view word, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (equalsIgnoringCase(word, names[i])) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace

LineEnd responseLineEnd(std::string_view bytes, std::size_t start) {
    auto pos = start;
    for (;;) {
        auto end = bytes.find(crlf, pos);
        if (end == std::string_view::npos) return {LineEnd::State::incomplete, 0};
        std::size_t size = 0;
        switch (literalMarker(bytes.substr(pos, end - pos), size)) {
            case Marker::none: return {LineEnd::State::complete, end + crlf.size()};
            case Marker::tooLarge: return {LineEnd::State::tooLarge, 0};
            case Marker::size: break;
        }
        auto literalStart = end + crlf.size();
        if (bytes.size() - literalStart < size) return {LineEnd::State::incomplete, 0};
        pos = literalStart + size;
    }
}

ReplyScan scanReply(std::string_view bytes, std::string_view tag, std::size_t from) {
    auto start = from;
    for (;;) {
        auto end = responseLineEnd(bytes, start);
        if (end.state == LineEnd::State::tooLarge) return {ReplyScan::State::tooLarge, start, {}};
        if (end.state == LineEnd::State::incomplete) return {ReplyScan::State::incomplete, start, {}};
        auto line = bytes.substr(start, end.end - start - crlf.size());
        if (line.size() > tag.size() && line.substr(0, tag.size()) == tag && line[tag.size()] == ' ') {
            return {ReplyScan::State::complete, end.end, decodeText(line)};
        }
        start = end.end;
    }
}

bool isTaggedOK(std::string_view taggedLine, std::string_view tag) {
    if (taggedLine.size() <= tag.size() || taggedLine.substr(0, tag.size()) != tag || taggedLine[tag.size()] != ' ')
        return false;
    auto rest = taggedLine.substr(tag.size() + 1);
    auto word = rest.substr(0, rest.find(' '));
    return equalsIgnoringCase(word, "OK");
}

std::vector<std::int64_t> searchResults(std::string_view reply) {
    std::vector<std::int64_t> uids;
    for (auto line : responseLines(reply)) {
        if (!startsWithIgnoringCase(line, "* SEARCH")) continue;
        auto rest = line.substr(8);
        std::size_t pos = 0;
        while (pos < rest.size()) {
            auto space = rest.find(' ', pos);
            auto piece = rest.substr(pos, space == std::string_view::npos ? std::string_view::npos : space - pos);
            if (auto uid = decimal(piece)) uids.push_back(*uid);
            if (space == std::string_view::npos) break;
            pos = space + 1;
        }
        break;
    }
    return uids;
}

std::vector<IMAPMessageHeader> parseHeaders(std::string_view reply) {
    std::vector<IMAPMessageHeader> headers;
    for (auto line : responseLines(reply)) {
        std::optional<std::int64_t> uid;
        std::optional<std::string_view> block;
        FetchParser parser(line);
        if (!parser.parse(uid, block) || !uid || !block) continue;
        auto fields = readFields(*block);
        if (fields.from.empty() && fields.subject.empty()) continue;
        headers.push_back(IMAPMessageHeader{
            .uid = *uid,
            .from = senderName(fields.from),
            .subject = fields.subject,
            .date = parseHeaderDate(fields.date),
            .address = senderAddress(fields.from),
        });
    }
    return headers;
}

std::string senderName(std::string_view from) {
    auto open = from.find('<');
    if (open == std::string_view::npos) return text::trimmedSpacesAndTabs(from);
    auto name = text::trimmedOf(text::trimmedSpacesAndTabs(from.substr(0, open)), U"\"'");
    if (!name.empty()) return name;
    auto rest = from.substr(open + 1);
    return std::string(rest.substr(0, rest.find('>')));
}

std::string senderAddress(std::string_view from) {
    std::string plain;
    std::optional<std::string> angle;
    std::size_t i = 0;
    int commentDepth = 0;
    while (i < from.size()) {
        char c = from[i];
        if (commentDepth > 0) {
            if (c == '\\') ++i;
            else if (c == '(') ++commentDepth;
            else if (c == ')') --commentDepth;
            ++i;
            continue;
        }
        if (c == '"') {
            ++i;
            while (i < from.size() && from[i] != '"') i += from[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (c == '(') {
            commentDepth = 1;
            ++i;
            continue;
        }
        if (c == '<') {
            auto close = from.find('>', i + 1);
            angle = std::string(from.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
            break;
        }
        if (c == ',' || c == ';') break;
        if (c == ':') {
            plain.clear();  // a group's name, not an address
        } else {
            plain.push_back(c);
        }
        ++i;
    }
    auto address = text::trimmedSpacesAndTabs(angle ? *angle : plain);
    return text::lowercased(address);
}

std::optional<Instant> parseHeaderDate(std::string_view value) {
    static constexpr std::array<std::string_view, 7> weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::size_t p = 0;
    auto skipSpaces = [&] {
        auto start = p;
        while (p < value.size() && value[p] == ' ') ++p;
        return p > start;
    };
    auto digits = [&](std::size_t least, std::size_t most) -> std::optional<int> {
        auto start = p;
        while (p < value.size() && p - start < most && isDigit(value[p])) ++p;
        if (p - start < least) return std::nullopt;
        return static_cast<int>(*decimal(value.substr(start, p - start)));
    };
    auto expect = [&](char c) {
        if (p >= value.size() || value[p] != c) return false;
        ++p;
        return true;
    };
    skipSpaces();
    if (value.size() - p < 3 || nameIndex(value.substr(p, 3), weekdays) < 0) return std::nullopt;
    p += 3;
    if (!expect(',')) return std::nullopt;
    skipSpaces();
    auto day = digits(1, 2);
    if (!day || !skipSpaces()) return std::nullopt;
    if (value.size() - p < 3) return std::nullopt;
    auto month = nameIndex(value.substr(p, 3), months);
    if (month < 0) return std::nullopt;
    p += 3;
    if (!skipSpaces()) return std::nullopt;
    auto year = digits(4, 4);
    if (!year || !skipSpaces()) return std::nullopt;
    auto hour = digits(1, 2);
    if (!hour || !expect(':')) return std::nullopt;
    auto minute = digits(2, 2);
    if (!minute || !expect(':')) return std::nullopt;
    auto second = digits(2, 2);
    if (!second || !skipSpaces()) return std::nullopt;
    if (p >= value.size() || (value[p] != '+' && value[p] != '-')) return std::nullopt;
    int sign = value[p] == '-' ? -1 : 1;
    ++p;
    auto offset = digits(4, 4);
    if (!offset) return std::nullopt;
    skipSpaces();
    if (p < value.size()) {
        // Only a zone comment may follow: "(CET)".
        if (value[p] != '(' || value.back() != ')') return std::nullopt;
    }
    int offsetHours = *offset / 100;
    int offsetMinutes = *offset % 100;
    if (*hour > 23 || *minute > 59 || *second > 60 || offsetHours > 23 || offsetMinutes > 59) return std::nullopt;
    using namespace std::chrono;
    year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(month + 1)},
                        std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) return std::nullopt;
    auto days = sys_days{date}.time_since_epoch().count();
    std::int64_t seconds = static_cast<std::int64_t>(days) * 86400 + *hour * 3600 + *minute * 60 + *second -
                           sign * (offsetHours * 3600 + offsetMinutes * 60);
    return Instant::fromMicroseconds(seconds * 1'000'000);
}

std::string decodeText(std::string_view bytes) {
    std::int32_t i = 0;
    const auto length = static_cast<std::int32_t>(bytes.size());
    bool valid = bytes.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    while (valid && i < length) {
        UChar32 scalar = 0;
        U8_NEXT(reinterpret_cast<const std::uint8_t*>(bytes.data()), i, length, scalar);
        if (scalar < 0) valid = false;
    }
    if (valid) return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out.push_back(c);
        } else {
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

}  // namespace orvel::imap
