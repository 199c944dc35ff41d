// The Vault search keeps folded texts between searches, with a snapshot or
// in an index made from one; these tests hold it to the straightforward
// search (VaultSearchReference) on random Vaults, hit for hit, as records
// change under the same snapshot and over an index of each state.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelCore/Records/VaultSearchIndex.h"
#include "OrvelCore/Support/Text.h"
#include "Support/FixedClock.h"
#include "Support/RecordSamples.h"
#include "VaultSearchReference.h"

namespace orvel::testing {
namespace {

const Instant now = at("2026-12-16T09:30:00Z");

// Words and characters that fold, split or join in awkward ways, beside
// plain words that queries will find often.
const std::vector<std::string> pieces{
    "board", "Board", "BOARD", "pack", "board pack", "café", "CAFE", "cafe\u0301", "Straße", "STRASSE", "ss",
    "\u00DF", "\u0130stanbul", "\u0131", "\uFB01le", "file", "\u01C5", "\u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2",
    "\u6771\u4EAC", "\U0001F469\u200D\U0001F4BB", "\U0001F1EC\U0001F1E7", "\U0001F1EC", "\u0301", "\u200D", "e",
    "2026", "Q3-2026", "-", ".", " \u00B7 ", "\r\n", "\n", "\t", "  ", "a", "ab", "b", "x", "\uFF21\uFF22",
    "\u00C5ngstr\u00F6m", "A\u030Angstro\u0308m", "na\u00EFve", "\u2026"};

class RandomVault {
public:
    explicit RandomVault(unsigned seed) : random_(seed) {}

    std::string text(int most) {
        std::string out;
        const int count = uniform(0, most);
        for (int i = 0; i < count; ++i) {
            if (i > 0 && uniform(0, 2) > 0) out += ' ';
            out += pieces[static_cast<std::size_t>(uniform(0, static_cast<int>(pieces.size()) - 1))];
        }
        return out;
    }

    // A run of characters from some text, or a text of its own.
    std::string query(const std::vector<std::string>& texts) {
        if (texts.empty() || uniform(0, 3) == 0) return text(3);
        const auto characters = text::graphemes(texts[static_cast<std::size_t>(uniform(0, static_cast<int>(texts.size()) - 1))]);
        if (characters.empty()) return text(2);
        const int start = uniform(0, static_cast<int>(characters.size()) - 1);
        const int length = uniform(1, std::min(12, static_cast<int>(characters.size()) - start));
        std::string out;
        for (int i = start; i < start + length; ++i) out += characters[static_cast<std::size_t>(i)];
        return uniform(0, 4) == 0 ? text::uppercased(out) : out;
    }

    std::string id() {
        static const std::vector<std::string> stems{"a", "b", "B", "\u00E9", "e\u0301", "z", "10", "9"};
        return stems[static_cast<std::size_t>(uniform(0, static_cast<int>(stems.size()) - 1))] +
               std::to_string(next_++);
    }

    // A few dates, so that scores and dates tie.
    Instant date() {
        static const double days[] = {0, 0, 1, 90, 400, -3};
        return now - 86400 * days[uniform(0, 5)];
    }

    Note note() {
        auto n = sampleNote(text(4), text(uniform(0, 3) ? 8 : 90));
        n.id = NoteID(id());
        n.updatedAt = date();
        return n;
    }

    MemoryRecord memory() {
        auto m = sampleFact(text(4), text(10));
        m.id = MemoryRecordID(id());
        m.updatedAt = date();
        if (uniform(0, 4) == 0) m.supersededBy = MemoryRecordID("later");
        return m;
    }

    OrvelEvent event() {
        OrvelEvent e;
        e.id = OrvelEventID(id());
        e.summary = text(4);
        e.occurredAt = date();
        e.actor = uniform(0, 1) ? OrvelActor::user() : OrvelActor::system();
        e.audit = AuditDetails{.action = "note.update", .result = text(3)};
        if (uniform(0, 3) == 0) {
            e.failure = OrvelFailure{};
            e.failure->summary = text(4);
        }
        return e;
    }

    Project project() {
        Project p;
        p.id = ProjectID(id());
        p.name = text(3);
        p.purpose = text(8);
        p.modifiedAt = date();
        return p;
    }

