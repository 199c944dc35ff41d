#include "OrvelCore/Records/AttributedText.h"

#include <algorithm>
#include <stdexcept>

#include "OrvelCore/Support/Room.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {

// ---- Where characters begin ----

AttributedText::Starts::Starts(std::vector<std::uint32_t> offsets)
    : entries_(std::move(offsets)), gap_(entries_.size()), end_(entries_.back()) {}

std::size_t AttributedText::Starts::upperBound(std::uint32_t byte, std::size_t lo, std::size_t hi) const {
    while (lo < hi) {
        const auto mid = lo + (hi - lo) / 2;
        if ((*this)[mid] <= byte)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void AttributedText::Starts::moveGap(std::size_t to) {
    // Entries crossing the gap change from offsets to counts from the end,
    // or back.
    if (to < gap_) {
        for (auto i = gap_; i-- > to;) entries_[i + gapLength_] = end_ - entries_[i];
    } else {
        for (auto i = gap_; i < to; ++i) entries_[i] = end_ - entries_[i + gapLength_];
    }
    gap_ = to;
}

void AttributedText::Starts::reserveMore(std::size_t count) {
    if (gapLength_ >= count) return;
    const auto after = entries_.size() - gap_ - gapLength_;
    std::vector<std::uint32_t> next(gap_ + count + after);
    std::copy(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(gap_), next.begin());
    std::copy(entries_.end() - static_cast<std::ptrdiff_t>(after), entries_.end(),
              next.end() - static_cast<std::ptrdiff_t>(after));
    entries_ = std::move(next);
    gapLength_ = count;
}

void AttributedText::Starts::splice(std::size_t b, std::size_t e, const std::uint32_t* offsets, std::size_t count,
                                    std::uint32_t end) {
    moveGap(b);
    gapLength_ += e - b;  // the replaced entries now lie in the gap
    // A quarter more than the entries will number, the new ones included:
    // after a paste of megabytes into a short text the keys typed next
    // find room.
    if (gapLength_ < count) reserveMore(count + (size() + count) / 4 + 16);
    std::copy(offsets, offsets + count, entries_.begin() + static_cast<std::ptrdiff_t>(gap_));
    gap_ += count;
    gapLength_ -= count;
    // The entries after the gap count from the end, so they move with it.
    end_ = end;
}

bool AttributedText::Starts::equals(const Starts& other) const {
    const auto n = size();
    if (n != other.size() || end_ != other.end_) return false;
    for (std::size_t i = 0; i < n; ++i)
        if ((*this)[i] != other[i]) return false;
    return true;
}

// ---- The text ----

AttributedText::AttributedText(std::string_view text, TextAttributes attributes) { append(text, attributes); }

AttributedText AttributedText::withRuns(std::string_view text, const std::vector<Run>& runs) {
    AttributedText out(text);
    out.setRuns(runs);
    return out;
}

AttributedText AttributedText::withRuns(std::string text, std::vector<std::uint32_t> starts, const std::vector<Run>& runs) {
    if (starts.empty() || starts.front() != 0 || starts.back() != text.size())
        throw std::invalid_argument("AttributedText::withRuns: the starts do not fit the text");
    AttributedText out;
    out.text_ = std::move(text);
    out.starts_ = Starts(std::move(starts));
    out.setRuns(runs);
    return out;
}

void AttributedText::setRuns(const std::vector<Run>& runs) {
    const auto n = length();
    runs_.clear();
    if (n == 0) return;
    // Room for the runs and the gaps between them, counted first: a long
    // note has many runs, and twice their room would be held for good.
    std::size_t needed = 1, end = 0;
    for (const auto& r : runs) {
        if (r.start > end) ++needed;
        ++needed;
        end = std::max(end, r.start + r.length);
    }
    runs_.reserve(std::min(needed, runs.size() * 2 + 1));
    std::size_t at = 0;
    for (const auto& r : runs) {
        const auto start = std::min(r.start, n);
        const auto b = std::max(start, at);
        const auto e = r.length > n - start ? n : start + r.length;
        if (e <= b) continue;
        if (b > at) runs_.push_back({at, b - at, {}});
        runs_.push_back({b, e - b, r.attributes});
        at = e;
    }
    if (at < n) runs_.push_back({at, n - at, {}});
    mergeRuns();
}

std::string_view AttributedText::character(std::size_t index) const {
    if (index >= length()) throw std::out_of_range("AttributedText::character");
    return std::string_view(text_).substr(starts_[index], starts_[index + 1] - starts_[index]);
}

const TextAttributes& AttributedText::attributes(std::size_t index) const {
    if (index >= length()) throw std::out_of_range("AttributedText::attributes");
    return runs_[runIndexAt(index)].attributes;
}

std::size_t AttributedText::byteOffset(std::size_t index) const { return starts_[std::min(index, length())]; }

std::size_t AttributedText::characterAtByte(std::size_t byte) const {
    if (byte >= text_.size()) return length();
    return starts_.upperBound(static_cast<std::uint32_t>(byte), 0, starts_.size()) - 1;
}

std::size_t AttributedText::characterAtByte(std::size_t byte, std::size_t from) const {
    if (byte >= text_.size()) return length();
    from = std::min(from, length() - 1);
    if (starts_[from] > byte) return characterAtByte(byte);
    // Gallop forward, then search the last step.
    std::size_t step = 1, lo = from, hi = from + 1;
    while (hi < starts_.size() && starts_[hi] <= byte) {
        lo = hi;
        hi = std::min(starts_.size(), hi + step);
        step *= 2;
    }
    return starts_.upperBound(static_cast<std::uint32_t>(byte), lo, hi) - 1;
}

std::size_t AttributedText::runIndexAt(std::size_t index) const {
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), index,
                                     [](std::size_t i, const Run& r) { return i < r.start; });
    return static_cast<std::size_t>(it - runs_.begin()) - 1;
}

