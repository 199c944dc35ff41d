#include "OrvelCore/Records/AttributedText.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

AttributedText::AttributedText(std::string_view text, TextAttributes attributes) { append(text, attributes); }

std::string AttributedText::string() const {
    std::string out;
    for (const auto& c : characters_) out += c.text;
    return out;
}

std::vector<AttributedText::Run> AttributedText::runs() const {
    std::vector<Run> out;
    for (std::size_t i = 0; i < characters_.size(); ++i) {
        if (!out.empty() && out.back().attributes == characters_[i].attributes)
            ++out.back().length;
        else
            out.push_back({i, 1, characters_[i].attributes});
    }
    return out;
}

void AttributedText::append(std::string_view text, TextAttributes attributes) {
    insert(characters_.size(), text, attributes);
}

void AttributedText::append(const AttributedText& other) {
    const auto seam = characters_.size();
    characters_.insert(characters_.end(), other.characters_.begin(), other.characters_.end());
    resegment(seam, seam);
}

void AttributedText::insert(std::size_t at, std::string_view text, TextAttributes attributes) {
    at = std::min(at, characters_.size());
    auto pieces = text::graphemes(text);
    if (pieces.empty()) return;
    std::vector<Character> added;
    added.reserve(pieces.size());
    for (auto& p : pieces) added.push_back({std::move(p), attributes});
    const auto count = added.size();
    characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(added.begin()),
                       std::make_move_iterator(added.end()));
    resegment(at, at + count);
}

void AttributedText::remove(std::size_t start, std::size_t length) {
    auto [b, e] = bounds(start, length);
    if (b == e) return;
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(b),
                      characters_.begin() + static_cast<std::ptrdiff_t>(e));
    resegment(b, b);
}

void AttributedText::replace(std::size_t start, std::size_t length, std::string_view text, TextAttributes attributes) {
    auto [b, e] = bounds(start, length);
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(b),
                      characters_.begin() + static_cast<std::ptrdiff_t>(e));
    if (text.empty())
        resegment(b, b);
    else
        insert(b, text, attributes);
}

void AttributedText::setInlinePresentationIntent(std::size_t start, std::size_t length, std::uint32_t bits) {
    auto [b, e] = bounds(start, length);
    for (auto i = b; i < e; ++i) characters_[i].attributes.inlinePresentationIntent = bits;
}

void AttributedText::setNoteBlock(std::size_t start, std::size_t length, std::optional<NoteBlockAttribute::Value> kind) {
    auto [b, e] = bounds(start, length);
    for (auto i = b; i < e; ++i) characters_[i].attributes.noteBlock = kind;
}

void AttributedText::setAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes) {
    auto [b, e] = bounds(start, length);
    for (auto i = b; i < e; ++i) characters_[i].attributes = attributes;
}

std::pair<std::size_t, std::size_t> AttributedText::bounds(std::size_t start, std::size_t length) const {
    const auto n = characters_.size();
    const auto b = std::min(start, n);
    const auto e = length > n - b ? n : b + length;
    return {b, e};
}

void AttributedText::resegment(std::size_t first, std::size_t last) {
    const auto n = characters_.size();
    if (n < 2) return;
    // Where characters begin cannot change before the character just ahead
    // of the edit. After it, one join can lead to the next (an emoji
    // sequence, a run of flags), so the stretch runs on to the first place
    // where an ASCII character follows another: a character always begins
    // there, CR LF aside, and nothing before it bears on what comes after.
    const auto lo = first > 0 ? std::min(first - 1, n - 1) : 0;
    const auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    const auto certainStart = [&](std::size_t k) {
        const char before = characters_[k - 1].text.back();
        const char after = characters_[k].text.front();
        return isAscii(before) && isAscii(after) && !(before == '\r' && after == '\n');
    };
    auto hi = std::max(last, lo) + 1;
    while (hi < n && !certainStart(hi)) ++hi;
    hi = std::min(hi, n);
    if (hi - lo < 2) return;

    std::string joined;
    std::vector<std::size_t> starts;  // byte offset of each old character in `joined`
    for (auto k = lo; k < hi; ++k) {
        starts.push_back(joined.size());
        joined += characters_[k].text;
    }
    auto pieces = text::graphemes(joined);
    const bool unchanged = pieces.size() == hi - lo && std::equal(pieces.begin(), pieces.end(), characters_.begin() + static_cast<std::ptrdiff_t>(lo),
                                                                   [](const std::string& p, const Character& c) { return p.size() == c.text.size(); });
    if (unchanged) return;
    // A character made of several takes the attributes of the one its
    // first part came from.
    std::vector<Character> rebuilt;
    rebuilt.reserve(pieces.size());
    std::size_t offset = 0;
    for (auto& piece : pieces) {
        const auto owner = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
        offset += piece.size();
        rebuilt.push_back({std::move(piece), characters_[lo + owner].attributes});
    }
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(lo),
                      characters_.begin() + static_cast<std::ptrdiff_t>(hi));
    characters_.insert(characters_.begin() + static_cast<std::ptrdiff_t>(lo), std::make_move_iterator(rebuilt.begin()),
                       std::make_move_iterator(rebuilt.end()));
}

}  // namespace orvel