    NextAction action() {
        NextAction a;
        a.id = TaskID(id());
        a.title = text(4);
        if (uniform(0, 1)) a.notes = text(6);
        if (uniform(0, 3) == 0) a.tags = {text(1), text(1)};
        a.modifiedAt = date();
        return a;
    }

    VaultContents vault() {
        VaultContents c;
        for (int i = uniform(0, 12); i > 0; --i) c.notes.push_back(note());
        for (int i = uniform(0, 12); i > 0; --i) c.memory.push_back(memory());
        for (int i = uniform(0, 6); i > 0; --i) c.events.push_back(event());
        for (int i = uniform(0, 4); i > 0; --i) c.projects.push_back(project());
        for (int i = uniform(0, 6); i > 0; --i) c.actions.push_back(action());
        return c;
    }

    // Edits, adds, removes and reorders records in place.
    void change(VaultContents& c) {
        if (!c.notes.empty()) c.notes[static_cast<std::size_t>(uniform(0, static_cast<int>(c.notes.size()) - 1))].body = text(20);
        if (!c.memory.empty()) c.memory.front().title = text(3);
        if (!c.events.empty()) c.events.back().audit->result = text(3);
        if (uniform(0, 1)) c.notes.insert(c.notes.begin(), note());
        if (!c.actions.empty() && uniform(0, 1)) c.actions.erase(c.actions.begin());
        std::shuffle(c.memory.begin(), c.memory.end(), random_);
        if (!c.projects.empty()) c.projects.front().purpose = text(5);
    }

    std::vector<std::string> texts(const VaultContents& c) {
        std::vector<std::string> out;
        for (const auto& n : c.notes) out.insert(out.end(), {n.title, n.body});
        for (const auto& m : c.memory) out.insert(out.end(), {m.title, m.searchableText()});
        for (const auto& e : c.events) out.insert(out.end(), {e.summary, VaultSearch::searchText(e)});
        for (const auto& p : c.projects) out.insert(out.end(), {p.name, p.purpose});
        for (const auto& a : c.actions) out.insert(out.end(), {a.title, VaultSearch::searchText(a)});
        return out;
    }

    VaultSearch::Similarities meaning(const VaultContents& c) {
        VaultSearch::Similarities out;
        for (const auto& m : c.memory) {
            const int pick = uniform(0, 5);
            if (pick == 0) out[m.id] = std::numeric_limits<double>::quiet_NaN();
            if (pick == 1 || pick == 2) out[m.id] = uniform(0, 100) / 100.0;
        }
        return out;
    }

    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

private:
    std::mt19937 random_;
    int next_ = 0;
};

struct Search {
    std::string query;
    VaultSearch::Similarities meaning;
    bool includeSuperseded;
    std::int64_t limit;
};

Search randomSearch(RandomVault& r, const VaultContents& c) {
    static const std::int64_t limits[] = {60, 60, 3, 1, 0, 1000};
    return {r.query(r.texts(c)), r.uniform(0, 2) ? VaultSearch::Similarities{} : r.meaning(c), r.uniform(0, 1) == 1,
            limits[r.uniform(0, 5)]};
}

// Over the snapshot, and over an index of it as it stands (one made here
// when none is given).
void expectSame(const Search& s, const VaultContents& c, unsigned seed, const VaultSearchIndex* index = nullptr) {
    const auto found = VaultSearch::run(s.query, c, s.meaning, VaultSearch::defaultMeaningFloor, s.includeSuperseded, now, s.limit);
    const auto expected =
        referenceSearch(s.query, c, s.meaning, VaultSearch::defaultMeaningFloor, s.includeSuperseded, now, s.limit);
    EXPECT_EQ(found, expected) << "seed " << seed << ", query \"" << s.query << "\"";
    std::optional<VaultSearchIndex> made;
    if (!index) index = &made.emplace(std::make_shared<const VaultContents>(c));
    const auto indexed =
        VaultSearch::run(s.query, *index, s.meaning, VaultSearch::defaultMeaningFloor, s.includeSuperseded, now, s.limit);
    EXPECT_EQ(indexed, expected) << "index, seed " << seed << ", query \"" << s.query << "\"";
}

TEST(VaultSearchComparison, AgreesWithTheStraightforwardSearchOnRandomVaults) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        RandomVault r(seed);
        auto contents = r.vault();
        for (int round = 0; round < 3; ++round) {
            // Each kind of record searched in turn, and each on a thread of its own.
            const auto snapshot = std::make_shared<const VaultContents>(contents);
            const VaultSearchIndex index(snapshot), apart(snapshot, 0);
            ASSERT_TRUE(apart.searchesApart());
            for (int i = 0; i < 8; ++i) {
                const auto s = randomSearch(r, contents);
                expectSame(s, contents, seed, &index);
                expectSame(s, contents, seed, &apart);
            }
            r.change(contents);
        }
        // A copy starts without the folded texts, and an assigned snapshot
        // is checked against the texts its object kept.
        const auto copy = contents;
        expectSame(randomSearch(r, copy), copy, seed);
        // Prepared where it is read, then changed before its first search.
        auto prepared = contents;
        VaultSearch::prepare(prepared);
        r.change(prepared);
        expectSame(randomSearch(r, prepared), prepared, seed);
        contents = r.vault();
        expectSame(randomSearch(r, contents), contents, seed);
        if (::testing::Test::HasFailure()) return;
    }
}

