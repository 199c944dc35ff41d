/*
 * Finds where a raw IMAP reply ends, checks its completion line, and turns search and fetch
 * responses into UIDs and message headers. Splitting into lines underlies all of this, because a
 * literal may hold line breaks that end nothing; the scanner that waits for a reply and the
 * parsers that read it share that routine. A fetch line goes through a cursor parser to its header
 * block, then to unfolded fields, and from there to names, addresses, subject and date. No state
 * is kept between calls, so a caller resumes a scan by passing back the positions it was given.
 */
#include "OrvelConnectors/Mail/IMAPReplyReader.h"

#include <array>
#include <chrono>
#include <limits>

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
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
    // The largest 18-digit number is below 2^63 - 1, which has 19 digits, so the sum below cannot
    // overflow. Signs and blanks are refused, and leading zeros count towards the 18.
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
// A piece ending in "{310}" or "{310+}" gives 310, while "{}" and "{x}" are ordinary text. `size`
// is written only when the result is Marker::size.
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
    // The digits were checked above, so no value here means more than 18 of them. Refusing the
    // count now spares waiting for bytes that would pass the reply limit anyway.
    if (!value || static_cast<std::uint64_t>(*value) > maximumReplyBytes) return Marker::tooLarge;
    size = static_cast<std::size_t>(*value);
    return Marker::size;
}

// Every complete response line of the reply, literals included.
std::vector<std::string_view> responseLines(std::string_view reply) {
    // The lines are views into `reply`, without their final CRLF, so the reply must outlive them.
    // Reading stops at the first line that is not complete.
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
        // uid and block may already be filled when this returns false, so the caller must test the
        // result first. The items may come in any order.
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
            // atom stops at the bracket, and the section may hold spaces, so it is taken whole up
            // to "]". BODY then becomes BODY[HEADER.FIELDS (FROM SUBJECT DATE)], which the prefix
            // test below recognises.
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
                // NIL parses but gives no value, so it leaves block as it was.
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

    // Moves the cursor on a match only, so callers can try one text after another. p_ never passes
    // the end of s_, which keeps substr from throwing.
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

    // Takes n bytes by count, whatever they are: quotes, brackets and line breaks inside mean
    // nothing. On "{5}", CRLF and "Hello)" the result is "Hello" and the cursor rests on ")".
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
            // quoted leaves the cursor just past the closing quote. With the opening quote at 10
            // and two characters of text, start is 11, p_ is 14 and the length is 2.
            out = s_.substr(start, p_ - 1 - start);
            return true;
        }
        auto word = atom();
        return equalsIgnoringCase(word, "NIL");
    }

    // Steps over the value of an item that is not wanted, so the items behind it can still be
    // read. Each nested list is one more call; the depth limit keeps a deeply nested reply from
    // exhausting the stack.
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
                // Atoms, numbers, NIL and flags such as \Seen end up here. A bracketed section is
                // taken whole, since it may hold spaces and parentheses that would otherwise end
                // the value.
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
        // A line that begins with a space or tab continues the one before it. That first blank
        // becomes one space, so "Subject: a" followed by " b" gives "Subject: a b".
        if (!line.empty() && (line.front() == ' ' || line.front() == '\t') && !lines.empty()) {
            lines.back().append(" ").append(line.substr(1));
        } else if (!line.empty()) {
            lines.emplace_back(line);
        }
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    Fields fields;
    // When a field appears twice, the later one replaces the earlier.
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

