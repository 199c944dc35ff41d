#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "OrvelIntelligence/Context/SemanticIndex.h"
#include "OrvelUI/Knowledge/SearchModel.h"
#include "OrvelUI/Knowledge/SearchPresenter.h"
#include "OrvelUI/Knowledge/SearchScreenController.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryMemory.h"
#include "Support/InMemoryNotes.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"
#include "Support/RecordSamples.h"
#include "Support/SplitExecutor.h"
#include "Support/TableEmbedding.h"

namespace orvel::testing {
namespace {

const Instant now = *Instant::parseISO8601("2026-12-16T09:00:00Z");

OrvelEvent event(std::string summary, int minutesAgo = 5) {
    return OrvelEvent{.id = OrvelEventID(), .kind = OrvelEventKind::userAction, .summary = std::move(summary),
                      .occurredAt = now - minutesAgo * 60.0};
}

struct SearchFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemoryNotes> notes = std::make_shared<InMemoryNotes>();
    std::shared_ptr<InMemoryMemory> memory = std::make_shared<InMemoryMemory>();
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    SearchModel model{executor};

    void attach(std::shared_ptr<SemanticIndex> index = nullptr) { model.attach(notes, memory, journal, tasks, index); }
    void searchFor(std::string q) {
        model.setQuery(std::move(q));
        model.search(now);
    }
    // Searches and lets the passes land.
    void searched(std::string q) {
        searchFor(std::move(q));
        executor->runAll();
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& h : model.state().hits) out.push_back(h.title);
        return out;
    }
};

TEST_F(SearchFixture, StatesBeforeAndAfterTheVaultIsRead) {
    struct Case {
        const char* query;
        SearchPhase phase;
        std::string reason;
    };
    const std::string closed = "The Vault is not open, so there is nothing to search yet.";
    const std::string notRead = "Orvel has not read the Vault yet. Try again in a moment.";
    for (const auto& c : std::vector<Case>{{" \n ", SearchPhase::idle, ""},
                                           {"a", SearchPhase::tooShort, ""},
                                           {"?!", SearchPhase::tooShort, ""},
                                           {"budget", SearchPhase::unavailable, closed}}) {
        searchFor(c.query);
        EXPECT_EQ(model.state().phase, c.phase) << c.query;
        EXPECT_EQ(model.state().reason, c.reason) << c.query;
    }
    attach();
    EXPECT_TRUE(model.isConnected());
    searchFor("budget");
    EXPECT_EQ(model.state().reason, notRead);

    memory->save(sampleFact("Budget for Q3"));
    model.reload(now);
    executor->runAll();
    EXPECT_EQ(model.state().phase, SearchPhase::unavailable);  // a read alone searches nothing
    model.search(now);
    EXPECT_EQ(model.state().phase, SearchPhase::searching);  // off the screen thread
    executor->runAll();
    EXPECT_EQ(titles(), std::vector<std::string>{"Budget for Q3"});

    attach();  // a Vault attached afresh drops the snapshot, not the coverage
    model.search(now);
    EXPECT_EQ(model.state().reason, notRead);
    EXPECT_TRUE(model.state().coverage);

    model.clear();
    EXPECT_EQ(model.state().query, "");
    EXPECT_EQ(model.state().phase, SearchPhase::idle);
}