TEST(VaultSearchComparison, GradesAgreeCharacterByCharacter) {
    // Byte matches that split a character, or join two, are not matches.
    struct Case {
        const char* needle;
        const char* haystack;
        std::optional<int> grade;
    };
    const std::vector<Case> cases{
        {"e", "cafe\u0301", 0},                              // folded accents go, the letter stays
        {"\U0001F469", "\U0001F469\u200D\U0001F4BB", std::nullopt},  // part of a joined emoji
        {"\U0001F1EC", "\U0001F1EC\U0001F1E7", std::nullopt},        // half a flag
        {"\U0001F1E7\U0001F1EC", "\U0001F1EC\U0001F1E7\U0001F1EC", std::nullopt},
        {"\r", "a\r\nb", std::nullopt},
        {"\r\n", "a\r\nb", 0},
        {"fi", "\uFB01le", 1},                               // the ligature folds to two letters
        {"i", "\uFB01le", 0},                               // ... but only the f begins the original
        {"ss", "stra\u00DFe", 0},
        {"ss", "\u00DF", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VaultSearch::matchGrade(c.needle, c.haystack), c.grade) << c.needle << " in " << c.haystack;
        VaultContents contents{{sampleNote(c.haystack, "")}, {}, {}, {}, {}};
        contents.notes[0].updatedAt = now;
        const Search s{std::string(c.needle) + " " + c.needle, {}, false, 60};
        expectSame(s, contents, 0);
    }
}

TEST(VaultSearchComparison, AnIndexFindsBytesOnlyWithinOneText) {
    // The folded texts lie back to back: bytes that run from one text into
    // the next, or past empty texts, are in neither.
    VaultSearchIndex::Field field;
    for (const char* text : {"xbo", "", "ard", "BOARD", "", "board", "boar", "d"}) field.add(text);
    EXPECT_EQ(field.holding("board"), (std::vector<char>{0, 0, 0, 1, 0, 1, 0, 0}));
    EXPECT_EQ(field.holding("d"), (std::vector<char>{0, 0, 1, 1, 0, 1, 0, 1}));
    EXPECT_EQ(field.holding("xboard"), (std::vector<char>(8, 0)));

    VaultContents contents;
    for (const char* title : {"xbo", "ard board", "boar", "d", "Board pack"}) {
        contents.notes.push_back(sampleNote(title, "pack of boar"));
        contents.notes.back().updatedAt = now;
    }
    for (const char* query : {"board", "d", "boar d", "board pack", "pack board", "ard b"})
        expectSame(Search{query, {}, false, 60}, contents, 0);
}

