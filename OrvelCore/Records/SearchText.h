#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

// A text folded once for the Vault search (case and accents set aside, no
// locale), with the way back from each folded character to the text's own
// characters. Occurrences are found by a byte search in the folded text and
// kept only where they begin and end on the folded characters the needle
// is made of, so they are exactly the character-by-character matches. Its
// characters are those text::boundedGraphemes takes.
class SearchText {
public:
    // A word or phrase of a query, folded the same way.
    class Needle {
    public:
        explicit Needle(std::string_view text);
        bool isEmpty() const { return ends_.empty(); }
        // Its folded bytes: a text without them holds no occurrence.
        std::string_view folded() const { return folded_; }
        // Every folded character is one byte.
        bool isBytewise() const { return !ends_.empty() && ends_.size() == folded_.size(); }

    private:
        friend class SearchText;
        std::string folded_;
        std::vector<std::size_t> ends_;  // the byte end of each folded character
    };

    SearchText() = default;
    explicit SearchText(std::string_view text);
    // A text only searched, never read from a place inside it: no marks or
    // reading places are kept (characterStartBefore and readingPlaceBefore
    // answer as for a short text).
    // `context`: read from a place readingPlaceBefore gives, what
    // readingContext gives there, so that it splits as the whole does.
    struct Unmarked {};
    SearchText(std::string_view text, Unmarked, std::string_view context = {});

    // The text it was made from.
    const std::string& source() const { return source_; }
    // The folded text, whose bytes every occurrence is made of.
    std::string_view folded() const { return folded_; }
    // Every folded character is one byte: a bytewise needle occurs exactly
    // where its bytes do.
    bool isBytewise() const { return starts_.empty(); }
    // The number of the text's own characters.
    std::size_t characterCount() const { return isWordCharacter_.size(); }

    // Where the needle best occurs: 3 the whole text, 2 whole words, 1 the
    // start of a word, 0 inside a word; nothing when it does not occur (or
    // either is empty).
    std::optional<int> grade(const Needle& needle) const;
    bool contains(const Needle& needle) const;
    // The first occurrence's start, counted in the text's own characters.
    std::optional<std::size_t> firstOccurrence(const Needle& needle) const;
    static constexpr std::size_t charactersPerMark = 64;
    // The character of its own that byte `at` of the folded text comes from.
    std::size_t characterAt(std::size_t at) const;
    // A character of its own at or before `character`, fewer than
    // `charactersPerMark` before it: its index and the byte it begins at.
    std::pair<std::size_t, std::size_t> characterStartBefore(std::size_t character) const;
    // Characters of its own that fold to nothing (marks alone) lie between
    // the folded character before byte `at` of the folded text and the one
    // that begins there.
    bool foldsNothingBefore(std::size_t at) const {
        return !foldsNothingBefore_.empty() && isListedAsFoldingToNothing(at);
    }
    // A stretch of its own text, bytes [from, to), that folds to nothing:
    // `characters` of its characters, each a piece of `longestCharacter`
    // combining marks, all of them pieces of one long character (which
    // may begin before them, with a letter, say).
    struct Silent {
        std::size_t from, to, characters;
    };
    // The long runs of characters that fold to nothing found between the
    // folded characters at bytes [from, to] of the folded text, each less
    // at least `margin` characters at either end, and cut where a character
    // whose start is kept begins (one in `charactersPerMark`).
    std::vector<Silent> silentRuns(std::size_t from, std::size_t to, std::size_t margin) const;
    // The last place at or before character `character` where the text may
    // be read from with its white space made single spaces, as its index
    // and byte: the start, or a place after a character that is not space,
    // where the characters of the text so made are the same read from there
    // as read from the start (the place after a character no rule joins
    // across, or inside a longer one that begins with a letter). Known
    // only for a text with marks; the start for a short one. Every place
    // is a start when every character is one byte: none is kept.
    std::pair<std::size_t, std::size_t> readingPlaceBefore(std::size_t character) const;
    // What a read from that place must be split after, as
    // text::boundedGraphemeStarts takes it: empty but for a place inside a
    // long character whose rest a rule joins only through what came before
    // (a pictograph under selectors, then a joiner and a pictograph). A few
    // scalars that the rules of character boundaries take as they do all
    // that came before.
    std::string_view readingContext(std::size_t character) const;

private:
    void make(std::string_view text, bool keepMarks, std::string_view context);
    // The mark whose reading place readingPlaceBefore(character) gives, or
    // none for the start.
    std::size_t readingMarkBefore(std::size_t character) const;
    bool isListedAsFoldingToNothing(std::size_t at) const;

    // Calls `visit(first, last)` with the first and last folded character of
    // every occurrence, left to right, overlapping ones included, until it
    // returns false.
    template <class Visit>
    void occurrences(const Needle& needle, Visit visit) const;

    std::size_t foldedCount() const { return starts_.empty() ? folded_.size() : starts_.size() - 1; }
    std::size_t originalOf(std::size_t folded) const { return original_.empty() ? folded : original_[folded]; }
    bool isFirstOfOriginal(std::size_t folded) const;
    bool isLastOfOriginal(std::size_t folded) const;

    std::string source_;
    std::string folded_;
    // The byte start of each folded character and the text's end; empty
    // when every folded character is one byte.
    std::vector<std::size_t> starts_;
    // The original character of each folded one; empty when that is the
    // folded character's own index.
    std::vector<std::size_t> original_;
    // Per original character: a letter or number.
    std::vector<bool> isWordCharacter_;
    // Where every `charactersPerMark`-th original character begins in the
    // text, from the first; empty when every character is one byte or the
    // text has no more characters than that.
    std::vector<std::size_t> marks_;
    // Per mark, the first place among its characters a text may be read
    // from (see readingPlaceBefore), or none.
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::pair<std::size_t, std::size_t>> readingPlaces_;
    // The folded bytes before which characters of its own that fold to
    // nothing lie (not before the first folded character, nor after the
    // last), in order.
    std::vector<std::size_t> foldsNothingBefore_;
    // The marks whose place a read needs context from (see
    // readingContext), in order, each with its context.
    std::vector<std::pair<std::size_t, std::string>> readingContexts_;
};

}  // namespace orvel
