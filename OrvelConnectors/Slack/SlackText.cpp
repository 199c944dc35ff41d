/*
 * Turns Slack's message markup into readable text. The raw text is walked once from left to right:
 * stretches outside elements are copied, and the inside of each "<...>" goes to a helper that
 * chooses the wording by its first character. Delimiters are found through one search that accepts
 * a byte only when it is a character by itself. The piece helpers return views into the caller's
 * text, so that text must outlive them.
 */
#include "OrvelConnectors/Slack/SlackText.h"

#include <algorithm>
#include <optional>

#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

bool isAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

// Whether the ASCII byte at `i` is a whole user-perceived character: no
// combining mark after it, no prepended mark before it. Only a few bytes
// around it are segmented, so a long text is never split whole.
bool isWholeAt(std::string_view s, std::size_t i) {
    // ASCII neighbours settle it without segmenting: the only ASCII pair that forms one character
    // is CR LF, and neither is searched for here.
    const bool asciiAfter = i + 1 == s.size() || isAscii(s[i + 1]);
    const bool asciiBefore = i == 0 || isAscii(s[i - 1]);
    if (asciiAfter && asciiBefore) return true;
    // The window is moved outward past UTF-8 continuation bytes, since a cut inside a sequence
    // would give the segmenter a broken character. For i = 40 in a long text it starts from 24 and
    // 57.
    std::size_t from = i >= 16 ? i - 16 : 0;
    while (from > 0 && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80) --from;
    std::size_t to = std::min(s.size(), i + 17);
    while (to < s.size() && (static_cast<unsigned char>(s[to]) & 0xC0) == 0x80) ++to;
    std::size_t at = from;
    for (const auto& c : text::graphemes(s.substr(from, to - from))) {
        // A character starting at `i` must be one byte long; a start beyond `i` means an earlier
        // character took the byte in.
        if (at == i) return c.size() == 1;
        if (at > i) return false;
        at += c.size();
    }
    return false;
}

// The next whole `c` at or after `from`; npos when none.
std::size_t findWhole(std::string_view s, char c, std::size_t from) {
    for (auto pos = s.find(c, from); pos != std::string_view::npos; pos = s.find(c, pos + 1))
        if (isWholeAt(s, pos)) return pos;
    return std::string_view::npos;
}

// The first and the last of the pieces between the "|" characters, empty
// pieces dropped; none when every piece is empty.
std::optional<std::string_view> firstPiece(std::string_view s) {
    std::size_t start = 0;
    for (;;) {
        const auto bar = findWhole(s, '|', start);
        const auto piece = s.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (!piece.empty()) return piece;
        if (bar == std::string_view::npos) return std::nullopt;
        start = bar + 1;
    }
}

std::optional<std::string_view> lastPiece(std::string_view s) {
    std::optional<std::string_view> last;
    std::size_t start = 0;
    for (;;) {
        const auto bar = findWhole(s, '|', start);
        const auto piece = s.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
        if (!piece.empty()) last = piece;
        if (bar == std::string_view::npos) return last;
        start = bar + 1;
    }
}

std::string withoutHashes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i] != '#' || !isWholeAt(s, i)) out += s[i];
    return out;
}

std::string element(std::string_view inner, const SlackUserNames& names) {
    if (inner.empty()) return {};
    // A marker joined to a combining mark counts as none, and 0 leads to the link case at the end.
    const char first = (inner[0] == '@' || inner[0] == '#' || inner[0] == '!') && isWholeAt(inner, 0) ? inner[0] : 0;
    if (first == '@') {
        // "@U1|ann" looks up "U1" and ignores the label; an unknown id is shown itself.
        const std::string id(firstPiece(inner.substr(1)).value_or(""));
        const auto it = names.find(id);
        return "@" + (it == names.end() ? id : it->second);
    }
    // The marker is still in `inner`, so "#C1" loses its hash before one is put back;
    // "#C1|general" gives "#general".
    if (first == '#') return "#" + withoutHashes(lastPiece(inner).value_or(inner));
    if (first == '!') {
        // "!here" gives "@here", a label "@ops" keeps its single "@", and a bare "!" gives
        // nothing.
        const auto label = lastPiece(inner.substr(1));
        if (!label) return {};
        return label->starts_with("@") ? std::string(*label) : "@" + std::string(*label);
    }
    return std::string(lastPiece(inner).value_or(inner));
}

}  // namespace

std::string cleanedText(std::string_view raw, const SlackUserNames& userNames) {
    std::string out;
    out.reserve(raw.size());
    std::size_t at = 0;
    while (true) {
        const auto open = findWhole(raw, '<', at);
        if (open == std::string_view::npos) break;
        const auto close = findWhole(raw, '>', open + 1);
        // An unclosed "<" ends the loop before `at` moves, so the final append keeps it and all
        // that follows.
        if (close == std::string_view::npos) break;
        out.append(raw.substr(at, open - at));
        out += element(raw.substr(open + 1, close - open - 1), userNames);
        at = close + 1;
    }
    out.append(raw.substr(at));
    return text::trimmed(out);
}

}  // namespace orvel
