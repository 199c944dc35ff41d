/*
 * Follows the brief for the next day from its sources to the screen. The builder tests run a build
 * directly and check which day is asked for, what falls inside it, in what order, and how a
 * failing source is told. The model test queues builds on a ManualExecutor and finishes them out
 * of order to show which one is kept. The presenter tests use briefs made by hand, so the figures
 * can be tried right at their thresholds.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Reviews/TomorrowModel.h"
#include "OrvelUI/Reviews/TomorrowPresenter.h"
#include "Support/FakeCalendarReading.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// A zone with daylight saving, needed to get a day that is not 24 hours long.
const Calendar newYork("America/New_York", "en_US");

// The title also makes the id, so Noon becomes t-Noon; two actions in one store need different
// titles to stay apart.
NextAction dueAction(const std::string& title, std::optional<Instant> when) {
    return NextAction{.id = TaskID("t-" + title), .title = title, .dueBy = when};
}

TEST(TomorrowBuilderTest, TomorrowIsOneCalendarDayAcrossADaylightSavingChange) {
    auto calendar = std::make_shared<FakeCalendarReading>();
    // Asked without an availability check: the source's health says why
    // nothing came.
    calendar->available = CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar);
    calendar->failure = "Calendar access is off.";
    calendar->reported = SourceHealth{.sourceName = "Calendar", .freshness = Freshness::unavailable("Access is off.")};
    const TomorrowBuilder builder{.calendar = calendar, .tasks = nullptr, .cal = newYork};
    // 20:00 in New York is already midnight UTC on 1 November, so a builder that took the day from
    // UTC would ask for the 2nd.
    const auto brief = builder.build(newYork.date(2026, 10, 31, 20, 0));  // clocks go back overnight
    ASSERT_EQ(calendar->asked.size(), 1u);
    EXPECT_EQ(calendar->asked[0].first, newYork.date(2026, 11, 1));
    // The day runs from 04:00 UTC on the 1st to 05:00 UTC on the 2nd. Adding a flat 24 hours to
    // its start would end it at 23:00 local time and lose the last hour.
    EXPECT_EQ(calendar->asked[0].second - calendar->asked[0].first, 25 * 3600.0);
    EXPECT_EQ(brief.date, newYork.date(2026, 11, 1));
    EXPECT_TRUE(brief.commitments.empty());
    // With no task store there is no Tasks entry; the only one is the calendar's.
    ASSERT_EQ(brief.sourceHealth.size(), 1u);
    EXPECT_FALSE(brief.sourceHealth[0].isHealthy());
}

TEST(TomorrowBuilderTest, OnlyWhatFallsDueTomorrowIsListedInDueOrder) {
    const Calendar utc("UTC", "en_US");
    auto calendar = std::make_shared<FakeCalendarReading>();
    const auto now = at("2026-12-16T18:00:00Z");
    // The flight begins today at 23:00 and ends at 03:00 tomorrow, so it belongs to tomorrow by
    // overlap and comes first by its start. Board and Standup both start at 10:00 and are expected
    // in the order held.
    calendar->held = {sampleEvent("Board", at("2026-12-17T10:00:00Z"), 3600),
                      sampleEvent("Late flight", at("2026-12-16T23:00:00Z"), 4 * 3600),
                      sampleEvent("Standup", at("2026-12-17T10:00:00Z"), 900)};
    // The day includes its first midnight and excludes the next, so Midnight is in and Day after
    // is out. Noon and Also noon tie and keep their order here.
    auto tasks = std::make_shared<InMemoryTasks>(
        std::vector<Project>{},
        std::vector<NextAction>{dueAction("Today", at("2026-12-16T12:00:00Z")), dueAction("Noon", at("2026-12-17T12:00:00Z")),
                                dueAction("Midnight", at("2026-12-17T00:00:00Z")), dueAction("Also noon", at("2026-12-17T12:00:00Z")),
                                dueAction("Day after", at("2026-12-18T00:00:00Z")), dueAction("Undated", std::nullopt)});
    TomorrowBuilder builder{.calendar = calendar, .tasks = nullptr, .cal = utc};
    EXPECT_EQ(builder.build(now).sourceHealth.size(), 1u);
    builder.attach(tasks);
    const auto brief = builder.build(now);
    EXPECT_EQ(brief.dueTomorrow, (std::vector<std::string>{"Midnight", "Noon", "Also noon"}));
    std::vector<std::string> order;
    for (const auto& c : brief.commitments) order.push_back(c.title);
    EXPECT_EQ(order, (std::vector<std::string>{"Late flight", "Board", "Standup"}));
    ASSERT_EQ(brief.sourceHealth.size(), 2u);
    EXPECT_EQ(brief.sourceHealth[1].sourceName, "Tasks");
    EXPECT_TRUE(brief.sourceHealth[1].isHealthy());

    // The builder shares this store, so the failure shows at the next build. It costs only the due
    // list: the calendar's three commitments stay.
    tasks->failWith("The task table is locked.");
    const auto failed = builder.build(now);
    EXPECT_EQ(failed.commitments.size(), 3u);
    EXPECT_TRUE(failed.dueTomorrow.empty());
    ASSERT_TRUE(failed.sourceHealth[1].activeFailure);
    EXPECT_EQ(failed.sourceHealth[1].activeFailure->summary, "Orvel could not read what is due tomorrow.");
    EXPECT_EQ(*failed.sourceHealth[1].freshness.reason(), "The task table is locked.");
}

TEST(TomorrowModelTest, LoadsOnceAndTheNewestBuildWins) {
    auto clock = std::make_shared<FixedClock>(at("2026-12-16T18:00:00Z"));
    auto executor = std::make_shared<ManualExecutor>();
    auto calendar = std::make_shared<FakeCalendarReading>();
    auto tasks = std::make_shared<InMemoryTasks>(std::vector<Project>{},
                                                 std::vector<NextAction>{dueAction("Send the deck", at("2026-12-17T09:00:00Z"))});
    // Starts without tasks, so the first build can find nothing due. That is what tells its result
    // from the second one's.
    TomorrowModel model(TomorrowBuilder{.calendar = calendar, .tasks = nullptr, .cal = Calendar("UTC", "en_US")},
                        executor, clock);
    model.loadIfNeeded();
    model.reload(clock->now());  // ignored while one runs
    EXPECT_EQ(executor->pending(), 1u);
    // Unlike a reload, this queues a build even while one runs, because the running one began
    // without these tasks.
    model.attach(tasks);  // the Vault opens meanwhile
    EXPECT_EQ(executor->pending(), 2u);
    // Finishes the second build before the first. Were the older result then accepted, the due
    // list would go back to empty.
    executor->runNewest();
    EXPECT_EQ(model.state().brief.dueTomorrow, std::vector<std::string>{"Send the deck"});
    executor->runAll();  // the first build answers late and is dropped
    EXPECT_EQ(model.state().brief.dueTomorrow, std::vector<std::string>{"Send the deck"});
    EXPECT_FALSE(model.state().isLoading);
    model.loadIfNeeded();  // a brief with source health is not rebuilt
    EXPECT_EQ(executor->pending(), 0u);
}

TEST(TomorrowPresenterTest, FiguresToneAndMuteByTheirThresholds) {
    const Calendar utc("UTC", "en_US");
    // The id doubles as the title, and the length is given in minutes: 45 from 09:30 ends at
    // 10:15.
    auto commitment = [](const std::string& id, const char* start, int minutes, bool allDay = false) {
        return TomorrowBrief::Commitment{id, id, at(start), at(start) + minutes * 60.0, allDay, Office::chiefOfStaff(),
                                         Sensitivity::general};
    };
    auto live = SourceHealth{.sourceName = "Calendar", .freshness = Freshness::live()};
    // The three lists run side by side, one entry per figure: number of commitments, time booked,
    // longest gap and first start. Each needs four entries, as the loop reads indexes 0 to 3.
    struct Case {
        std::vector<TomorrowBrief::Commitment> commitments;
        std::vector<std::string> values;
        std::vector<PaletteToken> tones;
        std::vector<bool> muted;
    };
    // Booked time turns to caution at 360 minutes, while 359 stays gold. A gap from 9:00 to 10:29
    // is 89 minutes and muted; one to 10:30 is 90 and not. All-day commitments count in the first
    // figure only and leave the other three as muted dashes. The times have a narrow no-break
    // space before AM, which an ordinary space would not match.
    const std::vector<Case> cases{
        {{commitment("a", "2026-12-17T09:30:00Z", 45)},
         {"1", "45m", "—", "9:30\u202FAM"},
         {PaletteToken::goldBright, PaletteToken::goldBright, PaletteToken::vital, PaletteToken::goldBright},
         {false, false, true, false}},
        {{commitment("a", "2026-12-17T08:00:00Z", 360)}, {"1", "6h", "—", "8:00\u202FAM"},
         {PaletteToken::goldBright, PaletteToken::caution, PaletteToken::vital, PaletteToken::goldBright},
         {false, false, true, false}},
        {{commitment("a", "2026-12-17T08:00:00Z", 359)}, {"1", "5h 59m", "—", "8:00\u202FAM"},
         {PaletteToken::goldBright, PaletteToken::goldBright, PaletteToken::vital, PaletteToken::goldBright},
         {false, false, true, false}},
        {{commitment("a", "2026-12-17T08:00:00Z", 60), commitment("b", "2026-12-17T10:29:00Z", 30)},
         {"2", "1h 30m", "1h 29m", "8:00\u202FAM"},
         {PaletteToken::goldBright, PaletteToken::goldBright, PaletteToken::vital, PaletteToken::goldBright},
         {false, false, true, false}},
        {{commitment("a", "2026-12-17T08:00:00Z", 60), commitment("b", "2026-12-17T10:30:00Z", 30)},
         {"2", "1h 30m", "1h 30m", "8:00\u202FAM"},
         {PaletteToken::goldBright, PaletteToken::goldBright, PaletteToken::vital, PaletteToken::goldBright},
         {false, false, false, false}},
        {{commitment("a", "2026-12-17T00:00:00Z", 1440, true), commitment("b", "2026-12-17T00:00:00Z", 1440, true)},
         {"2", "—", "—", "—"},
         {PaletteToken::goldBright, PaletteToken::goldBright, PaletteToken::vital, PaletteToken::goldBright},
         {false, true, true, true}},
    };
    for (const auto& c : cases) {
        const TomorrowBrief brief{.date = at("2026-12-17T00:00:00Z"), .commitments = c.commitments, .sourceHealth = {live}};
        const auto shown = presentTomorrow(brief, OfficeDirectory::builtInsOnly(), utc);
        // Stops here on a wrong count, since the loop below would read past the end.
        ASSERT_EQ(shown.figures.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(shown.figures[i].value, c.values[i]) << i;
            EXPECT_EQ(shown.figures[i].tone, c.tones[i]) << i;
            EXPECT_EQ(shown.figures[i].isMuted, c.muted[i]) << i;
        }
        // The last row has no rule beneath it. Each case needs at least one commitment for there
        // to be a last row.
        EXPECT_FALSE(shown.rows.back().ruleAfter);
    }
    // All-day rows carry no minutes line; a zero-length one reads 0 min.
    const TomorrowBrief mixed{.date = at("2026-12-17T00:00:00Z"),
                              .commitments = {commitment("a", "2026-12-17T00:00:00Z", 1440, true),
                                              commitment("b", "2026-12-17T09:00:00Z", 0)},
                              .dueTomorrow = {"Same", "Same"},
                              .sourceHealth = {live, SourceHealth{.sourceName = "Tasks",
                                                                  .freshness = Freshness::unavailable("gone")}}};
    const auto shown = presentTomorrow(mixed, OfficeDirectory::builtInsOnly(), utc);
    EXPECT_EQ(shown.rows[0].time, "All day");
    EXPECT_FALSE(shown.rows[0].detail);
    // The office name is looked up rather than written out, so the check holds whatever the
    // directory calls it.
    EXPECT_EQ(shown.rows[1].detail, "0 min · " + OfficeDirectory::builtInsOnly().name(Office::chiefOfStaff()));
    EXPECT_EQ(shown.figures[0].label, "Commitments");
    // Two tasks with the same title are both listed.
    EXPECT_EQ(shown.due.size(), 2u);
    // The live calendar adds no line; only the source that could not be read does.
    EXPECT_EQ(shown.incomplete, std::vector<std::string>{"Tasks: gone"});
    EXPECT_EQ(shown.eyebrow, "Thursday, December 17");
}

TEST(TomorrowPresenterTest, TheEyebrowWritesTheDateInTheLocalesOwnOrder) {
    // Midnight UTC is still the 16th in New York, so the calendars below must stay in UTC for the
    // 17th to show.
    const TomorrowBrief brief{.date = at("2026-12-17T00:00:00Z")};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"en_US", "Thursday, December 17"}, {"en_GB", "Thursday, 17 December"}, {"de_DE", "Donnerstag, 17. Dezember"}};
    for (const auto& [locale, eyebrow] : cases)
        EXPECT_EQ(presentTomorrow(brief, OfficeDirectory::builtInsOnly(), Calendar("UTC", locale)).eyebrow, eyebrow)
            << locale;
}

}  // namespace
}  // namespace orvel::testing
