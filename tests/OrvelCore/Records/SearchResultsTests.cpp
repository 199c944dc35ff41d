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
    EXPECT_NE(SearchTarget::project(ProjectID("X")), SearchTarget::action(TaskID("X")));
    EXPECT_EQ(homeName(SearchKind::journal), "Settings \u203A Audit trail");
}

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
    EXPECT_FALSE(
        HitOrigin::record(Provenance(Provenance::Source::connector(ConnectorID("c")), t, Freshness::sample())).isSample());
    EXPECT_FALSE(HitOrigin::journal(OrvelActor::user(), t).isSample());
    EXPECT_EQ(HitOrigin::journal(OrvelActor::user(), t).freshness(), Freshness::asOf(t));
}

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
        SearchHit hit{SearchTarget::note(NoteID("N")), "t", std::nullopt, now - c.secondsAgo,
                      HitOrigin::journal(OrvelActor::user(), now), Sensitivity::general, true, false, 0};
        EXPECT_EQ(hit.age(now), c.expected) << c.secondsAgo;
    }
}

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
        {"a a", "a a", {"a", "a"}, true},
    };
    for (const auto& c : cases) {
        SearchQuery q(c.raw);
        EXPECT_EQ(q.raw, c.raw);
        EXPECT_EQ(q.phrase, c.phrase) << c.raw;
        EXPECT_EQ(q.tokens, c.tokens) << c.raw;
        EXPECT_EQ(q.isUsable(), c.usable) << c.raw;
    }
}

}  // namespace
}  // namespace orvel