TEST(VaultSearchComparison, SnippetsOfLongBodiesAgreeWithTheStraightforwardSearch) {
    // Bodies of several thousand characters with the query's words early, at
    // the places a body is first cut, deep in, at the end, across runs of
    // white space, or only in the title, in text that folds, joins and
    // splits in awkward ways. The snippet is cut from what comes before and
    // after the first occurrence, so those characters must be the whole
    // body's own.
    const auto times = [](const char* text, int n) {
        std::string out;
        while (n-- > 0) out += text;
        return out;
    };
    const std::vector<std::string> fillers{
        "plain words of prose ",
        "caf\u00E9 Stra\u00DFe na\u00EFve ",
        "\u6771\u4EAC\u6771\u4EAC",                                 // no space at all
        "e\u0301\u0301 \U0001F469\u200D\U0001F4BB\U0001F1EC\U0001F1E7\U0001F1EC ",  // marks, a joined emoji, flags
        "\r\n\u00A0\t\n\u0301x \u0600\n",                           // a mark after a line break, a prepended sign
        // Scripts with no two ASCII characters side by side to cut between:
        // Hangul syllables and jamo; emoji, a flag, conjuncts and vowel signs.
        "\uD68C\uC758 \uBCF4\uACE0\uC11C\n\u1112\u116C\u110B\u1174 \u1100\u1161\u11A8 ",
        "\U0001F44D\U0001F3FD \U0001F469\u200D\U0001F4BB\n\U0001F1F0\U0001F1F7 \u0915\u094D\u0937\u093F "
        "\u0928\u092E\u0938\u094D\u0924\u0947 ",
        // Every character a word of its own; one run of flag letters; a
        // letter under more marks than one character is taken with.
        "\uD68C \uC758 \U0001F389\n\uBCF4 ",
        "\U0001F1F0\U0001F1F7\U0001F1EF\U0001F1F5\U0001F1F0",
        "a\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316"
        "\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316\u0301\u0316"
        "\u0301\u0316\u0301 ",
        "\u0301\u0316",  // marks alone: at the start, and after the words a space takes them
        // A long character whose last piece joins what follows only because
        // of what its first piece began with (a conjunct; a joined emoji).
        "\u0915" + times("\u0951", 40) + "\u094D\u0937 ",
        "\U0001F44D" + times("\uFE0F", 40) + "\u200D\U0001F44D ",
        // The phrase's first word all through, the phrase itself only where placed.
        "board plain board,\npack the board.\n",
    };
    struct Place {
        const char* name;
        std::size_t bytes;  // of filler before the words
        const char* words;
        bool last = false;  // nothing after the words
    };
    const std::vector<Place> places{
        {"early", 40, " board pack "},
        {"at the first cut", 4070, " board pack "},
        {"past the first cut", 4200, " board pack "},
        {"deep", 8000, " board pack "},
        {"at the end", 8000, " board pack", true},
        {"across white space", 6000, " board\n\n\t pack "},
        {"across white space with marks", 6000, " board\n\u0301 \u200D\n\u0301pack "},
        // Marks alone after a line break fold to nothing; white space after
        // them, or the word.
        {"across marks alone between white space", 6000, " board\n\u0301\u0301\u0301 pack "},
        {"across marks alone before the word", 6000, " board\n\u0301\u0301\u0301pack "},
        {"a word only", 7000, " pack "},
        {"in the title only", 0, ""},
    };
    for (const auto& filler : fillers) {
        for (const auto& place : places) {
            std::string body;
            while (body.size() < place.bytes) body += filler;
            body += place.words;
            while (!place.last && body.size() < 9000) body += filler;
            VaultContents contents{{sampleNote("Board pack ledger", body)}, {}, {}, {}, {}};
            contents.notes[0].updatedAt = now;
            // The phrase, a word, and both words never side by side.
            const VaultSearchIndex index(std::make_shared<const VaultContents>(contents));
            for (const char* query : {"board pack", "PACK", "pack board"})
                expectSame(Search{query, {}, false, 60}, contents, 0, &index);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << place.name << " in \"" << filler << "\"";
                return;
            }
        }
    }
}

