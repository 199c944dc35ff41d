#include "OrvelCore/Records/NoteBodyShape.h"

#include <algorithm>
#include <cstring>

#include "OrvelCore/Support/Text.h"

namespace orvel {

NoteBodyShape::NoteBodyShape(std::string_view body)
    : bytes_(static_cast<std::int64_t>(body.size())), counts_(count(body)) {}

NoteBodyShape::Counts NoteBodyShape::count(std::string_view bytes) {
    Counts out;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = bytes.size();
    std::int64_t lineFeeds = 0, high = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lineFeeds += p[i] == '\n';
        high += p[i] >> 7;
    }
    out.lineFeeds = lineFeeds;
    out.high = high;
    for (std::size_t at = 0; at < n;) {
        const void* found = std::memchr(p + at, '\r', n - at);
        if (!found) break;
        const auto r = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - p);
        if (r + 1 < n && p[r + 1] == '\n') ++out.pairs;
        at = r + 1;
    }
    return out;
}

void NoteBodyShape::update(std::string_view old, std::string_view body, KeptBytes kept) {
    // The whole lines the change touched, in both bodies: a line feed always
    // ends a character and never pairs with what follows it, so what lies
    // outside those lines counts as it did.
    const auto lineStart = [&] {
        for (auto at = kept.before; at > 0; --at)
            if (old[at - 1] == '\n') return at;
        return std::size_t{0};
    }();
    const auto lineEnd = [](std::string_view s, std::size_t from) {
        const void* found = from < s.size() ? std::memchr(s.data() + from, '\n', s.size() - from) : nullptr;
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - s.data()) + 1 : s.size();
    };
    const auto was = old.substr(lineStart, lineEnd(old, old.size() - kept.after) - lineStart);
    const auto is = body.substr(lineStart, lineEnd(body, body.size() - kept.after) - lineStart);
    const auto before = count(was), after = count(is);
    counts_.lineFeeds += after.lineFeeds - before.lineFeeds;
    counts_.pairs += after.pairs - before.pairs;
    counts_.high += after.high - before.high;
    bytes_ = static_cast<std::int64_t>(body.size());
    if (characters_)
        *characters_ += static_cast<std::int64_t>(text::graphemeCount(is)) -
                        static_cast<std::int64_t>(text::graphemeCount(was));
}

std::optional<NoteFormatting> NoteBodyShape::clamp(const NoteFormatting& formatting, std::string_view body) {
    // As `NoteFormatting::clamped(body)`: every ASCII byte but the LF of a
    // CR LF is a character of its own, a floor that clamps every mark ending
    // within it as the exact count does.
    const auto floor = bytes_ - counts_.high - counts_.pairs;
    const auto lines = 1 + counts_.lineFeeds - counts_.pairs;
    const bool reachesPast = std::any_of(formatting.marks.begin(), formatting.marks.end(), [&](const auto& m) {
        return m.start >= 0 && m.length > 0 && (m.start >= floor || m.length > floor - m.start);
    });
    if (reachesPast && !characters_) characters_ = static_cast<std::int64_t>(text::graphemeCount(body));
    return formatting.clamped(reachesPast ? *characters_ : floor, lines);
}

}  // namespace orvel
