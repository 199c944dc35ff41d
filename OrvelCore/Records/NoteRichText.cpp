#include "OrvelCore/Records/NoteRichText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

using Kind = NoteFormatting::Kind;

struct Marker {
    Kind kind;
    std::size_t length;
};

bool representsNumber(std::string_view character) {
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

// The kind the line's characters carry: the first one that carries any.
std::optional<Kind> attributeKind(const AttributedText& text, std::size_t start, std::size_t end) {
    if (start >= end) return std::nullopt;
    const auto& runs = text.runs();
    auto r = static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), start,
                                                       [](std::size_t i, const AttributedText::Run& run) {
                                                           return i < run.start;
                                                       }) -
                                      runs.begin()) -
             1;
    for (; r < runs.size() && runs[r].start < end; ++r)
        if (runs[r].attributes.noteBlock) return runs[r].attributes.noteBlock;
    return std::nullopt;
}

// The byte of the next line feed at or after `from` that is a character of
// its own (not the end of a CR LF), moving `from` past it; nothing at the end.
std::optional<std::size_t> nextLineFeed(std::string_view bytes, std::size_t& from) {
    while (from < bytes.size()) {
        const void* found = std::memchr(bytes.data() + from, '\n', bytes.size() - from);
        if (!found) break;
        const auto p = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
        from = p + 1;
        if (p == 0 || bytes[p - 1] != '\r') return p;
    }
    from = bytes.size();
    return std::nullopt;
}

// Lines end at line feed characters (never the LF of a CR LF, which is one
// character). A line's leading marker text counts as list markup only when
// the line carries a list kind: typed or stored text that merely looks like
// a marker ("2024.\t", "\u2022\t") stays the owner's words. The lines of
// characters [from, to), where `from` begins a line and `to` ends one.
std::vector<Line> linesIn(const AttributedText& text, std::size_t from, std::size_t to) {
    std::vector<Line> out;
    const auto bytes = std::string_view(text.utf8()).substr(0, text.byteOffset(to));
    std::size_t start = from;
    std::size_t at = text.byteOffset(from);
    for (;;) {
        const auto feed = nextLineFeed(bytes, at);
        const std::size_t end = feed ? text.characterAtByte(*feed, start) : to;
        Line line{start, end - start, std::nullopt, 0};
        const auto kind = attributeKind(text, line.start, end);
        if (kind == Kind::bullet || kind == Kind::numbered) {
            if (auto marker = markerOf(line.length, [&](std::size_t k) { return text.character(line.start + k); })) {
                line.kind = marker->kind;
                line.markerLength = marker->length;
            }
        } else if (kind == Kind::heading) {
            line.kind = Kind::heading;
        }
        out.push_back(line);
        if (end == to) break;
        start = end + 1;
    }
    return out;
}

std::vector<Line> lines(const AttributedText& text) { return linesIn(text, 0, text.length()); }

// What parsing a stretch of whole lines yields: the body of those lines
// (joined by line feeds), marks and blocks counted from the stretch's
// first body character and first line (neither clamped nor merged), and
// the shape of each line in the editor text.
struct Section {
    std::string body;
    std::vector<NoteFormatting::Mark> marks;
    std::vector<NoteFormatting::Block> blocks;
    std::vector<NoteRichText::Parser::LineShape> shapes;
    std::int64_t characters = 0;  // of the body, line feeds included
};

