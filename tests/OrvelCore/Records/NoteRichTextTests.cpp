#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "OrvelCore/Records/NoteRichText.h"

namespace orvel {
namespace {

using Kind = NoteFormatting::Kind;
using Style = NoteFormatting::Style;
constexpr auto bold = InlinePresentationIntent::stronglyEmphasized;
constexpr auto italic = InlinePresentationIntent::emphasized;

// An editor text built from (text, bits, kind) pieces.
struct Piece {
    Piece(std::string t, std::uint32_t b = 0, std::optional<Kind> k = std::nullopt)
        : text(std::move(t)), bits(b), kind(k) {}
    std::string text;
    std::uint32_t bits;
    std::optional<Kind> kind;
};
AttributedText editor(std::initializer_list<Piece> pieces) {
    AttributedText out;
    for (const auto& p : pieces) out.append(p.text, TextAttributes{p.bits, p.kind});
    return out;
}

NoteRichText::Parsed parsed(std::string body, std::vector<NoteFormatting::Mark> marks,
                            std::vector<NoteFormatting::Block> blocks) {
    return {std::move(body), NoteFormatting{std::move(marks), std::move(blocks)}};
}

}  // namespace

void PrintTo(const NoteRichText::Parsed& p, std::ostream* os) {
    *os << '"' << p.body << '"';
    if (!p.formatting) return;
    for (const auto& m : p.formatting->marks) *os << " mark(" << m.start << ',' << m.length << ',' << rawValue(m.style) << ')';
    for (const auto& b : p.formatting->blocks) *os << " block(" << b.line << ',' << rawValue(b.kind) << ')';
}

namespace {

TEST(NoteRichText, AttributedWritesMarkersKindsAndBits) {
    auto heading = NoteRichText::attributed("Plan", NoteFormatting{{}, {{0, Kind::heading}}});
    EXPECT_EQ(heading, editor({{"Plan", 0, Kind::heading}}));

    auto numbered = NoteRichText::attributed(
        "a\nb\nc", NoteFormatting{{}, {{0, Kind::numbered}, {1, Kind::numbered}, {2, Kind::numbered}}});
    EXPECT_EQ(numbered.string(), "1.\ta\n2.\tb\n3.\tc");
    EXPECT_EQ(numbered.attributes(0).noteBlock, Kind::numbered);  // the marker carries the kind
    EXPECT_FALSE(numbered.attributes(4).noteBlock);                // the line feed does not

    auto broken = NoteRichText::attributed(
        "a\nb\nc", NoteFormatting{{}, {{0, Kind::numbered}, {1, Kind::bullet}, {2, Kind::numbered}}});
    EXPECT_EQ(broken.string(), "1.\ta\n\u2022\tb\n1.\tc");

    auto styled = NoteRichText::attributed(
        "Hello world", NoteFormatting{{{0, 5, Style::bold}, {0, 11, Style::italic}}, {}});
    EXPECT_EQ(styled, editor({{"Hello", bold | italic}, {" world", italic}}));

    // Marks never reach markers or line feeds.
    auto across = NoteRichText::attributed("ab\ncd", NoteFormatting{{{0, 5, Style::bold}}, {{1, Kind::bullet}}});
    EXPECT_EQ(across, editor({{"ab", bold}, {"\n"}, {"\u2022\t", 0, Kind::bullet}, {"cd", bold, Kind::bullet}}));

    EXPECT_TRUE(NoteRichText::attributed("", std::nullopt).isEmpty());
    EXPECT_EQ(NoteRichText::attributed("", NoteFormatting{{}, {{0, Kind::bullet}}}).string(), "\u2022\t");
}

TEST(NoteRichText, RoundTrips) {
    const std::vector<NoteRichText::Parsed> cases{
        parsed("Plan", {}, {{0, Kind::heading}}),
        parsed("Hello world", {{0, 5, Style::bold}, {0, 11, Style::italic}}, {}),
        parsed("a\nb\nc\n", {{2, 1, Style::italic}}, {{0, Kind::numbered}, {1, Kind::bullet}, {2, Kind::numbered}}),
        parsed("\n", {}, {{1, Kind::bullet}}),
        {"plain", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteRichText::parse(NoteRichText::attributed(c.body, c.formatting)), c) << c.body;

    // Marks split at line feeds on the way back.
    EXPECT_EQ(NoteRichText::parse(NoteRichText::attributed("ab\ncd", NoteFormatting{{{0, 5, Style::bold}}, {}})),
              parsed("ab\ncd", {{0, 2, Style::bold}, {3, 2, Style::bold}}, {}));
    // An empty heading line has no character to carry its kind.
    EXPECT_EQ(NoteRichText::parse(NoteRichText::attributed("\nx", NoteFormatting{{}, {{0, Kind::heading}}})),
              (NoteRichText::Parsed{"\nx", std::nullopt}));
}

// A line is a list item only when it carries a list kind and still shows
// its marker; text that merely looks like a marker is the owner's own.
TEST(NoteRichText, ParseDropsMarkersOnlyOnListLines) {
    struct Case {
        const char* name;
        AttributedText text;
        NoteRichText::Parsed expected;
    };
    const std::vector<Case> cases{
        {"bullet that lost its tab", editor({{"\u2022milk", 0, Kind::bullet}}), {"\u2022milk", std::nullopt}},
        {"bullet line", editor({{"\u2022\tmilk", 0, Kind::bullet}}), parsed("milk", {}, {{0, Kind::bullet}})},
        {"numbered line with a parenthesis", editor({{"3)\teggs", 0, Kind::numbered}}),
         parsed("eggs", {}, {{0, Kind::numbered}})},
        {"numbered line in other-script digits", editor({{"\u0661\u0662.\teggs", 0, Kind::numbered}}),
         parsed("eggs", {}, {{0, Kind::numbered}})},
        {"years typed at line starts", editor({{"2024.\tBudget approved\n2025.\tBudget cut"}}),
         {"2024.\tBudget approved\n2025.\tBudget cut", std::nullopt}},
        {"plain number", editor({{"1.\tone"}}), {"1.\tone", std::nullopt}},
        {"plain bullet", editor({{"\u2022\tmilk"}}), {"\u2022\tmilk", std::nullopt}},
        {"plain parenthesis", editor({{"12)\teggs"}}), {"12)\teggs", std::nullopt}},
        {"plain other-script number", editor({{"\u0663.\teggs"}}), {"\u0663.\teggs", std::nullopt}},
        {"number without tab", editor({{"3. eggs", 0, Kind::numbered}}), {"3. eggs", std::nullopt}},
        {"heading that starts like a bullet", editor({{"\u2022\tTitle", 0, Kind::heading}}),
         parsed("\u2022\tTitle", {}, {{0, Kind::heading}})},
        {"heading that starts like a number", editor({{"1.\tTitle", 0, Kind::heading}}),
         parsed("1.\tTitle", {}, {{0, Kind::heading}})},
        {"bullet attribute without marker", editor({{"milk", 0, Kind::bullet}}), {"milk", std::nullopt}},
        {"heading from a later character", editor({{"ab"}, {"c", 0, Kind::heading}}),
         parsed("abc", {}, {{0, Kind::heading}})},
        {"other bits ignored", editor({{"ab", 4}, {"cd", 4 | bold}}), parsed("abcd", {{2, 2, Style::bold}}, {})},
        {"marker bits dropped", editor({{"\u2022\t", bold, Kind::bullet}, {"x", bold, Kind::bullet}}),
         parsed("x", {{0, 1, Style::bold}}, {{0, Kind::bullet}})},
        {"empty", AttributedText(), {"", std::nullopt}},
    };
    for (const auto& c : cases) EXPECT_EQ(NoteRichText::parse(c.text), c.expected) << c.name;

    // A stored body that looks like a list survives opening and one keystroke.
    const std::string body = "2024.\tBudget approved\n2025.\tBudget cut\n\u2022\tTitle";
    auto text = NoteRichText::attributed(body, NoteFormatting{{}, {{2, Kind::heading}}});
    text.insert(text.length(), "!");
    EXPECT_EQ(NoteRichText::parse(text), parsed(body + "!", {}, {{2, Kind::heading}}));
}

TEST(NoteRichText, SetBlockTogglesAndRenumbers) {
    // A bulleted line and a plain line become headings, then plain again.
    auto text = editor({{"\u2022\tone", 0, Kind::bullet}, {"\n"}, {"two", italic}});
    NoteRichText::setBlock(Kind::heading, 0, 9, text);
    EXPECT_EQ(text, editor({{"one", 0, Kind::heading}, {"\n"}, {"two", italic, Kind::heading}}));
    NoteRichText::setBlock(Kind::heading, 1, 5, text);
    EXPECT_EQ(text, editor({{"one"}, {"\n"}, {"two", italic}}));

    // An empty range inside the second line covers only that line.
    auto plain = editor({{"a\nb\nc"}});
    NoteRichText::setBlock(Kind::numbered, 3, 3, plain);
    EXPECT_EQ(plain.string(), "a\n1.\tb\nc");
    EXPECT_EQ(NoteRichText::parse(plain), parsed("a\nb\nc", {}, {{1, Kind::numbered}}));

    // Numbered neighbours join one run; typed markers are renumbered.
    auto run = editor({{"1.\ta", 0, Kind::numbered}, {"\nb\n"}, {"7)\tc", 0, Kind::numbered}});
    NoteRichText::setBlock(Kind::numbered, 6, 6, run);
    EXPECT_EQ(run.string(), "1.\ta\n2.\tb\n3.\tc");
    for (std::size_t i = 0; i < run.length(); ++i) {
        if (run.character(i) == "\n") continue;
        EXPECT_EQ(run.attributes(i).noteBlock, Kind::numbered) << i;
    }

    // A range ending at the first offset of the next line covers that line.
    auto two = editor({{"ab\ncd"}});
    NoteRichText::setBlock(Kind::bullet, 0, 3, two);
    EXPECT_EQ(two.string(), "\u2022\tab\n\u2022\tcd");

    // A range past every line changes nothing.
    auto untouched = editor({{"ab"}});
    NoteRichText::setBlock(Kind::bullet, 5, 9, untouched);
    EXPECT_EQ(untouched, editor({{"ab"}}));
}

TEST(AttributedText, EditsKeepCharactersWhole) {
    AttributedText t("cafe", TextAttributes{bold, std::nullopt});
    t.append("\u0301");  // a combining accent joins the e and keeps its attributes
    EXPECT_EQ(t.length(), 4u);
    EXPECT_EQ(t.character(3), "e\u0301");
    EXPECT_EQ(t.runs(), (std::vector<AttributedText::Run>{{0, 4, TextAttributes{bold, std::nullopt}}}));

    t.insert(0, "\u2022\t");
    t.remove(1, 1);
    t.replace(0, 1, "X");
    EXPECT_EQ(t.string(), "Xcafe\u0301");
    t.setNoteBlock(2, 100, Kind::heading);
    EXPECT_EQ(t.runs().size(), 3u);
    t.remove(3, 100);
    EXPECT_EQ(t.string(), "Xca");
}

// Whatever the edits, the characters are those of the text as it now
// stands, each keeping the attributes of the character it began in.
TEST(AttributedText, CharactersFollowTheWholeTextAcrossSeams) {
    const auto characters = [](const AttributedText& t) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < t.length(); ++i) out.emplace_back(t.character(i));
        return out;
    };
    const TextAttributes plain{}, strong{bold, std::nullopt};