// Finds the CRLF that really ends the line beginning at `start`; a piece that closes with a
// literal marker runs on past that many bytes. In "A {3}", CRLF, a 3-byte literal, ")", CRLF, the
// first CRLF is at 5, the literal fills 7 to 9, the next piece starts at 10 and the line ends at
// 13.
LineEnd responseLineEnd(std::string_view bytes, std::size_t start, std::size_t segment, std::size_t searched) {
    auto pos = std::max(start, segment);
    for (;;) {
        // Bytes of this piece already searched are not searched again (a CR
        // at the end may still meet its LF).
        const auto from = searched > pos ? searched - 1 : pos;
        searched = 0;
        auto end = bytes.find(crlf, from);
        if (end == std::string_view::npos) return {LineEnd::State::incomplete, 0, pos, bytes.size()};
        std::size_t size = 0;
        switch (literalMarker(bytes.substr(pos, end - pos), size)) {
            case Marker::none: return {LineEnd::State::complete, end + crlf.size()};
            case Marker::tooLarge: return {LineEnd::State::tooLarge, 0};
            case Marker::size: break;
        }
        auto literalStart = end + crlf.size();
        // The literal has not fully arrived. The start of the piece is returned so that its marker
        // can be read again, and end + 1 because the next search backs up one byte and lands on
        // the same CRLF at once.
        if (bytes.size() - literalStart < size) return {LineEnd::State::incomplete, 0, pos, end + 1};
        pos = literalStart + size;
    }
}

// Walks over whole lines until one starts with the tag. As literals are stepped over, message text
// that looks like a completion line is not mistaken for one. For an incomplete reply the returned
// position is the start of the unfinished line, where the next call goes on.
ReplyScan scanReply(std::string_view bytes, std::string_view tag, std::size_t from, std::size_t segment,
                    std::size_t searched) {
    auto start = from;
    for (;;) {
        auto end = responseLineEnd(bytes, start, segment, searched);
        segment = searched = 0;  // the hints are for the first line only
        if (end.state == LineEnd::State::tooLarge) return {ReplyScan::State::tooLarge, start, {}};
        if (end.state == LineEnd::State::incomplete)
            return {ReplyScan::State::incomplete, start, {}, end.segment, end.searched};
        auto line = bytes.substr(start, end.end - start - crlf.size());
        // The space must follow directly, or tag a1 would also match a line that begins with a12.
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
    // Without a further space, find gives npos and the word is the whole rest, so a bare "a3 OK"
    // counts. NO, BAD and OKAY do not.
    auto word = rest.substr(0, rest.find(' '));
    return equalsIgnoringCase(word, "OK");
}

// For "* SEARCH 4 9" the rest is " 4 9", which splits into an empty piece, 4 and 9. decimal
// refuses the empty piece and other non-numbers, so they are passed over. No matching line gives
// an empty list.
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
        // Lines that are no FETCH response, or lack the UID or the header block, are left out, so
        // the result can be shorter than the list of UIDs asked for.
        if (!parser.parse(uid, block) || !uid || !block) continue;
        auto fields = readFields(*block);
        if (fields.from.empty() && fields.subject.empty()) continue;
        // The addresses come from the raw From value, before encoded words are decoded, so an
        // angle bracket hidden in an encoded display name is not read as the start of an address.
        headers.push_back(IMAPMessageHeader{
            .uid = *uid,
            .from = senderName(fields.from),
            .subject = decodeEncodedWords(fields.subject),
            .date = parseHeaderDate(fields.date),
            .address = senderAddress(fields.from),
            .addresses = senderAddresses(fields.from),
        });
    }
    return headers;
}

// Text before the first "<" is the name, stripped of quotes and then decoded. If that is empty,
// the text inside the brackets is returned; with no "<" at all, the whole value is.
std::string senderName(std::string_view from) {
    auto open = from.find('<');
    if (open == std::string_view::npos) return decodeEncodedWords(text::trimmedSpacesAndTabs(from));
    auto name = text::trimmedOf(text::trimmedSpacesAndTabs(from.substr(0, open)), U"\"'");
    if (!name.empty()) return decodeEncodedWords(name);
    auto rest = from.substr(open + 1);
    return std::string(rest.substr(0, rest.find('>')));
}

