#include "OrvelCore/Records/SearchText.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// Places to read from inside the long characters of a text (those taken in
// several pieces), as (the piece a place begins, or the one after the piece
// it lies in; its byte), the first of each run of `perMark` pieces that has
// one. Reading from such a place, with white space made single spaces, must
// make the same characters as the whole does from there; but the whole's
// long character, so made, may begin elsewhere than the text's own (a line
// break before joiners becomes a space that joins them; a space that begins
// one goes with its first piece; a prepended sign takes the space after
// it), so its pieces may fall anywhere in the text's. So each stretch of
// the text between two places found before (`clean`, the start among them)
// that holds a long character is made as a read from its start would make
// it, and split. Where a piece so split begins inside a long character is a
// place when nothing is lost read from there: no space comes just before
// it, and the rest of the character is one character read alone: it begins
// with a scalar that joins nothing before it and is no flag letter (a
// joined emoji read from a joiner inside it would split apart), or it is all
// marks and joiners to its end.
std::vector<std::pair<std::size_t, std::size_t>> placesInsideLongCharacters(std::string_view text,
                                                                        const std::vector<std::uint32_t>& bounds,
                                                                        const std::vector<char>& continues,
                                                                        const std::vector<char>& spaces,
                                                                        const std::vector<std::size_t>& clean,
                                                                        std::size_t perMark) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    const auto characters = bounds.size() - 1;
    const auto isLong = [&](std::size_t k) { return continues[k] || (k + 1 < characters && continues[k + 1]); };
    std::size_t lastMark = static_cast<std::size_t>(-1);
    const auto add = [&](std::size_t piece, std::size_t index, std::size_t byte) {
        if (piece / perMark == lastMark) return;
        lastMark = piece / perMark;
        out.emplace_back(index, byte);
    };
    std::string made;
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // a long character's piece and where it is made
    for (std::size_t i = 0; i + 1 < characters;) {
        if (!continues[i + 1]) {
            ++i;
            continue;
        }
        const auto next = std::upper_bound(clean.begin(), clean.end(), i);
        const auto from = *std::prev(next), to = next == clean.end() ? characters : *next;
        made.clear();
        pieces.clear();
        bool spacePending = false;
        for (auto k = from; k < to; ++k) {
            if (spaces[k]) {
                spacePending = !made.empty() || from > 0;
                continue;
            }
            if (spacePending) made += ' ';
            spacePending = false;
            if (isLong(k)) pieces.emplace_back(k, made.size());
            made.append(text.substr(bounds[k], bounds[k + 1] - bounds[k]));
        }
        // Made as the text stands (no white space to make single), it
        // splits as the text does.
        std::vector<std::uint32_t> cuts;
        if (made == text.substr(bounds[from], bounds[to] - bounds[from])) {
            cuts.reserve(to - from + 1);
            for (auto k = from; k <= to; ++k) cuts.push_back(bounds[k] - bounds[from]);
        } else {
            cuts = text::boundedGraphemeStarts(made);
        }
        auto cut = cuts.begin();
        // The long character the pieces are in, and from which byte on its
        // scalars are all marks and joiners.
        std::size_t end = 0, allJoinersFrom = 0;
        for (const auto& [k, at] : pieces) {
            if (k >= end) {
                auto start = k;
                while (continues[start]) --start;
                end = k + 1;
                while (end < characters && continues[end]) ++end;
                allJoinersFrom = bounds[start];
                for (std::size_t b = bounds[start]; b < bounds[end];)
                    if (!text::joinsPrevious(text::nextScalar(text, b))) allJoinersFrom = b;
            }
            const auto length = bounds[k + 1] - bounds[k];
            while (cut != cuts.end() && *cut < at) ++cut;
            for (; cut != cuts.end() && *cut < at + length; ++cut) {
                const auto byte = bounds[k] + (*cut - at);
                const bool atPiece = *cut == at;
                if (atPiece && k > 0 && spaces[k - 1]) continue;
                if (byte >= allJoinersFrom) {
                    add(k, atPiece ? k : k + 1, byte);
                } else if (atPiece && continues[k]) {
                    auto b = static_cast<std::size_t>(byte);
                    const auto first = text::nextScalar(text, b);
                    if (!text::joinsPrevious(first) && !isRegionalIndicator(first)) add(k, k, byte);
                }
            }
        }
        i = to;
    }
    return out;
}

}  // namespace

SearchText::Needle::Needle(std::string_view text) {
    auto f = text::foldedWithMap(text);
    folded_ = std::move(f.text);
    ends_.reserve(f.characters.size());
    std::size_t end = 0;
    for (const auto& character : f.characters) ends_.push_back(end += character.size());
}

SearchText::SearchText(std::string_view text) : source_(text) { make(text, true); }

SearchText::SearchText(std::string_view text, Unmarked) : source_(text) { make(text, false); }

void SearchText::make(std::string_view text, bool keepMarks) {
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
    const bool marked = keepMarks && characters > charactersPerMark;
    if (marked) {
        marks_.reserve(characters / charactersPerMark + 1);
        readingPlaces_.reserve(characters / charactersPerMark + 1);
    }
    // Where the text may be read from with its white space made single
    // spaces: a character's start after a character that is not space and
    // ends in a scalar that joins nothing on either side. Places inside a
    // long character are found once the whole is split (see below).
    const bool hasLong = marked && std::any_of(continues.begin(), continues.end(), [](char c) { return c != 0; });
    std::vector<char> spaces;
    std::vector<std::size_t> clean;
    if (hasLong) spaces.reserve(characters);
    bool previousIsSpace = false, previousEndsClean = false;
    for (std::size_t i = 0; i < characters; ++i) {
        const auto character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
        const bool ascii = character.size() == 1 && static_cast<unsigned char>(character[0]) < 0x80;
        const bool isSpace = text::isSpaceCharacter(character);
        if (marked) {
            if (i % charactersPerMark == 0) {
                marks_.push_back(bounds[i]);
                readingPlaces_.emplace_back(none, none);
            }
            const bool readable = i == 0 || (!continues[i] && !previousIsSpace && previousEndsClean);
            if (readable && readingPlaces_.back().first == none) readingPlaces_.back() = {i, bounds[i]};
            if (readable && hasLong) clean.push_back(i);
            if (hasLong) spaces.push_back(isSpace);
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
    if (hasLong) {
        for (const auto& place : placesInsideLongCharacters(text, bounds, continues, spaces, clean, charactersPerMark)) {
            auto& kept = readingPlaces_[(place.first - (bounds[place.first] == place.second ? 0 : 1)) / charactersPerMark];
            if (kept.first == none || kept.second > place.second) kept = place;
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