void AttributedText::splitRunAt(std::size_t index) {
    if (index == 0 || index >= length()) return;
    const auto r = runIndexAt(index);
    auto& run = runs_[r];
    if (run.start == index) return;
    Run tail{index, run.start + run.length - index, run.attributes};
    run.length = index - run.start;
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, tail);
}

void AttributedText::mergeRuns() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < runs_.size(); ++r) {
        if (runs_[r].length == 0) continue;
        if (w > 0 && runs_[w - 1].attributes == runs_[r].attributes) {
            runs_[w - 1].length += runs_[r].length;
            continue;
        }
        if (w != r) runs_[w] = runs_[r];
        ++w;
    }
    runs_.resize(w);
}

void AttributedText::mergeRunsNear(std::size_t first, std::size_t last) {
    if (runs_.empty()) return;
    const auto b = std::min(first > 0 ? first - 1 : 0, runs_.size());
    const auto e = std::min(last + 1, runs_.size());
    std::size_t w = b;
    for (auto r = b; r < e; ++r) {
        if (runs_[r].length == 0) continue;
        if (w > b && runs_[w - 1].attributes == runs_[r].attributes) {
            runs_[w - 1].length += runs_[r].length;
            continue;
        }
        if (w != r) runs_[w] = runs_[r];
        ++w;
    }
    runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(w), runs_.begin() + static_cast<std::ptrdiff_t>(e));
}

// Adds a run of `count` characters at `at`, moving the runs from there on;
// the characters themselves are already in the text.
void AttributedText::insertRun(std::size_t at, std::size_t count, const TextAttributes& attributes) {
    if (count == 0) return;
    // The runs may not cover the new characters yet, so split by hand.
    const auto before = runs_.empty() ? 0 : runs_.back().start + runs_.back().length;
    std::size_t k = runs_.size();
    if (at >= before) {
        // At the end, as when a text is built up piece by piece.
        if (!runs_.empty() && runs_.back().attributes == attributes)
            runs_.back().length += count;
        else
            runs_.push_back({before, count, attributes});
        return;
    }
    {
        const auto r = runIndexAt(at);
        if (runs_[r].start != at) {
            Run tail{at, runs_[r].start + runs_[r].length - at, runs_[r].attributes};
            runs_[r].length = at - runs_[r].start;
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(r) + 1, tail);
            k = r + 1;
        } else {
            k = r;
        }
        for (auto i = k; i < runs_.size(); ++i) runs_[i].start += count;
    }
    runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(k), Run{at, count, attributes});
    mergeRunsNear(k, k + 1);
}