// One pass over the characters collects the mailboxes and a second turns them into lower-cased
// addresses, in order. Repeats are kept.
std::vector<std::string> senderAddresses(std::string_view from) {
    // Each mailbox of the list: its angle-bracket address when it has one,
    // else its bare words; comments go, quoted text is a display name.
    struct Mailbox {
        std::string plain;
        std::optional<std::string> angle;
    };
    std::vector<Mailbox> mailboxes(1);
    std::size_t i = 0;
    int commentDepth = 0;
    while (i < from.size()) {
        const char c = from[i];
        // Fetched again on each round, because emplace_back below may move the elements.
        auto& current = mailboxes.back();
        if (commentDepth > 0) {
            if (c == '\\') ++i;
            else if (c == '(') ++commentDepth;
            else if (c == ')') --commentDepth;
            ++i;
            continue;
        }
        if (c == '(') {
            commentDepth = 1;
        } else if (c == '"') {
            ++i;
            while (i < from.size() && from[i] != '"') i += from[i] == '\\' ? 2 : 1;
            current.plain.push_back(' ');
        } else if (c == '<') {
            std::string address;
            int depth = 0;
            // Commas in here belong to a route and do not start a new mailbox, and a ">" inside a
            // comment does not end the address.
            for (++i; i < from.size() && !(depth == 0 && from[i] == '>'); ++i) {
                const char a = from[i];
                if (depth > 0) {
                    if (a == '\\') ++i;
                    else if (a == '(') ++depth;
                    else if (a == ')') --depth;
                } else if (a == '(') {
                    depth = 1;
                } else if (a == ':') {
                    address.clear();  // an obsolete route before the address
                } else if (a != ' ' && a != '\t') {
                    address.push_back(a);
                }
            }
            // The first bracketed address of a mailbox counts; a second one before the next
            // separator is ignored.
            if (!current.angle) current.angle = std::move(address);
        } else if (c == ',' || c == ';') {
            mailboxes.emplace_back();
        } else if (c == ':') {
            current.plain.clear();  // a group's name, not an address
        } else {
            current.plain.push_back(c);
        }
        ++i;
    }
    std::vector<std::string> out;
    std::optional<std::string> firstText;
    for (const auto& m : mailboxes) {
        if (m.angle) {
            if (!m.angle->empty()) out.push_back(text::lowercased(*m.angle));
            continue;
        }
        const auto plain = text::trimmedSpacesAndTabs(m.plain);
        if (plain.empty()) continue;
        if (!firstText) firstText = text::lowercased(plain);
        // Bare addresses, one word each; a word without "@" is a name.
        std::size_t p = 0;
        while (p < plain.size()) {
            auto space = plain.find_first_of(" \t", p);
            if (space == std::string::npos) space = plain.size();
            auto word = std::string_view(plain).substr(p, space - p);
            if (word.find('@') != std::string_view::npos) out.push_back(text::lowercased(word));
            p = space + 1;
        }
    }
    // With no address found anywhere, the first bare text is returned: "Mailer Daemon" gives
    // "mailer daemon". The result is therefore not sure to hold an "@".
    if (out.empty() && firstText) out.push_back(*firstText);
    return out;
}

std::string senderAddress(std::string_view from) {
    auto all = senderAddresses(from);
    return all.empty() ? std::string() : all.front();
}