TEST_F(SearchFixture, CoverageCountsWhatWasReadAndSaysWhenTheJournalIsCut) {
    std::vector<OrvelEvent> entries;
    for (int i = 0; i < 2500; ++i) entries.push_back(event("Entry " + std::to_string(i), i));
    journal = std::make_shared<InMemoryJournal>(std::move(entries));
    notes->save(sampleNote("Archived plan"));
    notes->archive(notes->notes(false)[0].id, now);
    tasks->save(Project{.name = "Garden"});
    tasks->save(NextAction{.title = "Dig", .completedAt = now});
    attach();
    model.reload(now);
    executor->runAll();
    const auto c = *model.state().coverage;
    EXPECT_EQ(c.notes, 1);
    EXPECT_EQ(c.journal, 2000);
    EXPECT_EQ(c.journalTotal, 2500);
    EXPECT_TRUE(c.isJournalTruncated());
    EXPECT_EQ(c.searchedCount(), 2003);
    EXPECT_EQ(c.readAt, now);
    const auto lines = presentCoverage(c, Calendar("UTC", "en_US"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text,
              "Searched 2003 things as of 9:00\u202FAM: 1 notes, 0 memory records, 2000 journal entries, 1 projects, "
              "1 tasks.");
    EXPECT_EQ(lines[1].text,
              "The journal holds 2500 entries; search reads the most recent 2000. Older entries are in the Vault and "
              "are not covered here.");
    EXPECT_EQ(lines[1].color, PaletteToken::caution);
    EXPECT_EQ(lines[2].text, "Word matching only \u2014 the wording index had nothing to add.");
}

TEST_F(SearchFixture, AFailedReadDropsTheSnapshotAndStaysUntilTheNextSearch) {
    memory->save(sampleFact("Budget"));
    attach();
    model.reload(now);
    executor->runAll();
    searched("budget");
    tasks->failWith("The task store is locked.");
    model.reload(now);
    executor->runAll();
    const auto& s = model.state();
    ASSERT_EQ(s.phase, SearchPhase::failed);
    EXPECT_EQ(s.failure->summary, "Orvel could not read the Vault to search it.");
    EXPECT_EQ(s.failure->detail, "The task store is locked.");
    EXPECT_EQ(s.failure->preservedInput, "budget");
    EXPECT_EQ(s.failure->kind, FailureKind::localService);
    EXPECT_FALSE(s.coverage);
    EXPECT_FALSE(model.hasSnapshot());

    tasks->failWith(std::nullopt);
    model.reload(now);
    executor->runAll();
    EXPECT_EQ(model.state().phase, SearchPhase::failed);
    model.search(now);
    executor->runAll();
    EXPECT_EQ(titles(), std::vector<std::string>{"Budget"});
}

TEST_F(SearchFixture, TheWordingPassRanksMemoryUnlessTheQueryMovedOn) {
    auto budget = sampleFact("Budget", "planning for spring");
    memory->save(budget);
    auto embedding = std::make_shared<TableEmbedding>(std::map<std::string, std::vector<double>>{
        {budget.searchableText(), {1, 0}}, {"money", {1, 0}}, {"moneys", {1, 0}}});
    attach(std::make_shared<SemanticIndex>(embedding));
    model.reload(now);
    executor->runAll();

    searchFor("money");
    ASSERT_TRUE(executor->runNext());
    EXPECT_TRUE(titles().empty());  // the word pass first
    EXPECT_EQ(model.state().phase, SearchPhase::results);
    executor->runAll();
    ASSERT_EQ(titles(), std::vector<std::string>{"Budget"});
    EXPECT_FALSE(model.state().hits[0].isLiteral);
    EXPECT_TRUE(model.state().coverage->usedMeaning);
    EXPECT_EQ(presentHit(model.state().hits[0], now, Calendar("UTC", "en_US")).chips.back().text, "By wording");

    // The owner typed on before the pass came back: its results are dropped.
    searchFor("moneys");
    ASSERT_TRUE(executor->runNext());  // the word pass for "moneys"
    model.setQuery("spring");
    model.search(now);
    ASSERT_TRUE(executor->runNext());  // the wording pass for "moneys"
    EXPECT_EQ(embedding->calls("moneys"), 0);  // stopped before it compared anything
    EXPECT_EQ(model.state().phase, SearchPhase::searching);
    executor->runAll();
    EXPECT_EQ(titles(), std::vector<std::string>{"Budget"});
    EXPECT_TRUE(model.state().hits[0].isLiteral);

    // No vector for the text: the word results stand.
    searched("planning");
    ASSERT_EQ(titles(), std::vector<std::string>{"Budget"});
    EXPECT_TRUE(model.state().hits[0].isLiteral);
}

// Passes that land late, run apart from their continuations: a wording pass
// begun before a Refresh or a failed read never replaces what came after,
// and of two word passes the newer search's stands.
TEST_F(SearchFixture, APassLandingLateNeverReplacesANewerState) {
    auto split = std::make_shared<SplitExecutor>();
    SearchModel late(split);
    auto budget = sampleFact("Budget", "planning for spring");
    memory->save(budget);
    auto embedding = std::make_shared<TableEmbedding>(
        std::map<std::string, std::vector<double>>{{budget.searchableText(), {1, 0}}, {"money", {1, 0}}});
    late.attach(notes, memory, journal, tasks, std::make_shared<SemanticIndex>(embedding));
    late.reload(now);
    split->runAll();
    // The word pass lands; the wording pass reads, and its result is held.
    auto wordPassThenHoldTheWordingPass = [&] {
        late.setQuery("money");
        late.search(now);
        while (late.state().phase == SearchPhase::searching && split->runJob(0)) split->runContinuation(0);
        split->runAllJobs();
    };

    // A Refresh: the record is gone from the Vault by then.
    wordPassThenHoldTheWordingPass();
    memory = std::make_shared<InMemoryMemory>();
    late.attach(notes, memory, journal, tasks, std::make_shared<SemanticIndex>(embedding));
    late.reloadAndSearch(now);
    split->runJobsThenContinuationsNewestFirst();
    EXPECT_EQ(late.state().phase, SearchPhase::results);
    EXPECT_TRUE(late.state().hits.empty());
    EXPECT_FALSE(late.state().coverage->usedMeaning);

    // A failed read.
    memory->save(budget);
    late.reload(now);
    split->runAll();
    wordPassThenHoldTheWordingPass();
    tasks->failWith("The task store is locked.");
    late.reload(now);
    split->runJobsThenContinuationsNewestFirst();
    EXPECT_EQ(late.state().phase, SearchPhase::failed);
    EXPECT_TRUE(late.state().hits.empty());
    tasks->failWith(std::nullopt);

    // Two searches, the older landing last.
    late.reload(now);
    split->runAll();
    late.setQuery("budget");
    late.search(now);
    late.setQuery("xylophone");
    late.search(now);
    split->runJobsThenContinuationsNewestFirst();
    EXPECT_EQ(late.state().phase, SearchPhase::results);
    EXPECT_TRUE(late.state().hits.empty());
}

// A long query is searched within bounds, off the screen thread, and the
// results say what it left out.
TEST_F(SearchFixture, ALongQueryIsBoundedAndSaysWhatItLeftOut) {
    for (int i = 0; i < 1000; ++i) notes->save(sampleNote("Board pack " + std::to_string(i)));
    attach();
    model.reload(now);
    executor->runAll();

    std::string huge;
    while (huge.size() < 1024 * 1024) huge += "board pack word" + std::to_string(huge.size() % 97) + " ";
    // From the end of the pause to the results, the best of three. Unbounded,
    // this took seconds; the release figure (well under 100 ms) is the
    // search benchmark's, and a busy test machine gets a wide margin here.
    auto took = std::chrono::steady_clock::duration::max();
    for (int round = 0; round < 3; ++round) {
        model.setQuery(huge);
        const auto started = std::chrono::steady_clock::now();
        model.search(now);
        executor->runAll();
        took = std::min(took, std::chrono::steady_clock::now() - started);
    }
    EXPECT_LT(took, std::chrono::milliseconds(1000));
    const auto& s = model.state();
    ASSERT_EQ(s.phase, SearchPhase::results);
    EXPECT_GT(s.charactersLeftOut, 1000000u);
    EXPECT_GT(s.wordsLeftOut, 0u);
    const auto shown = presentSearch(s, std::nullopt, now, Calendar("UTC", "en_US"));
    ASSERT_FALSE(shown.coverage.empty());
    EXPECT_EQ(shown.coverage[0].text,
              "Orvel searched only part of what you typed: it left out " + std::to_string(s.wordsLeftOut) +
                  " words after the first 32 different ones and the last " + std::to_string(s.charactersLeftOut) +
                  " characters.");
    EXPECT_EQ(shown.coverage[0].color, PaletteToken::caution);

    searched("board board BOARD pack");  // repeated words count once, and leave nothing out
    EXPECT_EQ(model.state().hits.size(), 60u);
    EXPECT_EQ(model.state().wordsLeftOut, 0u);
    EXPECT_EQ(presentSearch(model.state(), std::nullopt, now, Calendar("UTC", "en_US")).coverage[0].text.rfind(
                  "Searched ", 0),
              0u);
}

TEST_F(SearchFixture, HitsLeadWhereTheirRecordsLive) {
    auto fact = sampleFact("Budget memo");
    memory->save(fact);
    const auto e = event("Budget approved");
    journal->append(e);
    tasks->save(Project{.name = "Budget project"});
    tasks->save(NextAction{.title = "Budget task"});
    notes->save(sampleNote("Budget notes"));
    notes->archive(notes->notes(false)[0].id, now);  // archived notes are read, so they still lead somewhere
    attach();
    model.reload(now);
    executor->runAll();
    searched("budget");
    std::map<SearchKind, OrvelSection> sections;
    for (const auto& hit : model.state().hits) {
        auto where = model.destination(hit);
        ASSERT_TRUE(where) << hit.title;
        sections[hit.kind()] = where->first;
        if (hit.kind() == SearchKind::memory) EXPECT_EQ(where->second, OrvelFocus::memory(fact));
        if (hit.kind() == SearchKind::journal) EXPECT_EQ(where->second, OrvelFocus::journalEvent(e));
    }
    EXPECT_EQ(sections, (std::map<SearchKind, OrvelSection>{{SearchKind::note, OrvelSection::notes},
                                                            {SearchKind::memory, OrvelSection::knowledge},
                                                            {SearchKind::journal, OrvelSection::settings},
                                                            {SearchKind::project, OrvelSection::projects},
                                                            {SearchKind::task, OrvelSection::projects}}));

    // Gone from a later read: the hit leads nowhere, and the screen says why.
    const auto hits = model.state().hits;
    memory = std::make_shared<InMemoryMemory>();
    attach();
    model.reload(now);
    executor->runAll();
    OrvelNavigator navigator(OrvelSection::search);
    auto scheduler = std::make_shared<ManualScheduler>(now);
    SearchScreenController screen(model, navigator, scheduler, scheduler);
    const auto memoryHit = *std::find_if(hits.begin(), hits.end(), [](auto& h) { return h.kind() == SearchKind::memory; });
    screen.choose(memoryHit);
    EXPECT_EQ(screen.state().staleSelection, staleSelectionNote);
    EXPECT_EQ(navigator.section(), OrvelSection::search);
    const auto projectHit = *std::find_if(hits.begin(), hits.end(), [](auto& h) { return h.kind() == SearchKind::project; });
    screen.choose(projectHit);
    EXPECT_FALSE(screen.state().staleSelection);
    EXPECT_EQ(navigator.section(), OrvelSection::projects);
}

// The snapshot is kept while a search screen is open and let go once the
// last one has gone (the next appearance reads it again); a read landing
// after that is not kept, and a new screen made before the old one goes
// keeps what it reads.
TEST_F(SearchFixture, TheSnapshotGoesWithTheLastSearchScreen) {
    memory->save(sampleFact("abc notes"));
    attach();
    OrvelNavigator navigator(OrvelSection::search);
    auto scheduler = std::make_shared<ManualScheduler>(now);
    auto screen = std::make_unique<SearchScreenController>(model, navigator, scheduler, scheduler);
    screen->appear(nullptr);
    executor->runAll();
    ASSERT_TRUE(model.hasSnapshot());

    auto next = std::make_unique<SearchScreenController>(model, navigator, scheduler, scheduler);
    next->appear(nullptr);
    screen.reset();  // the screen left behind goes after the new one is made
    executor->runAll();
    EXPECT_TRUE(model.hasSnapshot());

    next.reset();
    EXPECT_FALSE(model.hasSnapshot());

    screen = std::make_unique<SearchScreenController>(model, navigator, scheduler, scheduler);
    screen->appear(nullptr);
    screen.reset();  // gone before its read landed
    executor->runAll();
    EXPECT_FALSE(model.hasSnapshot());

    screen = std::make_unique<SearchScreenController>(model, navigator, scheduler, scheduler);
    screen->appear(nullptr);
    executor->runAll();
    EXPECT_TRUE(model.hasSnapshot());
    screen->typed("abc");
    scheduler->advance(1);
    executor->runAll();
    EXPECT_EQ(titles(), std::vector<std::string>{"abc notes"});
}

TEST_F(SearchFixture, ABurstOfTypingRunsOneSearchAfterThePause) {
    memory->save(sampleFact("abc notes"));
    attach();
    OrvelNavigator navigator(OrvelSection::search);
    auto scheduler = std::make_shared<ManualScheduler>(now);
    SearchScreenController screen(model, navigator, scheduler, scheduler);
    bool focused = false;
    screen.appear([&] { focused = true; });
    EXPECT_TRUE(focused);  // before the read lands, which may take seconds
    executor->runAll();
    int searches = 0;
    auto watching = model.subscribe([&](const SearchState& s) { searches += s.phase == SearchPhase::results; });
    for (const char* typed : {"a", "ab", "abc"}) {
        screen.typed(typed);
        scheduler->advance(0.1);
    }
    EXPECT_EQ(model.state().phase, SearchPhase::idle);  // the appearance search was cancelled by typing
    scheduler->advance(0.079);
    EXPECT_EQ(searches, 0);
    scheduler->advance(0.002);
    EXPECT_EQ(searches, 0);
    executor->runAll();  // the word pass
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(titles(), std::vector<std::string>{"abc notes"});
    EXPECT_EQ(scheduler->pendingTimers(), 0u);

    screen.clear(nullptr);
    scheduler->advance(0.2);
    EXPECT_EQ(model.state().phase, SearchPhase::idle);
}

// What the owner typed before the screen's read landed is searched when it
// lands: the card saying the Vault has not been read yet does not outlive
// the read.
TEST_F(SearchFixture, WhatWasTypedBeforeTheReadLandedIsSearchedWhenItLands) {
    memory->save(sampleFact("abc notes"));
    attach();
    OrvelNavigator navigator(OrvelSection::search);
    auto scheduler = std::make_shared<ManualScheduler>(now);
    SearchScreenController screen(model, navigator, scheduler, scheduler);
    screen.appear(nullptr);
    screen.typed("abc");
    scheduler->advance(1);  // the pause ends while the read still runs
    EXPECT_EQ(model.state().phase, SearchPhase::unavailable);
    executor->runAll();  // the read lands, then the word pass
    EXPECT_EQ(model.state().phase, SearchPhase::results);
    EXPECT_EQ(titles(), std::vector<std::string>{"abc notes"});

    // A read that lands on an empty field or on results searches nothing more.
    int searches = 0;
    auto watching = model.subscribe([&](const SearchState& s) { searches += s.phase == SearchPhase::searching; });
    screen.refresh();
    executor->runAll();
    EXPECT_EQ(searches, 1);  // the refresh's own search, not a second one
}

TEST(SearchPresenter, RowsCardsAndChips) {
    const Calendar calendar("UTC", "en_US");
    auto prov = Provenance(Provenance::Source::sample(), now, Freshness::sample(), std::nullopt);
    SearchHit restricted{SearchTarget::memory(MemoryRecordID("m")), "Secret", std::string(""), now - 7200.0,
                         HitOrigin::record(prov), Sensitivity::restricted, false, true, 0.7};
    auto row = presentHit(restricted, now, calendar);
    std::vector<std::string> chips;
    for (const auto& c : row.chips) chips.push_back(c.text);
    EXPECT_EQ(chips, (std::vector<std::string>{"On device", "Sample", "Superseded", "By wording"}));
    EXPECT_FALSE(row.snippet);
    EXPECT_EQ(row.freshness, "\u00B7 sample data, not real");
    EXPECT_EQ(row.opensIn, "Opens in Knowledge");
    EXPECT_EQ(row.kind.color, PaletteToken::cool);

    SearchHit journalHit{SearchTarget::journalEvent(OrvelEventID("j")), "Saved", std::nullopt, now,
                         HitOrigin::journal(OrvelActor::user(), now), Sensitivity::restricted, true, false, 1};
    row = presentHit(journalHit, now, calendar);
    EXPECT_EQ(row.freshness, "\u00B7 as of Dec 16, 2026, 9:00\u202FAM");
    EXPECT_EQ(row.source, "You");
    EXPECT_EQ(row.opensIn, "Opens in Settings \u203A Audit trail");

    SearchState empty;
    empty.phase = SearchPhase::results;
    empty.query = "zz";
    empty.coverage = SearchCoverage{.readAt = now};
    auto screen = presentSearch(empty, std::nullopt, now, calendar);
    EXPECT_EQ(screen.card->headline, "Nothing in your Vault matches that.");
    EXPECT_EQ(screen.coverage.size(), 2u);
    EXPECT_TRUE(screen.clearShown);

    SearchState tooShort;
    tooShort.phase = SearchPhase::tooShort;
    screen = presentSearch(tooShort, std::string(staleSelectionNote), now, calendar);
    EXPECT_EQ(screen.card->lines[0].text,
              "Type at least 2 characters. One letter matches most of the Vault, which is the same as matching none "
              "of it.");
    EXPECT_TRUE(screen.coverage.empty());
    EXPECT_TRUE(screen.staleNote);
}

}  // namespace
}  // namespace orvel::testing
