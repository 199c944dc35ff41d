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
    std::vector<char> continues;
    const auto bounds = text::boundedGraphemeStarts(text, continues);
    const auto characters = bounds.size() - 1;
    isWordCharacter_.reserve(characters);
    std::vector<std::size_t> originalCharacter;
    originalCharacter.reserve(characters);
    std::vector<std::size_t> starts;
    starts.reserve(characters + 1);
    folded_.reserve(text.size());
    // A text of fewer characters is read from its start.
    const bool marked = characters > charactersPerMark;
    if (marked) {
        marks_.reserve(characters / charactersPerMark + 1);
        readingPlaces_.reserve(characters / charactersPerMark + 1);
    }
    // Where the text may be read from with its white space made single
    // spaces: the character before is not space, and either ends in a
    // scalar that joins nothing on either side, or this is a piece of a
    // longer character whose first piece begins with neither space nor a
    // scalar that would join a space made before it.
    bool previousIsSpace = false, previousEndsClean = false, longOneAligned = false;
    for (std::size_t i = 0; i < characters; ++i) {
        const auto character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        const bool ascii = character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
        const bool isSpace = text::isSpaceCharacter(character);
        if (!continues[i]) {
            if (ascii) {
                longOneAligned = !isSpace;
            } else {
                std::size_t at = 0;
                const auto first = text::nextScalar(character, at);
                longOneAligned = !isSpace && (i == 0 || !previousIsSpace || !text::joinsPrevious(first));
            }
        }
        if (marked) {
            if (i % charactersPerMark == 0) {
                marks_.push_back(bounds[i]);
                readingPlaces_.emplace_back(none, none);
            }
            const bool readable =
                i == 0 || (!previousIsSpace && (previousEndsClean || (continues[i] && longOneAligned)));
            if (readable && readingPlaces_.back().first == none) readingPlaces_.back() = {i, bounds[i]};
            if (ascii) {
                previousEndsClean = !isSpace;
            } else {
                auto back = character.size() - 1;
                while (back > 0 && (static_cast<unsigned char>(character[back]) & 0xC0) == 0x80) --back;
                const auto last = text::nextScalar(character, back);
                previousEndsClean = !text::isWhitespace(last) && !text::isNewline(last) &&
                                    !text::joinsPrevious(last) && !text::joinsNext(last) && last != U'\uFFFD';
            }
        }
        previousIsSpace = isSpace;
        if (ascii) {
            const char c = character[0];
            isWordCharacter_.push_back((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            starts.push_back(folded_.size());
            folded_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            originalCharacter.push_back(i);
            continue;
        }
        isWordCharacter_.push_back(text::isLetterOrNumber(character));
        const auto f = text::foldedCharacter(character);
        // A folded character can become several (ß → ss); each maps back.
        if (f.size() == 1 || (f.size() <= 4 && text::graphemeCount(f) == 1)) {
            starts.push_back(folded_.size());
            folded_ += f;
            originalCharacter.push_back(i);
            continue;
        }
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
    bool identity = count == characters;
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

std::pair<std::size_t, std::size_t> SearchText::readingPlaceBefore(std::size_t character) const {
    if (marks_.empty()) return {0, 0};
    for (auto mark = std::min(character / charactersPerMark, marks_.size() - 1);; --mark) {
        const auto& place = readingPlaces_[mark];
        if (place.first <= character) return place;
        if (mark == 0) return {0, 0};
    }
}

std::size_t SearchText::characterAt(std::size_t at) const {
    if (starts_.empty()) return originalOf(at);
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
    return originalOf(static_cast<std::size_t>(next - starts_.begin()) - 1);
}

std::pair<std::size_t, std::size_t> SearchText::characterStartBefore(std::size_t character) const {
    if (marks_.empty()) {
        // Every character one byte, or too few characters to mark.
        if (characterCount() == source_.size()) return {character, character};
        return {0, 0};
    }
    const auto mark = std::min(character / charactersPerMark, marks_.size() - 1);
    return {mark * charactersPerMark, marks_[mark]};
}


}  // namespace orvel
