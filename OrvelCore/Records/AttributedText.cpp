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
    mendSeam(seam);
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
    // The end seam first, so the start seam's index stays valid.
    mendSeam(at + count);
    mendSeam(at);
}

void AttributedText::remove(std::size_t start, std::size_t length) {
    auto [b, e] = bounds(start, length);
    if (b == e) return;
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(b),
                      characters_.begin() + static_cast<std::ptrdiff_t>(e));
    mendSeam(b);
}

void AttributedText::replace(std::size_t start, std::size_t length, std::string_view text, TextAttributes attributes) {
    auto [b, e] = bounds(start, length);
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(b),
                      characters_.begin() + static_cast<std::ptrdiff_t>(e));
    if (text.empty())
        mendSeam(b);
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

void AttributedText::mendSeam(std::size_t index) {
    if (index == 0 || index >= characters_.size()) return;
    auto joined = characters_[index - 1].text + characters_[index].text;
    if (text::graphemeCount(joined) != 1) return;
    characters_[index - 1].text = std::move(joined);
    characters_.erase(characters_.begin() + static_cast<std::ptrdiff_t>(index));
}

}  // namespace orvel
