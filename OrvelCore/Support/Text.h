#pragma once

// Unicode text rules shared by every record. A "character" is an extended
// grapheme cluster: lengths, offsets and limits never count bytes. All
// strings are UTF-8.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::text {

// ---- the current locale (process-wide; tests pin it) ----------------------
std::string currentLocale();                  // ICU id, e.g. "en_US"
void setCurrentLocale(const std::string& id);

// ---- characters -------------------------------------------------------------
std::vector<std::string> graphemes(std::string_view s);
std::size_t graphemeCount(std::string_view s);
// The byte offset where each character begins, then the text's length: one
// more entry than the text has characters. Texts over 4 GiB are refused.
std::vector<std::uint32_t> graphemeStarts(std::string_view s);
// The same with room for `room` more entries, for a caller that goes on to
// insert some without moving the whole vector.
std::vector<std::uint32_t> graphemeStarts(std::string_view s, std::size_t room);
// The first byte offset at or after `from` where `s` can be cut into two
// texts whose characters are exactly those of `s`: a boundary that every
// rule breaks at and that no rule looks past. `s.size()` when there is none
// (the end itself is such a place only once nothing can follow).
std::size_t separableBoundaryFrom(std::string_view s, std::size_t from);
// Characters for folding and search, each at most `longestCharacter`
// scalars: a longer one (a letter under thousands of marks) is taken that
// many scalars at a time from its start, so that folding and cutting text
// cost what its length does whatever its characters. Every other character
// is the one graphemeStarts finds. A text read from one of these splits
// into the same ones from there, but for a piece inside a long character
// that begins with a flag letter, or with a mark or joiner something later
// in it joins through (a joined emoji read from a joiner: the emoji after
// it stands apart).
constexpr std::size_t longestCharacter = 32;
std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s);
// The same, with `continues` set per character: 1 where it goes on the one
// before it (a piece of a longer character after its first).
std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s, std::vector<char>& continues);
// The same for a text read from inside one long character, at a place
// where one of its pieces begins: `context` stands for what came before it
// there (see SearchText::readingContext). The first character goes on from
// the context, its pieces counted from the text's start; the rules that
// look back (a pictograph a joiner joins to one before it) see the
// context. Empty, as the text alone.
std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s, std::string_view context);
std::vector<std::uint32_t> boundedGraphemeStarts(std::string_view s, std::string_view context,
                                                 std::vector<char>& continues);
std::vector<std::string> boundedGraphemes(std::string_view s);
// The first `count` characters (all of them when fewer).
std::string prefix(std::string_view s, std::size_t count);
// Characters [start, start + length), clamped to the text.
std::string substring(std::string_view s, std::size_t start, std::size_t length);

// Unicode scalars.
std::u32string toUtf32(std::string_view s);
std::string toUtf8(std::u32string_view s);
std::string toUtf8(char32_t scalar);
// Well-formed UTF-8: no stray or missing continuation bytes, no overlong
// forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s);

bool isLetter(char32_t c);       // Unicode Alphabetic
bool isNumber(char32_t c);       // Unicode numeric types (decimal, digit, numeric)
bool isMark(char32_t c);         // general category M*
bool isWhitespace(char32_t c);   // Z* and tab
bool isNewline(char32_t c);      // U+000A-U+000D, U+0085, U+2028, U+2029
// Space, tab or a line break among ASCII: what isWhitespace or isNewline
// says of an ASCII character, without a lookup.
inline bool isAsciiSpace(char c) { return c == ' ' || c == '\t' || (c >= '\n' && c <= '\r'); }
// A character (or a piece of a long one) that reads as space: its first
// scalar is white space or a line break. Search's cleaned bodies and its
// reading places must agree on this, so both ask here.
bool isSpaceCharacter(std::string_view character);
// The scalar at byte `i`, U+FFFD for a byte that starts none; `i` moves past it.
char32_t nextScalar(std::string_view s, std::size_t& i);
// A scalar that joins the character before it (a mark, a joiner, a spacing
// mark), or, a prefix, the one after it.
bool joinsPrevious(char32_t c);
bool joinsNext(char32_t c);
// Every scalar of the character is a letter or number (the character's
// first scalar decides for combined characters).
bool isLetterOrNumber(std::string_view character);

