#include "OrvelCore/Records/SearchText.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

SearchText::Needle::Needle(std::string_view text) {
    auto f = text::foldedWithMap(text);
    folded_ = std::move(f.text);
    ends_.reserve(f.characters.size());
    std::size_t end = 0;
    for (const auto& character : f.characters) ends_.push_back(end += character.size());
}

SearchText::SearchText(std::string_view text) : source_(text) {
    const auto original = text::graphemes(text);
    isWordCharacter_.reserve(original.size());
    for (const auto& character : original) isWordCharacter_.push_back(text::isLetterOrNumber(character));

    auto f = text::foldedWithMap(text);
    folded_ = std::move(f.text);
    const auto count = f.characters.size();
    if (count != folded_.size()) {
        starts_.reserve(count + 1);
        std::size_t start = 0;
        for (const auto& character : f.characters) {
            starts_.push_back(start);
            start += character.size();
        }
        starts_.push_back(start);
    }
    bool identity = count == original.size();
    for (std::size_t i = 0; identity && i < count; ++i) identity = f.originalCharacter[i] == i;
    if (!identity) original_ = std::move(f.originalCharacter);
}

bool SearchText::isFirstOfOriginal(std::size_t folded) const {
    return folded == 0 || originalOf(folded - 1) != originalOf(folded);
}

bool SearchText::isLastOfOriginal(std::size_t folded) const {
    return folded + 1 == foldedCount() || originalOf(folded + 1) != originalOf(folded);
}

template <class Visit>
void SearchText::occurrences(const Needle& needle, Visit visit) const {
    const auto n = needle.ends_.size();
    if (n == 0 || n > foldedCount()) return;
    // Every folded character here is one byte; so must the needle's be.
    if (starts_.empty() && n != needle.folded_.size()) return;
    const std::string_view haystack(folded_);
    for (auto at = haystack.find(needle.folded_); at != std::string_view::npos;
         at = haystack.find(needle.folded_, at + 1)) {
        if (starts_.empty()) {
            if (!visit(at, at + n - 1)) return;
            continue;
        }
        // The match must start on a folded character and break where the
        // needle's characters break, and nowhere else.
        const auto first = std::lower_bound(starts_.begin(), starts_.end(), at);
        if (*first != at) continue;
        const auto s = static_cast<std::size_t>(first - starts_.begin());
        bool aligned = s + n < starts_.size();
        for (std::size_t k = 0; aligned && k < n; ++k) aligned = starts_[s + k + 1] == at + needle.ends_[k];
        if (aligned && !visit(s, s + n - 1)) return;
    }
}

std::optional<int> SearchText::grade(const Needle& needle) const {
    std::optional<int> best;
    const auto count = characterCount();
    occurrences(needle, [&](std::size_t s, std::size_t e) {
        const auto start = originalOf(s);
        const auto end = originalOf(e) + 1;
        const bool first = isFirstOfOriginal(s), last = isLastOfOriginal(e);
        const bool atWordStart = first && (start == 0 || !isWordCharacter_[start - 1]);
        const bool atWordEnd = last && (end == count || !isWordCharacter_[end]);
        int g = 0;
        if (start == 0 && end == count && first && last)
            g = 3;
        else if (atWordStart && atWordEnd)
            g = 2;
        else if (atWordStart)
            g = 1;
        if (!best || g > *best) best = g;
        return g < 3;
    });
    return best;
}

bool SearchText::contains(const Needle& needle) const {
    bool found = false;
    occurrences(needle, [&](std::size_t, std::size_t) {
        found = true;
        return false;
    });
    return found;
}

std::optional<std::size_t> SearchText::firstOccurrence(const Needle& needle) const {
    std::optional<std::size_t> at;
    occurrences(needle, [&](std::size_t s, std::size_t) {
        at = originalOf(s);
        return false;
    });
    return at;
}

}  // namespace orvel
