#include <gtest/gtest.h>

#include <set>

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>
#include <limits>

#include "OrvelCore/Records/VaultSearch.h"
#include "OrvelCore/Records/SearchText.h"
#include "OrvelCore/Records/VaultSearchIndex.h"
#include "Support/FixedClock.h"
#include "OrvelCore/Support/Text.h"
#include "Support/RecordSamples.h"

namespace orvel {
namespace {

using testing::at;

const Instant now = at("2026-12-16T09:30:00Z");
constexpr double day = 86400;

Note note(std::string id, std::string title, std::string body = "", Instant updated = now) {
    auto n = testing::sampleNote(std::move(title), std::move(body));
    n.id = NoteID(std::move(id));
    n.updatedAt = updated;
    return n;
}

MemoryRecord memory(std::string id, std::string title, std::string value = "", Instant updated = now) {
    auto m = testing::sampleFact(std::move(title), std::move(value));
    m.id = MemoryRecordID(std::move(id));
    m.updatedAt = updated;
    return m;
}

std::vector<SearchHit> search(std::string_view query, const VaultContents& contents,
                              const VaultSearch::Similarities& meaning = {}, bool includeSuperseded = false,
                              std::int64_t limit = VaultSearch::defaultLimit) {
    return VaultSearch::run(query, contents, meaning, VaultSearch::defaultMeaningFloor, includeSuperseded, now, limit);
}

std::vector<std::string> ids(const std::vector<SearchHit>& hits) {
    std::vector<std::string> out;
    for (const auto& h : hits) out.push_back(h.id());
    return out;
}

TEST(VaultSearch, MatchGrades) {
    struct Case {
        const char* needle;
        const char* haystack;
        std::optional<int> grade;
    };
    const std::vector<Case> cases{
        {"board pack", "Board pack", 3},
        {"board", "Board pack", 2},
        {"boa", "Board pack", 1},
        {"oard", "Board pack", 0},
        {"Cafe", "the CAF\u00C9", 2},
        {"ana", "banana ana", 2},  // overlapping occurrences are all looked at
        {"ss", "Stra\u00DFe", 0},   // inside a word, through a character that folds to two
        {"s", "\u00DF", 1},         // the start of a character but not its end
        {"x", "Board", std::nullopt},
        {"", "Board", std::nullopt},
        {"a", "", std::nullopt},
        {"2026", "Q3-2026!", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(VaultSearch::matchGrade(c.needle, c.haystack), c.grade) << c.needle << " in " << c.haystack;
}

TEST(VaultSearch, LiteralScores) {
    struct Case {
        const char* query;
        std::string title;
        std::string body;
        double literal;  // 0: no hit
    };
    const std::vector<Case> cases{
        {"board pack", "Board pack", "", 1.0},
        {"board", "Board pack", "", 0.90},
        {"boa", "Board pack", "", 0.82},
        {"oard", "Board pack", "", 0.72},
        {"pack board", "Board pack", "", 0.62},
        {"alpha omega", "alpha", "omega", 0.32},
        {"alpha omega", "alpha", "delta", 0},
        {"Cafe", "CAF\u00C9", "", 1.0},
        {"cafe", "The Caf\u00E9", "", 0.90},
        {"pack", "Minutes", "pack", 0.56},
        {"pack", "Minutes", "the pack", 0.52},
        {"pack", "Minutes", "the package", 0.47},
        {"pack", "Minutes", "a backpack", 0.42},
        {"pack", "backpack", "pack", 0.72},  // the title's grade wins over a lower body score
        {"board pack", "Board", "board pack", 0.56},
    };
    for (const auto& c : cases) {
        auto hits = search(c.query, {{note("N", c.title, c.body)}, {}, {}, {}, {}});
        if (c.literal == 0) {
            EXPECT_TRUE(hits.empty()) << c.query << " / " << c.title;
            continue;
        }
        ASSERT_EQ(hits.size(), 1u) << c.query << " / " << c.title;
        EXPECT_NEAR(hits[0].score, 0.7 * c.literal + 0.15, 1e-12) << c.query << " / " << c.title;
        EXPECT_TRUE(hits[0].isLiteral);
    }
}

TEST(VaultSearch, UnusableQueriesAndLimits) {
    VaultContents contents{{note("a", "xx yy"), note("b", "xx")}, {}, {}, {}, {}};
    for (const char* query : {"x", "   ", "--", ""}) EXPECT_TRUE(search(query, contents).empty()) << query;
    EXPECT_EQ(search("xx", contents, {}, false, 1).size(), 1u);
    EXPECT_TRUE(search("xx", contents, {}, false, 0).empty());
    EXPECT_TRUE(search("xx", contents, {}, false, -5).empty());
    EXPECT_EQ(search("xx", contents, {}, false, 100).size(), 2u);
}

TEST(VaultSearch, RecencyHalvesEveryNinetyDays) {
    VaultContents contents{{note("old", "Board", "", now - 90 * day), note("older", "Board", "", now - 180 * day),
                            note("ahead", "Board", "", now + 5 * day)},
                           {}, {}, {}, {}};
    auto hits = search("board", contents);
    ASSERT_EQ(ids(hits), (std::vector<std::string>{"note.ahead", "note.old", "note.older"}));
    EXPECT_NEAR(hits[0].score, 0.7 + 0.15, 1e-12);
    EXPECT_NEAR(hits[1].score, 0.7 + 0.075, 1e-12);
    EXPECT_NEAR(hits[2].score, 0.7 + 0.0375, 1e-12);
}

TEST(VaultSearch, MemoryByMeaningAndSupersession) {
    // A weak, old literal hit: inside a word of the body only.
    auto literal = memory("lit", "Notes", "revendors", now - 2000 * day);
    const double literalAlone = 0.7 * 0.42 + 0.15 * std::exp2(-2000.0 / 90);
    auto strong = memory("strong", "Unrelated", "nothing");
    auto atFloor = memory("floor", "Unrelated", "nothing");
    auto below = memory("low", "Unrelated", "nothing");
    auto notANumber = memory("nan", "Unrelated", "nothing");
    VaultContents contents{{}, {literal, strong, atFloor, below, notANumber}, {}, {}, {}};
    VaultSearch::Similarities meaning{{strong.id, 1.0},
                                      {atFloor.id, 0.62},
                                      {below.id, 0.61},
                                      {notANumber.id, std::numeric_limits<double>::quiet_NaN()}};

    auto hits = search("vendor", contents, meaning);
    ASSERT_EQ(ids(hits), (std::vector<std::string>{"memory.lit", "memory.strong", "memory.floor"}));
    EXPECT_TRUE(hits[0].isLiteral);
    EXPECT_NEAR(hits[0].score, literalAlone, 1e-12);
    EXPECT_FALSE(hits[1].isLiteral);
    EXPECT_NEAR(hits[1].score, 0.15 + 0.15 * 1.0, 1e-12);
    EXPECT_GT(hits[1].score, hits[0].score) << "ranked after the literal hit all the same";
    EXPECT_NEAR(hits[2].score, 0.15 + 0.15 * 0.62, 1e-12);

    // A literal hit adds its similarity; one that is not a number adds nothing.
    meaning[literal.id] = 0.4;
    EXPECT_NEAR(search("vendor", contents, meaning)[0].score, literalAlone + 0.15 * 0.4, 1e-12);
    meaning[literal.id] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NEAR(search("vendor", contents, meaning)[0].score, literalAlone, 1e-12);

    // Superseded memory is left out unless asked for, then halved and marked.
    auto old = memory("old", "Vendor");
    old.supersededBy = MemoryRecordID("new");
    VaultContents withOld{{}, {old}, {}, {}, {}};
    EXPECT_TRUE(search("vendor", withOld).empty());
    auto superseded = search("vendor", withOld, {}, true);
    ASSERT_EQ(superseded.size(), 1u);
    EXPECT_TRUE(superseded[0].isSuperseded);
    EXPECT_NEAR(superseded[0].score, (0.7 + 0.15) * 0.5, 1e-12);
    EXPECT_EQ(superseded[0].snippet, "Vendor.");
}

TEST(VaultSearch, JournalEventsAndTasks) {
    OrvelEvent event;
    event.id = OrvelEventID("E");
    event.summary = "Saved a memory";
    event.occurredAt = now - day;
    event.actor = OrvelActor::user();
    event.audit = AuditDetails{};
    event.audit->action = "memory.save";
    event.audit->result = "saved";
    event.audit->toolOrModel = "form";
    event.failure = OrvelFailure{};
    event.failure->summary = "Could not write";
    event.failure->preservedInput = "the vendor text";
    event.subject = OrvelReference::person(PersonID("P"), std::string("Ada"));
    EXPECT_EQ(VaultSearch::searchText(event),
              "memory.save \u00B7 saved \u00B7 form \u00B7 Could not write \u00B7 the vendor text \u00B7 Ada");

    NextAction bare;
    bare.id = TaskID("T");
    bare.title = "Call vendor";
    bare.modifiedAt = now;
    NextAction rich = bare;
    rich.id = TaskID("U");
    rich.title = "Other";
    rich.notes = "about the vendor";
    rich.blockedBy = "Ada";
    rich.tags = {"calls", "q3"};
    EXPECT_EQ(VaultSearch::searchText(bare), "");
    EXPECT_EQ(VaultSearch::searchText(rich), "about the vendor \u00B7 Waiting on Ada \u00B7 calls \u00B7 q3");

    Project project;
    project.id = ProjectID("P");
    project.name = "Vendor review";
    project.sensitivity = Sensitivity::confidential;
    project.modifiedAt = now;

    auto hits = search("vendor", {{}, {}, {event}, {project}, {bare, rich}});
    // The task and the project tie on score and date; the identifier decides.
    ASSERT_EQ(ids(hits), (std::vector<std::string>{"project.P", "task.T", "task.U", "journal.E"}));
    EXPECT_FALSE(hits[1].snippet);  // found by its title, no text to show
    EXPECT_EQ(hits[0].sensitivity, Sensitivity::confidential);
    const auto& journal = hits[3];
    EXPECT_EQ(journal.sensitivity, Sensitivity::restricted);
    EXPECT_EQ(journal.origin, HitOrigin::journal(OrvelActor::user(), event.occurredAt));
    EXPECT_EQ(journal.title, "Saved a memory");
}

TEST(VaultSearch, TiesFallToDateThenIdentifier) {
    VaultContents contents{{note("b", "Board"), note("a", "Board"), note("new", "Board", "", now + 1)},
                           {memory("z", "Board")}, {}, {}, {}};
    EXPECT_EQ(ids(search("board", contents)),
              (std::vector<std::string>{"note.new", "memory.z", "note.a", "note.b"}));
}

TEST(VaultSearch, Snippets) {
    std::string letters;
    for (int i = 0; i < 400; ++i) letters += static_cast<char>('a' + i % 7);  // no word of the queries below
    auto bodyWithMatchAt = [&](std::size_t at) { return letters.substr(0, at) + " zz " + letters.substr(at + 4); };
    auto snippetFor = [&](const std::string& body) {
        auto hits = search("zz", {{note("N", "Title", body)}, {}, {}, {}, {}});
        return hits.at(0).snippet.value_or("<none>");
    };

    const auto early = bodyWithMatchAt(10);
    EXPECT_EQ(snippetFor(early), early.substr(0, 160) + "\u2026");
    const auto late = bodyWithMatchAt(300);  // the match starts at character 301
    EXPECT_EQ(snippetFor(late), "\u2026" + late.substr(248));

    // Runs of white space become one space; short texts come whole.
    EXPECT_EQ(snippetFor("  zz\n\n\t here  "), "zz here");

    // Offsets found in folded text lead back to the original characters:
    // each ß folds to two letters, each accented e keeps one character.
    std::string folding;
    for (int i = 0; i < 100; ++i) folding += "\u00DF";
    for (int i = 0; i < 100; ++i) folding += "e\u0301";
    folding += " zz ";
    for (int i = 0; i < 200; ++i) folding += "x";
    auto characters = text::graphemes(folding);
    ASSERT_EQ(characters.size(), 404u);
    std::string expected = "\u2026";
    for (std::size_t i = 201 - 53; i < 201 - 53 + 160; ++i) expected += characters[i];
    expected += "\u2026";
    EXPECT_EQ(snippetFor(folding), expected);

    // Without the phrase the first token anchors; with neither, the start.
    auto hits = search("qq zz", {{note("N", "qq", late)}, {}, {}, {}, {}});
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].snippet, "\u2026" + late.substr(248));
}

TEST(VaultSearch, OneEnormousCharacterIsTakenInPieces) {
    // A letter under thousands of marks of alternating classes is one
    // character to the rules of character boundaries, which normalising
    // would reorder at a cost that grows with its square. Search takes it a
    // bounded piece at a time: the index is made, and each snippet stays
    // within its 160 characters, over the index and the bare snapshot alike.
    std::string body = "a";
    while (body.size() < 40'000) body += "\u0301\u0316";  // combining classes 230 and 220
    body += " zebracorn";
    const VaultContents contents{{note("N", "Ledger", body)}, {}, {}, {}, {}};
    const VaultSearchIndex index(std::make_shared<const VaultContents>(contents));
    for (const char* query : {"ledger", "zebracorn"}) {
        const auto bare = search(query, contents);
        const auto indexed = VaultSearch::run(query, index, {}, VaultSearch::defaultMeaningFloor, false, now, 60);
        ASSERT_EQ(bare.size(), 1u) << query;
        ASSERT_EQ(indexed, bare) << query;
        const auto& snippet = bare[0].snippet.value_or("");
        EXPECT_LE(snippet.size(), 160u * 4 * 32 + 6) << query;  // 160 pieces of at most 32 scalars, two ellipses
        if (std::string_view(query) == "zebracorn") EXPECT_TRUE(snippet.ends_with(" zebracorn")) << query;
    }
}

TEST(VaultSearch, ALongCharacterHasPlacesToReadFromAllThrough) {
    // A snippet is read from a place a little before its hit. Inside one
    // long character (thousands of joiners, marks or selectors, after a line
    // break, a space or a letter; a long joined emoji; a pictograph under
    // selectors or marks, joined to one after them) there must be such
    // places all through, or every snippet after it is read, split and
    // folded from before the whole run: 0.6 s a query at 10 MB.
    const auto times = [](const char* text, int n) {
        std::string out;
        while (n-- > 0) out += text;
        return out;
    };
    const std::vector<std::pair<const char*, std::string>> shapes{
        {"joiners after a line break", "Minutes\n" + times("\u200D", 20000)},
        {"joiners after a space", "Minutes " + times("\u200D", 20000)},
        {"joiners at the start", times("\u200D", 20000)},
        {"marks after a line break", "Minutes\n" + times("\u0301", 20000)},
        {"marks after an ideographic space", "Minutes\u3000" + times("\u0301", 20000)},
        {"selectors after a tab", "Minutes\t" + times("\uFE0F", 20000)},
        {"joiners after a prepended sign and a line break", "Minutes \u0600\n" + times("\u200D", 20000)},
        {"a letter under marks", "Minutes a" + times("\u0301\u0316", 10000)},
        {"a long joined emoji", "Minutes \U0001F44D" + times("\uFE0F\u200D\U0001F44D", 7000)},
        {"leading jamo", "Minutes " + times("\u1100", 20000)},
        // Read from inside these alone, the last pictograph parts from the
        // joiner: only what the character began with joins them.
        {"a pictograph under selectors, a joiner, a pictograph",
         "Minutes \U0001F44D" + times("\uFE0F", 20000) + "\u200D\U0001F984"},
        {"a pictograph under marks, a joiner, a pictograph",
         "Minutes \U0001F44D" + times("\u0301\uFE0F", 10000) + "\u200D\U0001F984"},
    };
    const SearchText::Needle needle("zebracorn");
    for (const auto& [shape, run] : shapes) {
        const SearchText text(run + " zebracorn");
        const auto hit = text.firstOccurrence(needle);
        ASSERT_TRUE(hit) << shape;
        ASSERT_GT(*hit, 600u) << shape;
        const auto [place, byte] = text.readingPlaceBefore(*hit - 64);
        EXPECT_LE(*hit - 64 - place, 3 * SearchText::charactersPerMark) << shape;
        EXPECT_GT(byte, run.size() / 2) << shape;
    }
}

TEST(VaultSearch, EveryPlaceInsideALongCharacterSplitsAsTheWholeDoes) {
    // Read from a place inside a long character, after the context kept for
    // it, a text splits into the whole's characters from there: a pictograph
    // joined through selectors and marks to one after them stays joined; one
    // they do not join (a joiner, a spacing mark or two joiners among them)
    // stays apart. With more than 16 different marks there is no such place.
    const auto times = [](const std::string& text, int n) {
        std::string out;
        while (n-- > 0) out += text;
        return out;
    };
    std::string manyMarks;
    for (char32_t c = 0x0300; c < 0x0312; ++c) manyMarks += text::toUtf8(c);
    struct Shape {
        const char* name;
        std::string run;
        bool placesWithContext;
    };
    const std::vector<Shape> shapes{
        {"selectors", "\U0001F44D" + times("\uFE0F", 9000) + "\u200D\U0001F984", true},
        {"marks and selectors", "\U0001F44D" + times("\u0301\uFE0F", 4500) + "\u200D\U0001F984\u200D\U0001F44D", true},
        {"two joined emoji under selectors", times("\U0001F44D" + times("\uFE0F", 4500) + "\u200D", 2) + "\U0001F984", true},
        {"a joiner first", "\U0001F44D\u200D" + times("\uFE0F", 3000) + "\u200D\U0001F984", false},
        {"two joiners first", "\U0001F44D\u200D\u200D" + times("\u200D", 3000) + "\U0001F984", false},
        {"a spacing mark first", "\U0001F44D\u0903" + times("\uFE0F", 3000) + "\u200D\U0001F984", false},
        {"many different marks", "\U0001F44D" + times(manyMarks, 200) + "\u200D\U0001F984", false},
    };
    for (const auto& [name, run, placesWithContext] : shapes) {
        const auto body = "Minutes " + run + " zebracorn";
        const SearchText folded(body);
        const auto whole = text::boundedGraphemeStarts(body);
        std::set<std::size_t> tried;
        for (std::size_t k = 0; k < folded.characterCount(); ++k) {
            const auto [place, byte] = folded.readingPlaceBefore(k);
            const auto context = folded.readingContext(k);
            if (context.empty() || !tried.insert(byte).second) continue;
            std::vector<std::uint32_t> expected;
            for (const auto at : whole)
                if (at >= byte) expected.push_back(static_cast<std::uint32_t>(at - byte));
            EXPECT_EQ(text::boundedGraphemeStarts(std::string_view(body).substr(byte), context), expected)
                << name << ", from byte " << byte;
        }
        EXPECT_EQ(!tried.empty(), placesWithContext) << name;
    }
}

TEST(VaultSearch, AQueryAfterALongRunOfJoinersOrMarksReadsNoneOfIt) {
    // A line break, then 600,000 joiners or marks (one long character; the
    // marks fold to nothing), then the hit. A query reads only near its
    // hit: one after the run, and a phrase whose first word comes before it
    // (the run stands between the words once white space is made single
    // spaces, so it is not looked for across it), each cost a small part of
    // what folding the note once does (each read the whole run before:
    // about one and a half times as much).
    // Processor time of this thread, which other work on the machine does
    // not stretch as it does the clock.
    const auto processorTime = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    for (const std::string unit : {"\u200D", "\u0301"}) {
        std::string body = "Minutes of the board meeting\n";
        for (int i = 0; i < 600'000; ++i) body += unit;
        body += " zebracorn";
        const auto contents =
            std::make_shared<const VaultContents>(VaultContents{{note("N", "Ledger", body)}, {}, {}, {}, {}});
        const auto startedIndex = processorTime();
        const VaultSearchIndex index(contents);
        const auto indexing = processorTime() - startedIndex;
        for (const char* query : {"zebracorn", "meeting zebracorn"}) {
            const auto started = processorTime();
            const auto hits = VaultSearch::run(query, index, {}, VaultSearch::defaultMeaningFloor, false, now, 60);
            const auto searching = processorTime() - started;
            ASSERT_EQ(hits.size(), 1u) << query;
            EXPECT_LT(searching, indexing / 5) << query << (unit == "\u0301" ? ", marks" : ", joiners");
            const auto snippet = hits[0].snippet.value_or("");
            if (std::string_view(query) == "zebracorn")
                EXPECT_TRUE(snippet.starts_with("\u2026" + unit) && snippet.ends_with(unit + " zebracorn")) << query;
            else
                EXPECT_TRUE(snippet.starts_with("Minutes of the board meeting " + unit) && snippet.ends_with("\u2026"))
                    << query;
        }
    }
}

TEST(VaultSearch, ASearchStopsInsideALongSnippet) {
    // "board", a line break, a joiner alone, and "pack" after a space: the
    // folded text holds "board", white space, a joiner, white space and
    // "pack" all through, yet with its white space made single spaces the
    // body holds "board pack" nowhere (the joiner takes the first space), so
    // the phrase is looked for through the whole body before the snippet is
    // cut around a word. At 4 MB that read alone takes about 0.4 s in an
    // optimised build, so a search that ends in time was stopped.
    std::string body;
    while (body.size() < 4'000'000) body += "board\n\u200D pack ";
    const VaultSearchIndex index(std::make_shared<const VaultContents>(VaultContents{{note("N", "Ledger", body)}, {}, {}, {}, {}}));
    std::atomic<bool> stopped{false};
    const auto started = std::chrono::steady_clock::now();
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        stopped = true;
    });
    const auto hits =
        VaultSearch::run("board pack", index, {}, VaultSearch::defaultMeaningFloor, false, now, 60, &stopped);
    const auto finished = std::chrono::steady_clock::now();
    stopper.join();
    // Stopped soon after it was told, having found nothing to show.
    EXPECT_LT(finished - started, std::chrono::milliseconds(20 + 150));
    EXPECT_TRUE(hits.empty());
}

TEST(VaultSearch, AStoppedSearchFindsNothing) {
    VaultContents contents;
    for (int i = 0; i < 50; ++i) contents.notes.push_back(note("N" + std::to_string(i), "Board " + std::to_string(i)));
    contents.memory.push_back(memory("M", "Board"));
    // Each kind of record searched in turn, and each on a thread of its own.
    for (std::size_t apartFrom : {std::size_t{1000}, std::size_t{0}}) {
        const VaultSearchIndex index(std::make_shared<const VaultContents>(contents), apartFrom);
        std::atomic<bool> stopped{false};
        auto run = [&] {
            return VaultSearch::run("board", index, {}, VaultSearch::defaultMeaningFloor, false, now, 60, &stopped);
        };
        EXPECT_EQ(run().size(), 51u);
        stopped = true;
        EXPECT_TRUE(run().empty());
    }
}

}  // namespace
}  // namespace orvel