// Drops the runs of characters [begin, end), which have left the text.
void AttributedText::eraseRuns(std::size_t begin, std::size_t end) {
    if (end <= begin) return;
    const auto count = end - begin;
    const auto lo = static_cast<std::size_t>(
        std::partition_point(runs_.begin(), runs_.end(), [&](const Run& r) { return r.start + r.length <= begin; }) -
        runs_.begin());
    const auto hi = static_cast<std::size_t>(
        std::partition_point(runs_.begin() + static_cast<std::ptrdiff_t>(lo), runs_.end(),
                             [&](const Run& r) { return r.start < end; }) -
        runs_.begin());
    // What the overlapping runs keep outside [begin, end): the first one's
    // head and the last one's tail (one run when a single run held both).
    std::vector<Run> kept;
    if (lo < hi) {
        const auto& first = runs_[lo];
        const auto& last = runs_[hi - 1];
        const auto head = first.start < begin ? begin - first.start : 0;
        const auto tail = last.start + last.length > end ? last.start + last.length - end : 0;
        if (lo + 1 == hi) {
            if (head + tail > 0) kept.push_back({std::min(first.start, begin), head + tail, first.attributes});
        } else {
            if (head > 0) kept.push_back({first.start, head, first.attributes});
            if (tail > 0) kept.push_back({begin, tail, last.attributes});
        }
    }
    for (auto k = hi; k < runs_.size(); ++k) runs_[k].start -= count;
    const auto common = std::min(hi - lo, kept.size());
    std::copy(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(common), runs_.begin() + static_cast<std::ptrdiff_t>(lo));
    if (kept.size() > common)
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(lo + common), kept.begin() + static_cast<std::ptrdiff_t>(common), kept.end());
    else
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(lo + common), runs_.begin() + static_cast<std::ptrdiff_t>(hi));
    mergeRunsNear(lo, lo + kept.size());
}

template <class Change>
void AttributedText::changeAttributes(std::size_t start, std::size_t length, Change change) {
    auto [b, e] = bounds(start, length);
    if (b == e) return;
    splitRunAt(b);
    splitRunAt(e);
    for (auto r = runIndexAt(b); r < runs_.size() && runs_[r].start < e; ++r) change(runs_[r].attributes);
    mergeRuns();
}

void AttributedText::reserveMore(std::size_t bytes, std::size_t characters) {
    text_.reserve(text_.size() + bytes);
    starts_.reserveMore(characters);
    runs_.reserve(runs_.size() + std::min<std::size_t>(characters, 1024));
}

void AttributedText::append(std::string_view text, TextAttributes attributes) { insert(length(), text, attributes); }

