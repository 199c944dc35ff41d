#include "OrvelCore/Records/NoteRichText.h"

#include <algorithm>
#include <vector>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

using Kind = NoteFormatting::Kind;

struct Marker {
    Kind kind;
    std::size_t length;
};

bool representsNumber(const std::string& character) {
    auto scalars = text::toUtf32(character);
    return !scalars.empty() && text::isNumber(scalars.front());
}

// The list marker at the start of a line's characters, if any.
template <class CharAt>
std::optional<Marker> markerOf(std::size_t lineLength, CharAt charAt) {
    if (lineLength == 0) return std::nullopt;
    if (charAt(0) == "\u2022") {
        if (lineLength >= 2 && charAt(1) == "\t") return Marker{Kind::bullet, 2};
        return std::nullopt;
    }
    std::size_t k = 0;
    while (k < lineLength && representsNumber(charAt(k))) ++k;
    if (k == 0) return std::nullopt;
    if (lineLength >= k + 2 && (charAt(k) == "." || charAt(k) == ")") && charAt(k + 1) == "\t")
        return Marker{Kind::numbered, k + 2};
    return std::nullopt;
}

// One line of an editor text: its characters (marker included, line feed
// excluded), its kind and its marker's length.
struct Line {
    std::size_t start = 0;
    std::size_t length = 0;
    std::optional<Kind> kind;
    std::size_t markerLength = 0;
};

std::vector<Line> lines(const AttributedText& text) {
    std::vector<Line> out;
    std::size_t start = 0;
    const auto n = text.length();
    for (std::size_t i = 0; i <= n; ++i) {
        if (i < n && text.character(i) != "\n") continue;
        Line line{start, i - start, std::nullopt, 0};
        std::optional<Kind> attributeKind;
        for (std::size_t j = line.start; j < i && !attributeKind; ++j) attributeKind = text.attributes(j).noteBlock;
        if (auto marker = markerOf(line.length, [&](std::size_t k) -> const std::string& {
                return text.character(line.start + k);
            })) {
            line.kind = marker->kind;
            line.markerLength = marker->length;
        } else if (attributeKind == Kind::heading) {
            line.kind = Kind::heading;
        }
        out.push_back(line);
        start = i + 1;
    }
    return out;
}

std::string numberedMarker(std::size_t number) { return std::to_string(number) + ".\t"; }

}  // namespace

AttributedText NoteRichText::attributed(std::string_view body, const std::optional<NoteFormatting>& formatting) {
    const auto clamped = formatting ? formatting->clamped(body) : std::nullopt;
    const auto characters = text::graphemes(body);

    std::vector<std::uint32_t> bits(characters.size(), 0);
    if (clamped) {
        for (const auto& m : clamped->marks) {
            // Clamped marks lie inside the body.
            const auto end = static_cast<std::size_t>(m.start + m.length);
            const auto bit = m.style == NoteFormatting::Style::bold ? InlinePresentationIntent::stronglyEmphasized
                                                                    : InlinePresentationIntent::emphasized;
            for (auto i = static_cast<std::size_t>(m.start); i < end && i < bits.size(); ++i) bits[i] |= bit;
        }
    }

    AttributedText out;
    std::size_t counter = 0;
    std::int64_t lineIndex = 0;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i <= characters.size(); ++i) {
        if (i < characters.size() && characters[i] != "\n") continue;
        if (lineIndex > 0) out.append("\n");
        const auto kind = clamped ? clamped->kind(lineIndex) : std::nullopt;
        std::string marker;
        if (kind == Kind::numbered) {
            marker = numberedMarker(++counter);
        } else {
            counter = 0;
            if (kind == Kind::bullet) marker = std::string(bulletMarker);
        }

        AttributedText line(marker);
        for (auto j = lineStart; j < i; ++j) line.append(characters[j]);
        const auto markerLength = text::graphemeCount(marker);
        for (auto j = lineStart; j < i; ++j)
            if (bits[j] != 0) line.setInlinePresentationIntent(markerLength + (j - lineStart), 1, bits[j]);
        if (kind) line.setNoteBlock(0, line.length(), kind);
        out.append(line);

        lineStart = i + 1;
        ++lineIndex;
    }
    return out;
}

