#include "OrvelCore/Records/SearchText.h"

#include <algorithm>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

bool isRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }

// A place to read from inside a long character: the piece it begins, or
// the one after the piece it lies in; its byte; and what a read from there
// carries as what came before it (see SearchText::readingContext).
struct InsidePlace {
    std::size_t index, byte;
    std::string context;
};

// What a long character read from a piece inside it must be split after
// for it to split as the whole does, kept as the scalars of the text made
// before the place are met. Only the rules that look back further than the
// scalar before a boundary can tell the context from all that came before:
// those look back through marks and joiners alone (a pictograph, any
// selectors and marks, a joiner, then a pictograph: one character), to the
// scalar before them, and ask of the marks and joiners between only which
// ones there are and which is last (all selectors and marks, then one
// joiner). So the last scalar that joins nothing before it, the marks and
// joiners after it each once in the order first met but the last, then the
// last, split as what came before does (with the rules as they stand only
// the first and the last count; one that looks for a mark among the rest,
// as a conjunct's might, counts those too). With many different marks and
// joiners the context would grow long: then none is kept, and no place.
class ReadingContext {
public:
    explicit ReadingContext(std::string_view made) : made_(made) {}

    // Goes on to byte `to` of the text made; `characterStart` whether a
    // character (not a piece of one) begins at each scalar.
    template <class IsCharacterStart>
    void advance(std::size_t to, const IsCharacterStart& characterStart) {
        while (read_ < to) {
            const auto at = read_;
            const auto c = text::nextScalar(made_, read_);
            if (characterStart(at)) {
                anchor_ = {};
                clearTail();
            } else if (last_ == c && lastKept_) {
                continue;  // one more of the last mark, kept already: nothing changes
            }
            if (!text::joinsPrevious(c)) {
                anchor_ = made_.substr(at, read_ - at);
                clearTail();
                continue;
            }
            if (last_ && std::find(kinds_.begin(), kinds_.end(), *last_) == kinds_.end()) {
                if (kinds_.size() == mostKinds) tooMany_ = true;
                else kinds_.push_back(*last_);
            }
            last_ = c;
            lastKept_ = std::find(kinds_.begin(), kinds_.end(), c) != kinds_.end();
        }
    }
    // What came before the place reached, or none.
    std::optional<std::string> here() const {
        if (tooMany_) return std::nullopt;
        std::string out(anchor_);
        for (const auto c : kinds_) out += text::toUtf8(c);
        if (last_) out += text::toUtf8(*last_);
        return out;
    }

private:
    static constexpr std::size_t mostKinds = 16;
    void clearTail() {
        kinds_.clear();
        last_.reset();
        lastKept_ = false;
        tooMany_ = false;
    }
    std::string_view made_;
    std::size_t read_ = 0;
    std::string_view anchor_;
    std::vector<char32_t> kinds_;
    std::optional<char32_t> last_;
    bool lastKept_ = false;  // the last is among the kinds too
    bool tooMany_ = false;
};

