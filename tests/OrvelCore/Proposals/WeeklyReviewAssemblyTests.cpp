/*
 * Tests how a weekly review is put together from projects, tasks, people, calendar events and the
 * journal. `assemble` works on a week that runs from a local midnight six days back up to the
 * moment of asking, and the functions for coverage, attention, intent and spend are also called
 * directly with such an interval. Projects, events and journal come as optionals: an empty
 * optional means the source could not be read, which is kept distinct from a source that was read
 * and held nothing. The builders at the top give plain records that a test then changes where it
 * matters.
 */
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Proposals/WeeklyReview.h"
#include "OrvelCore/Records/ProjectPortfolio.h"
#include "OrvelCore/Support/Text.h"
#include "Support/FixedClock.h"
#include "Support/PeopleFixtures.h"

namespace orvel::testing {
namespace {

using Review = WeeklyReview;

const Calendar utc("UTC");
// The week that ends on Sunday 2026-12-20 at 18:00 runs from Monday the 14th.
const Instant endingAt = at("2026-12-20T18:00:00Z");
const Instant weekStart = at("2026-12-14T00:00:00Z");
// Built from the two instants above, so it has to stay below them: constants in one file are
// initialised from top to bottom.
const DateInterval week = DateInterval::between(weekStart, endingAt);

NextAction task(std::string title, std::optional<ProjectID> project = std::nullopt) {
    NextAction t;
    t.id = TaskID(title);
    t.title = std::move(title);
    t.project = std::move(project);
    t.office = Office::homeOffice();
    t.createdAt = at("2026-11-01T00:00:00Z");
    return t;
}

NextAction due(std::string title, Instant dueBy) {
    auto t = task(std::move(title));
    t.dueBy = dueBy;
    return t;
}

Project project(std::string name, ProjectStatus status = ProjectStatus::active,
                std::optional<Instant> activity = std::nullopt) {
    Project p;
    p.id = ProjectID(name);
    p.name = std::move(name);
    p.status = status;
    p.office = Office::kivara();
    p.lastMeaningfulActivity = activity;
    return p;
}

CalendarEvent event(const char* from, const char* to, Office office, bool allDay = false) {
    CalendarEvent e;
    e.interval = DateInterval::between(at(from), at(to));
    e.office = std::move(office);
    e.isAllDay = allDay;
    return e;
}

OrvelEvent journalEntry(Instant t, OrvelEventKind kind = OrvelEventKind::userAction,
                        std::optional<ModelCallAccounting> accounting = std::nullopt, bool withAudit = true) {
    OrvelEvent e;
    // Entries share one identifier, yet days and costs are counted from all of them, so the
    // functions tested here don't merge entries by identifier.
    e.id = OrvelEventID("E");
    e.kind = kind;
    e.occurredAt = t;
    // No audit at all and an audit without accounting are two separate shapes; the spend test
    // passes both and expects them to be counted alike.
    if (withAudit) e.audit = AuditDetails{.action = "model.stream", .accounting = accounting};
    return e;
}

PersonStanding waitingStandingFor(std::string name, std::optional<Instant> sentAt) {
    PersonStanding s{PersonDirectory::Entry{fixturePerson("p-" + name, name), {}}, {}, {}, {}};
    // The far future serves as a marker for a person with no waiting message, because an empty
    // `sentAt` already means a message whose time is unknown.
    if (sentAt != Instant::distantFuture())
        s.waitingOnYou.push_back(WaitingMessage{"m-" + name, WaitingMessage::Medium::slack, "#general", std::nullopt,
                                                sentAt, Sensitivity::general});
    return s;
}

Review assembleTasks(const std::vector<NextAction>& actions) {
    return Review::assemble(endingAt, std::vector<Project>{}, actions, {}, std::vector<CalendarEvent>{},
                            std::vector<OrvelEvent>{}, {}, utc);
}

std::vector<std::string> titles(const std::vector<NextAction>& actions) {
    std::vector<std::string> out;
    for (const auto& a : actions) out.push_back(a.title);
    return out;
}

// For deadlines the week includes its start and excludes its end: `weekStart` itself is in, one
// second earlier is older overdue, and a deadline at `endingAt` is in neither group. Kept tasks
// are counted by completion date, so one finished three days late and one without a deadline make
// 2, and last week's is left out.
TEST(WeeklyReviewAssembly, TheWeekAndItsDeadlines) {
    auto done = task("Done, unfiled and undated");
    done.completedAt = at("2026-12-15T10:00:00Z");
    auto doneLate = due("Done but due in the week", at("2026-12-16T00:00:00Z"));
    doneLate.completedAt = at("2026-12-19T00:00:00Z");
    auto doneBefore = task("Done last week");
    doneBefore.completedAt = weekStart - 1;

    auto r = assembleTasks({due("Wed", at("2026-12-16T09:00:00Z")), due("At start", weekStart),
                            due("Just before", weekStart - 1), due("At end", endingAt),
                            due("After end", endingAt + 3600), done, doneLate, doneBefore});
    EXPECT_EQ(r.week, week);
    EXPECT_EQ(r.generatedAt, endingAt);
    EXPECT_EQ(titles(r.unkept), (std::vector<std::string>{"At start", "Wed"}));
    EXPECT_EQ(r.olderOverdue, 1);
    EXPECT_EQ(r.kept, 2);

    // A week ending just after midnight still reaches back six whole days.
    auto early = Review::assemble(at("2026-12-20T00:00:01Z"), std::nullopt, {}, {}, std::nullopt, std::nullopt, {}, utc);
    EXPECT_EQ(early.week.start, weekStart);
    // In New York the week starts at its own midnight.
    auto ny = Review::assemble(endingAt, std::nullopt, {}, {}, std::nullopt, std::nullopt, {},
                               Calendar("America/New_York"));
    EXPECT_EQ(ny.week.start, at("2026-12-14T05:00:00Z"));
}

// The message from 1 December counts although it was sent before the week began. Undated messages
// sort last, and a person with nothing waiting is dropped.
TEST(WeeklyReviewAssembly, PeopleWaitingLongestFirst) {
    auto r = Review::assemble(endingAt, std::nullopt, {},
                              {waitingStandingFor("Not waiting", Instant::distantFuture()), waitingStandingFor("Undated", std::nullopt),
                               waitingStandingFor("Recent", at("2026-12-19T00:00:00Z")),
                               waitingStandingFor("Old", at("2026-12-01T00:00:00Z"))},
                              std::nullopt, std::nullopt, {}, utc);
    std::vector<std::string> names;
    for (const auto& s : r.unanswered) names.push_back(s.person.head.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Old", "Recent", "Undated"}));
}

TEST(WeeklyReviewAssembly, StalledProjectsAreTheStillOnes) {
    EXPECT_TRUE(Review::stalledProjects(std::nullopt, {task("x")}, endingAt).empty());

    // Each open task here gives its project a sign of life: it is deferred, tagged as waiting with
    // case ignored, blocked by somebody, or available now. One such task keeps a project off the
    // list.
    auto deferredTask = task("Later", ProjectID("Deferred work"));
    deferredTask.deferUntil = endingAt + 60;
    auto waitingTask = task("Ask", ProjectID("Waiting work"));
    waitingTask.tags = {"WaItInG"};
    auto blockedTask = task("Blocked", ProjectID("Blocked work"));
    blockedTask.blockedBy = "Ana";
    auto availableTask = task("Go", ProjectID("Moving"));
    // Despite its name this task is completed, so it counts neither as movement nor as open, and
    // its project stays on the list with 0 open actions.
    auto stillOpen = task("Stuck", ProjectID("Only completed"));
    stillOpen.completedAt = endingAt - 60;
    auto defersUntilNow = task("Now", ProjectID("Deferred until now"));
    // The edge of the comparison: a deferral that ends at this very instant must still land in
    // some group, or the project would be taken for a still one.
    defersUntilNow.deferUntil = endingAt;

    const auto yearAgo = endingAt - 365 * 86400.0;
    auto stalled = Review::stalledProjects(
        std::vector<Project>{project("beta"), project("Deferred work"), project("Waiting work"),
                             project("Blocked work"), project("Moving"), project("Alpha", ProjectStatus::blocked),
                             project("Only completed", ProjectStatus::stalled), project("Paused", ProjectStatus::deferred),
                             project("Done", ProjectStatus::complete), project("Dropped", ProjectStatus::abandoned),
                             project("Old", ProjectStatus::active, yearAgo),
                             project("Older", ProjectStatus::active, yearAgo - 86400),
                             project("Deferred until now")},
        {deferredTask, waitingTask, blockedTask, availableTask, stillOpen, defersUntilNow}, endingAt);

    std::vector<std::string> names;
    for (const auto& s : stalled) names.push_back(s.project.name);
    // Deferred, complete and abandoned projects are left out by status; blocked and stalled ones
    // stay. Dated projects come first, the longest still in front, then those without a date by
    // name with case ignored, so `Alpha` precedes `beta`.
    EXPECT_EQ(names, (std::vector<std::string>{"Older", "Old", "Alpha", "beta", "Only completed"}));
    EXPECT_EQ(stalled[4].openActions, 0);
}

// The still projects as the portfolio reads them, project by project.
std::vector<Review::StalledProject> stalledByThePortfolio(const std::vector<Project>& projects,
                                                          const std::vector<NextAction>& actions, Instant now) {
    std::vector<Review::StalledProject> out;
    // The answer is rebuilt from the portfolio's own groups, which makes `ProjectPortfolio` the
    // reference: a change there to what counts as waiting or available must be matched in
    // `stalledProjects`.
    for (const auto& entry : ProjectPortfolio::from(projects, actions, now).entries) {
        const auto status = entry.project.status;
        if (status == ProjectStatus::deferred || status == ProjectStatus::complete ||
            status == ProjectStatus::abandoned)
            continue;
        if (!entry.available(now).empty() || !entry.waiting(now).empty() || !entry.deferred(now).empty()) continue;
        out.push_back(Review::StalledProject{entry.project, static_cast<int>(entry.openCount())});
    }
    // The sort has to be stable: names such as `Alpha` and `alpha` compare equal, and with equal
    // times just the portfolio's order is left to separate them. A plain sort could place them
    // either way and break the comparison without a real difference.
    std::stable_sort(out.begin(), out.end(), [](const Review::StalledProject& a, const Review::StalledProject& b) {
        const auto& x = a.project.lastMeaningfulActivity;
        const auto& y = b.project.lastMeaningfulActivity;
        // Two different times decide at once, a dated project goes before an undated one, and
        // everything else, equal times included, falls through to the name.
        if (x && y && *x != *y) return *x < *y;
        if (x.has_value() != y.has_value()) return x.has_value();
        return text::localizedCaseInsensitiveCompare(a.project.name, b.project.name) < 0;
    });
    return out;
}

TEST(WeeklyReviewAssembly, StalledProjectsFromOneWalkAreThePortfolios) {
    // The fixed seed makes a failing run repeatable, and `round` is printed to find it.
    std::mt19937 random(52);
    const std::vector<std::string> names{"Alpha", "alpha", "Beta", "Ça va", "ca va", "Delta", "Zed"};
    const std::vector<ProjectStatus> statuses{ProjectStatus::active,   ProjectStatus::blocked,  ProjectStatus::stalled,
                                              ProjectStatus::deferred, ProjectStatus::complete, ProjectStatus::abandoned};
    for (int round = 0; round < 20; ++round) {
        std::vector<Project> projects;
        for (int i = 0; i < 40; ++i) {
            std::optional<Instant> activity;
            // About a third of the projects get no time, and the rest share four possible ones, so
            // ties are common.
            if (random() % 3) activity = endingAt - static_cast<double>(random() % 4) * 86400;  // repeated times
            auto p = project(names[random() % names.size()], statuses[random() % statuses.size()], activity);
            // Forty projects draw from 35 identifiers, so in each round at least five repeat one
            // already used.
            p.id = ProjectID("p" + std::to_string(random() % 35));  // some identifiers repeated
            projects.push_back(std::move(p));
        }
        std::vector<NextAction> actions;
        for (int i = 0; i < 30; ++i) {
            auto a = task("a" + std::to_string(i));
            // Numbers 35 to 44 match no project, and about one task in five has no project set.
            if (random() % 5) a.project = ProjectID("p" + std::to_string(random() % 45));  // some of no project here
            switch (random() % 6) {
                case 0: a.completedAt = endingAt - 60; break;
                case 1: a.deferUntil = endingAt + 3600; break;
                case 2: a.deferUntil = endingAt - 3600; break;
                case 3: a.tags = {"Waiting"}; break;
                case 4: a.blockedBy = "Ana"; break;
                default: break;
            }
            actions.push_back(std::move(a));
        }
        EXPECT_EQ(Review::stalledProjects(projects, actions, endingAt),
                  stalledByThePortfolio(projects, actions, endingAt))
            << round;
    }
}

TEST(WeeklyReviewAssembly, CoverageIsMeasuredFromTheJournalAlone) {
    // An unreadable journal and an empty one both give 0 watched days of 7; the last field tells
    // them apart.
    auto unreadable = Review::coverageFrom(std::nullopt, week, utc);
    EXPECT_EQ(unreadable, (Review::Coverage{7, 0, std::nullopt, false}));
    EXPECT_EQ(Review::coverageFrom(std::vector<OrvelEvent>{}, week, utc), (Review::Coverage{7, 0, std::nullopt, true}));

    const auto lastMonth = at("2026-11-20T12:00:00Z");
    std::vector<OrvelEvent> journal;
    for (auto t : {"2026-12-14T00:00:00Z", "2026-12-14T23:59:59Z", "2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z",
                   "2026-12-20T18:00:00Z", "2026-12-20T18:00:01Z"})
        journal.push_back(journalEntry(at(t)));
    journal.push_back(journalEntry(lastMonth));
    // Three days are touched, the 14th, 17th and 20th, and several entries on one day count once.
    // The third field is the earliest entry of the whole journal, so November's shows up there
    // although it lies outside the week.
    EXPECT_EQ(Review::coverageFrom(journal, week, utc), (Review::Coverage{7, 3, lastMonth, true}));
}

TEST(WeeklyReviewAssembly, CoverageCountsLocalDaysAcrossTheEndOfDaylightSaving) {
    // New York, the week ending Sunday 1 November 2026, when clocks went back.
    const Calendar newYork("America/New_York", "en_US");
    const auto end = newYork.date(2026, 11, 1, 15, 0);
    // The interval takes a start and a length. The length is 160 hours, one more than the wall
    // clock suggests, because of the repeated hour.
    const DateInterval localWeek(newYork.date(2026, 10, 26), end - newYork.date(2026, 10, 26));
    std::vector<OrvelEvent> journal;
    for (int day = 26; day <= 31; ++day) {
        journal.push_back(journalEntry(newYork.date(2026, 10, day, 0, 0)));   // the first instant of the day
        journal.push_back(journalEntry(newYork.date(2026, 10, day, 23, 59)));  // and its last minute
    }
    journal.push_back(journalEntry(newYork.date(2026, 11, 1, 1, 30)));  // the hour that happens twice
    EXPECT_EQ(Review::coverageFrom(journal, localWeek, newYork).daysWatched, 7);
    // Five days, each touched only just after its midnight.
    std::vector<OrvelEvent> sparse;
    // The 28th and 1 November have no entry. One minute past midnight has to count for the day
    // just begun.
    for (int day : {26, 27, 29, 30, 31}) sparse.push_back(journalEntry(newYork.date(2026, 10, day, 0, 1)));
    EXPECT_EQ(Review::coverageFrom(sparse, localWeek, newYork).daysWatched, 5);
}

TEST(WeeklyReviewAssembly, AttentionCountsTimedEventsThatTouchTheWeek) {
    EXPECT_EQ(Review::attentionFrom(std::nullopt, {}, week, endingAt), Review::Attention{});

    auto sameOffice = Review::attentionFrom(
        std::vector<CalendarEvent>{event("2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z", Office::homeOffice()),
                                   event("2026-12-15T10:30:00Z", "2026-12-15T11:30:00Z", Office::homeOffice()),
                                   event("2026-12-16T00:00:00Z", "2026-12-17T00:00:00Z", Office::homeOffice(), true)},
        {}, week, endingAt);
    EXPECT_EQ(sameOffice.meetings, 2);
    // The minutes run from 10:00 to 11:30 with the overlap counted once. The all-day event adds
    // neither minutes nor a meeting.
    EXPECT_EQ(sameOffice.committedMinutes, 90);
    EXPECT_EQ(sameOffice.byOffice, (std::vector<Review::OfficeTime>{{Office::homeOffice(), 90, 2}}));
    EXPECT_TRUE(sameOffice.calendarWasReadable);

    auto split = Review::attentionFrom(
        std::vector<CalendarEvent>{event("2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z", Office("zeta")),
                                   event("2026-12-15T10:30:00Z", "2026-12-15T11:30:00Z", Office("alpha")),
                                   // Touches the start: counts whole.
                                   event("2026-12-13T22:00:00Z", "2026-12-14T00:00:00Z", Office("big")),
                                   // Outside the week.
                                   event("2026-12-20T18:00:01Z", "2026-12-20T19:00:00Z", Office("big"))},
        {}, week, endingAt);
    EXPECT_EQ(split.meetings, 3);
    // The total merges overlaps across offices, 120 + 90 = 210, while each office is counted by
    // itself, so the three figures below add up to 240. Offices with more minutes come first and
    // ties go by name.
    EXPECT_EQ(split.committedMinutes, 210);
    EXPECT_EQ(split.byOffice, (std::vector<Review::OfficeTime>{
                                  {Office("big"), 120, 1}, {Office("alpha"), 60, 1}, {Office("zeta"), 60, 1}}));
}

TEST(WeeklyReviewAssembly, StatedIntentIsTheEarliestFocusBlockOfTheWeek) {
    auto focus = [](std::string title, Office office) {
        auto t = task(std::move(title));
        t.tags = {"Focus-Block"};
        t.office = std::move(office);
        return t;
    };
    auto later = focus("Later", Office("acme"));
    later.deferUntil = at("2026-12-16T00:00:00Z");
    auto earlier = focus("Earlier", Office::kivara());
    // With no deferral the due date places the block, here a day before `later`.
    earlier.dueBy = at("2026-12-15T00:00:00Z");
    earlier.completedAt = at("2026-12-15T12:00:00Z");
    // The deferral date outranks the due date: this block is due on the 14th, inside the week, yet
    // its deferral ended a second before the week began, so it is not taken as the intent.
    auto deferredLastWeek = focus("Deferred last week", Office::kivara());
    deferredLastWeek.deferUntil = weekStart - 1;
    deferredLastWeek.dueBy = at("2026-12-14T08:00:00Z");
    auto untagged = task("Untagged");
    untagged.dueBy = weekStart;

    EXPECT_EQ(Review::statedIntent({later, deferredLastWeek, earlier, untagged}, week),
              (Review::Intent{"Earlier", Office::kivara(), true, 0}));
    EXPECT_EQ(Review::statedIntent({deferredLastWeek, untagged}, week), std::nullopt);

    auto attention = Review::attentionFrom(
        std::vector<CalendarEvent>{event("2026-12-15T10:00:00Z", "2026-12-15T11:40:00Z", Office::kivara())},
        {later, earlier}, week, endingAt);
    EXPECT_EQ(attention.intent->minutesInOffice, 100);
    EXPECT_EQ(Review::attentionFrom(std::vector<CalendarEvent>{}, {later}, week, endingAt).intent->minutesInOffice, 0);
    // An unreadable calendar doesn't hide the intent; its minutes stay at 0.
    EXPECT_EQ(Review::attentionFrom(std::nullopt, {later}, week, endingAt).intent,
              (Review::Intent{"Later", Office("acme"), false, 0}));
}

TEST(WeeklyReviewAssembly, SpendCountsTheWeeksModelCalls) {
    EXPECT_EQ(Review::spendFrom(std::nullopt, week), Review::Spend{});
    auto priced = [](std::int64_t cents, bool unknown = false) {
        return ModelCallAccounting{.costMinorUnits = cents, .costIsUnknown = unknown};
    };
    const auto mid = at("2026-12-16T12:00:00Z");
    std::vector<OrvelEvent> journal{
        journalEntry(mid, OrvelEventKind::modelCall, priced(40)),
        journalEntry(mid, OrvelEventKind::modelCall, priced(0)),
        journalEntry(weekStart, OrvelEventKind::modelCall, priced(2)),
        journalEntry(mid, OrvelEventKind::modelCall, priced(900, true)),
        journalEntry(mid, OrvelEventKind::modelCall, std::nullopt),
        journalEntry(mid, OrvelEventKind::modelCall, std::nullopt, false),
        journalEntry(endingAt + 1, OrvelEventKind::modelCall, priced(1000)),
        journalEntry(mid, OrvelEventKind::job, priced(1000)),
    };
    // Three calls have a known price, 40 + 0 + 2 = 42; one has an unknown price, and its 900 is
    // not added; two have no accounting. The call after the week and the `job` entry are not
    // counted.
    EXPECT_EQ(Review::spendFrom(journal, week), (Review::Spend{3, 42, 1, 2, true}));
}

TEST(WeeklyReviewAssembly, SpendSaturatesOnHugeStoredCosts) {
    const auto mid = at("2026-12-16T12:00:00Z");
    const auto most = std::numeric_limits<std::int64_t>::max(), least = std::numeric_limits<std::int64_t>::min();
    auto entries = [&](std::vector<std::int64_t> costs) {
        std::vector<OrvelEvent> journal;
        for (auto cents : costs)
            journal.push_back(journalEntry(mid, OrvelEventKind::modelCall, ModelCallAccounting{.costMinorUnits = cents}));
        return journal;
    };
    struct Case {
        std::vector<std::int64_t> costs;
        std::int64_t total;
    };
    // Overflow of a signed integer is undefined in C++, so the sum stops at the limits. The last
    // two rows must come out exact: reaching the maximum is no overflow, and the minimum plus the
    // maximum is -1.
    for (const auto& c : std::vector<Case>{{{most, 1}, most},
                                           {{least, -1}, least},
                                           {{most - 1, 1}, most},
                                           {{least, most}, -1}})
        EXPECT_EQ(Review::spendFrom(entries(c.costs), week).minorUnits, c.total) << c.costs.size();
}

}  // namespace
}  // namespace orvel::testing