// ---- trimming -----------------------------------------------------------------
// White space and line breaks at both ends.
std::string trimmed(std::string_view s);
// Spaces and tabs only (Unicode Zs and U+0009), at both ends.
std::string trimmedSpacesAndTabs(std::string_view s);
// Any scalars in `set`, at both ends.
std::string trimmedOf(std::string_view s, std::u32string_view set);
bool isBlank(std::string_view s);  // empty after trimmed()

// ---- case, diacritics and normal forms ----------------------------------------
std::string lowercased(std::string_view s);  // locale-independent full mapping
std::string uppercased(std::string_view s);
// Lower-casing by a locale's rules (Turkish dotless i and so on).
std::string lowercased(std::string_view s, const std::string& locale);
std::string nfc(std::string_view s);
std::string nfd(std::string_view s);

struct FoldOptions {
    bool caseInsensitive = true;
    bool diacriticInsensitive = true;
};
// Folds case and/or removes diacritics; with a locale, case follows that
// locale's rules, without one the locale-independent folding.
std::string folded(std::string_view s, FoldOptions options = {}, const std::optional<std::string>& locale = std::nullopt);

// One character (as boundedGraphemes takes them) folded the locale-
// independent way, case and diacritics set aside: what folded() makes of it.
std::string foldedCharacter(std::string_view character);

// A folded copy that also maps each folded character back to the character
// of the original it came from (characters as boundedGraphemes takes them).
struct FoldedText {
    std::string text;                              // folded, UTF-8
    std::vector<std::string> characters;           // folded text as characters
    std::vector<std::size_t> originalCharacter;    // per folded character: index into the original's characters
};
FoldedText foldedWithMap(std::string_view s, FoldOptions options = {},
                         const std::optional<std::string>& locale = std::nullopt);

// ---- comparison -----------------------------------------------------------------
// Standard string order: by Unicode scalar values after canonical (NFC)
// normalisation, case-sensitive. <0, 0, >0.
int canonicalCompare(std::string_view a, std::string_view b);
inline bool canonicalLess(std::string_view a, std::string_view b) { return canonicalCompare(a, b) < 0; }
inline bool canonicallyEqual(std::string_view a, std::string_view b) { return canonicalCompare(a, b) == 0; }

// The locale's collation ignoring case (the current locale unless given).
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b,
                                    const std::optional<std::string>& locale = std::nullopt);
// The locale's collation with case and diacritics significant.
int localizedCompare(std::string_view a, std::string_view b, const std::optional<std::string>& locale = std::nullopt);
// The locale's collation with numbers compared by value ("R2" < "R10").
int localizedStandardCompare(std::string_view a, std::string_view b,
                             const std::optional<std::string>& locale = std::nullopt);

// Case- and diacritic-insensitive containment, locale-independent.
bool containsFolded(std::string_view haystack, std::string_view needle);

// ---- lists ----------------------------------------------------------------------
// "a", "a and b", "a, b, and c" in the locale's conjunction style.
std::string conjunctionList(const std::vector<std::string>& items,
                            const std::optional<std::string>& locale = std::nullopt);

// Splits on runs of characters for which `keep` is false; drops empty pieces.
std::vector<std::string> splitKeeping(std::string_view s, bool (*keep)(std::string_view character));
// Splits on white space and line breaks, dropping empty pieces.
std::vector<std::string> words(std::string_view s);
// The lines between line feeds, a carriage return just before a line feed
// dropped with it, empty lines left out. Views into `s`.
std::vector<std::string_view> nonEmptyLines(std::string_view s);

}  // namespace orvel::text