void readSection(const AttributedText& text, std::size_t from, std::size_t to, Section& out) {
    const auto& runs = text.runs();
    auto mark = [&](std::int64_t start, std::int64_t length, std::uint32_t bits) {
        if (bits & InlinePresentationIntent::stronglyEmphasized)
            out.marks.push_back({start, length, NoteFormatting::Style::bold});
        if (bits & InlinePresentationIntent::emphasized)
            out.marks.push_back({start, length, NoteFormatting::Style::italic});
    };
    std::int64_t index = 0;
    for (const auto& line : linesIn(text, from, to)) {
        if (index > 0) {
            out.body += "\n";
            ++out.characters;
        }
        if (line.kind) out.blocks.push_back({index, *line.kind});

        const auto contentStart = line.start + line.markerLength;
        const auto contentEnd = line.start + line.length;
        const auto lineByte = text.byteOffset(line.start);
        const auto b0 = text.byteOffset(contentStart), b1 = text.byteOffset(contentEnd);
        out.shapes.push_back({static_cast<std::uint32_t>(line.length), static_cast<std::uint32_t>(line.markerLength),
                              static_cast<std::uint32_t>(b0 - lineByte), static_cast<std::uint32_t>(b1 - b0)});
        if (contentStart < contentEnd) {
            // Stretches of equal bits within the line's words.
            auto r = static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), contentStart,
                                                               [](std::size_t i, const AttributedText::Run& run) {
                                                                   return i < run.start;
                                                               }) -
                                              runs.begin()) -
                     1;
            std::size_t x = contentStart;
            std::uint32_t bits = runs[r].attributes.inlinePresentationIntent;
            for (; r < runs.size() && runs[r].start < contentEnd; ++r) {
                const auto b = runs[r].attributes.inlinePresentationIntent;
                const auto runStart = std::max(runs[r].start, contentStart);
                if (b == bits) continue;
                mark(out.characters + static_cast<std::int64_t>(x - contentStart),
                     static_cast<std::int64_t>(runStart - x), bits);
                x = runStart;
                bits = b;
            }
            mark(out.characters + static_cast<std::int64_t>(x - contentStart),
                 static_cast<std::int64_t>(contentEnd - x), bits);
            out.body.append(text.utf8(), b0, b1 - b0);
        }
        out.characters += static_cast<std::int64_t>(contentEnd - contentStart);
        ++index;
    }
}

std::string numberedMarker(std::size_t number) { return std::to_string(number) + ".\t"; }

}  // namespace

AttributedText NoteRichText::attributed(std::string_view body, const std::optional<NoteFormatting>& formatting) {
    const auto clamped = formatting ? formatting->clamped(body) : std::nullopt;
    const auto starts = text::graphemeStarts(body);
    const auto count = starts.size() - 1;

    // The body's characters as bold and italic stretches: the clamped marks
    // of one style never overlap, so the bits change only at mark ends.
    std::vector<std::pair<std::size_t, std::uint32_t>> changes;  // (character, bit toggled)
    if (clamped) {
        for (const auto& m : clamped->marks) {
            const auto bit = m.style == NoteFormatting::Style::bold ? InlinePresentationIntent::stronglyEmphasized
                                                                    : InlinePresentationIntent::emphasized;
            changes.push_back({static_cast<std::size_t>(m.start), bit});
            changes.push_back({static_cast<std::size_t>(m.start + m.length), bit});
        }
        std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    }
    std::size_t nextChange = 0;
    std::uint32_t bits = 0;
    // Bits in force at body character `at`, walking forward only.
    auto bitsAt = [&](std::size_t at) {
        while (nextChange < changes.size() && changes[nextChange].first <= at) bits ^= changes[nextChange++].second;
        return bits;
    };
    auto nextBitsChange = [&] { return nextChange < changes.size() ? changes[nextChange].first : count; };

    // Room for the body and every marker, so nothing grows past its need.
    const std::size_t markerRoom = (clamped ? clamped->blocks.size() : 0) * 24;
    std::string out;
    out.reserve(body.size() + markerRoom);
    std::vector<std::uint32_t> outStarts;
    outStarts.reserve(starts.size() + markerRoom);
    std::vector<AttributedText::Run> runs;
    std::size_t outCharacters = 0;
    auto addRun = [&](std::size_t length, const TextAttributes& attributes) {
        if (length == 0) return;
        runs.push_back({outCharacters, length, attributes});
        outCharacters += length;
    };

    std::size_t counter = 0;
    std::int64_t lineIndex = 0;
    std::size_t blockAt = 0;
    const auto& blocks = clamped ? clamped->blocks : std::vector<NoteFormatting::Block>{};
    std::size_t lineStart = 0;  // body character
    std::size_t from = 0;       // body byte
    for (;;) {
        // The next line feed character, or the end.
        std::size_t lineEnd = count;
        if (const auto feed = nextLineFeed(body, from)) {
            const auto p = *feed;
            // Forward from the line's start: lines are found in order.
            std::size_t lo = lineStart, hi = lineStart + 1, step = 1;
            while (hi < starts.size() && starts[hi] <= p) {
                lo = hi;
                hi = std::min(starts.size(), hi + step);
                step *= 2;
            }
            lineEnd = static_cast<std::size_t>(std::upper_bound(starts.begin() + static_cast<std::ptrdiff_t>(lo),
                                                                starts.begin() + static_cast<std::ptrdiff_t>(hi), p) -
                                               starts.begin()) -
                      1;
        }
        if (lineIndex > 0) {
            outStarts.push_back(static_cast<std::uint32_t>(out.size()));
            out += '\n';
            addRun(1, {});
        }
        while (blockAt < blocks.size() && blocks[blockAt].line < lineIndex) ++blockAt;
        const std::optional<Kind> kind =
            blockAt < blocks.size() && blocks[blockAt].line == lineIndex ? std::optional<Kind>(blocks[blockAt].kind)
                                                                         : std::nullopt;
        std::string marker;
        if (kind == Kind::numbered) {
            marker = numberedMarker(++counter);
        } else {
            counter = 0;
            if (kind == Kind::bullet) marker = std::string(bulletMarker);
        }
        // A marker's characters are one scalar each ("•", digits, ".", tab).
        const auto markerStart = out.size();
        out += marker;
        for (auto at = markerStart; at < out.size(); ++at)
            if ((static_cast<unsigned char>(out[at]) & 0xC0) != 0x80) outStarts.push_back(static_cast<std::uint32_t>(at));
        addRun(text::graphemeCount(marker), TextAttributes{0, kind});
        const auto shift = static_cast<std::int64_t>(out.size()) - static_cast<std::int64_t>(starts[lineStart]);
        for (auto at = lineStart; at < lineEnd; ++at)
            outStarts.push_back(static_cast<std::uint32_t>(static_cast<std::int64_t>(starts[at]) + shift));
        out.append(body.substr(starts[lineStart], starts[lineEnd] - starts[lineStart]));
        for (auto at = lineStart; at < lineEnd;) {
            const auto b = bitsAt(at);
            const auto until = std::min(lineEnd, std::max(nextBitsChange(), at + 1));
            addRun(until - at, TextAttributes{b, kind});
            at = until;
        }
        if (lineEnd == count) break;
        bitsAt(lineEnd);
        lineStart = lineEnd + 1;
        ++lineIndex;
    }
    outStarts.push_back(static_cast<std::uint32_t>(out.size()));
    return AttributedText::withRuns(std::move(out), std::move(outStarts), runs);
}