void AttributedText::append(const AttributedText& other) {
    if (other.isEmpty()) return;
    const auto seam = length();
    const auto shift = static_cast<std::uint32_t>(text_.size());
    if (text_.size() + other.text_.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    memory::replaceWithRoom(text_, text_.size(), 0, other.text_);
    std::vector<std::uint32_t> offsets(other.starts_.size());
    for (std::size_t i = 0; i < offsets.size(); ++i) offsets[i] = other.starts_[i] + shift;
    // The old end gives way to where the other's characters begin, and its end.
    starts_.splice(seam, seam + 1, offsets.data(), offsets.size(), static_cast<std::uint32_t>(text_.size()));
    for (const auto& r : other.runs_) runs_.push_back({r.start + seam, r.length, r.attributes});
    mergeRuns();
    resegment(seam, seam);
}

void AttributedText::insert(std::size_t at, std::string_view text, TextAttributes attributes) {
    at = std::min(at, length());
    if (text.empty()) return;
    if (text_.size() + text.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    auto local = text::graphemeStarts(text);
    const auto count = local.size() - 1;
    const auto byte = starts_[at];
    memory::replaceWithRoom(text_, byte, 0, text);
    local.pop_back();
    for (auto& s : local) s += byte;
    starts_.splice(at, at, local.data(), local.size(), static_cast<std::uint32_t>(text_.size()));
    insertRun(at, count, attributes);
    resegmentSeams(at, count);
}

void AttributedText::remove(std::size_t start, std::size_t length) {
    auto [b, e] = bounds(start, length);
    if (b == e) return;
    const auto byteB = starts_[b], byteE = starts_[e];
    text_.erase(byteB, byteE - byteB);
    starts_.splice(b, e, nullptr, 0, static_cast<std::uint32_t>(text_.size()));
    eraseRuns(b, e);
    resegment(b, b);
}

void AttributedText::replace(std::size_t start, std::size_t length, std::string_view text, TextAttributes attributes) {
    auto [b, e] = bounds(start, length);
    if (b < e) {
        const auto byteB = starts_[b], byteE = starts_[e];
        text_.erase(byteB, byteE - byteB);
        starts_.splice(b, e, nullptr, 0, static_cast<std::uint32_t>(text_.size()));
        eraseRuns(b, e);
    }
    if (text.empty())
        resegment(b, b);
    else
        insert(b, text, attributes);
}

void AttributedText::replace(std::size_t start, std::size_t length, const AttributedText& with) {
    const auto range = bounds(start, length);
    const auto b = range.first, e = range.second;
    const auto byteB = starts_[b], byteE = starts_[e];
    if (text_.size() - (byteE - byteB) + with.text_.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    const auto count = with.length();
    memory::replaceWithRoom(text_, byteB, byteE - byteB, with.text_);
    // Where characters begin: the new ones in place of the old; the rest
    // move with the text.
    std::vector<std::uint32_t> offsets(count);
    for (std::size_t i = 0; i < count; ++i) offsets[i] = with.starts_[i] + byteB;
    starts_.splice(b, e, offsets.data(), count, static_cast<std::uint32_t>(text_.size()));
    // Runs, changed in place: those over the range give way to the new
    // text's (keeping what lies outside the range), and those after it move.
    const auto lo = static_cast<std::size_t>(
        std::partition_point(runs_.begin(), runs_.end(), [&](const Run& r) { return r.start + r.length <= b; }) -
        runs_.begin());
    const auto hi = static_cast<std::size_t>(
        std::partition_point(runs_.begin() + static_cast<std::ptrdiff_t>(lo), runs_.end(),
                             [&](const Run& r) { return r.start < e; }) -
        runs_.begin());
    std::vector<Run> middle;
    middle.reserve(with.runs_.size() + 2);
    if (lo < hi && runs_[lo].start < b) middle.push_back({runs_[lo].start, b - runs_[lo].start, runs_[lo].attributes});
    for (const auto& r : with.runs_) middle.push_back({r.start + b, r.length, r.attributes});
    if (lo < hi && runs_[hi - 1].start + runs_[hi - 1].length > e)
        middle.push_back({b + count, runs_[hi - 1].start + runs_[hi - 1].length - e, runs_[hi - 1].attributes});
    for (auto k = hi; k < runs_.size(); ++k) runs_[k].start = runs_[k].start - e + b + count;
    const auto kept = std::min(hi - lo, middle.size());
    memory::makeRoom(runs_, runs_.size() - (hi - lo) + middle.size());
    std::copy(middle.begin(), middle.begin() + static_cast<std::ptrdiff_t>(kept),
              runs_.begin() + static_cast<std::ptrdiff_t>(lo));
    if (middle.size() > kept)
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(lo + kept),
                     middle.begin() + static_cast<std::ptrdiff_t>(kept), middle.end());
    else
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(lo + kept), runs_.begin() + static_cast<std::ptrdiff_t>(hi));
    mergeRunsNear(lo, lo + middle.size());
    resegmentSeams(b, count);
}

void AttributedText::setInlinePresentationIntent(std::size_t start, std::size_t length, std::uint32_t bits) {
    changeAttributes(start, length, [&](TextAttributes& a) { a.inlinePresentationIntent = bits; });
}

void AttributedText::setNoteBlock(std::size_t start, std::size_t length, std::optional<NoteBlockAttribute::Value> kind) {
    changeAttributes(start, length, [&](TextAttributes& a) { a.noteBlock = kind; });
}

void AttributedText::setAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes) {
    changeAttributes(start, length, [&](TextAttributes& a) { a = attributes; });
}