NoteRichText::Parsed NoteRichText::parse(const AttributedText& text) {
    Parsed out;
    NoteFormatting found;
    std::int64_t bodyLength = 0;
    std::int64_t index = 0;
    for (const auto& line : lines(text)) {
        if (index > 0) {
            out.body += "\n";
            ++bodyLength;
        }
        if (line.kind) found.blocks.push_back({index, *line.kind});

        const auto contentStart = line.start + line.markerLength;
        const auto contentEnd = line.start + line.length;
        auto x = contentStart;
        while (x < contentEnd) {
            const auto bitsAt = text.attributes(x).inlinePresentationIntent;
            auto y = x + 1;
            while (y < contentEnd && text.attributes(y).inlinePresentationIntent == bitsAt) ++y;
            const auto s = bodyLength + static_cast<std::int64_t>(x - contentStart);
            const auto len = static_cast<std::int64_t>(y - x);
            if (bitsAt & InlinePresentationIntent::stronglyEmphasized)
                found.marks.push_back({s, len, NoteFormatting::Style::bold});
            if (bitsAt & InlinePresentationIntent::emphasized)
                found.marks.push_back({s, len, NoteFormatting::Style::italic});
            x = y;
        }
        for (auto i = contentStart; i < contentEnd; ++i) out.body += text.character(i);
        bodyLength += static_cast<std::int64_t>(contentEnd - contentStart);
        ++index;
    }
    out.formatting = found.clamped(out.body);
    return out;
}

void NoteRichText::setBlock(NoteFormatting::Kind kind, std::size_t lower, std::size_t upper, AttributedText& text) {
    const auto all = lines(text);
    std::vector<std::size_t> covered;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto a = all[i].start;
        const auto end = a + all[i].length;
        if (end >= lower && upper >= a) covered.push_back(i);
    }
    if (covered.empty()) return;

    const bool allSame =
        std::all_of(covered.begin(), covered.end(), [&](std::size_t i) { return all[i].kind == kind; });
    const std::optional<Kind> target = allSame ? std::nullopt : std::optional<Kind>(kind);

    // Last to first: changing a line's marker never moves the lines before
    // it, nor does it add or remove a line, so the list stays good for them.
    for (auto it = covered.rbegin(); it != covered.rend(); ++it) {
        const auto& line = all[*it];
        if (line.markerLength > 0) text.remove(line.start, line.markerLength);
        std::string marker;
        if (target == Kind::bullet) marker = std::string(bulletMarker);
        if (target == Kind::numbered) marker = numberedMarker(1);
        if (!marker.empty()) text.insert(line.start, marker);
        const auto newLength = line.length - line.markerLength + text::graphemeCount(marker);
        text.setNoteBlock(line.start, newLength, target);
    }

    // Renumber every run of numbered lines from 1. A new marker keeps its
    // line numbered and only shifts the lines after it.
    std::size_t counter = 0;
    std::ptrdiff_t shift = 0;
    for (const auto& line : lines(text)) {
        if (line.kind != Kind::numbered) {
            counter = 0;
            continue;
        }
        const auto start = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(line.start) + shift);
        const auto wanted = numberedMarker(++counter);
        std::string present;
        for (std::size_t k = 0; k < line.markerLength; ++k) present += text.character(start + k);
        if (present == wanted) continue;
        TextAttributes attributes;
        attributes.noteBlock = Kind::numbered;
        text.replace(start, line.markerLength, wanted, attributes);
        shift += static_cast<std::ptrdiff_t>(text::graphemeCount(wanted)) - static_cast<std::ptrdiff_t>(line.markerLength);
    }
}

}  // namespace orvel
