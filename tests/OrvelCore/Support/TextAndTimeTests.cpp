/*
 * Checks text handling by user-perceived characters, then calendar days, money and identifiers.
 * Lengths and positions in the character tests count grapheme clusters, while boundaries such as
 * those of graphemeStarts are byte offsets into the UTF-8. The heaviest test compares the library
 * with ICU on thousands of random strings; the others are tables of fixed examples. Instants come
 * from at(), and the calendar tests name their zone and locale except where the pinned current
 * ones are the subject.
 */
#include <gtest/gtest.h>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/utext.h>

#include <memory>
#include <random>
#include <set>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Money.h"
#include "OrvelCore/Support/Text.h"
#include "OrvelCore/Support/Uuid.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

TEST(Text, CharactersAreGraphemeClusters) {
    EXPECT_EQ(text::graphemeCount("e\u0301"), 1u);               // e + combining acute
    EXPECT_EQ(text::graphemeCount("\U0001F469\u200D\U0001F4BB"), 1u);  // ZWJ sequence
    EXPECT_EQ(text::graphemeCount("🇬🇧🇫🇷"), 2u);
    EXPECT_EQ(text::prefix("héllo", 2), "hé");
    // A length past the end is cut to what is left, and a start past the end gives empty text, as
    // the next line shows.
    EXPECT_EQ(text::substring("héllo", 3, 99), "lo");
    EXPECT_EQ(text::substring("abc", 5, 1), "");
}

// Characters are found without the text services where only ASCII is
// involved; on any mix of text they must be exactly the services' own.
TEST(Text, CharactersMatchTheTextServicesOnMixedText) {
    // The yardstick: ICU's root-locale character iterator reading the UTF-8 through a UText. Its
    // positions are then byte offsets, so they can slice s directly.
    const auto reference = [](const std::string& s) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        UText* ut = utext_openUTF8(nullptr, s.data(), static_cast<int64_t>(s.size()), &status);
        it->setText(ut, status);
        std::vector<std::string> out;
        int32_t start = it->first();
        // The step moves start to the old boundary before fetching the next. For "ab" the slices
        // are 0 to 1 and 1 to 2; for empty text next() is DONE at once and the list stays empty.
        for (int32_t p = it->next(); p != icu::BreakIterator::DONE; start = p, p = it->next())
            out.push_back(s.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(p - start)));
        it.reset();
        utext_close(ut);
        return out;
    };
    // The pieces are picked for how they act on a neighbour: a lone \r followed by a lone \n
    // becomes one character, a joiner may bind what surrounds it, and two flag letters pair up.
    // Truncated UTF-8 is included so that malformed input must be split as ICU splits it.
    const std::vector<std::string> pieces = {
        "a", "Z", " ", "\r", "\n", "\r\n", "\t", std::string(1, '\0'), ".", "1", "#", "*",
        "\u0301",          // combining acute
        "\u200D",          // zero-width joiner
        "\uFE0F",          // variation selector
        "\u00E9", "\u00DF", "\u0130", "\u0915\u094D",  // é ß İ, a consonant with virama
        "\u0600",          // a prepended mark
        "\U0001F469", "\U0001F4BB", "\U0001F1EC", "\U0001F1E7",  // emoji, flag letters
        "\u1100", "\u1161", "\u11A8", "\uAC00", "\uAC01",  // Hangul jamo and syllables
        "\u0915", "\U0001F3FD",  // a consonant after a virama, a skin tone
        "\u65E5\u672C", "\u0436", "\u03A9", "\u00A9", "\u0E33",  // CJK, Cyrillic, Greek, a pictograph, a spacing mark
        "\x80", "\xC3", "\xF0\x9F"};  // broken UTF-8
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(7);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        // The count is drawn once, as the loop starts, and may be 0, so empty strings are tested
        // too.
        for (int i = length(random); i > 0; --i) s += pieces[pick(random)];
        const auto expected = reference(s);
        ASSERT_EQ(text::graphemes(s), expected) << ::testing::PrintToString(s);
        ASSERT_EQ(text::graphemeCount(s), expected.size()) << ::testing::PrintToString(s);
        std::vector<std::uint32_t> starts{0};
        for (const auto& c : expected) starts.push_back(starts.back() + static_cast<std::uint32_t>(c.size()));
        ASSERT_EQ(text::graphemeStarts(s), starts) << ::testing::PrintToString(s);

        // A text cut where it can be keeps its characters on both sides.
        const auto from = std::uniform_int_distribution<std::size_t>(0, s.size())(random);
        // The starting offset is any byte, even one in the middle of a UTF-8 sequence or the very
        // end, and the answer must lie between it and the end.
        const auto cut = text::separableBoundaryFrom(s, from);
        ASSERT_GE(cut, from);
        ASSERT_LE(cut, s.size());
        // Both halves are split on their own and put together again. Had the cut fallen inside a
        // character, or between two flag letters that belong together, the lists would differ.
        auto joined = reference(s.substr(0, cut));
        const auto rest = reference(s.substr(cut));
        joined.insert(joined.end(), rest.begin(), rest.end());
        ASSERT_EQ(joined, expected) << ::testing::PrintToString(s) << " cut at " << cut;
    }
    // Between two characters that stand alone, and nowhere inside a joined one.
    EXPECT_EQ(text::separableBoundaryFrom("ab", 1), 1u);
    // Each syllable takes three bytes, so from offset 1 the next place to cut is 3.
    EXPECT_EQ(text::separableBoundaryFrom("\uD55C\uAD6D", 1), 3u);  // Hangul syllables
    // Three jamo of three bytes form one syllable, which puts the cut at 9, before the jamo that
    // starts another.
    EXPECT_EQ(text::separableBoundaryFrom("\u1100\u1161\u11A8\u1100", 1), 9u);  // jamo making one
    // The thumb and its skin tone end at byte 8 and the space at 9. Offset 8 is a character
    // boundary as well, but it is passed over: the function may skip a usable boundary, and
    // callers must not take its result for the nearest one.
    EXPECT_EQ(text::separableBoundaryFrom("\U0001F44D\U0001F3FD \uD68C", 1), 9u);  // a skin tone joins
    EXPECT_EQ(text::separableBoundaryFrom("\U0001F389\U0001F389", 1), 4u);
    EXPECT_EQ(text::separableBoundaryFrom("\r\nx", 1), 2u);
    EXPECT_EQ(text::separableBoundaryFrom("\u65E5\u672C", 1), 3u);
    EXPECT_EQ(text::separableBoundaryFrom("e\u0301x", 1), 4u);  // none: the end
    EXPECT_EQ(text::separableBoundaryFrom("k\u200Dx", 1), 5u);
    // The flag ends at byte 8, yet the answer is 9, between the two plain letters.
    EXPECT_EQ(text::separableBoundaryFrom("\U0001F1EC\U0001F1E7ab", 1), 9u);
}