TEST(VaultSearchComparison, APhraseWithAMarkAloneBetweenItsWordsFindsItsSnippetAcrossMarksAloneInTheBody) {
    // A query whose words are joined through a mark alone (after a tab, so
    // it is a word of its own): joined by single spaces, the mark goes with
    // the space before it, and the phrase folds to two spaces between its
    // words. The body made single-spaced holds two spaces at the same place
    // when marks alone stand between two runs of white space, so the
    // snippet is cut there, not around the first word's first occurrence.
    std::string body;
    while (body.size() < 6000) body += "board plain board,\npack the board.\n";
    body += " board\n\u0301 pack ";
    while (body.size() < 9000) body += "board plain board,\npack the board.\n";
    VaultContents contents{{sampleNote("Board pack ledger", body)}, {}, {}, {}, {}};
    contents.notes[0].updatedAt = now;
    const VaultSearchIndex index(std::make_shared<const VaultContents>(contents));
    const std::string query = "board\t\u0301 pack";
    const auto expected = referenceSearch(query, contents, {}, VaultSearch::defaultMeaningFloor, false, now, 60);
    const auto found = VaultSearch::run(query, index, {}, VaultSearch::defaultMeaningFloor, false, now, 60);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].snippet, expected[0].snippet);
    expectSame(Search{query, {}, false, 60}, contents, 0, &index);
}

TEST(VaultSearchComparison, SnippetsAroundOneLongCharacterAgreeWithTheStraightforwardSearch) {
    // A long body read from a place inside one long character: one that
    // begins with what the white space before it changes (made one space,
    // which then joins it; a prepended sign takes that space), or one whose
    // pieces split otherwise when read from the middle of a joined emoji
    // (read alone, what follows a run of selectors after a pictograph parts
    // from the joiner after them).
    // The hit lies after it, with text after the snippet, so the snippet is
    // cut from what a read from inside the character makes.
    const auto times = [](const char* text, int n) {
        std::string out;
        while (n-- > 0) out += text;
        return out;
    };
    const std::vector<std::string> runs{
        "\n" + times("\u200D", 4500),
        " " + times("\u200D", 4500),
        times("\u200D", 4500),
        "\n" + times("\u0301", 4500),
        "\u3000" + times("\u0301", 4500),
        "\t" + times("\uFE0F", 4500),
        " \u0600\n" + times("\u200D", 4500),
        " \u0600\u0600\n\u0301" + times("\u200D", 4500),
        " a" + times("\u0301\u0316", 2250),
        " \U0001F44D" + times("\uFE0F\u200D\U0001F44D", 1400),
        " \U0001F44D" + times("\uFE0F\uFE0F\u200D\U0001F44D", 1150),
        " " + times("\U0001F1F0\U0001F1F7", 40) + times("\u0301", 4500),
        // A pictograph under selectors or marks, then a joiner and one more:
        // joined only because of the first; or not joined, the selectors
        // and joiners taking turns, a spacing mark or a joiner among them.
        " \U0001F44D" + times("\uFE0F", 4500) + "\u200D\U0001F984",
        "\n\U0001F44D" + times("\u0301", 4517) + "\u200D\U0001F984",
        " \U0001F44D" + times("\u0301\uFE0F", 2250) + "\u200D\U0001F984\u200D\U0001F44D",
        " \U0001F44D" + times("\uFE0F\u200D", 2250) + "\U0001F984",
        " \U0001F44D\uFE0F\u0903" + times("\uFE0F", 4500) + "\u200D\U0001F984",
        " \U0001F44D\u200D" + times("\uFE0F", 4500) + "\u200D\U0001F984",
        " \u0915" + times("\u0951", 4500) + "\u094D\u0937",
    };
    const std::vector<std::string> afters{" zebracorn board pack", "zebracorn\n\n board\u200D pack"};
    for (const auto& run : runs) {
        for (const auto& after : afters) {
            std::string body = "Minutes of the board meeting" + run + after;
            while (body.size() < run.size() + 2000) body += " plain words of prose";
            VaultContents contents{{sampleNote("Ledger", body)}, {}, {}, {}, {}};
            contents.notes[0].updatedAt = now;
            const VaultSearchIndex index(std::make_shared<const VaultContents>(contents));
            for (const char* query : {"zebracorn", "board pack", "meeting zebracorn", "minutes", "prose"})
                expectSame(Search{query, {}, false, 60}, contents, 0, &index);
            if (::testing::Test::HasFailure()) {
                ADD_FAILURE() << "after \"" << run.substr(0, 12) << "\", then \"" << after << "\"";
                return;
            }
        }
    }
}

