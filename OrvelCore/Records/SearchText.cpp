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
    // Plain ASCII without carriage returns: every byte is a character of its
    // own (CR LF is the one pair of ASCII bytes that makes one character),
    // folded to its lower case.
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x80 && c != '\r';
    });
    if (plain) {
        folded_.resize(text.size());
        isWordCharacter_.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            folded_[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            isWordCharacter_[i] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        }
        return;
    }

    // Otherwise character by character, as text::foldedWithMap folds: an
    // ASCII character to its lower case, any other through the text services,
    // each folded character mapped back to the one it came from.
    const auto original = text::graphemes(text);
    isWordCharacter_.reserve(original.size());
    std::vector<std::size_t> originalCharacter;
    originalCharacter.reserve(original.size());
    std::vector<std::size_t> starts;
    starts.reserve(original.size() + 1);
    // A text of fewer characters is read from its start.
    const bool marked = original.size() > charactersPerMark;
    if (marked) marks_.reserve(original.size() / charactersPerMark + 1);
    std::size_t byte = 0;
    for (std::size_t i = 0; i < original.size(); ++i) {
        const auto& character = original[i];
        if (marked && i % charactersPerMark == 0) marks_.push_back(byte);
        byte += character.size();
        isWordCharacter_.push_back(text::isLetterOrNumber(character));
        if (character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80) {
            const char c = character[0];
            starts.push_back(folded_.size());
            folded_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            originalCharacter.push_back(i);
            continue;
        }
        const auto f = text::folded(character);
        // A folded character can become several (ß → ss); each maps back.
        for (const auto& piece : text::graphemes(f)) {
            starts.push_back(folded_.size());
            folded_ += piece;
            originalCharacter.push_back(i);
        }
    }
    const auto count = originalCharacter.size();
    if (count != folded_.size()) {
        starts.push_back(folded_.size());
        starts_ = std::move(starts);
    }
    bool identity = count == original.size();
    for (std::size_t i = 0; identity && i < count; ++i) identity = originalCharacter[i] == i;
    if (!identity) original_ = std::move(originalCharacter);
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
    // Only a needle of the text's folded length can be the whole text.
    const int highest = needle.folded_.size() == folded_.size() ? 3 : 2;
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
        return g < highest;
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

std::size_t SearchText::textByteBefore(std::size_t at) const {
    std::size_t character = 0;
    if (starts_.empty()) {
        character = originalOf(at);
    } else {
        const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
        character = originalOf(static_cast<std::size_t>(next - starts_.begin()) - 1);
    }
    // No character is shorter than a byte: in plain text each is its byte,
    // and a short text has fewer characters than a mark spans.
    if (marks_.empty()) return character;
    return marks_[std::min(character / charactersPerMark, marks_.size() - 1)];
}

}  // namespace orvel