TEST(Text, Trims) {
    // The no-break space and the line separator count as white space here, not just the ASCII
    // kinds.
    EXPECT_EQ(text::trimmed(" \t\n\u00A0hi there\u2028\r "), "hi there");
    // The newline stops the trimming from the right, so the space before it stays too.
    EXPECT_EQ(text::trimmedSpacesAndTabs("\t hi \n"), "hi \n");
    EXPECT_TRUE(text::isBlank(" \n\t"));
    // Blank exactly when trimming leaves nothing, whatever the first scalar.
    for (const std::string s : std::vector<std::string>{"", " \r\n\u00A0\u3000\u2028\u2029\u0085", "\u3000x", "\u00A0\u00E9", "\U0001F469",
                                " \xFF", "\xE3\x80", "\xC0\x80 ", std::string("\0 ", 2), "\t\v\f"})
        EXPECT_EQ(text::isBlank(s), text::trimmed(s).empty()) << ::testing::PrintToString(s);
    // The second argument is a set of scalars, not a prefix: both leading marks go, whatever their
    // order in it.
    EXPECT_EQ(text::trimmedOf("•\thi•", U"•\t"), "hi");
}

TEST(Text, FoldingAndComparison) {
    EXPECT_EQ(text::folded("Crème BRÛLÉE"), "creme brulee");
    EXPECT_EQ(text::folded("Crème", {.caseInsensitive = true, .diacriticInsensitive = false}), "crème");
    EXPECT_EQ(text::lowercased("İ", "tr"), "i");
    // A locale's own case rules hold for ASCII letters too.
    EXPECT_EQ(text::folded("Istanbul", {}, "tr"), "\u0131stanbul");
    EXPECT_EQ(text::folded("Istanbul", {}, "en"), "istanbul");
    // With case folding off, plain ASCII has to come back unchanged, line break included.
    EXPECT_EQ(text::folded("ABC xyz\r\n09", {.caseInsensitive = false, .diacriticInsensitive = true}), "ABC xyz\r\n09");
    EXPECT_TRUE(text::canonicallyEqual("e\u0301", "\u00E9"));
    EXPECT_TRUE(text::canonicalLess("Z", "a"));  // scalar order, case-sensitive
    EXPECT_EQ(text::localizedCaseInsensitiveCompare("apple", "APPLE"), 0);
    EXPECT_LT(text::localizedCaseInsensitiveCompare("apple", "Banana"), 0);
    // Runs of digits compare as numbers, 2 before 10; by plain character order R10 would come
    // first.
    EXPECT_LT(text::localizedStandardCompare("R2", "R10"), 0);
    EXPECT_TRUE(text::containsFolded("Café Zürich", "ZURICH"));
}