    // An emoji sequence completed by a later append: tile, then joiner and girl.
    AttributedText emoji("\U0001F00D", strong);
    emoji.append("\u200D\U0001F467root", plain);
    EXPECT_EQ(characters(emoji), (std::vector<std::string>{"\U0001F00D\u200D\U0001F467", "r", "o", "o", "t"}));
    EXPECT_EQ(emoji.attributes(0), strong);
    EXPECT_EQ(emoji.attributes(1), plain);

    // A flag letter put in front pairs the letters anew all along the run.
    AttributedText flags("\U0001F1EC\U0001F1E7\U0001F1EB\U0001F1F7!");
    flags.insert(0, "\U0001F1FA", strong);
    EXPECT_EQ(characters(flags), (std::vector<std::string>{"\U0001F1FA\U0001F1EC", "\U0001F1E7\U0001F1EB",
                                                           "\U0001F1F7", "!"}));
    EXPECT_EQ(flags.attributes(0), strong);
    // And taken away again, the pairs are as before.
    flags.remove(0, 1);
    EXPECT_EQ(flags.string(), "\U0001F1E7\U0001F1EB\U0001F1F7!");
    EXPECT_EQ(characters(flags), (std::vector<std::string>{"\U0001F1E7\U0001F1EB", "\U0001F1F7", "!"}));

