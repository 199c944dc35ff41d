/*
 * Tests how note formatting is fitted to a body of text and how it is read from and written to
 * JSON. Marks are start, length and style counted in characters; blocks give a kind to a line,
 * counted from zero. Clamping cuts, drops, merges and sorts them against the body, and reports no
 * value when nothing is left. Decoding drops unusable elements but does not clamp, so stored
 * ranges may still exceed the body. Random bodies then compare clamping by text with clamping by
 * known counts.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "OrvelCore/Records/NoteFormatting.h"
#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

using Mark = NoteFormatting::Mark;
using Block = NoteFormatting::Block;
using Style = NoteFormatting::Style;
using Kind = NoteFormatting::Kind;

TEST(NoteFormatting, ClampingMarksToTheBody) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<Mark> marks;
        std::vector<Mark> expected;
    };
    const auto bold = Style::bold;
    const auto italic = Style::italic;
    // "Hello" has five characters, so {3, 10} is cut to {3, 2}. A negative start drops the mark
    // whole, even where part of it would overlap the text. {0, 3} and {3, 2} touch at 3 and merge
    // into {0, 5}, while {4, 1} leaves character 3 free and stays apart. Order is by start, then
    // bold before italic. In the last row 4 plus the largest integer would overflow if added; the
    // answer is the 5 - 4 = 1 character that remains.
    const std::vector<Case> cases{
        {"shortened past the end", "Hello", {{3, 10, bold}}, {{3, 2, bold}}},
        {"out of range dropped", "Hello", {{5, 1, bold}, {-1, 2, bold}, {0, 0, bold}, {1, -3, italic}}, {}},
        {"touching merge", "Hello world", {{0, 3, bold}, {3, 2, bold}}, {{0, 5, bold}}},
        {"gap stays apart", "Hello world", {{0, 3, bold}, {4, 1, bold}}, {{0, 3, bold}, {4, 1, bold}}},
        {"nested merge", "Hello world", {{0, 5, bold}, {1, 2, bold}}, {{0, 5, bold}}},
        {"styles never merge", "Hello world", {{0, 3, bold}, {1, 3, italic}}, {{0, 3, bold}, {1, 3, italic}}},
        {"fixed order", "Hello world", {{0, 2, italic}, {0, 2, bold}, {5, 1, bold}},
         {{0, 2, bold}, {0, 2, italic}, {5, 1, bold}}},
        {"combining accent is one character", "e\u0301", {{0, 2, bold}}, {{0, 1, bold}}},
        {"hostile numbers do not overflow", "Hello",
         {{std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), bold},
          {4, std::numeric_limits<std::int64_t>::max(), italic},
          {std::numeric_limits<std::int64_t>::min(), 3, bold}},
         {{4, 1, italic}}},
    };
    for (const auto& c : cases) {
        auto clamped = NoteFormatting{c.marks, {}}.clamped(c.body);
        // When nothing survives, the result is an empty optional, not a formatting with empty
        // lists.
        if (c.expected.empty()) {
            EXPECT_FALSE(clamped) << c.name;
        } else {
            ASSERT_TRUE(clamped) << c.name;
            EXPECT_EQ(clamped->marks, c.expected) << c.name;
            EXPECT_EQ(clamped->clamped(c.body), clamped) << c.name << ": clamping again changes nothing";
        }
    }
}

TEST(NoteFormatting, ClampingBlocksKeepsOnePerExistingLine) {
    const std::string threeLines = "a\nb\nc";
    auto clamped = NoteFormatting{{}, {{-1, Kind::heading}, {3, Kind::heading}, {2, Kind::numbered},
                                       {1, Kind::bullet}, {1, Kind::heading}, {0, Kind::heading}}}
                       .clamped(threeLines);
    ASSERT_TRUE(clamped);
    EXPECT_EQ(clamped->blocks,
              (std::vector<Block>{{0, Kind::heading}, {1, Kind::bullet}, {2, Kind::numbered}}));
    EXPECT_EQ(clamped->kind(1), Kind::bullet);
    EXPECT_FALSE(clamped->kind(5));

    // A carriage return before a line feed is one character, not a break.
    EXPECT_FALSE(NoteFormatting({}, {{1, Kind::heading}}).clamped("a\r\nb"));
    EXPECT_TRUE(NoteFormatting({}, {{1, Kind::heading}}).clamped("a\n\nb"));

    // An empty body has one line and no characters.
    auto empty = NoteFormatting{{{0, 1, Style::bold}}, {{0, Kind::bullet}, {1, Kind::bullet}}}.clamped("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->marks.empty());
    EXPECT_EQ(empty->blocks, (std::vector<Block>{{0, Kind::bullet}}));
    EXPECT_FALSE(NoteFormatting{}.clamped(""));
}

TEST(NoteFormatting, DecodingDropsOnlyTheBadElements) {
    // Only the first element is usable: the others have an unknown style, are not an object, have
    // a null start, or have a start of 1e30, far beyond a 64-bit integer.
    auto marks = decodeJson<NoteFormatting>(
        R"({"marks": [{"start": 0, "length": 2, "style": "bold"}, {"start": 1, "length": 1, "style": "underline"},
                      "x", {"start": null, "length": 1, "style": "italic"}, {"start": 1e30, "length": 1, "style": "bold"}]})");
    EXPECT_EQ(marks.marks, (std::vector<Mark>{{0, 2, Style::bold}}));
    EXPECT_TRUE(marks.blocks.empty());

    // The unknown kind is discarded on its own, so the heading for the same line survives. A null
    // list reads as empty.
    auto blocks = decodeJson<NoteFormatting>(
        R"({"blocks": [{"line": 0, "kind": "quote"}, {"line": 0, "kind": "heading"}], "marks": null, "extra": 1})");
    EXPECT_EQ(blocks.blocks, (std::vector<Block>{{0, Kind::heading}}));
    EXPECT_TRUE(blocks.marks.empty());

    // Decoding keeps what is stored as it is: no clamping.
    auto raw = decodeJson<NoteFormatting>(R"({"marks": [{"start": 9, "length": 9, "style": "italic"}]})");
    EXPECT_EQ(raw.marks, (std::vector<Mark>{{9, 9, Style::italic}}));

    EXPECT_TRUE(decodeJson<NoteFormatting>("{}").isEmpty());
    // Leniency stops at the elements: a list of the wrong type, or a top level that is not an
    // object, fails outright.
    EXPECT_THROW(decodeJson<NoteFormatting>(R"({"marks": "bold"})"), DecodeError);
    EXPECT_THROW(decodeJson<NoteFormatting>(R"([])"), DecodeError);
}

TEST(NoteFormatting, EncodingWritesBothLists) {
    NoteFormatting f{{{0, 5, Style::italic}}, {}};
    // The empty list is written as [] rather than left out.
    EXPECT_EQ(encode(f), parseJson(R"({"marks": [{"start": 0, "length": 5, "style": "italic"}], "blocks": []})"));
    EXPECT_EQ(decode<NoteFormatting>(encode(f)), f);
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

// Clamping a body counts its characters exactly only when a mark reaches
// past what its ASCII alone guarantees; the answer is always the exact one.
TEST(NoteFormatting, ClampingAnswersAsTheExactCountWhateverTheBody) {
    // Pieces chosen because bytes, code points and characters disagree on them. Some also join
    // with their neighbours: "\r" followed by "\n" becomes one character and no line break, so the
    // count cannot be summed piece by piece.
    const std::vector<std::string> pieces{"a", "\r\n", "\r", "\n", "e\u0301", "\u00E9", "\U0001F469\u200D\U0001F467",
                                          "\u0600a", "\u65E5", " "};
    std::mt19937 random(11);
    // Returns 0 to n - 1. n must be at least 1, since n - 1 would wrap around for zero.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 2000; ++round) {
        std::string body;
        // Up to eleven pieces, and sometimes none, so the empty body is covered too.
        for (auto k = pick(12); k > 0; --k) body += pieces[pick(pieces.size())];
        NoteFormatting f;
        // Up to three marks with starts from -1 to 12 and lengths from 0 to 13, so some fall
        // outside the body and some run past its end.
        for (auto k = pick(4); k > 0; --k)
            f.marks.push_back({static_cast<std::int64_t>(pick(14)) - 1, static_cast<std::int64_t>(pick(14)),
                               pick(2) ? NoteFormatting::Style::bold : NoteFormatting::Style::italic});
        f.blocks.push_back({static_cast<std::int64_t>(pick(4)), NoteFormatting::Kind::bullet});
        std::int64_t lines = 1;
        // A "\r\n" pair is a single grapheme that differs from "\n", so it adds no line.
        for (const auto& c : text::graphemes(body)) lines += c == "\n";
        // The overload taking a character count and a line count serves as the reference for the
        // one that works them out from the body.
        ASSERT_EQ(f.clamped(body), f.clamped(static_cast<std::int64_t>(text::graphemeCount(body)), lines))
            << ::testing::PrintToString(body);
    }

    // Long bodies, whose bytes are counted in wide strides: marks and blocks
    // at the very end are cut as the exact count and lines cut them.
    for (int round = 0; round < 12; ++round) {
        std::string body;
        // Between 500 and 6499 pieces, so the body is never empty and count - 1 is a valid
        // position.
        for (auto k = 500 + pick(6000); k > 0; --k) body += pieces[pick(pieces.size())];
        const auto count = static_cast<std::int64_t>(text::graphemeCount(body));
        std::int64_t lines = 1;
        for (const auto& c : text::graphemes(body)) lines += c == "\n";
        // The bold mark fits the last character exactly; the italic one is a character too long.
        // The first block sits on the last line and the second one line beyond it.
        const NoteFormatting f{{{count - 1, 1, NoteFormatting::Style::bold}, {count - 1, 2, NoteFormatting::Style::italic}},
                               {{lines - 1, NoteFormatting::Kind::bullet}, {lines, NoteFormatting::Kind::heading}}};
        const auto expected = f.clamped(count, lines);
        ASSERT_EQ(f.clamped(body), expected) << body.size() << " bytes";
        // Checks the reference itself, so that two equally wrong answers cannot pass. At equal
        // starts italic sorts last, so back() is the mark that had to be cut from 2 to 1.
        ASSERT_EQ(expected->marks.back().length, 1);
        ASSERT_EQ(expected->blocks.size(), 1u);
    }
}

}  // namespace
}  // namespace orvel