TEST(Text, FoldedOffsetsMapBackToOriginalCharacters) {
    // The original has eight characters and the folded text nine, because ß at index 4 becomes
    // two. Every later index is thus shifted by one: the final e is at 8 in the folded text and
    // maps back to 7.
    auto f = text::foldedWithMap("Straße É");
    EXPECT_EQ(f.text, "strasse e");
    ASSERT_EQ(f.characters.size(), f.originalCharacter.size());
    EXPECT_EQ(f.originalCharacter[4], 4u);  // first s of "ss" comes from ß
    EXPECT_EQ(f.originalCharacter[5], 4u);
    EXPECT_EQ(f.originalCharacter.back(), 7u);
}

// folded() makes its text without the character map: the same text as the
// map's, whatever the script, the options or the locale.
TEST(Text, FoldedIsTheMapsText) {
    // Chosen to stress the agreement of the two routes: combining marks, Hangul both composed and
    // in jamo, emoji sequences, Turkish i, a run of malformed bytes, and a ligature and a Roman
    // numeral that are single scalars.
    const std::vector<std::string> texts{
        "Crème BRÛLÉE\r\nStraße", "e\u0301x\u0308", "한국어 회의 안건 \u1100\u1161\u11A8",
        "\U0001F469\u200D\U0001F469\u200D\U0001F467 \U0001F1F0\U0001F1F7 👍🏽", "Istanbul İ ı",
        "a" + std::string(40, '\xCC') + "\xFF\xE3\x80", "\u0915\u094D\u0937 \uFB01 Ⅻ"};
    struct Way {
        text::FoldOptions options;
        std::optional<std::string> locale;
    };
    for (const auto& way : {Way{{}, std::nullopt}, Way{{.caseInsensitive = true, .diacriticInsensitive = false}, std::nullopt},
                            Way{{.caseInsensitive = false, .diacriticInsensitive = true}, std::nullopt},
                            Way{{}, std::string("tr")}})
        for (const auto& t : texts)
            EXPECT_EQ(text::folded(t, way.options, way.locale), text::foldedWithMap(t, way.options, way.locale).text)
                << ::testing::PrintToString(t);
}

TEST(Text, LettersNumbersAndLists) {
    EXPECT_TRUE(text::isLetter(U'ß'));
    // Numbers reach beyond ASCII digits: an Arabic-Indic three and a one-half sign both count.
    EXPECT_TRUE(text::isNumber(U'٣'));
    EXPECT_TRUE(text::isNumber(U'½'));
    EXPECT_FALSE(text::isLetter(U'-'));
    EXPECT_EQ(text::conjunctionList({"a"}, "en_US"), "a");
    EXPECT_EQ(text::conjunctionList({"a", "b"}, "en_US"), "a and b");
    EXPECT_EQ(text::conjunctionList({"a", "b", "c"}, "en_US"), "a, b, and c");
    // Runs of white space separate words, and those at the ends yield no empty entries.
    EXPECT_EQ(text::words("  one\ttwo\nthree "), (std::vector<std::string>{"one", "two", "three"}));
}