TEST(VaultSearchComparison, PhrasesAcrossLongRunsOfMarksAgreeWithTheStraightforwardSearch) {
    // Marks alone fold to nothing, so a phrase occurs across a run of them
    // however long: the words on either side, and the spaces the run stands
    // between, are all it holds there. The runs here are longer than many
    // snippets, each alone after a space, after a line break or on a word,
    // and the phrase is found across them; a pasted query whose words are
    // joined through a mark alone holds a space on either side of it.
    const auto marks = [](int n) {
        std::string out;
        while (n-- > 0) out += "\u0301";
        return out;
    };
    std::string prose;
    while (prose.size() < 400) prose += "plain words of prose, ";
    struct Case {
        std::string words;
        std::vector<std::string> queries;
    };
    const std::vector<Case> cases{
        {" alpha " + marks(20000) + " beta ", {"alpha\n\u0301\nbeta", "alpha beta", "beta"}},
        {" alpha " + marks(20000) + " " + marks(20000) + " beta ", {"alpha\n\u0301\n\u0301\nbeta", "alpha\n\u0301\nbeta"}},
        {" meeting\n" + marks(20000) + "zebracorn quokka ", {"meeting zebracorn", "zebracorn quokka"}},
        {" meeting" + marks(20000) + "\n zebracorn ", {"meeting zebracorn", "zebracorn"}},
        // Its first word, then a run of marks between two line breaks, then
        // another: three spaces where the phrase holds two, so it is found
        // only after the run, further than a snippet reaches.
        {" beta\n" + marks(20000) + "\n" + marks(20000) + "\nbeta\n\u0301\nbeta", {"beta\n\u0301\nbeta"}},
    };
    for (const auto& c : cases) {
        // Text on both sides, or only before.
        for (const auto& [before, after] : {std::pair{std::string("Minutes of the board"), prose}, {prose, std::string()}}) {
            VaultContents contents{{sampleNote("Ledger", before + c.words + after)}, {}, {}, {}, {}};
            contents.notes[0].updatedAt = now;
            const VaultSearchIndex index(std::make_shared<const VaultContents>(contents));
            for (const auto& query : c.queries) {
                expectSame(Search{query, {}, false, 60}, contents, 0, &index);
                if (::testing::Test::HasFailure()) {
                    ADD_FAILURE() << "\"" << query << "\" after " << before.size() << " bytes";
                    return;
                }
            }
        }
    }
}

TEST(VaultSearchComparison, SearchesOverOneSnapshotFromSeveralThreads) {
    RandomVault r(7);
    auto contents = r.vault();
    for (int i = 0; i < 20; ++i) contents.notes.push_back(r.note());
    std::vector<Search> searches;
    std::vector<std::vector<SearchHit>> expected;
    for (int i = 0; i < 12; ++i) {
        searches.push_back(randomSearch(r, contents));
        const auto& s = searches.back();
        expected.push_back(
            referenceSearch(s.query, contents, s.meaning, VaultSearch::defaultMeaningFloor, s.includeSuperseded, now, s.limit));
    }
    // Two threads over the snapshot, two over an index of it that reads each
    // kind of record on a thread of its own.
    const VaultSearchIndex index(std::make_shared<const VaultContents>(contents), 0);
    std::vector<std::vector<std::vector<SearchHit>>> found(4);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < found.size(); ++t)
        threads.emplace_back([&, t] {
            for (const auto& s : searches)
                found[t].push_back(t % 2 ? VaultSearch::run(s.query, index, s.meaning, VaultSearch::defaultMeaningFloor,
                                                            s.includeSuperseded, now, s.limit)
                                         : VaultSearch::run(s.query, contents, s.meaning,
                                                            VaultSearch::defaultMeaningFloor, s.includeSuperseded, now,
                                                            s.limit));
        });
    for (auto& thread : threads) thread.join();
    for (const auto& results : found) EXPECT_EQ(results, expected);
}

}  // namespace
}  // namespace orvel::testing