namespace {

// The bytes of an encoded word's text: "B" is base64, "Q" is
// quoted-printable with "_" for a space. Nothing when it does not decode.
std::optional<std::string> encodedWordBytes(char encoding, std::string_view text) {
    std::string out;
    if (encoding == 'B' || encoding == 'b') {
        // Six bits come in per character and a byte goes out once eight are there. "SGk=" has the
        // values 18, 6 and 36: after two, 12 bits give 72 (H) and leave 4; after three, 10 bits
        // give 105 (i) and leave 2, which are dropped at "=".
        unsigned buffer = 0;
        int bits = 0;
        for (char c : text) {
            int v;
            if (c >= 'A' && c <= 'Z') v = c - 'A';
            else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
            else if (c >= '0' && c <= '9') v = c - '0' + 52;
            else if (c == '+') v = 62;
            else if (c == '/') v = 63;
            else if (c == '=') break;
            else return std::nullopt;
            buffer = (buffer << 6) | static_cast<unsigned>(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
            }
        }
        return out;
    }
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    // An "=" without two hex digits after it stays as written, so this encoding does not fail.
    // "=E9" gives 14 * 16 + 9 = 233.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out.push_back(' ');
        } else if (c == '=' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Bytes in a charset ICU knows, as UTF-8 (what cannot be mapped becomes
// U+FFFD); nothing for an unknown charset.
std::optional<std::string> charsetToUtf8(const std::string& charset, std::string_view bytes) {
    // ICU reports failure through status and does not throw. An open converter must be closed on
    // the way out, hence the close before the second status test.
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset.c_str(), &status);
    if (U_FAILURE(status) || !converter) return std::nullopt;
    icu::UnicodeString unicode(bytes.data(), static_cast<int32_t>(bytes.size()), converter, status);
    ucnv_close(converter);
    if (U_FAILURE(status)) return std::nullopt;
    std::string out;
    unicode.toUTF8String(out);
    // A decoded line break or control character is shown as a space.
    for (auto& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return out;
}

// Whether the bytes stop partway through a character of the charset (a
// client split it across two words).
bool endsInsideCharacter(const std::string& charset, std::string_view bytes) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(charset.c_str(), &status);
    if (U_FAILURE(status) || !converter) return false;
    std::array<UChar, 256> buffer{};
    const char* source = bytes.data();
    const char* const sourceEnd = bytes.data() + bytes.size();
    bool pending = false;
    for (;;) {
        // The decoded text is thrown away: target returns to the start of the buffer on each round
        // while source keeps its place, so an overflow just means another round. status is reset
        // because ICU calls do nothing when it already holds an error.
        UChar* target = buffer.data();
        status = U_ZERO_ERROR;
        // The false is the flush flag. It tells ICU that more input may come, so a cut-off
        // character is held as pending and not reported as an error. UTF-8 text ending in the byte
        // C3 leaves one byte pending.
        ucnv_toUnicode(converter, &target, buffer.data() + buffer.size(), &source, sourceEnd, nullptr, false, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) continue;
        pending = U_SUCCESS(status) && ucnv_toUCountPending(converter, &status) > 0;
        break;
    }
    ucnv_close(converter);
    return pending;
}

struct EncodedWord {
    std::string charset;
    std::string bytes;
    std::size_t end;  // just past "?="
};

// Gives nothing unless a whole well-formed word starts at `at`. In "=?utf-8?Q?a?=" read from 0, q1
// is 7, the encoding is at 8, the text at 10, the closing "?=" at 11, and `end` is 13.
std::optional<EncodedWord> encodedWordAt(std::string_view s, std::size_t at) {
    if (s.substr(at, 2) != "=?") return std::nullopt;
    const auto q1 = s.find('?', at + 2);
    if (q1 == std::string_view::npos || q1 + 2 >= s.size() || s[q1 + 2] != '?') return std::nullopt;
    // Starting at q1 + 3 skips the question mark before the text; otherwise the "?=" in front of
    // 41 in "=?utf-8?Q?=41?=" would look like the end.
    const auto close = s.find("?=", q1 + 3);
    if (close == std::string_view::npos) return std::nullopt;
    const auto charset = s.substr(at + 2, q1 - at - 2);
    const auto text = s.substr(q1 + 3, close - q1 - 3);
    const char encoding = s[q1 + 1];
    if (charset.empty() || text.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    if (encoding != 'B' && encoding != 'b' && encoding != 'Q' && encoding != 'q') return std::nullopt;
    auto bytes = encodedWordBytes(encoding, text);
    if (!bytes) return std::nullopt;
    std::string name(charset.substr(0, charset.find('*')));  // "*lang" goes
    return EncodedWord{std::move(name), std::move(*bytes), close + 2};
}

}  // namespace

std::string decodeEncodedWords(std::string_view value) {
    std::string out;
    std::size_t i = 0;
    while (i < value.size()) {
        auto word = encodedWordAt(value, i);
        if (!word) {
            out.push_back(value[i++]);
            continue;
        }
        // Adjacent words, with only white space between, are one text. Each
        // word is decoded on its own (a word in a stateful charset such as
        // ISO-2022-JP shifts back at its end) and the texts joined; only a
        // word that ends inside a character is joined, as bytes, with the
        // next word of its charset.
        std::size_t runStart = i;
        std::vector<EncodedWord> run{std::move(*word)};
        i = run.front().end;
        for (;;) {
            auto next = i;
            while (next < value.size() && (value[next] == ' ' || value[next] == '\t')) ++next;
            auto following = encodedWordAt(value, next);
            // i has not moved past the blanks here, so spaces before ordinary text are kept, while
            // those between two encoded words are dropped.
            if (!following) break;
            i = following->end;
            run.push_back(std::move(*following));
        }
        std::string decoded;
        std::string bytes;
        // One word in an unknown charset leaves the whole run as it was written, including words
        // that could be decoded.
        bool known = true;
        for (std::size_t k = 0; k < run.size(); ++k) {
            // Bytes pile up over words split inside a character: C3 in one UTF-8 word and A9 in
            // the next are decoded together as one letter. The last word is decoded whatever it
            // ends in.
            bytes += run[k].bytes;
            if (k + 1 < run.size() && equalsIgnoringCase(run[k + 1].charset, run[k].charset) &&
                endsInsideCharacter(run[k].charset, bytes))
                continue;
            if (auto text = charsetToUtf8(run[k].charset, bytes)) decoded += *text;
            else known = false;
            bytes.clear();
        }
        if (known) out += decoded;
        else out.append(value.substr(runStart, i - runStart));  // an unknown charset stays as written
    }
    return out;
}

// A cursor p moves through the value by way of the small helpers below, and the first token that
// does not fit makes the result empty. "Fri, 07 Mar 2025 10:15:00 +0200" gives 08:15:00 UTC on
// that day.
std::optional<Instant> parseHeaderDate(std::string_view value) {
    static constexpr std::array<std::string_view, 7> weekdays{"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr std::array<std::string_view, 12> months{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::size_t p = 0;
    // White space and comments, which the obsolete syntax allows between
    // any two tokens (a folded date leaves spaces or tabs). A comment left
    // open runs to the end; an escape at the very end escapes nothing.
    auto skipSpaces = [&] {
        auto start = p;
        for (;;) {
            while (p < value.size() && (value[p] == ' ' || value[p] == '\t')) ++p;
            if (p >= value.size() || value[p] != '(') break;
            int depth = 0;
            for (; p < value.size(); ++p) {
                if (value[p] == '\\') {
                    if (p + 1 < value.size()) ++p;
                } else if (value[p] == '(') ++depth;
                else if (value[p] == ')' && --depth == 0) {
                    ++p;
                    break;
                }
            }
        }
        // True when something was skipped, and also at the end of the text, where the token
        // expected next fails instead.
        return p > start || p >= value.size();
    };
    auto digits = [&](std::size_t least, std::size_t most) -> std::optional<int> {
        auto start = p;
        while (p < value.size() && p - start < most && isDigit(value[p])) ++p;
        // A run longer than `most` is refused and not cut, so 20255 is not read as the year 2025.
        // The callers ask for one to four digits, so decimal has a value here.
        if (p - start < least || (p < value.size() && isDigit(value[p]))) return std::nullopt;
        return static_cast<int>(*decimal(value.substr(start, p - start)));
    };
    auto letters = [&] {
        auto start = p;
        while (p < value.size() && ((value[p] >= 'A' && value[p] <= 'Z') || (value[p] >= 'a' && value[p] <= 'z'))) ++p;
        return value.substr(start, p - start);
    };
    auto expect = [&](char c) {
        if (p >= value.size() || value[p] != c) return false;
        ++p;
        return true;
    };
    skipSpaces();
    // An optional day of the week.
    if (p < value.size() && !isDigit(value[p])) {
        auto word = letters();
        // The first three letters decide, so "Friday" passes too. The weekday is not compared with
        // the date.
        if (word.size() < 3 || nameIndex(word.substr(0, 3), weekdays) < 0) return std::nullopt;
        skipSpaces();
        if (!expect(',')) return std::nullopt;
        skipSpaces();
    }
    auto day = digits(1, 2);
    if (!day || !skipSpaces()) return std::nullopt;
    auto monthWord = letters();
    auto month = monthWord.size() == 3 ? nameIndex(monthWord, months) : -1;
    if (month < 0 || !skipSpaces()) return std::nullopt;
    // Kept to count the digits of the year, since the value alone cannot tell 25 from 0025.
    const auto yearStart = p;
    auto year = digits(2, 4);
    if (!year) return std::nullopt;
    // Two digits are 1950-2049; three are counted from 1900.
    if (p - yearStart == 2) *year += *year < 50 ? 2000 : 1900;
    else if (p - yearStart == 3) *year += 1900;
    if (!skipSpaces()) return std::nullopt;
    auto hour = digits(1, 2);
    if (!hour) return std::nullopt;
    skipSpaces();
    if (!expect(':')) return std::nullopt;
    skipSpaces();
    auto minute = digits(2, 2);
    if (!minute) return std::nullopt;
    int second = 0;
    skipSpaces();
    if (expect(':')) {
        skipSpaces();
        auto s = digits(2, 2);
        if (!s) return std::nullopt;
        second = *s;
        skipSpaces();
    }
    int offsetSeconds = 0;
    if (p < value.size() && (value[p] == '+' || value[p] == '-')) {
        int sign = value[p] == '-' ? -1 : 1;
        ++p;
        auto offset = digits(4, 4);
        if (!offset || *offset / 100 > 99 || *offset % 100 > 59) return std::nullopt;
        // For -0530 the number is 530, so 5 hours and 30 minutes make 18000 + 1800 seconds, and
        // the sign gives -19800.
        offsetSeconds = sign * (*offset / 100 * 3600 + *offset % 100 * 60);
    } else {
        // The obsolete zone names; any other name reads as an unknown
        // offset (-0000), as RFC 5322 says.
        static constexpr std::array<std::pair<std::string_view, int>, 10> zones{{{"UT", 0}, {"GMT", 0},
                                                                                {"EST", -5}, {"EDT", -4},
                                                                                {"CST", -6}, {"CDT", -5},
                                                                                {"MST", -7}, {"MDT", -6},
                                                                                {"PST", -8}, {"PDT", -7}}};
        auto name = letters();
        if (name.empty()) return std::nullopt;
        for (const auto& [zone, hours] : zones)
            if (equalsIgnoringCase(name, zone)) offsetSeconds = hours * 3600;
    }
    skipSpaces();
    if (p < value.size()) return std::nullopt;
    // Second 60 is let through for leap seconds and lands on the first second of the next minute.
    if (*hour > 23 || *minute > 59 || second > 60) return std::nullopt;
    using namespace std::chrono;
    year_month_day date{std::chrono::year{*year}, std::chrono::month{static_cast<unsigned>(month + 1)},
                        std::chrono::day{static_cast<unsigned>(*day)}};
    // Rejects days the month does not have, such as 29 Feb 2025.
    if (!date.ok()) return std::nullopt;
    auto days = sys_days{date}.time_since_epoch().count();
    // The offset is subtracted to reach UTC: 10:15 at +0200 is 36900 - 7200 = 29700, or 08:15. The
    // cast makes the product 64-bit, since days times 86400 can pass the range of int.
    std::int64_t seconds =
        static_cast<std::int64_t>(days) * 86400 + *hour * 3600 + *minute * 60 + second - offsetSeconds;
    return Instant::fromMicroseconds(seconds * 1'000'000);
}

// Valid UTF-8 comes back unchanged. Otherwise every byte is taken as one Latin-1 character, even
// those that formed valid sequences, so the result is valid UTF-8 either way.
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
            // Two bytes hold the values 0x80 to 0xFF: in hex, E9 gives C0 | 3 = C3 and then 80 |
            // 29 = A9.
            out.push_back(static_cast<char>(0xC0 | (byte >> 6)));
            out.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
        }
    }
    return out;
}

}  // namespace orvel::imap
