/*
 * Checks the pieces of a search: what a hit points at, how its origin and age are worded, and how
 * typed text becomes a query. A target pairs a kind with an identifier, and an origin is either a
 * record's provenance or a journal actor with a time. A query keeps a tidied phrase and a list of
 * distinct words, and it cuts long input while counting what it dropped.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/SearchHit.h"
#include "OrvelCore/Records/SearchQuery.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

TEST(SearchTarget, KindsAndIdentifiers) {
    EXPECT_EQ(SearchTarget::action(TaskID("T-9")).identifier(), "task.T-9");
    EXPECT_EQ(SearchTarget::action(TaskID("T-9")).kind(), SearchKind::task);
    EXPECT_EQ(SearchTarget::journalEvent(OrvelEventID("E")).kind(), SearchKind::journal);
    EXPECT_EQ(SearchTarget::journalEvent(OrvelEventID("E")).identifier(), "journal.E");
    EXPECT_EQ(SearchTarget::note(NoteID("N")).identifier(), "note.N");
    EXPECT_EQ(SearchTarget::memory(MemoryRecordID("M")).identifier(), "memory.M");
    EXPECT_EQ(SearchTarget::project(ProjectID("P")).identifier(), "project.P");
    // The kind is part of equality, so the same text under two kinds names two different targets.
    EXPECT_NE(SearchTarget::project(ProjectID("X")), SearchTarget::action(TaskID("X")));
    EXPECT_EQ(homeName(SearchKind::journal), "Settings \u203A Audit trail");
}

// A journal origin is described by its actor, a record origin by its source. Known connectors get
// a friendlier name, while the model's identifier is shown as it is.
TEST(HitOrigin, DescribedSourceFreshnessAndSamples) {
    const auto t = at("2026-12-16T09:30:00Z");
    struct Case {
        HitOrigin origin;
        std::string described;
    };
    const std::vector<Case> cases{
        {HitOrigin::record(Provenance(Provenance::Source::derived({}), t, Freshness::live())), "Derived by Orvel"},
        {HitOrigin::record(Provenance(Provenance::Source::connector(ConnectorID("slack")), t, Freshness::live())),
         "Connector \u00B7 Slack"},
        {HitOrigin::record(Provenance(Provenance::Source::connector(ConnectorID("apple.calendar")), t, Freshness::live())),
         "Connector \u00B7 your calendar folders"},
        {HitOrigin::record(Provenance(Provenance::Source::model(ModelProviderID("anthropic.claude")), t, Freshness::live())),
         "Model \u00B7 anthropic.claude"},
        {HitOrigin::record(Provenance(Provenance::Source::human(OrvelActor::delegate("Sam")), t, Freshness::live())),
         "Delegate \u00B7 Sam"},
        {HitOrigin::record(Provenance::sample(t)), "Sample data"},
        {HitOrigin::journal(OrvelActor::system(), t), "Orvel"},
        {HitOrigin::journal(OrvelActor::user(), t), "You"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.origin.describedSource(), c.described);

    EXPECT_TRUE(HitOrigin::record(Provenance::sample(t)).isSample());
    // Only the source decides whether an origin is a sample; a sample freshness on a connector's
    // record does not.
    EXPECT_FALSE(
        HitOrigin::record(Provenance(Provenance::Source::connector(ConnectorID("c")), t, Freshness::sample())).isSample());
    EXPECT_FALSE(HitOrigin::journal(OrvelActor::user(), t).isSample());
    // A journal entry has no freshness of its own, so it is given as of the entry's time.
    EXPECT_EQ(HitOrigin::journal(OrvelActor::user(), t).freshness(), Freshness::asOf(t));
}

// Ages round down and the unit changes at fixed bounds, with months of 30 days and years of 365.
// So 719 days is 23 months, 720 days reaches 24 months and switches to years, where 720 / 365
// gives 1, and 730 gives 2.
TEST(SearchHit, Age) {
    const auto now = at("2026-12-16T09:30:00Z");
    struct Case {
        double secondsAgo;
        const char* expected;
    };
    const double minute = 60, hour = 3600, day = 86400;
    const std::vector<Case> cases{
        {90, "just now"},           {2 * minute, "2 min ago"},        {59 * minute + 59, "59 min ago"},
        {hour, "1h ago"},           {23 * hour + 59 * minute, "23h ago"}, {day, "1d ago"},
        {59 * day, "59d ago"},      {60 * day, "2 months ago"},       {89 * day, "2 months ago"},
        {719 * day, "23 months ago"}, {720 * day, "1 years ago"},     {730 * day, "2 years ago"},
        {-1, "dated ahead"},        {0, "just now"},
    };
    for (const auto& c : cases) {
        // The origin is dated now in every row, so the expected ages can only come from the hit's
        // own time.
        SearchHit hit{SearchTarget::note(NoteID("N")), "t", std::nullopt, now - c.secondsAgo,
                      HitOrigin::journal(OrvelActor::user(), now), Sensitivity::general, true, false, 0};
        EXPECT_EQ(hit.age(now), c.expected) << c.secondsAgo;
    }
}

// Whitespace is trimmed and collapsed in the phrase, and punctuation also splits tokens. Repeats
// are dropped ignoring case and accents, keeping the first spelling. A usable query needs at least
// one token and a phrase of two characters, so "a a" passes with a single one-letter token and
// "--" fails without one.
TEST(SearchQuery, Parsing) {
    struct Case {
        const char* raw;
        std::string phrase;
        std::vector<std::string> tokens;
        bool usable;
    };
    const std::vector<Case> cases{
        {"  Q3   board-pack ", "Q3 board-pack", {"Q3", "board", "pack"}, true},
        {"--", "--", {}, false},
        {"a", "a", {"a"}, false},
        {"xy", "xy", {"xy"}, true},
        {"!!", "!!", {}, false},
        {" \n\t ", "", {}, false},
        {"\u00DCn\u00EFcode fa\u00E7ade", "\u00DCn\u00EFcode fa\u00E7ade", {"\u00DCn\u00EFcode", "fa\u00E7ade"}, true},
        {"e\u0301", "e\u0301", {"e\u0301"}, false},  // one character
        {"a a", "a a", {"a"}, true},                            // a word once
        {"Budget budget B\u00DCDGET", "Budget budget B\u00DCDGET", {"Budget"}, true},  // however it is written
    };
    for (const auto& c : cases) {
        SearchQuery q(c.raw);
        EXPECT_EQ(q.raw, c.raw);
        EXPECT_EQ(q.phrase, c.phrase) << c.raw;
        EXPECT_EQ(q.tokens, c.tokens) << c.raw;
        EXPECT_EQ(q.isUsable(), c.usable) << c.raw;
        EXPECT_FALSE(q.isCut()) << c.raw;
    }
}

// Two separate limits apply, one on distinct words and one on the length in bytes, and each has
// its own count of what was left out.
TEST(SearchQuery, ALongQueryIsCutAndCountsWhatItLeftOut) {
    std::string words;
    // Forty different words, each written twice, in about 300 bytes, so only the word limit is
    // reached.
    for (int i = 0; i < 40; ++i) words += "w" + std::to_string(i) + " w" + std::to_string(i) + " ";
    const SearchQuery many(words);
    EXPECT_EQ(many.tokens.size(), SearchQuery::maximumWords);
    EXPECT_EQ(many.tokens.back(), "w31");
    // Distinct words are counted here: 40 less the 32 kept, w0 to w31. The word count on the next
    // line includes the repeats.
    EXPECT_EQ(many.wordsLeftOut, 8u);
    EXPECT_EQ(many.wordCount, 80u);
    EXPECT_EQ(many.charactersLeftOut, 0u);

    struct Case {
        std::string raw;
        std::size_t phraseBytes;  // of the cut phrase
        std::size_t charactersLeftOut;
    };
    const std::vector<Case> cases{
        // cut before a word the limit would split
        {std::string(2040, 'a') + " abcdefghij", 2040, 10},
        // no space to cut at: at the last whole character (two bytes each)
        {[] {
             std::string s;
             // These 1500 characters take 3000 bytes. The 2048 allowed hold 1024 of them, so 476
             // are left out, counted in characters and not in bytes.
             for (int i = 0; i < 1500; ++i) s += "\u00E9";
             return s;
         }(),
         2048, 476},
        // only spaces past the limit: nothing left out
        {std::string(2048, 'b') + std::string(100, ' '), 2048, 0},
        {std::string(1024 * 1024, 'c'), 2048, 1024 * 1024 - 2048},
    };
    for (const auto& c : cases) {
        const SearchQuery q(c.raw);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(c.raw.rfind(q.raw, 0), 0u);  // the start of what was typed
        // In the first row the limit falls inside the last word, so the cut moves back to the
        // space and leaves 2040 bytes. The ten letters dropped are counted without that space.
        EXPECT_EQ(q.phrase.size(), c.phraseBytes) << c.raw.substr(0, 10);
        EXPECT_EQ(q.charactersLeftOut, c.charactersLeftOut) << c.raw.substr(0, 10);
        // Text lost to the length limit is reported in characters only, even when a whole word
        // goes.
        EXPECT_EQ(q.wordsLeftOut, 0u);
        EXPECT_TRUE(q.isUsable());
    }
}

}  // namespace
}  // namespace orvel