std::pair<std::size_t, std::size_t> AttributedText::bounds(std::size_t start, std::size_t length) const {
    const auto n = this->length();
    const auto b = std::min(start, n);
    const auto e = length > n - b ? n : b + length;
    return {b, e};
}

void AttributedText::resegmentSeams(std::size_t at, std::size_t count) {
    const auto tail = static_cast<std::size_t>(starts_[std::min(at + count, length())]);
    resegment(at, at);
    const auto k = characterAtByte(tail);
    resegment(k, k);
}

void AttributedText::resegment(std::size_t first, std::size_t last) {
    const auto n = length();
    if (n < 2) return;
    // Where characters begin cannot change before the character just ahead
    // of the edit. After it, one join can lead to the next (an emoji
    // sequence, a run of flags), so the stretch runs on to the first place
    // where a character certainly begins and nothing before bears on what
    // comes after: after a line feed (whatever follows), or where an ASCII
    // character follows another, CR LF aside. Text with no ASCII pairs
    // (Hangul, kana, emoji) so still stops at the end of its line.
    const auto lo = first > 0 ? std::min(first - 1, n - 1) : 0;
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    const auto certainStart = [&](std::size_t k) {
        const char before = text_[starts_[k] - 1];
        const char after = text_[starts_[k]];
        return before == '\n' || (isAscii(before) && isAscii(after) && !(before == '\r' && after == '\n'));
    };
    auto hi = std::max(last, lo) + 1;
    while (hi < n && !certainStart(hi)) ++hi;
    hi = std::min(hi, n);
    if (hi - lo < 2) return;

    const auto base = starts_[lo];
    const auto joined = std::string_view(text_).substr(base, starts_[hi] - base);
    auto pieces = text::graphemeStarts(joined);
    bool unchanged = pieces.size() == hi - lo + 1;
    for (std::size_t k = 0; unchanged && k < pieces.size(); ++k) unchanged = pieces[k] + base == starts_[lo + k];
    if (unchanged) return;

    // A character made of several takes the attributes of the one its
    // first part came from.
    std::vector<TextAttributes> old;
    old.reserve(hi - lo);
    for (auto k = lo; k < hi; ++k) old.push_back(attributes(k));
    std::vector<TextAttributes> rebuilt;
    rebuilt.reserve(pieces.size() - 1);
    for (std::size_t p = 0; p + 1 < pieces.size(); ++p) {
        const auto at = pieces[p] + base;
        const auto owner = starts_.upperBound(at, lo, hi) - 1;
        rebuilt.push_back(old[owner - lo]);
    }
    // New starts for the stretch; the entry at `hi` (the next character or
    // the end) stays.
    pieces.pop_back();
    for (auto& s : pieces) s += base;
    starts_.splice(lo, hi, pieces.data(), pieces.size(), static_cast<std::uint32_t>(text_.size()));
    // Attributes: the old characters' runs out, the new characters' in.
    eraseRuns(lo, hi);
    std::size_t at = lo;
    for (std::size_t p = 0; p < rebuilt.size();) {
        auto q = p + 1;
        while (q < rebuilt.size() && rebuilt[q] == rebuilt[p]) ++q;
        insertRun(at, q - p, rebuilt[p]);
        at += q - p;
        p = q;
    }
}

}  // namespace orvel