TEST(Text, WellFormedUtf8) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    // The text with a zero byte is given its length of 10, since a view made from the bare literal
    // would stop after "nul". The pairs around U+10FFFF and the overlong and surrogate forms mark
    // the edges of what UTF-8 permits.
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true},  // 2, 3 and 4 bytes
        {std::string_view("nul\0inside", 10), true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"bad-\xFF", false},
        {"\x80", false},                 // a continuation byte alone
        {"\xC3", false},                 // cut short
        {"\xE2\x82", false},            // cut short
        {"\xC0\xAF", false},            // overlong
        {"\xE0\x80\xAF", false},       // overlong
        {"\xED\xA0\x80", false},       // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC3\x28", false},            // not a continuation byte
    };
    for (const auto& c : cases) EXPECT_EQ(text::isValidUtf8(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
}

TEST(Calendar, DaysFollowTheWallClockOfTheZone) {
    Calendar ny("America/New_York", "en_US");
    auto lateEvening = at("2026-12-17T03:30:00Z");  // 22:30 on the 16th in New York
    // New York is five hours behind UTC in December, so its 16th begins at 05:00 UTC.
    EXPECT_EQ(ny.startOfDay(lateEvening), at("2026-12-16T05:00:00Z"));
    EXPECT_TRUE(ny.isSameDay(lateEvening, at("2026-12-16T15:00:00Z")));
    // In UTC the first instant is already on the 17th.
    EXPECT_FALSE(Calendar("UTC").isSameDay(lateEvening, at("2026-12-16T15:00:00Z")));
    // One second short of 48 hours counts as one day, for the part day is dropped. The full 48
    // hours taken backwards give -2.
    EXPECT_EQ(ny.wholeDays(at("2026-12-16T15:00:00Z"), at("2026-12-18T14:59:59Z")), 1);
    EXPECT_EQ(ny.wholeDays(at("2026-12-18T15:00:00Z"), at("2026-12-16T15:00:00Z")), -2);
    // Across the spring change a day is 23 hours long but still one day.
    EXPECT_EQ(ny.addingDays(1, at("2026-03-08T05:00:00Z")), at("2026-03-09T04:00:00Z"));
    // Weekdays are numbered from Sunday as 1.
    EXPECT_EQ(ny.parts(lateEvening).weekday, 4);  // Wednesday
    EXPECT_EQ(ny.date(2026, 12, 16, 9, 30), at("2026-12-16T14:30:00Z"));
    EXPECT_THROW(Calendar("Mars/Olympus"), std::invalid_argument);
}

TEST(Calendar, CurrentIsPinnedByTheTests) {
    // Tests that leave out the calendar or the locale depend on this pin for the same result on
    // every machine.
    EXPECT_EQ(Calendar::current(), Calendar("UTC", "en_US"));
    EXPECT_EQ(text::currentLocale(), "en_US");
}

TEST(Calendar, FormatsInTheLocaleStyles) {
    Calendar utc("UTC", "en_US");
    // The gap before AM is a narrow no-break space, so an ordinary space in the expected text
    // would not match.
    EXPECT_EQ(formatShortTime(at("2026-12-16T09:41:00Z"), utc), "9:41\u202FAM");
    EXPECT_EQ(formatPattern(at("2026-12-16T09:41:00Z"), "EEEE", utc), "Wednesday");
    EXPECT_EQ(formatDate(at("2026-12-16T09:41:00Z"), DateStyle::medium, DateStyle::none, utc), "Dec 16, 2026");
}

TEST(Money, DollarsIgnoreTheLocale) {
    struct Case { std::int64_t cents; const char* text; };
    // Cents are padded to two digits, thousands are not grouped, and the minus sign follows the
    // dollar sign.
    for (auto c : {Case{1234, "$12.34"}, Case{5, "$0.05"}, Case{0, "$0.00"}, Case{-150, "$-1.50"},
                   Case{123456789, "$1234567.89"}})
        EXPECT_EQ(formatDollars(c.cents), c.text);
}

TEST(Uuid, FreshIdentifiersAreUpperCaseVersionFour) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        auto s = newUUIDString();
        // 32 hexadecimal digits and four hyphens. The character at index 14 opens the third group
        // and holds the version.
        ASSERT_EQ(s.size(), 36u);
        EXPECT_EQ(s[14], '4');
        for (std::size_t k : {8u, 13u, 18u, 23u}) EXPECT_EQ(s[k], '-');
        for (char c : s) EXPECT_FALSE(c >= 'a' && c <= 'z');
        seen.insert(s);
    }
    EXPECT_EQ(seen.size(), 100u);
    // Parsing takes lower case, but printing gives upper case, so text that went in may differ
    // from what comes out.
    EXPECT_EQ(Uuid::parse("0000000a-0000-0000-0000-000000000000")->uuidString(),
              "0000000A-0000-0000-0000-000000000000");
    // The last group is one digit short, and parsing returns nothing instead of padding it.
    EXPECT_FALSE(Uuid::parse("0000000a-0000-0000-0000-00000000000"));
}

}  // namespace
}  // namespace orvel