NoteRichText::Parsed NoteRichText::parse(const AttributedText& text) {
    Section section;
    section.body.reserve(text.utf8().size());
    readSection(text, 0, text.length(), section);
    const auto lineCount = static_cast<std::int64_t>(section.shapes.size());
    Parsed out;
    out.body = std::move(section.body);
    out.formatting =
        NoteFormatting{std::move(section.marks), std::move(section.blocks)}.clamped(section.characters, lineCount);
    return out;
}

// ---- Keeping a parse current ----

namespace {

// Replaces v[begin, end) with `with`.
template <class T>
void splice(std::vector<T>& v, std::size_t begin, std::size_t end, std::vector<T> with) {
    const auto at = v.begin() + static_cast<std::ptrdiff_t>(begin);
    const auto common = std::min(end - begin, with.size());
    std::move(with.begin(), with.begin() + static_cast<std::ptrdiff_t>(common), at);
    if (with.size() > common)
        v.insert(at + static_cast<std::ptrdiff_t>(common), std::make_move_iterator(with.begin() + static_cast<std::ptrdiff_t>(common)),
                 std::make_move_iterator(with.end()));
    else
        v.erase(at + static_cast<std::ptrdiff_t>(common), v.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

NoteRichText::Parser::Parser(const AttributedText& text) { readWhole(text); }

void NoteRichText::Parser::readWhole(const AttributedText& text) {
    Section section;
    section.body.reserve(text.utf8().size());
    readSection(text, 0, text.length(), section);
    lines_ = std::move(section.shapes);
    length_ = text.length();
    parsed_.body = std::move(section.body);
    parsed_.formatting = NoteFormatting{std::move(section.marks), std::move(section.blocks)}.clamped(
        section.characters, static_cast<std::int64_t>(lines_.size()));
}

void NoteRichText::Parser::update(const AttributedText& text, std::size_t at, std::size_t removed) {
    const auto oldLength = length_;
    at = std::min(at, oldLength);
    removed = std::min(removed, oldLength - at);
    // The stretch read again: from the line holding the character before
    // the edit (it may join what was typed) through the line after the one
    // the edit ends in (a CR typed before a line feed joins the two). A line
    // feed breaks every join, so nothing beyond the stretch changes but its
    // place.
    const auto first = at > 0 ? at - 1 : 0;
    const auto last = at + removed;
    std::size_t l0 = 0, start0 = 0, markerCharacters = 0, markerBytes = 0;
    for (; l0 + 1 < lines_.size() && start0 + lines_[l0].characters < first; ++l0) {
        start0 += lines_[l0].characters + 1;
        markerCharacters += lines_[l0].markerCharacters;
        markerBytes += lines_[l0].markerBytes;
    }
    std::size_t l1 = l0, end1 = start0 + lines_[l0].characters;
    std::size_t oldBodyBytes = lines_[l0].bodyBytes;
    std::size_t oldBodyCharacters = lines_[l0].characters - lines_[l0].markerCharacters;
    auto takeNext = [&] {
        ++l1;
        end1 += 1 + lines_[l1].characters;
        oldBodyBytes += 1 + lines_[l1].bodyBytes;
        oldBodyCharacters += 1 + lines_[l1].characters - lines_[l1].markerCharacters;
    };
    while (l1 + 1 < lines_.size() && end1 < last) takeNext();
    if (l1 + 1 < lines_.size()) takeNext();

    // Where the stretch stands in the new text; a range that does not fit
    // it is read whole.
    const auto newLength = text.length();
    const bool fits = [&] {
        if (end1 + newLength < oldLength) return false;
        const auto newEnd = end1 + newLength - oldLength;
        if (start0 > newEnd || newEnd > newLength) return false;
        if (start0 > 0 && text.character(start0 - 1) != "\n") return false;
        if (newEnd < newLength && text.character(newEnd) != "\n") return false;
        const auto byte0 = text.byteOffset(start0);
        return byte0 >= markerBytes && byte0 - markerBytes + oldBodyBytes <= parsed_.body.size();
    }();
    if (!fits) return readWhole(text);
    const auto newEnd = end1 + newLength - oldLength;

    Section section;
    readSection(text, start0, newEnd, section);
    const auto local = NoteFormatting{std::move(section.marks), std::move(section.blocks)}.clamped(
        section.characters, static_cast<std::int64_t>(section.shapes.size()));

    // The body, the marks and blocks of the stretch, and the line shapes
    // spliced in; what follows moves by the difference.
    parsed_.body.replace(text.byteOffset(start0) - markerBytes, oldBodyBytes, section.body);
    auto& formatting = parsed_.formatting ? *parsed_.formatting : parsed_.formatting.emplace();
    const auto bodyStart = static_cast<std::int64_t>(start0 - markerCharacters);
    const auto bodyEnd = bodyStart + static_cast<std::int64_t>(oldBodyCharacters);
    const auto characterShift = section.characters - static_cast<std::int64_t>(oldBodyCharacters);
    auto& marks = formatting.marks;
    const auto marksBegin = static_cast<std::size_t>(
        std::partition_point(marks.begin(), marks.end(), [&](const NoteFormatting::Mark& m) { return m.start < bodyStart; }) -
        marks.begin());
    const auto marksEnd = static_cast<std::size_t>(
        std::partition_point(marks.begin(), marks.end(), [&](const NoteFormatting::Mark& m) { return m.start < bodyEnd; }) -
        marks.begin());
    for (auto k = marksEnd; k < marks.size(); ++k) marks[k].start += characterShift;
    std::vector<NoteFormatting::Mark> newMarks = local ? local->marks : std::vector<NoteFormatting::Mark>{};
    for (auto& m : newMarks) m.start += bodyStart;
    splice(marks, marksBegin, marksEnd, std::move(newMarks));

    auto& blocks = formatting.blocks;
    const auto line0 = static_cast<std::int64_t>(l0), line1 = static_cast<std::int64_t>(l1);
    const auto lineShift = static_cast<std::int64_t>(section.shapes.size()) - (line1 - line0 + 1);
    const auto blocksBegin = static_cast<std::size_t>(
        std::partition_point(blocks.begin(), blocks.end(), [&](const NoteFormatting::Block& b) { return b.line < line0; }) -
        blocks.begin());
    const auto blocksEnd = static_cast<std::size_t>(
        std::partition_point(blocks.begin(), blocks.end(), [&](const NoteFormatting::Block& b) { return b.line <= line1; }) -
        blocks.begin());
    for (auto k = blocksEnd; k < blocks.size(); ++k) blocks[k].line += lineShift;
    std::vector<NoteFormatting::Block> newBlocks = local ? local->blocks : std::vector<NoteFormatting::Block>{};
    for (auto& b : newBlocks) b.line += line0;
    splice(blocks, blocksBegin, blocksEnd, std::move(newBlocks));
    if (formatting.isEmpty()) parsed_.formatting.reset();

    splice(lines_, l0, l1 + 1, std::move(section.shapes));
    length_ = newLength;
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