// Places to read from inside the long characters of a text (those taken in
// several pieces), the first of each run of `perMark` pieces that has one.
// Reading from such a place, with white space made single spaces, must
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
// marks and joiners to its end. Where one of the text's own pieces begins
// with a mark or joiner that something later joins through (a pictograph
// under selectors, then a joiner and a pictograph), a read from there
// carries what came before as context instead.
std::vector<InsidePlace> placesInsideLongCharacters(std::string_view text, const std::vector<std::uint32_t>& bounds,
                                                    const std::vector<char>& continues,
                                                    const std::vector<char>& spaces,
                                                    const std::vector<std::size_t>& clean, std::size_t perMark) {
    std::vector<InsidePlace> out;
    const auto characters = bounds.size() - 1;
    const auto isLong = [&](std::size_t k) { return continues[k] || (k + 1 < characters && continues[k + 1]); };
    std::size_t lastMark = static_cast<std::size_t>(-1);
    const auto add = [&](std::size_t piece, std::size_t index, std::size_t byte, std::string context = {}) {
        if (piece / perMark == lastMark) return;
        lastMark = piece / perMark;
        out.push_back({index, byte, std::move(context)});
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
        std::vector<char> cutContinues;
        if (made == text.substr(bounds[from], bounds[to] - bounds[from])) {
            cuts.reserve(to - from + 1);
            for (auto k = from; k <= to; ++k) cuts.push_back(bounds[k] - bounds[from]);
            cutContinues.assign(continues.begin() + static_cast<std::ptrdiff_t>(from),
                                continues.begin() + static_cast<std::ptrdiff_t>(to));
        } else {
            cuts = text::boundedGraphemeStarts(made, cutContinues);
        }
        auto cut = cuts.begin();
        // Whether a character (not a piece of one) of what is made begins at
        // a byte, asked in order.
        std::size_t nextCut = 0;
        const auto characterStart = [&](std::size_t byte) {
            while (nextCut < cutContinues.size() && cuts[nextCut] < byte) ++nextCut;
            return nextCut < cutContinues.size() && cuts[nextCut] == byte && !cutContinues[nextCut];
        };
        ReadingContext context(made);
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
                    if (!text::joinsPrevious(first) && !isRegionalIndicator(first)) {
                        add(k, k, byte);
                    } else if (text::joinsPrevious(first) && k / perMark != lastMark) {
                        context.advance(*cut, characterStart);
                        if (auto before = context.here()) add(k, k, byte, std::move(*before));
                    }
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

SearchText::SearchText(std::string_view text) : source_(text) { make(text, true, {}); }

SearchText::SearchText(std::string_view text, Unmarked, std::string_view context) : source_(text) {
    make(text, false, context);
}

void SearchText::make(std::string_view text, bool keepMarks, std::string_view context) {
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
    const auto bounds = text::boundedGraphemeStarts(text, context, continues);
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
    // The last character that folded to something, and where what follows
    // it is folded, once characters between fold to nothing.
    std::size_t lastFolding = none;
    const auto folding = [&](std::size_t i) {
        if (lastFolding != none && i > lastFolding + 1) foldsNothingBefore_.push_back(folded_.size());
        lastFolding = i;
    };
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
            folding(i);
            starts.push_back(folded_.size());
            folded_ += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            originalCharacter.push_back(i);
            continue;
        }
        isWordCharacter_.push_back(text::isLetterOrNumber(character));
        const auto f = text::foldedCharacter(character);
        if (!f.empty()) folding(i);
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
        for (auto& place : placesInsideLongCharacters(text, bounds, continues, spaces, clean, charactersPerMark)) {
            const auto mark = (place.index - (bounds[place.index] == place.byte ? 0 : 1)) / charactersPerMark;
            auto& kept = readingPlaces_[mark];
            if (kept.first != none && kept.second <= place.byte) continue;
            kept = {place.index, place.byte};
            // At most one place a mark comes from here, in order.
            if (!place.context.empty()) readingContexts_.emplace_back(mark, std::move(place.context));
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

std::size_t SearchText::readingMarkBefore(std::size_t character) const {
    if (marks_.empty()) return none;
    for (auto mark = std::min(character / charactersPerMark, marks_.size() - 1);; --mark) {
        if (readingPlaces_[mark].first <= character) return mark;
        if (mark == 0) return none;
    }
}

std::pair<std::size_t, std::size_t> SearchText::readingPlaceBefore(std::size_t character) const {
    const auto mark = readingMarkBefore(character);
    return mark == none ? std::pair<std::size_t, std::size_t>{0, 0} : readingPlaces_[mark];
}

std::string_view SearchText::readingContext(std::size_t character) const {
    const auto mark = readingMarkBefore(character);
    const auto kept = std::lower_bound(readingContexts_.begin(), readingContexts_.end(), mark,
                                       [](const auto& context, std::size_t m) { return context.first < m; });
    if (kept == readingContexts_.end() || kept->first != mark) return {};
    return kept->second;
}

std::size_t SearchText::characterAt(std::size_t at) const {
    if (starts_.empty()) return originalOf(at);
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), at);
    return originalOf(static_cast<std::size_t>(next - starts_.begin()) - 1);
}

bool SearchText::isListedAsFoldingToNothing(std::size_t at) const {
    return std::binary_search(foldsNothingBefore_.begin(), foldsNothingBefore_.end(), at);
}

std::vector<SearchText::Silent> SearchText::silentRuns(std::size_t from, std::size_t to, std::size_t margin) const {
    std::vector<Silent> out;
    if (marks_.empty()) return out;
    for (auto it = std::lower_bound(foldsNothingBefore_.begin(), foldsNothingBefore_.end(), from);
         it != foldsNothingBefore_.end() && *it <= to; ++it) {
        // The folded character after the run, and the characters of its own
        // between the one before and it.
        auto after = *it;
        if (!starts_.empty())
            after = static_cast<std::size_t>(std::lower_bound(starts_.begin(), starts_.end(), *it) - starts_.begin());
        const auto first = originalOf(after - 1) + 1, end = originalOf(after);
        if (end - first < 2 * margin + 2 * charactersPerMark) continue;
        // Folding to nothing, each is marks alone (nothing else folds so).
        // Marks join what comes before them (a line break, which folds to
        // itself, is all that parts them from it), so the run lies in one
        // character of the text, each of whose pieces but its last holds
        // `longestCharacter` marks; the margins keep the run's first and last.
        const auto m0 = (first + margin + charactersPerMark - 1) / charactersPerMark;
        const auto m1 = (end - margin) / charactersPerMark;
        if (m1 <= m0 || m1 >= marks_.size()) continue;
        out.push_back({marks_[m0], marks_[m1], (m1 - m0) * charactersPerMark});
    }
    return out;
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
