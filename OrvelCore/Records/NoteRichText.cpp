#include "OrvelCore/Records/NoteRichText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "OrvelCore/Support/LargePages.h"
#include "OrvelCore/Support/Room.h"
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
// a marker ("2024.\t", "\u2022\t") stays the owner's words. Hands each line
// of characters [from, to), where `from` begins a line and `to` ends one, to
// `each` in order; nothing is held per line.
template <class Each>
void forEachLine(const AttributedText& text, std::size_t from, std::size_t to, Each&& each) {
    const auto bytes = std::string_view(text.utf8()).substr(0, text.byteOffset(to));
    const auto& runs = text.runs();
    std::size_t start = from;
    std::size_t at = text.byteOffset(from);
    // The run holding the line's first character, found forward only.
    std::size_t run = 0;
    for (;;) {
        const auto feed = nextLineFeed(bytes, at);
        const std::size_t end = feed ? text.characterAtByte(*feed, start) : to;
        Line line{start, end - start, std::nullopt, 0};
        std::optional<Kind> kind;
        if (start < end) {
            if (run >= runs.size() || runs[run].start > start || runs[run].start + runs[run].length <= start)
                run = static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), start,
                                                                [](std::size_t i, const AttributedText::Run& r) {
                                                                    return i < r.start;
                                                                }) -
                                               runs.begin()) -
                      1;
            // The kind the line's characters carry: the first one that carries any.
            for (auto r = run; r < runs.size() && runs[r].start < end; ++r)
                if (runs[r].attributes.noteBlock) {
                    kind = runs[r].attributes.noteBlock;
                    break;
                }
        }
        if (kind == Kind::bullet || kind == Kind::numbered) {
            if (auto marker = markerOf(line.length, [&](std::size_t k) { return text.character(line.start + k); })) {
                line.kind = marker->kind;
                line.markerLength = marker->length;
            }
        } else if (kind == Kind::heading) {
            line.kind = Kind::heading;
        }
        each(line);
        if (end == to) break;
        start = end + 1;
    }
}

std::vector<Line> lines(const AttributedText& text) {
    std::vector<Line> out;
    forEachLine(text, 0, text.length(), [&](const Line& line) { out.push_back(line); });
    return out;
}

// What parsing a stretch of whole lines yields: the body of those lines
// (joined by line feeds), marks and blocks counted from the stretch's
// first body character and first line (neither clamped nor merged), and
// the characters of each line and the list markers, lines counted from the
// stretch's first.
struct Section {
    std::string body;
    std::vector<NoteFormatting::Mark> marks;
    std::vector<NoteFormatting::Block> blocks;
    std::vector<std::uint32_t> lineCharacters;
    std::vector<NoteRichText::Parser::MarkerShape> markers;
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
    std::size_t r = 0;  // the run holding the current line's words, found forward only
    forEachLine(text, from, to, [&](const Line& line) {
        if (index > 0) {
            out.body += '\n';
            ++out.characters;
        }
        if (line.kind) out.blocks.push_back({index, *line.kind});

        const auto contentStart = line.start + line.markerLength;
        const auto contentEnd = line.start + line.length;
        out.lineCharacters.push_back(static_cast<std::uint32_t>(line.length));
        if (line.markerLength > 0) {
            const auto lineByte = text.byteOffset(line.start);
            out.markers.push_back({static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(line.markerLength),
                                   static_cast<std::uint32_t>(text.byteOffset(contentStart) - lineByte)});
        }
        if (contentStart < contentEnd) {
            const auto b0 = text.byteOffset(contentStart), b1 = text.byteOffset(contentEnd);
            // Stretches of equal bits within the line's words.
            if (r >= runs.size() || runs[r].start > contentStart || runs[r].start + runs[r].length <= contentStart)
                r = static_cast<std::size_t>(std::upper_bound(runs.begin(), runs.end(), contentStart,
                                                              [](std::size_t i, const AttributedText::Run& run) {
                                                                  return i < run.start;
                                                              }) -
                                             runs.begin()) -
                    1;
            std::size_t x = contentStart;
            std::uint32_t bits = runs[r].attributes.inlinePresentationIntent;
            auto k = r;
            for (; k < runs.size() && runs[k].start < contentEnd; ++k) {
                const auto b = runs[k].attributes.inlinePresentationIntent;
                const auto runStart = std::max(runs[k].start, contentStart);
                if (b == bits) continue;
                mark(out.characters + static_cast<std::int64_t>(x - contentStart),
                     static_cast<std::int64_t>(runStart - x), bits);
                x = runStart;
                bits = b;
            }
            r = k > r ? k - 1 : r;
            mark(out.characters + static_cast<std::int64_t>(x - contentStart),
                 static_cast<std::int64_t>(contentEnd - x), bits);
            out.body.append(text.utf8(), b0, b1 - b0);
        }
        out.characters += static_cast<std::int64_t>(contentEnd - contentStart);
        ++index;
    });
}

