#include "OrvelCore/Records/NoteFormatting.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

std::optional<NoteFormatting::Kind> NoteFormatting::kind(std::int64_t ofLine) const {
    for (const auto& b : blocks)
        if (b.line == ofLine) return b.kind;
    return std::nullopt;
}

bool isListItem(NoteFormatting::Kind kind) { return kind != NoteFormatting::Kind::heading; }

namespace {

// Line feeds, carriage returns and bytes of 0x80 and above in `bytes`, in
// one pass that counts into byte-wide lanes (the compiler widens the inner
// loop), emptied before any lane can overflow.
struct ByteCounts {
    std::int64_t lineFeeds = 0, returns = 0, high = 0;
};

ByteCounts countBytes(std::string_view bytes) {
    constexpr std::size_t lanes = 32, rounds = 255;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto n = bytes.size();
    ByteCounts out;
    std::size_t i = 0;
    while (n - i >= lanes) {
        const auto stop = i + std::min((n - i) / lanes, rounds) * lanes;
        unsigned char lf[lanes] = {}, cr[lanes] = {}, high[lanes] = {};
        for (; i < stop; i += lanes)
            for (std::size_t j = 0; j < lanes; ++j) {
                lf[j] += p[i + j] == '\n';
                cr[j] += p[i + j] == '\r';
                high[j] += p[i + j] >> 7;
            }
        for (std::size_t j = 0; j < lanes; ++j) {
            out.lineFeeds += lf[j];
            out.returns += cr[j];
            out.high += high[j];
        }
    }
    for (; i < n; ++i) {
        out.lineFeeds += p[i] == '\n';
        out.returns += p[i] == '\r';
        out.high += p[i] >> 7;
    }
    return out;
}

}  // namespace

std::optional<NoteFormatting> NoteFormatting::clamped(std::string_view body) const {
    const auto counts = countBytes(body);
    // A line feed is a character of its own unless it ends a CR LF.
    std::int64_t lineFeeds = counts.lineFeeds;
    // Counting characters exactly is the costly part on a long body, and
    // the count only cuts marks that reach past the end. Every ASCII byte but
    // the LF of a CR LF belongs to a character of its own (no rule joins two
    // ASCII characters but CR LF), so their number is a floor: marks that
    // end within it are clamped the same by it as by the exact count.
    std::int64_t floor = static_cast<std::int64_t>(body.size()) - counts.high;
    for (std::size_t at = 0; counts.returns > 0 && at < body.size();) {
        const void* found = std::memchr(body.data() + at, '\r', body.size() - at);
        if (!found) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(found) - body.data());
        if (p + 1 < body.size() && body[p + 1] == '\n') {
            --floor;
            --lineFeeds;
        }
        at = p + 1;
    }
    const bool reachesPast = std::any_of(marks.begin(), marks.end(), [&](const Mark& m) {
        return m.start >= 0 && m.length > 0 && (m.start >= floor || m.length > floor - m.start);
    });
    const auto count = reachesPast ? static_cast<std::int64_t>(text::graphemeCount(body)) : floor;
    return clamped(count, 1 + lineFeeds);
}

std::optional<NoteFormatting> NoteFormatting::clamped(std::int64_t count, std::int64_t lineCount) const {
    // Formatting that is clamped already (as a note's own formatting is on
    // each keystroke) comes back as it is, without the sorting below: marks
    // inside the body, in order, apart from every other mark of their
    // style; blocks one per existing line, in order.
    const bool alreadyClamped = [&] {
        if (isEmpty()) return false;
        std::int64_t end[2] = {-1, -1};
        const Mark* previous = nullptr;
        for (const auto& m : marks) {
            if (m.start < 0 || m.start >= count || m.length <= 0 || m.length > count - m.start) return false;
            if (previous && std::tuple(previous->start, previous->length, rawValue(previous->style)) >=
                                std::tuple(m.start, m.length, rawValue(m.style)))
                return false;
            auto& styleEnd = end[m.style == Style::bold ? 0 : 1];
            if (styleEnd >= m.start) return false;
            styleEnd = m.start + m.length;
            previous = &m;
        }
        std::int64_t line = -1;
        for (const auto& b : blocks) {
            if (b.line <= line || b.line >= lineCount) return false;
            line = b.line;
        }
        return true;
    }();
    if (alreadyClamped) return *this;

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
