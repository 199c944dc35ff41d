/*
 * Checks an attributed text, which keeps its characters in one string with runs of attributes,
 * against a much simpler model that stores each character separately. The random tests apply each
 * edit to both and compare them after every step, so a failure names the round and step where they
 * first part. Most of the difficulty lies at the seams of an edit, where neighbouring pieces can
 * fuse into one character or come apart. The remaining tests cover what the model cannot show:
 * that typing after a large insertion leaves the buffers in place, and how positions past the end
 * or inside a character are treated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "OrvelCore/Records/AttributedText.h"
#include "OrvelCore/Support/Text.h"

namespace orvel {
namespace {

using Kind = NoteFormatting::Kind;

// The plain form of an attributed text: one string and one attribute set
// per character, split afresh around each edit exactly as the text must be.
// Slow and simple; the real text must agree with it after every edit.
class ReferenceText {
public:
    // One grapheme cluster, which may be several code points and many bytes. The text must not be
    // empty, because resegment reads its first and last byte.
    struct Character {
        std::string text;
        TextAttributes attributes;
    };

    // A position past the end is clamped, so SIZE_MAX means append. The new text is split by
    // itself first and then split again together with its neighbours: inserting U+0301 after "e"
    // briefly gives two characters, which resegment joins into one that keeps the attributes of
    // the "e".
    void insert(std::size_t at, std::string_view s, TextAttributes a) {
        at = std::min(at, c_.size());
        auto pieces = text::graphemes(s);
        if (pieces.empty()) return;
        std::vector<Character> added;
        for (auto& p : pieces) added.push_back({std::move(p), a});
        const auto count = added.size();
        c_.insert(c_.begin() + static_cast<std::ptrdiff_t>(at), added.begin(), added.end());
        resegment(at, at + count);
    }
    // Both halves are already split correctly, so only the seam between them needs another look.
    // The other text must be a separate object, since a vector cannot insert a range taken from
    // itself.
    void appendOther(const ReferenceText& other) {
        const auto seam = c_.size();
        c_.insert(c_.end(), other.c_.begin(), other.c_.end());
        resegment(seam, seam);
    }
    void remove(std::size_t start, std::size_t length) {
        auto [b, e] = bounds(start, length);
        if (b == e) return;
        c_.erase(c_.begin() + static_cast<std::ptrdiff_t>(b), c_.begin() + static_cast<std::ptrdiff_t>(e));
        // Closing the gap can fuse the characters on either side: taking "a" out from between CR
        // and LF leaves the single character CR LF.
        resegment(b, b);
    }
    void replace(std::size_t start, std::size_t length, std::string_view s, TextAttributes a) {
        auto [b, e] = bounds(start, length);
        c_.erase(c_.begin() + static_cast<std::ptrdiff_t>(b), c_.begin() + static_cast<std::ptrdiff_t>(e));
        // insert returns early when there is no text and would leave the closed gap unexamined, so
        // an empty replacement has to resegment here.
        if (s.empty())
            resegment(b, b);
        else
            insert(b, s, a);
    }
    void replace(std::size_t start, std::size_t length, const ReferenceText& other) {
        auto [b, e] = bounds(start, length);
        c_.erase(c_.begin() + static_cast<std::ptrdiff_t>(b), c_.begin() + static_cast<std::ptrdiff_t>(e));
        c_.insert(c_.begin() + static_cast<std::ptrdiff_t>(b), other.c_.begin(), other.c_.end());
        // The range covers the whole spliced text, so both of its seams are examined.
        resegment(b, b + other.c_.size());
    }
    template <class F>
    void change(std::size_t start, std::size_t length, F f) {
        // Attributes have no influence on where characters begin, so no resegmenting is needed.
        auto [b, e] = bounds(start, length);
        for (auto i = b; i < e; ++i) f(c_[i].attributes);
    }
    const std::vector<Character>& characters() const { return c_; }

private:
    // Clamps a start and length to a half-open range inside the text. Comparing length with n - b,
    // rather than adding first, keeps a huge length from overflowing: with 5 characters, start 3
    // and length 4 give {3, 5}, and start 9 gives the empty range {5, 5}.
    std::pair<std::size_t, std::size_t> bounds(std::size_t start, std::size_t length) const {
        const auto n = c_.size();
        const auto b = std::min(start, n);
        return {b, length > n - b ? n : b + length};
    }
    // Splits the text again around the edited positions first to last and puts the result in place
    // of the old characters. One character before the edit is enough on the left, because the
    // boundary in front of it depends only on text that did not change.
    void resegment(std::size_t first, std::size_t last) {
        const auto n = c_.size();
        if (n < 2) return;
        const auto lo = first > 0 ? std::min(first - 1, n - 1) : 0;
        const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
        // Tells whether a boundary surely lies before character k. Between two ASCII characters
        // only CR LF joins, so no further context is needed. In UTF-8 a byte of 0x80 or above
        // belongs to a non-ASCII character, which might join its neighbour, so that case counts as
        // uncertain. k must be at least 1.
        const auto certain = [&](std::size_t k) {
            const char before = c_[k - 1].text.back(), after = c_[k].text.front();
            return ascii(before) && ascii(after) && !(before == '\r' && after == '\n');
        };
        // On the right the effect can travel far, so the range grows until a certain boundary.
        // Putting the flag letter G before two GB flags turns G, GB, GB into GG, BG, B; stopping
        // after the first flag would leave the second one wrongly intact. The clamp follows
        // because last + 1 can lie beyond the end.
        auto hi = std::max(last, lo) + 1;
        while (hi < n && !certain(hi)) ++hi;
        hi = std::min(hi, n);
        if (hi - lo < 2) return;
        std::string joined;
        // Byte offset in joined at which each old character begins, strictly increasing because no
        // character is empty.
        std::vector<std::size_t> starts;
        for (auto k = lo; k < hi; ++k) {
            starts.push_back(joined.size());
            joined += c_[k].text;
        }
        std::vector<Character> rebuilt;
        std::size_t offset = 0;
        for (auto& piece : text::graphemes(joined)) {
            // A new piece takes the attributes of the old character in which its first byte lies.
            // With starts {0, 4}, a piece at offset 8 finds no later start, so the search returns
            // 2 and the owner is 1.
            const auto owner = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
            // The size must be read before the piece is moved from on the next line.
            offset += piece.size();
            rebuilt.push_back({std::move(piece), c_[lo + owner].attributes});
        }
        c_.erase(c_.begin() + static_cast<std::ptrdiff_t>(lo), c_.begin() + static_cast<std::ptrdiff_t>(hi));
        c_.insert(c_.begin() + static_cast<std::ptrdiff_t>(lo), rebuilt.begin(), rebuilt.end());
    }
    std::vector<Character> c_;
};

::testing::AssertionResult agree(const AttributedText& real, const ReferenceText& reference) {
    const auto& expected = reference.characters();
    // Lengths are compared first because the loop asks the real text for every expected index, and
    // an index past its end would throw.
    if (real.length() != expected.size())
        return ::testing::AssertionFailure() << "length " << real.length() << " != " << expected.size();
    std::string whole;
    std::vector<AttributedText::Run> runs;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (real.character(i) != expected[i].text)
            return ::testing::AssertionFailure() << "character " << i << " '" << real.character(i) << "' != '"
                                                 << expected[i].text << "'";
        if (!(real.attributes(i) == expected[i].attributes))
            return ::testing::AssertionFailure() << "attributes of character " << i;
        whole += expected[i].text;
        // Neighbours with equal attributes extend one run, so the real text must keep its runs
        // merged: attributes A, A, B are expected as {0, 2, A} and {2, 1, B}, and two adjacent
        // runs of A would fail.
        if (!runs.empty() && runs.back().attributes == expected[i].attributes)
            ++runs.back().length;
        else
            runs.push_back({i, 1, expected[i].attributes});
    }
    if (real.string() != whole) return ::testing::AssertionFailure() << "text";
    if (real.runs() != runs) return ::testing::AssertionFailure() << "runs";
    return ::testing::AssertionSuccess();
}

// Random edits with pieces that join across seams (accents, joiners, flag
// letters, CR and LF) against the plain form, thousands of times.
TEST(AttributedText, AgreesWithThePlainFormUnderRandomEdits) {
    const std::vector<std::string> pieces{"a",      "bc",      "\r",       "\n",         "\r\n",      "\u0301",
                                          "e\u0301", "\u200D",  "\U0001F469", "\U0001F467", "\U0001F1EC", "\U0001F1E7",
                                          "日本",    "\u2022\t", "1.\t",      " ",          "\u0663",    "x\u200Dy",
                                          "회의",    "\u1100\u1161"};
    const std::vector<TextAttributes> attributes{
        {}, {1, std::nullopt}, {2, Kind::bullet}, {3, Kind::heading}, {0, Kind::numbered}};
    // The fixed seed makes a failing round and step come up again on the next run with the same
    // standard library.
    std::mt19937 random(48);
    // Draws from 0 to n - 1. n must not be zero, since n - 1 would wrap around.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 60; ++round) {
        AttributedText real;
        ReferenceText reference;
        for (int step = 0; step < 80; ++step) {
            std::string s;
            for (auto k = pick(4) + 1; k > 0; --k) s += pieces[pick(pieces.size())];
            const auto& a = attributes[pick(attributes.size())];
            // Adding 2 lets the position reach one past the end, so clamping is exercised along
            // with ordinary edits.
            const auto n = real.length() + 2;
            const auto at = pick(n), length = pick(4);
            switch (pick(7)) {
                case 0: real.insert(at, s, a); reference.insert(at, s, a); break;
                case 1: real.append(s, a); reference.insert(SIZE_MAX, s, a); break;
                case 2: real.remove(at, length); reference.remove(at, length); break;
                case 3: {
                    // One replacement in three has no text and acts as a removal through the
                    // replace path.
                    const std::string with = pick(3) == 0 ? "" : s;
                    real.replace(at, length, with, a);
                    reference.replace(at, length, with, a);
                    break;
                }
                case 4: real.setAttributes(at, length, a);
                        reference.change(at, length, [&](TextAttributes& t) { t = a; }); break;
                case 5: real.setNoteBlock(at, length, a.noteBlock);
                        reference.change(at, length, [&](TextAttributes& t) { t.noteBlock = a.noteBlock; }); break;
                default: {
                    AttributedText other(s, a);
                    ReferenceText otherReference;
                    otherReference.insert(0, s, a);
                    real.append(other);
                    reference.appendOther(otherReference);
                }
            }
            ASSERT_TRUE(agree(real, reference)) << "round " << round << " step " << step;
            // The same text made whole at once, whose offsets lie in one
            // stretch, equals the edited one, and both find a byte's character.
            const auto whole = AttributedText::withRuns(real.string(), real.runs());
            ASSERT_EQ(whole, real) << "round " << round << " step " << step;
            // An empty text has no byte to draw, and pick cannot take zero.
            if (!real.isEmpty()) {
                const auto byte = pick(real.utf8().size());
                ASSERT_EQ(real.characterAtByte(byte), whole.characterAtByte(byte));
                ASSERT_LE(real.byteOffset(real.characterAtByte(byte)), byte);
            }
        }
    }
}

// A splice of another attributed text keeps its runs and joins at both
// seams as the plain form does.
TEST(AttributedText, SplicesAnotherTextAsThePlainFormDoes) {
    const std::vector<std::string> pieces{"a", "bc", "\r", "\n", "\r\n", "\u0301", "\u200D", "\U0001F469",
                                          "\U0001F1EC", "\U0001F1E7", "\u2022\t", " "};
    const std::vector<TextAttributes> attributes{{}, {1, std::nullopt}, {2, Kind::bullet}, {0, Kind::numbered}};
    std::mt19937 random(4848);
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    for (int round = 0; round < 40; ++round) {
        AttributedText real;
        ReferenceText reference;
        for (int step = 0; step < 40; ++step) {
            AttributedText other;
            ReferenceText otherReference;
            // Zero to three appends, so the spliced text is sometimes empty, which makes the
            // replace a plain removal, and sometimes holds several runs.
            for (auto k = pick(4); k > 0; --k) {
                const auto& s = pieces[pick(pieces.size())];
                const auto& a = attributes[pick(attributes.size())];
                other.append(s, a);
                otherReference.insert(SIZE_MAX, s, a);
            }
            const auto at = pick(real.length() + 2), length = pick(5);
            real.replace(at, length, other);
            reference.replace(at, length, otherReference);
            ASSERT_TRUE(agree(real, reference)) << "round " << round << " step " << step;
        }
    }
}

// A keystroke right after a large insertion (a paste of megabytes into a
// short text) edits the text where it lies: the insertion left room to
// type on, however it was made, rather than a buffer of exactly its size
// that the next character would copy whole.
TEST(AttributedText, AKeystrokeAfterALargeInsertionEditsTheTextWhereItLies) {
    std::string words;
    AttributedText marked;
    // Each turn adds 11 bytes, so 5958 turns give 65538 bytes. The marked text holds the same
    // words but alternates two attribute sets, which gives it two runs per turn.
    while (words.size() < 64 * 1024) {
        words += "board deck\n";
        marked.append("board ", {InlinePresentationIntent::stronglyEmphasized, std::nullopt});
        marked.append("deck\n");
    }
    struct Case {
        const char* what;
        std::function<void(AttributedText&)> insert;
        // Set where the insertion itself brings thousands of runs. Plain words bring a single
        // attribute set, so those cases make no claim about the run buffer staying put.
        bool manyRuns;
    };
    const std::vector<Case> cases{
        {"another text in place of a character", [&](AttributedText& t) { t.replace(1, 1, marked); }, true},
        {"another text appended", [&](AttributedText& t) { t.append(marked); }, true},
        {"words in place of a character", [&](AttributedText& t) { t.replace(1, 1, words); }, false},
        {"words inserted", [&](AttributedText& t) { t.insert(1, words); }, false},
    };
    const TextAttributes italic{InlinePresentationIntent::emphasized, std::nullopt};
    for (const auto& c : cases) {
        AttributedText text("Big note");
        c.insert(text);
        // Taken after the large insertion and before the keystroke, so only a reallocation caused
        // by the keystroke can change them.
        const auto* bytes = text.utf8().data();
        const auto* runs = text.runs().data();
        const auto middle = text.length() / 2;
        // Italic matches neither attribute set in the text, so the keystroke has to add a run as
        // well as a byte, which tests the spare room in both buffers.
        text.insert(middle, "x", italic);
        EXPECT_EQ(text.utf8().data(), bytes) << c.what;
        if (c.manyRuns) EXPECT_EQ(text.runs().data(), runs) << c.what;
        EXPECT_EQ(text.character(middle), "x") << c.what;
        EXPECT_EQ(text.attributes(middle), italic) << c.what;
    }
}

TEST(AttributedText, ReachesCharactersAndBytes) {
    // The text is 6 bytes but 4 characters: a, é (bytes 1 and 2), CR LF (bytes 3 and 4) and z. The
    // run at 9 lies beyond the end and is dropped, and characters that no run covers get default
    // attributes, as the expected runs below show.
    const auto text = AttributedText::withRuns("a\u00e9\r\nz", {{1, 2, {1, std::nullopt}}, {9, 1, {2, std::nullopt}}});
    EXPECT_EQ(text.length(), 4u);
    EXPECT_EQ(text.character(2), "\r\n");
    EXPECT_EQ(text.byteOffset(2), 3u);
    // Asking for the offset of a character past the end gives the size of the text, whereas
    // character and attributes throw for the same kind of index.
    EXPECT_EQ(text.byteOffset(99), text.utf8().size());
    EXPECT_EQ(text.characterAtByte(2), 1u);  // inside the é
    EXPECT_EQ(text.characterAtByte(4), 2u);  // the LF of CR LF
    EXPECT_EQ(text.runs(), (std::vector<AttributedText::Run>{{0, 1, {}}, {1, 2, {1, std::nullopt}}, {3, 1, {}}}));
    EXPECT_THROW(text.character(4), std::out_of_range);
    EXPECT_THROW(text.attributes(4), std::out_of_range);
}

}  // namespace
}  // namespace orvel