std::string numberedMarker(std::size_t number) { return std::to_string(number) + ".\t"; }

}  // namespace

AttributedText NoteRichText::attributed(std::string_view body, const std::optional<NoteFormatting>& formatting) {
    const auto clamped = formatting ? formatting->clamped(body) : std::nullopt;

    // Room for the body and every marker exactly (a numbered line's number
    // counts the numbered lines just before it), so nothing grows past its
    // need nor holds more than it.
    std::size_t markerBytes = 0, markerCharacters = 0;
    if (clamped) {
        std::size_t run = 0;
        std::int64_t previous = -2;
        for (const auto& block : clamped->blocks) {
            if (block.kind == Kind::numbered) {
                run = previous == block.line - 1 && run > 0 ? run + 1 : 1;
                const auto digits = std::to_string(run).size();
                markerBytes += digits + 2;
                markerCharacters += digits + 2;
            } else {
                run = 0;
                if (block.kind == Kind::bullet) {
                    markerBytes += bulletMarker.size();
                    markerCharacters += 2;
                }
            }
            previous = block.line;
        }
    }
    // Where the body's characters begin, with room for the markers' own:
    // the same vector becomes the editor text's, so a long note holds one
    // such vector, not two.
    auto starts = text::graphemeStarts(body, markerCharacters);
    const auto count = starts.size() - 1;
    std::string out;
    out.reserve(body.size() + markerBytes);
    memory::preferLargePages(out.data(), out.capacity());
    struct MarkerPlace {
        std::size_t character;  // the body character its line begins with
        std::size_t byte;       // where it begins in the editor text
        std::size_t bytes;
    };
    std::vector<MarkerPlace> markerPlaces;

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

    std::vector<AttributedText::Run> runs;
    std::size_t outCharacters = 0;
    // Runs joined as they come: a note of many short plain lines is one run,
    // not one for each line and one for each line feed.
    auto addRun = [&](std::size_t length, const TextAttributes& attributes) {
        if (length == 0) return;
        if (!runs.empty() && runs.back().attributes == attributes)
            runs.back().length += length;
        else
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
        if (!marker.empty()) markerPlaces.push_back({lineStart, markerStart, marker.size()});
        addRun(text::graphemeCount(marker), TextAttributes{0, kind});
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
    // The body's starts become the text's, from the end backwards: each
    // moves by the bytes of the markers before it, and each marker's
    // characters (one scalar each) go in before its line's first character.
    // A slot is read before anything is written over it.
    std::size_t markerTotal = 0, placed = 0;
    for (const auto& m : markerPlaces) {
        markerTotal += m.bytes;
        for (auto b = m.byte; b < m.byte + m.bytes; ++b)
            if ((static_cast<unsigned char>(out[b]) & 0xC0) != 0x80) ++placed;
    }
    std::size_t read = starts.size(), write = starts.size() + placed;
    starts.resize(write);
    std::size_t shift = markerTotal;
    for (auto m = markerPlaces.rbegin(); m != markerPlaces.rend(); ++m) {
        while (read > m->character) {
            --read;
            starts[--write] = static_cast<std::uint32_t>(starts[read] + shift);
        }
        for (auto b = m->byte + m->bytes; b > m->byte;) {
            --b;
            if ((static_cast<unsigned char>(out[b]) & 0xC0) != 0x80) starts[--write] = static_cast<std::uint32_t>(b);
        }
        shift -= m->bytes;
    }
    return AttributedText::withRuns(std::move(out), std::move(starts), runs);
}

NoteRichText::Parsed NoteRichText::parse(const AttributedText& text) {
    Section section;
    section.body.reserve(text.utf8().size());
    readSection(text, 0, text.length(), section);
    const auto lineCount = static_cast<std::int64_t>(section.lineCharacters.size());
    Parsed out;
    out.body = std::move(section.body);
    out.formatting =
        NoteFormatting{std::move(section.marks), std::move(section.blocks)}.clamped(section.characters, lineCount);
    return out;
}

// ---- Keeping a parse current ----

namespace {

// Replaces v[begin, end) with `with`; a vector that outgrows its room
// gets more than it needs (a paste of many lines), so the keys after it
// splice in place.
template <class T>
void splice(std::vector<T>& v, std::size_t begin, std::size_t end, std::vector<T> with) {
    memory::makeRoom(v, v.size() - (end - begin) + with.size());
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
    // Room for typing on: the body and the lines are edited in place. The
    // line feeds bound the lines, so a note of millions of short lines never
    // grows its list of them a doubling at a time.
    const auto& bytes = text.utf8();
    section.body.reserve(bytes.size() + bytes.size() / 8 + 4096);
    const auto feeds = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    section.lineCharacters.reserve(feeds + feeds / 8 + 64);
    memory::preferLargePages(section.body.data(), section.body.capacity());
    memory::preferLargePages(section.lineCharacters.data(), section.lineCharacters.capacity() * sizeof(std::uint32_t));
    readSection(text, 0, text.length(), section);
    lines_ = std::move(section.lineCharacters);
    markers_ = std::move(section.markers);
    length_ = text.length();
    keptBefore_ = keptAfter_ = 0;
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
    std::size_t l0 = 0, start0 = 0;
    for (; l0 + 1 < lines_.size() && start0 + lines_[l0] < first; ++l0) start0 += lines_[l0] + 1;
    std::size_t l1 = l0, end1 = start0 + lines_[l0];
    while (l1 + 1 < lines_.size() && end1 < last) end1 += 1 + lines_[++l1];
    if (l1 + 1 < lines_.size()) end1 += 1 + lines_[++l1];
    // The markers before the stretch and in it.
    std::size_t markerCharacters = 0, markerBytes = 0, stretchMarkerCharacters = 0;
    std::size_t markers0 = 0;
    for (; markers0 < markers_.size() && markers_[markers0].line < l0; ++markers0) {
        markerCharacters += markers_[markers0].characters;
        markerBytes += markers_[markers0].bytes;
    }
    auto markers1 = markers0;
    for (; markers1 < markers_.size() && markers_[markers1].line <= l1; ++markers1)
        stretchMarkerCharacters += markers_[markers1].characters;
    const std::size_t oldBodyCharacters = end1 - start0 - stretchMarkerCharacters;

    // Where the stretch stands in the new text and in the body; a range that
    // does not fit them is read whole.
    const auto newLength = text.length();
    const auto& body = parsed_.body;
    std::size_t bodyByte0 = 0, oldBodyBytes = 0;
    const bool fits = [&] {
        if (end1 + newLength < oldLength) return false;
        const auto newEnd = end1 + newLength - oldLength;
        if (start0 > newEnd || newEnd > newLength) return false;
        if (start0 > 0 && text.character(start0 - 1) != "\n") return false;
        if (newEnd < newLength && text.character(newEnd) != "\n") return false;
        const auto byte0 = text.byteOffset(start0);
        if (byte0 < markerBytes || byte0 - markerBytes > body.size()) return false;
        bodyByte0 = byte0 - markerBytes;
        // The stretch's lines in the body end at its (l1 - l0 + 1)th line
        // feed, or at the body's end when they are the last.
        std::size_t from = bodyByte0;
        for (auto line = l0; line <= l1; ++line) {
            const auto feed = nextLineFeed(body, from);
            if (!feed) {
                if (line != l1 || l1 + 1 != lines_.size()) return false;
                oldBodyBytes = body.size() - bodyByte0;
                return true;
            }
            oldBodyBytes = *feed - bodyByte0;
        }
        return l1 + 1 < lines_.size();
    }();
    if (!fits) return readWhole(text);
    const auto newEnd = end1 + newLength - oldLength;

    Section section;
    readSection(text, start0, newEnd, section);
    const auto local = NoteFormatting{std::move(section.marks), std::move(section.blocks)}.clamped(
        section.characters, static_cast<std::int64_t>(section.lineCharacters.size()));

    // The body, the marks and blocks of the stretch, and the line shapes
    // spliced in; what follows moves by the difference. Each keeps room to
    // type on after an edit that outgrew it.
    keptBefore_ = std::min(keptBefore_, bodyByte0);
    keptAfter_ = std::min(keptAfter_, parsed_.body.size() - bodyByte0 - oldBodyBytes);
    memory::replaceWithRoom(parsed_.body, bodyByte0, oldBodyBytes, section.body);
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
    const auto lineShift = static_cast<std::int64_t>(section.lineCharacters.size()) - (line1 - line0 + 1);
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

    splice(lines_, l0, l1 + 1, std::move(section.lineCharacters));
    for (auto k = markers1; k < markers_.size(); ++k)
        markers_[k].line = static_cast<std::uint32_t>(static_cast<std::int64_t>(markers_[k].line) + lineShift);
    for (auto& m : section.markers) m.line += static_cast<std::uint32_t>(l0);
    splice(markers_, markers0, markers1, std::move(section.markers));
    length_ = newLength;
}

KeptBytes NoteRichText::Parser::takeKept() {
    const auto size = parsed_.body.size();
    KeptBytes kept;
    kept.before = std::min(keptBefore_, size);
    kept.after = std::min(keptAfter_, size - kept.before);
    keptBefore_ = keptAfter_ = static_cast<std::size_t>(-1);
    return kept;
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