    // Removing what stood between a CR and an LF joins them.
    AttributedText lines("a\rx\nb");
    lines.remove(2, 1);
    EXPECT_EQ(characters(lines), (std::vector<std::string>{"a", "\r\n", "b"}));
}

// Found by fuzzing: a note whose italic ran over a joined emoji came back
// with a shorter italic each time it was reopened.
TEST(NoteRichText, ReopeningAJoinedEmojiKeepsItsMarks) {
    AttributedText text("Cafe\u0301 \U0001F469\U0001F00D", TextAttributes{bold | italic, std::nullopt});
    text.append("\u200D\U0001F467root\nx", TextAttributes{italic, std::nullopt});
    const auto found = NoteRichText::parse(text);
    EXPECT_EQ(found, parsed("Cafe\u0301 \U0001F469\U0001F00D\u200D\U0001F467root\nx",
                            {{0, 7, Style::bold}, {0, 11, Style::italic}, {12, 1, Style::italic}}, {}));
    EXPECT_EQ(NoteRichText::parse(NoteRichText::attributed(found.body, found.formatting)), found);
}

// A kept-current parse equals a whole parse after every kind of edit, near
// every kind of character: each case edits an editor text once.
TEST(NoteRichTextParser, EachEditEqualsAWholeParse) {
    struct Edit {
        const char* what;
        AttributedText text;
        std::function<void(AttributedText&)> apply;
        std::size_t at, removed;
    };
    const TextAttributes plain{}, strong{bold, std::nullopt}, bullet{0, Kind::bullet}, numbered{0, Kind::numbered};
    const auto list = editor({{"1.\tone", 0, Kind::numbered}, {"\n"}, {"2.\ttwo", bold, Kind::numbered}, {"\n"},
                              {"\u2022\tdot", italic, Kind::bullet}, {"\n"}, {"Plan", 0, Kind::heading}, {"\nend"}});
    const auto styled = editor({{"Hello "}, {"bold world", bold}, {" and "}, {"more", italic}, {"\nnext", bold}});
    const std::vector<Edit> edits{
        {"typing inside a bold mark", styled, [](AttributedText& t) { t.insert(8, "x", {bold, std::nullopt}); }, 8, 0},
        {"typing plain inside a bold mark", styled, [](AttributedText& t) { t.insert(8, "x"); }, 8, 0},
        {"deleting a mark's first character", styled, [](AttributedText& t) { t.remove(6, 1); }, 6, 1},
        {"deleting across two marks and a line feed", styled, [](AttributedText& t) { t.remove(10, 16); }, 10, 16},
        {"typing at a line's end", styled, [](AttributedText& t) { t.insert(25, "!", {italic, std::nullopt}); }, 25, 0},
        {"typing at the text's end", styled, [](AttributedText& t) { t.append("s", {bold, std::nullopt}); }, 30, 0},
        {"typing at the start", styled, [](AttributedText& t) { t.insert(0, "A"); }, 0, 0},
        {"splitting a line", styled, [](AttributedText& t) { t.insert(12, "\n", {bold, std::nullopt}); }, 12, 0},
        {"joining two lines", styled, [](AttributedText& t) { t.remove(25, 1); }, 25, 1},
        {"a carriage return before a line feed joins the lines", styled, [](AttributedText& t) { t.insert(25, "\r"); },
         25, 0},
        {"bolding a stretch", styled, [](AttributedText& t) { t.setInlinePresentationIntent(0, 9, bold | italic); }, 0, 9},
        {"typing in a numbered line", list, [&](AttributedText& t) { t.insert(5, "e", numbered); }, 5, 0},
        {"deleting a number's tab ends the item", list, [](AttributedText& t) { t.remove(9, 1); }, 9, 1},
        {"deleting the line feed before a list line", list, [](AttributedText& t) { t.remove(6, 1); }, 6, 1},
        {"deleting the line feed after a list line", list, [](AttributedText& t) { t.remove(13, 1); }, 13, 1},
        {"a new bulleted line", list, [&](AttributedText& t) { t.insert(19, "\n\u2022\tnew", bullet); }, 19, 0},
        {"a heading line emptied", list, [](AttributedText& t) { t.remove(20, 4); }, 20, 4},
        {"everything removed", list, [](AttributedText& t) { t.remove(0, 100); }, 0, 100},
        {"a combining accent joins the letter before", styled,
         [&](AttributedText& t) { t.insert(5, "\u0301", plain); }, 5, 0},
        {"a joiner and a girl complete a family", editor({{"a \U0001F469\u200D\U0001F469", bold}, {"\nx"}}),
         [](AttributedText& t) { t.insert(3, "\u200D\U0001F467"); }, 3, 0},
        {"a flag letter pairs the letters after it anew",
         editor({{"\U0001F1EC\U0001F1E7\U0001F1EB\U0001F1F7", italic}, {"\nz"}}),
         [&](AttributedText& t) { t.insert(0, "\U0001F1FA", strong); }, 0, 0},
        {"typing into an empty text", AttributedText(), [&](AttributedText& t) { t.append("\u2022\ta", bullet); }, 0, 0},
    };
    for (const auto& e : edits) {
        auto text = e.text;
        NoteRichText::Parser parser(text);
        ASSERT_EQ(parser.parsed(), NoteRichText::parse(text)) << e.what;
        e.apply(text);
        parser.update(text, e.at, e.removed);
        EXPECT_EQ(parser.parsed(), NoteRichText::parse(text)) << e.what;
    }
}

// The key typed right after a paste of megabytes into a short note edits
// the kept parse's body where it lies, rather than copying it whole into a
// larger buffer.
TEST(NoteRichTextParser, AKeystrokeAfterALargePasteEditsTheBodyWhereItLies) {
    AttributedText text("Big note\n");
    NoteRichText::Parser parser(text);
    std::string pasted;
    while (pasted.size() < 64 * 1024) pasted += "board deck hiring plan\n";
    text.insert(9, pasted);
    parser.update(text, 9, 0);
    const auto* body = parser.parsed().body.data();
    text.insert(text.length(), "x");
    parser.update(text, text.length() - 1, 0);
    EXPECT_EQ(parser.parsed().body.data(), body);
    EXPECT_EQ(parser.parsed(), NoteRichText::parse(text));
}

// Long runs of random edits over text full of joins, list lines and marks:
// the kept parse never drifts from a whole one, the bytes it says an edit
// kept are those of the body last taken, and a body shape kept through
// those edits clamps formatting as the whole body does.
TEST(NoteRichTextParser, RandomEditsKeepEqualingAWholeParse) {
    static constexpr const char* pieces[] = {"a",  "word", " ",        "\n",          "\n",        "\r",    "\r\n",
                                             "\u0301", "e\u0301", "\U0001F469", "\u200D", "\U0001F467", "\U0001F1EC",
                                             "\U0001F1E7", "\u2022\t", "1.\t",   "12",     ".",      "\t", "\u0663"};
    const std::optional<Kind> kinds[] = {std::nullopt, std::nullopt, Kind::heading, Kind::bullet, Kind::numbered};
    for (std::uint32_t seed = 1; seed <= 24; ++seed) {
        std::mt19937 random(seed);
        auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
        auto attributes = [&] {
            return TextAttributes{static_cast<std::uint32_t>(pick(4)), kinds[pick(std::size(kinds))]};
        };
        auto pieceText = [&] {
            std::string out;
            for (auto n = 1 + pick(3); n > 0; --n) out += pieces[pick(std::size(pieces))];
            return out;
        };
        // A stored note with lists and marks to start from.
        std::string body;
        for (int i = 0; i < 60; ++i) body += pieceText();
        NoteFormatting formatting;
        for (std::int64_t line = 0; line < 12; ++line)
            if (pick(2)) formatting.blocks.push_back({line, kinds[2 + pick(3)].value()});
        for (int i = 0; i < 12; ++i)
            formatting.marks.push_back({static_cast<std::int64_t>(pick(100)), static_cast<std::int64_t>(1 + pick(12)),
                                        pick(2) ? NoteFormatting::Style::bold : NoteFormatting::Style::italic});
        auto text = NoteRichText::attributed(body, formatting);
        NoteRichText::Parser parser(text);
        ASSERT_EQ(parser.parsed(), NoteRichText::parse(text)) << "seed " << seed;
        EXPECT_EQ(parser.takeKept(), (KeptBytes{0, 0}));  // a parse just made kept nothing
        std::string handed = parser.parsed().body;
        NoteBodyShape shape(handed);
        auto reachingPast = formatting;
        reachingPast.marks.push_back({0, std::int64_t{1} << 40, NoteFormatting::Style::bold});
        for (int step = 0; step < 150; ++step) {
            const auto length = text.length();
            const auto at = pick(length + 1);
            const auto count = std::min(length - at, pick(6));
            std::size_t removed = 0;
            switch (pick(4)) {
            case 0:
            case 1:
                text.insert(at, pieceText(), pick(2) ? attributes() : (at < length ? text.attributes(at) : TextAttributes{}));
                break;
            case 2:
                text.remove(at, count);
                removed = count;
                break;
            default:
                text.setAttributes(at, count, attributes());
                removed = count;
                break;
            }
            parser.update(text, at, removed);
            ASSERT_EQ(parser.parsed(), NoteRichText::parse(text)) << "seed " << seed << " step " << step;
            if (pick(3) != 0) continue;
            const auto& now = parser.parsed().body;
            const auto kept = parser.takeKept();
            ASSERT_LE(kept.before + kept.after, std::min(handed.size(), now.size())) << "seed " << seed << " step " << step;
            ASSERT_EQ(handed.substr(0, kept.before), now.substr(0, kept.before)) << "seed " << seed << " step " << step;
            ASSERT_EQ(handed.substr(handed.size() - kept.after), now.substr(now.size() - kept.after))
                << "seed " << seed << " step " << step;
            shape.update(handed, now, kept);
            for (const auto& f : {formatting, reachingPast})
                ASSERT_EQ(shape.clamp(f, now), f.clamped(now)) << "seed " << seed << " step " << step;
            handed = now;
        }
    }
}

}  // namespace
}  // namespace orvel
