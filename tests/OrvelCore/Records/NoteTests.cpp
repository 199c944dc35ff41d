/*
 * Runs the shared repository contract against the in-memory store, then checks a note's derived
 * titles, clamping, search and JSON form. Titles are held to a table of worked cases and, for
 * random text, to a slower second derivation that splits the whole body into characters. The later
 * tests change one note in place and read it again, so the order of statements inside them
 * matters.
 */
#include <gtest/gtest.h>

#include <random>

#include "OrvelCore/Records/Note.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Json.h"
#include "Support/InMemoryNotes.h"
#include "Support/NoteRepositoryContract.h"

namespace orvel::testing {
using NoteStores = ::testing::Types<InMemoryNotes>;
// The contract's tests are written once against a store type and run here for each type in
// NoteStores, so a store added to that list is held to the same rules.
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, NoteRepositoryContract, NoteStores);
}  // namespace orvel::testing

namespace orvel {
namespace {

using testing::at;
using testing::sampleNote;

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(Note, DerivedTitles) {
    // The last space among the first 60 characters is the 60th, so the title keeps 59 characters,
    // eleven whole "abcd " and a bare "abcd", before the ellipsis.
    const std::string seventyWords = repeated("abcd ", 14);        // 70 characters, spaces every fifth
    const std::string seventyLetters = repeated("abcdefghij", 7);  // no space
    const std::string sixty = repeated("abcdefghij", 6);
    const std::string spaceAt60 = repeated("a", 59) + " b";      // 61 characters, the 60th a space
    // The cut falls at the later of the two spaces, the 57th character, so 56 characters stay and
    // the earlier space still shows before the ellipsis.
    const std::string doubleSpace = repeated("a", 55) + "  bcdefg";  // a double space before the cut
    // Each letter is two code points and three bytes, so a limit counted in either would cut far
    // too early; 60 whole letters must remain.
    const std::string accented = repeated("e\u0301", 61);            // 61 accented letters
    struct Case {
        std::string body;
        std::string expected;
    };
    // Leading blank lines are skipped, the first line with text is trimmed, and only a line longer
    // than 60 characters gets an ellipsis. The very long bodies give the same short titles as
    // their first lines alone would.
    const std::vector<Case> cases{
        {"Board pack for Thursday\nAgenda", "Board pack for Thursday"},
        {" \t \n\t\t\n  Hello  ", "Hello"},
        {"", "Untitled note"},
        {" \n \n\t", "Untitled note"},
        {seventyWords, repeated("abcd ", 11) + "abcd\u2026"},
        {seventyLetters, sixty + "\u2026"},
        {sixty, sixty},
        {spaceAt60, repeated("a", 59) + "\u2026"},
        {doubleSpace, repeated("a", 55) + " \u2026"},
        {accented, repeated("e\u0301", 60) + "\u2026"},
        {"\u3000Ideographic\u3000\nNext", "Ideographic"},
        {"a\r\nb", "a\r\nb"},  // a carriage return and line feed do not break the line
        {sixty + " \t\u3000 \nNext", sixty},                  // spaces past the limit are trimmed, not cut
        {sixty + repeated(" ", 5000) + "x", repeated("abcdefghij", 6) + "\u2026"},
        {repeated("\n \t", 3000) + seventyLetters + repeated("\nmore", 100000), sixty + "\u2026"},
        {repeated("\U0001F469\u200D\U0001F469\u200D\U0001F467", 300), repeated("\U0001F469\u200D\U0001F469\u200D\U0001F467", 60) + "\u2026"},
    };
    for (const auto& c : cases) EXPECT_EQ(Note::derivedTitle(c.body, 60), c.expected) << c.body;
}

// The title as every line split into characters gives it, to hold the
// derivation that reads only the first lines against.
std::string titleFromEveryCharacter(std::string_view body, std::size_t n) {
    std::string candidate, line;
    // Only the first line that is not blank after trimming becomes the candidate. Later lines
    // still pass through here so that the buffer is emptied, but they change nothing.
    auto consider = [&] {
        if (candidate.empty()) candidate = text::trimmedSpacesAndTabs(line);
        line.clear();
    };
    // A carriage return with a line feed is one character, unequal to a lone line feed, so it
    // stays inside the line.
    for (const auto& ch : text::graphemes(body)) {
        if (ch == "\n")
            consider();
        else
            line += ch;
    }
    // The last line has no line feed after it to trigger the check, so it is considered here;
    // without this a one-line body would be untitled.
    consider();
    const auto characters = text::graphemes(candidate);
    if (characters.size() <= n) return candidate.empty() ? "Untitled note" : candidate;
    // With no space to cut at, exactly n characters stay. Otherwise the last space within the
    // first n goes along with what follows: "ab cd" with n = 4 gives "ab" and the ellipsis. With n
    // = 0 the loop does not run and the ellipsis stands alone.
    std::size_t cut = n;
    for (std::size_t i = n; i > 0; --i)
        if (characters[i - 1] == " ") {
            cut = i - 1;
            break;
        }
    std::string title;
    for (std::size_t i = 0; i < cut; ++i) title += characters[i];
    return title + "\u2026";
}

TEST(Note, DerivedTitlesOfMixedTextMatchSplittingEveryCharacter) {
    // Many pieces join their neighbours when put side by side: a carriage return meets a line
    // feed, an accent lands on a letter or a space, and the last two bytes together form one valid
    // letter. Character borders therefore depend on the whole body, not on the pieces.
    const std::vector<std::string> pieces{"a", "b ", " ", "\t", "\n", "\r", "\r\n", "\u00A0", "\u3000", "e\u0301",
                                          "\u0301", "\u200D", "\U0001F469", "\U0001F1EC", "\u2028", "caf\u00E9 ",
                                          "\xC3", "\x80"};  // the last two are not well-formed alone
    // A fixed seed repeats the same bodies on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(60);
    for (int i = 0; i < 3000; ++i) {
        std::string body;
        const int length = std::uniform_int_distribution<int>(0, 150)(random);
        for (int k = 0; k < length; ++k)
            body += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
        // Small limits make cutting common, and 0 covers a title with no room for any character.
        const auto limit = std::uniform_int_distribution<std::size_t>(0, 8)(random);
        ASSERT_EQ(Note::derivedTitle(body, static_cast<std::int64_t>(limit)), titleFromEveryCharacter(body, limit))
            << ::testing::PrintToString(body) << " limit " << limit;
    }
}

TEST(Note, ConstructorDerivesEmptyTitlesAndClampsFormatting) {
    // Only a truly empty title is derived; one made of spaces counts as given and is kept.
    auto derived = sampleNote("", "Board pack for Thursday\nAgenda");
    EXPECT_EQ(derived.title, "Board pack for Thursday");
    EXPECT_EQ(sampleNote("   ").title, "   ");

    auto clamped = Note(NoteID("N"), "T", "Hi", NoteFormatting{{{1, 9, NoteFormatting::Style::italic}}, {{4, NoteFormatting::Kind::bullet}}},
                        Office::chiefOfStaff(), std::nullopt, Sensitivity::general, at("2026-12-16T09:30:00Z"),
                        at("2026-12-16T09:30:00Z"), std::nullopt, std::nullopt, Provenance());
    EXPECT_EQ(clamped.formatting, (NoteFormatting{{{1, 1, NoteFormatting::Style::italic}}, {}}));

    clamped.setRichText("Hello", NoteFormatting{{}, {{3, NoteFormatting::Kind::heading}}});
    EXPECT_EQ(clamped.body, "Hello");
    EXPECT_FALSE(clamped.formatting);  // nothing survives
    EXPECT_EQ(clamped.title, "T");
}

TEST(Note, Matches) {
    auto note = sampleNote("Caf\u00E9 board", "Quarterly numbers");
    // Case, accents and outer spaces of the query are ignored, and a blank query matches. A
    // composed and a decomposed accent count as the same letter.
    for (const char* query : {"", "   ", "cafe", "BOARD", "numbers", " quarterly ", "CAFE\u0301 B"})
        EXPECT_TRUE(note.matches(query)) << query;
    // The query is sought as one unbroken phrase: both words being present in another order is not
    // enough.
    for (const char* query : {"board cafe", "missing", "numbers quarterly"}) EXPECT_FALSE(note.matches(query)) << query;
    EXPECT_FALSE(sampleNote("pack board", "").matches("board pack"));
}

TEST(Note, DerivedValues) {
    // The body holds only white space, so the note is empty even though it has a title.
    auto note = sampleNote("Plans", "\n  ");
    EXPECT_TRUE(note.isEmpty());
    EXPECT_TRUE(note.isPromoted());
    EXPECT_FALSE(note.isArchived());
    EXPECT_EQ(note.journalDescription(), "your notes from \u201CBoard\u201D");
    // The meeting takes precedence in the description; only once it is gone does the note's own
    // title appear.
    note.meeting.reset();
    note.title = "Ideas";
    EXPECT_EQ(note.journalDescription(), "your note \u201CIdeas\u201D");
    EXPECT_FALSE(sampleNote("", "x").isEmpty());
}

TEST(Note, Json) {
    auto full = sampleNote("Full");
    full.archivedAt = at("2026-12-18T00:00:00Z");
    EXPECT_EQ(decode<Note>(encode(full)), full);

    auto bare = sampleNote("Bare");
    bare.formatting.reset();
    bare.meeting.reset();
    bare.promotedTo.reset();
    auto json = encode(bare);
    // Absent optionals leave their keys out instead of writing null.
    for (const char* key : {"formatting", "meeting", "promotedTo", "archivedAt"}) EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["id"], bare.id.rawValue);
    auto decoded = decode<Note>(json);
    EXPECT_EQ(decoded, bare);
    EXPECT_FALSE(decoded.isArchived());

    // Decoding neither derives a title nor clamps formatting; bad marks go alone.
    auto stored = json;
    stored["title"] = "";
    // The unknown style costs only its own mark, the length of 99 stays although it may pass the
    // body's end, and the missing block list reads as empty.
    stored["formatting"] = parseJson(R"({"marks": [{"start": 0, "length": 99, "style": "bold"},
                                                   {"start": 0, "length": 1, "style": "underline"}]})");
    stored["meeting"] = nullptr;
    auto tolerant = decode<Note>(stored);
    EXPECT_EQ(tolerant.title, "");
    EXPECT_EQ(tolerant.formatting, (NoteFormatting{{{0, 99, NoteFormatting::Style::bold}}, {}}));

    // A formatting value of the wrong type fails the whole note, unlike a single bad mark inside a
    // well-formed one.
    auto badFormatting = json;
    badFormatting["formatting"] = "bold";
    EXPECT_THROW(decode<Note>(badFormatting), DecodeError);
    for (const char* key : {"provenance", "id", "updatedAt", "sensitivity"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<Note>(missing), DecodeError) << key;
    }
}

}  // namespace
}  // namespace orvel
