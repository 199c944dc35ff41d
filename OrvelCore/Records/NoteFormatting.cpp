#include "OrvelCore/Records/NoteFormatting.h"

#include <algorithm>
#include <cstring>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

std::optional<NoteFormatting::Kind> NoteFormatting::kind(std::int64_t ofLine) const {
    for (const auto& b : blocks)
        if (b.line == ofLine) return b.kind;
    return std::nullopt;
}

bool isListItem(NoteFormatting::Kind kind) { return kind != NoteFormatting::Kind::heading; }

std::optional<NoteFormatting> NoteFormatting::clamped(std::string_view body) const {
    // A line feed is a character of its own unless it ends a CR LF.
    std::int64_t lineFeeds = 0;
    for (std::size_t at = 0; at < body.size();) {
        const void* found = std::memchr(body.data() + at, '\n', body.size() - at);
        if (!found) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(found) - body.data());
        if (p == 0 || body[p - 1] != '\r') ++lineFeeds;
        at = p + 1;
    }
    // Counting characters exactly is the costly part on a long body, and
    // the count only cuts marks that reach past the end. Every ASCII byte but
    // the LF of a CR LF belongs to a character of its own (no rule joins two
    // ASCII characters but CR LF), so their number is a floor: marks that
    // end within it are clamped the same by it as by the exact count.
    std::int64_t floor = 0;
    for (std::size_t i = 0; i < body.size(); ++i) floor += static_cast<unsigned char>(body[i]) < 0x80;
    for (std::size_t at = 0; at < body.size();) {
        const void* found = std::memchr(body.data() + at, '\r', body.size() - at);
        if (!found) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(found) - body.data());
        if (p + 1 < body.size() && body[p + 1] == '\n') --floor;
        at = p + 1;
    }
    const bool reachesPast = std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
        return m.start >= 0 && m.length > 0 && (m.start >= floor || m.length > floor - m.start);
    });
    const auto count = reachesPast ? static_cast<std::int64_t>(text::graphemeCount(body)) : floor;
    return clamped(count, 1 + lineFeeds);
}

std::optional<NoteFormatting> NoteFormatting::clamped(std::int64_t count, std::int64_t lineCount) const {

    // Marks that start inside the body, cut to its end. Comparing the length
    // with what is left (never start + length) keeps hostile numbers from
    // overflowing.
    std::vector<Mark> kept;
    for (const auto& m : marks) {
        if (m.start < 0 || m.start >= count || m.length <= 0) continue;
        Mark k = m;
        if (k.length > count - k.start) k.length = count - k.start;
        kept.push_back(k);
    }

    // One block per existing line, the first given winning, in line order.
    auto sorted = blocks;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.line < b.line; });
    std::vector<Block> keptBlocks;
    for (const auto& b : sorted) {
        if (b.line < 0 || b.line >= lineCount) continue;
        if (!keptBlocks.empty() && keptBlocks.back().line == b.line) continue;
        keptBlocks.push_back(b);
    }

    // Merge touching and overlapping runs of each style. Every end fits the
    // body now, so start + length cannot overflow.
    std::vector<Mark> merged;
    for (auto style : {Style::bold, Style::italic}) {
        std::vector<Mark> ofStyle;
        for (const auto& m : kept)
            if (m.style == style) ofStyle.push_back(m);
        std::stable_sort(ofStyle.begin(), ofStyle.end(), [](const Mark& a, const Mark& b) { return a.start < b.start; });
        if (ofStyle.empty()) continue;
        auto runStart = ofStyle.front().start;
        auto runEnd = runStart + ofStyle.front().length;
        for (std::size_t i = 1; i < ofStyle.size(); ++i) {
            const auto& m = ofStyle[i];
            if (runEnd < m.start) {
                merged.push_back({runStart, runEnd - runStart, style});
                runStart = m.start;
                runEnd = m.start + m.length;
            } else {
                runEnd = std::max(runEnd, m.start + m.length);
            }
        }
        merged.push_back({runStart, runEnd - runStart, style});
    }
    std::stable_sort(merged.begin(), merged.end(), [](const Mark& a, const Mark& b) {
        if (a.start != b.start) return a.start < b.start;
        if (a.length != b.length) return a.length < b.length;
        return rawValue(a.style) < rawValue(b.style);
    });

    if (merged.empty() && keptBlocks.empty()) return std::nullopt;
    return NoteFormatting{std::move(merged), std::move(keptBlocks)};
}

Json Codec<NoteFormatting::Mark>::encode(const NoteFormatting::Mark& value) {
    return Json{{"start", value.start}, {"length", value.length}, {"style", orvel::encode(value.style)}};
}

NoteFormatting::Mark Codec<NoteFormatting::Mark>::decode(const Decoder& d) {
    return {d.required<std::int64_t>("start"), d.required<std::int64_t>("length"),
            d.required<NoteFormatting::Style>("style")};
}

Json Codec<NoteFormatting::Block>::encode(const NoteFormatting::Block& value) {
    return Json{{"line", value.line}, {"kind", orvel::encode(value.kind)}};
}

NoteFormatting::Block Codec<NoteFormatting::Block>::decode(const Decoder& d) {
    return {d.required<std::int64_t>("line"), d.required<NoteFormatting::Kind>("kind")};
}

Json Codec<NoteFormatting>::encode(const NoteFormatting& value) {
    return Json{{"marks", orvel::encode(value.marks)}, {"blocks", orvel::encode(value.blocks)}};
}

namespace {
// Reads each element on its own and drops the ones that cannot be read.
template <class T>
std::vector<T> tolerated(const Decoder& d, std::string_view key) {
    std::vector<T> out;
    auto list = d.member(key);
    if (!list) return out;
    const auto n = list->size();
    for (std::size_t i = 0; i < n; ++i) {
        try {
            out.push_back(list->element(i).get<T>());
        } catch (const DecodeError&) {
        }
    }
    return out;
}
}  // namespace

NoteFormatting Codec<NoteFormatting>::decode(const Decoder& d) {
    d.expectObject();
    return {tolerated<NoteFormatting::Mark>(d, "marks"), tolerated<NoteFormatting::Block>(d, "blocks")};
}

}  // namespace orvel
