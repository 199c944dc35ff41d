#include "OrvelCore/Records/AttributedText.h"

#include <algorithm>
#include <stdexcept>

#include "OrvelCore/Support/Text.h"

namespace orvel {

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
    out.starts_ = std::move(starts);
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
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<std::uint32_t>(byte));
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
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
    const auto it = std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(lo),
                                     starts_.begin() + static_cast<std::ptrdiff_t>(hi), static_cast<std::uint32_t>(byte));
    return static_cast<std::size_t>(it - starts_.begin()) - 1;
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
    mergeRuns();
}

// Drops the runs of characters [begin, end), which have left the text.
void AttributedText::eraseRuns(std::size_t begin, std::size_t end) {
    if (end <= begin) return;
    const auto count = end - begin;
    std::vector<Run> kept;
    kept.reserve(runs_.size() + 1);
    for (const auto& r : runs_) {
        const auto rb = r.start, re = r.start + r.length;
        if (re <= begin) {
            kept.push_back(r);
        } else if (rb >= end) {
            kept.push_back({rb - count, r.length, r.attributes});
        } else {
            // Overlaps: keep what lies outside [begin, end).
            std::size_t left = rb < begin ? begin - rb : 0;
            std::size_t right = re > end ? re - end : 0;
            if (left + right > 0) kept.push_back({rb < begin ? rb : begin, left + right, r.attributes});
        }
    }
    runs_ = std::move(kept);
    mergeRuns();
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
    starts_.reserve(starts_.size() + characters);
    runs_.reserve(runs_.size() + std::min<std::size_t>(characters, 1024));
}

void AttributedText::append(std::string_view text, TextAttributes attributes) { insert(length(), text, attributes); }

void AttributedText::append(const AttributedText& other) {
    if (other.isEmpty()) return;
    const auto seam = length();
    const auto shift = static_cast<std::uint32_t>(text_.size());
    if (text_.size() + other.text_.size() > 0xFFFFFFF0u) throw std::length_error("The text is too long.");
    text_ += other.text_;
    starts_.pop_back();
    starts_.reserve(starts_.size() + other.starts_.size());
    for (auto s : other.starts_) starts_.push_back(s + shift);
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
    const auto added = static_cast<std::uint32_t>(text.size());
    text_.insert(byte, text);
    for (auto i = at; i < starts_.size(); ++i) starts_[i] += added;
    local.pop_back();
    for (auto& s : local) s += byte;
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(at), local.begin(), local.end());
    insertRun(at, count, attributes);
    resegment(at, at + count);
}

void AttributedText::remove(std::size_t start, std::size_t length) {
    auto [b, e] = bounds(start, length);
    if (b == e) return;
    const auto byteB = starts_[b], byteE = starts_[e];
    text_.erase(byteB, byteE - byteB);
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b), starts_.begin() + static_cast<std::ptrdiff_t>(e));
    for (auto i = b; i < starts_.size(); ++i) starts_[i] -= byteE - byteB;
    eraseRuns(b, e);
    resegment(b, b);
}

void AttributedText::replace(std::size_t start, std::size_t length, std::string_view text, TextAttributes attributes) {
    auto [b, e] = bounds(start, length);
    if (b < e) {
        const auto byteB = starts_[b], byteE = starts_[e];
        text_.erase(byteB, byteE - byteB);
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b),
                      starts_.begin() + static_cast<std::ptrdiff_t>(e));
        for (auto i = b; i < starts_.size(); ++i) starts_[i] -= byteE - byteB;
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
    text_.replace(byteB, byteE - byteB, with.text_);
    // Where characters begin: the new ones in place of the old, then the
    // rest moved by the change in bytes.
    // The rest is moved once, and only when the count of characters changed.
    const auto common = std::min(e - b, count);
    if (count > common)
        starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(e), with.starts_.begin() + static_cast<std::ptrdiff_t>(common),
                       with.starts_.begin() + static_cast<std::ptrdiff_t>(count));
    else
        starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(b + common), starts_.begin() + static_cast<std::ptrdiff_t>(e));
    std::copy(with.starts_.begin(), with.starts_.begin() + static_cast<std::ptrdiff_t>(common),
              starts_.begin() + static_cast<std::ptrdiff_t>(b));
    for (auto i = b; i < b + count; ++i) starts_[i] += byteB;
    const auto removedBytes = byteE - byteB;
    const auto addedBytes = static_cast<std::uint32_t>(with.text_.size());
    for (auto i = b + count; i < starts_.size(); ++i) starts_[i] = starts_[i] - removedBytes + addedBytes;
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
    std::copy(middle.begin(), middle.begin() + static_cast<std::ptrdiff_t>(kept),
              runs_.begin() + static_cast<std::ptrdiff_t>(lo));
    if (middle.size() > kept)
        runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(lo + kept),
                     middle.begin() + static_cast<std::ptrdiff_t>(kept), middle.end());
    else
        runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(lo + kept), runs_.begin() + static_cast<std::ptrdiff_t>(hi));
    mergeRuns();
    resegment(b, b + count);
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

void AttributedText::resegment(std::size_t first, std::size_t last) {
    const auto n = length();
    if (n < 2) return;
    // Where characters begin cannot change before the character just ahead
    // of the edit. After it, one join can lead to the next (an emoji
    // sequence, a run of flags), so the stretch runs on to the first place
    // where an ASCII character follows another: a character always begins
    // there, CR LF aside, and nothing before it bears on what comes after.
    const auto lo = first > 0 ? std::min(first - 1, n - 1) : 0;
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    const auto certainStart = [&](std::size_t k) {
        const char before = text_[starts_[k] - 1];
        const char after = text_[starts_[k]];
        return isAscii(before) && isAscii(after) && !(before == '\r' && after == '\n');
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
        const auto owner = static_cast<std::size_t>(
                               std::upper_bound(starts_.begin() + static_cast<std::ptrdiff_t>(lo),
                                                starts_.begin() + static_cast<std::ptrdiff_t>(hi), at) -
                               starts_.begin()) -
                           1;
        rebuilt.push_back(old[owner - lo]);
    }
    // New starts for the stretch; the entry at `hi` (the next character or
    // the end) stays.
    starts_.erase(starts_.begin() + static_cast<std::ptrdiff_t>(lo), starts_.begin() + static_cast<std::ptrdiff_t>(hi));
    pieces.pop_back();
    for (auto& s : pieces) s += base;
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(lo), pieces.begin(), pieces.end());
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
