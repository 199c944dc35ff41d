#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Reviews/WeeklyReviewModel.h"
#include "OrvelUI/Reviews/WeeklyReviewPresenter.h"
#include "Support/FakeCalendarReading.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemoryPeople.h"
#include "Support/InMemoryProposals.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// Projects read; actions fail.
class ActionsFail final : public TaskRepository {
public:
    std::vector<Project> projects(bool) const override { return {Project{.id = ProjectID("p1"), .name = "Roof"}}; }
    std::optional<Project> project(const ProjectID&) const override { return std::nullopt; }
    std::vector<NextAction> actions(bool) const override { throw OrvelError("The task table is locked."); }
    std::optional<NextAction> action(const TaskID&) const override { return std::nullopt; }
    void save(const Project&) override {}
    void save(const NextAction&) override {}
    void save(const std::vector<Project>&, const std::vector<NextAction>&) override {}
    std::optional<NextAction> updateAction(const TaskID&, const std::function<void(NextAction&)>&) override {
        return std::nullopt;
    }
    void deleteAction(const TaskID&) override {}
};

class JournalFails final : public InMemoryJournal {
public:
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>&, const std::optional<Office>&,
                                   std::optional<Instant>, std::int64_t) override {
        throw OrvelError("disk I/O error");
    }
    using InMemoryJournal::events;
};

const Calendar weeklyUtc("UTC", "en_US");

std::vector<std::string> healthNames(const WeeklyReview& r) {
    std::vector<std::string> names;
    for (const auto& h : r.sourceHealth) names.push_back(h.sourceName);
    return names;
}

TEST(WeeklyReviewBuilderTest, AbsentSourcesAreAbsentAndFailingOnesAreSaidApart) {
    const auto now = at("2026-12-13T15:00:00Z");  // a Sunday
    const auto bare = WeeklyReviewBuilder{.cal = weeklyUtc}.build(now);
    EXPECT_TRUE(bare.sourceHealth.empty());
    EXPECT_FALSE(bare.coverage.journalWasReadable);
    EXPECT_FALSE(bare.attention.calendarWasReadable);
    EXPECT_FALSE(bare.headline().has_value());

    int waitingCalls = 0;
    auto calendar = std::make_shared<FakeCalendarReading>();
    auto people = std::make_shared<InMemoryPeople>();
    people->failWith("The people table is locked.");
    WeeklyReviewBuilder failing{.calendar = calendar, .cal = weeklyUtc};
    failing.attach(std::make_shared<ActionsFail>(), people, std::make_shared<JournalFails>(), [&](Instant) {
        ++waitingCalls;
        return std::vector<PersonStanding::WaitingPair>{};
    });
    const auto review = failing.build(now);
    EXPECT_EQ(healthNames(review), (std::vector<std::string>{"Tasks", "Calendar", "Journal", "People"}));
    EXPECT_EQ(*review.sourceHealth[0].freshness.reason(), "The task table is locked.");
    EXPECT_EQ(*review.sourceHealth[2].freshness.reason(), "The journal could not be read.");
    EXPECT_EQ(*review.sourceHealth[3].freshness.reason(), "The people table is locked.");
    EXPECT_EQ(waitingCalls, 0);
    EXPECT_FALSE(review.coverage.journalWasReadable);
    // The projects read before the failing action read are passed on.
    EXPECT_EQ(review.stalled.size(), 1u);

    // An empty journal is read and live, unlike a failing one.
    WeeklyReviewBuilder empty{.cal = weeklyUtc};
    empty.attach(std::make_shared<InMemoryTasks>(), std::make_shared<InMemoryPeople>(),
                 std::make_shared<InMemoryJournal>(), [&](Instant) {
                     ++waitingCalls;
                     return std::vector<PersonStanding::WaitingPair>{};
                 });
    const auto read = empty.build(now);
    EXPECT_TRUE(read.coverage.journalWasReadable);
    EXPECT_TRUE(read.sourceHealth[1].isHealthy());
    EXPECT_EQ(waitingCalls, 1);
}

TEST(WeeklyReviewBuilderTest, ACalendarThatNeedsPermissionIsNotAskedAndTheWeekIsSevenCalendarDays) {
    auto calendar = std::make_shared<FakeCalendarReading>();
    calendar->available = CapabilityAvailability::needsPermission(PermissionDenial::Capability::calendar);
    WeeklyReviewBuilder builder{.calendar = calendar, .cal = weeklyUtc};
    const auto review = builder.build(at("2026-12-13T15:00:00Z"));
    EXPECT_TRUE(calendar->asked.empty());
    EXPECT_FALSE(review.attention.calendarWasReadable);
    EXPECT_EQ(healthNames(review), std::vector<std::string>{"Calendar"});

    // Across the end of daylight saving: Monday midnight, not 168 hours back.
    const Calendar newYork("America/New_York", "en_US");
    calendar->available = CapabilityAvailability::available();
    WeeklyReviewBuilder local{.calendar = calendar, .cal = newYork};
    const auto now = newYork.date(2026, 11, 1, 15, 0);  // Sunday, clocks went back at 02:00
    local.build(now);
    ASSERT_EQ(calendar->asked.size(), 1u);
    EXPECT_EQ(calendar->asked[0].first, newYork.date(2026, 10, 26));
    EXPECT_EQ(calendar->asked[0].second, now);
    EXPECT_EQ(now - calendar->asked[0].first, (6 * 24 + 16) * 3600.0);
}

struct WeeklyModelFixture : ::testing::Test {
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T17:00:00Z"));
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<InMemoryTasks> tasks = std::make_shared<InMemoryTasks>();
    std::shared_ptr<InMemoryJournal> journal = std::make_shared<InMemoryJournal>();
    std::shared_ptr<InMemoryProposals> proposals = std::make_shared<InMemoryProposals>();
    std::vector<OrvelEvent> recorded;

    std::unique_ptr<WeeklyReviewModel> make() {
        return std::make_unique<WeeklyReviewModel>(WeeklyReviewModel::Wiring{
            .builder = WeeklyReviewBuilder{.cal = weeklyUtc},
            .recordEvent = [this](const OrvelEvent& e) { recorded.push_back(e); },
            .executor = executor,
            .clock = clock});
    }
    void attach(WeeklyReviewModel& m) {
        m.attach(tasks, std::make_shared<InMemoryPeople>(), journal, proposals,
                 [](Instant) { return std::vector<PersonStanding::WaitingPair>{}; });
    }
    // A stalled project: nothing on it at all.
    void seedStalled() {
        tasks->save(Project{.id = ProjectID("p1"), .name = "Roof", .lastMeaningfulActivity = at("2026-11-20T10:00:00Z")});
    }
};

TEST_F(WeeklyModelFixture, EachReviewIsJournaledWithTheDaysWatched) {
    for (const auto* day : {"2026-12-11T09:00:00Z", "2026-12-13T09:00:00Z", "2026-12-14T09:00:00Z",
                            "2026-12-15T09:00:00Z", "2026-12-16T09:00:00Z"})
        journal->append(OrvelEvent{.id = OrvelEventID(day), .summary = "ran", .occurredAt = at(day)});
    auto model = make();
    attach(*model);
    EXPECT_FALSE(model->state().isLoading);  // attaching builds nothing
    model->loadIfNeeded();
    EXPECT_TRUE(model->state().isLoading);
    model->reload(clock->now());  // ignored while one runs
    EXPECT_EQ(executor->pending(), 1u);
    executor->runAll();
    EXPECT_FALSE(model->state().isLoading);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].audit->action, "review.weekly");
    EXPECT_EQ(recorded[0].audit->result, "5/7");
    EXPECT_EQ(recorded[0].kind, OrvelEventKind::system);
    EXPECT_EQ(recorded[0].summary,
              "Weekly review assembled for the 7 days to Dec 16, 2026: 0 stalled, 0 unkept, 0 finished, 0 still "
              "waiting. Orvel was running on 5 of 7 days.");
    // Once the review has source health, coming back builds nothing.
    model->loadIfNeeded();
    EXPECT_EQ(executor->pending(), 0u);
}

// While the first review is built nothing has been read: the page says it
// is reading rather than that every source failed. A later build keeps the
// review on show.
TEST_F(WeeklyModelFixture, TheFirstBuildShowsReadingNotFailedSources) {
    seedStalled();
    auto model = make();
    attach(*model);
    model->loadIfNeeded();
    auto page = presentWeeklyReview(model->state(), OfficeDirectory::builtInsOnly(), weeklyUtc, *clock);
    EXPECT_EQ(page.reading, "Reading\u2026");
    EXPECT_FALSE(page.stalledEmpty);
    EXPECT_TRUE(page.incomplete.empty());
    executor->runAll();
    page = presentWeeklyReview(model->state(), OfficeDirectory::builtInsOnly(), weeklyUtc, *clock);
    EXPECT_FALSE(page.reading);
    ASSERT_EQ(page.stalled.size(), 1u);
    model->reload(clock->now());
    EXPECT_TRUE(model->state().isLoading);
    page = presentWeeklyReview(model->state(), OfficeDirectory::builtInsOnly(), weeklyUtc, *clock);
    EXPECT_FALSE(page.reading);
    EXPECT_EQ(page.stalled.size(), 1u);
}

// The week shown while the app starts is built before the Vault opens,
// from no sources; once the Vault opens it is built again from it, rather
// than saying all day that nothing could be read.
TEST_F(WeeklyModelFixture, AWeekBuiltBeforeTheVaultOpenedIsBuiltAgainWhenItOpens) {
    seedStalled();
    auto model = make();
    model->loadIfNeeded();
    executor->runAll();
    EXPECT_FALSE(model->state().review.coverage.journalWasReadable);
    attach(*model);
    EXPECT_TRUE(model->state().isLoading);
    executor->runAll();
    EXPECT_TRUE(model->state().review.coverage.journalWasReadable);
    EXPECT_EQ(model->state().review.stalled.size(), 1u);
}

TEST_F(WeeklyModelFixture, TheNewestBuildWinsWhenTheSourcesChangeMidway) {
    seedStalled();
    auto model = make();
    model->loadIfNeeded();  // before the Vault: no sources
    attach(*model);         // the Vault opens while it runs
    EXPECT_EQ(executor->pending(), 2u);
    executor->runNewest();
    EXPECT_EQ(model->state().review.stalled.size(), 1u);
    executor->runAll();  // the older build answers late, and is dropped
    EXPECT_EQ(model->state().review.stalled.size(), 1u);
    EXPECT_FALSE(model->state().isLoading);
    EXPECT_EQ(recorded.size(), 1u);
}

// A landing is one change of state: the review and the end of the reading
// arrive together, so a screen puts the week in once.
TEST_F(WeeklyModelFixture, ALandingIsOneChangeOfState) {
    seedStalled();
    auto model = make();
    attach(*model);
    model->loadIfNeeded();
    int heard = 0;
    auto subscription = model->subscribe([&](const WeeklyReviewState&) { ++heard; });
    executor->runAll();
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(model->state().isLoading);
    EXPECT_EQ(model->state().review.stalled.size(), 1u);
}

// With the offices to name, each landing brings its page, presented where
// the review was built and compared there with the page before it.
TEST_F(WeeklyModelFixture, EachReviewLandsWithItsPageComparedWithTheOneBefore) {
    seedStalled();
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.cal = weeklyUtc},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = clock,
                             .offices = [] { return OfficeDirectory::builtInsOnly(); }});
    attach(model);
    model.loadIfNeeded();
    executor->runAll();
    const auto first = model.state().page;
    ASSERT_TRUE(first);
    const auto whole = presentWeeklyReview(model.state(), OfficeDirectory::builtInsOnly(), weeklyUtc, *clock);
    auto laid = presentWeeklyReview(model.state(), first->screen);
    laid.stalled = first->stalled;
    laid.unkept = first->unkept;
    EXPECT_EQ(laid, whole);
    EXPECT_TRUE(first->screen.stalled.empty());

    model.reload(clock->now());
    executor->runAll();
    auto page = model.state().page;
    EXPECT_EQ(page->since.lock(), first);
    EXPECT_TRUE(page->stalledAsSince);
    EXPECT_TRUE(page->unkeptAsSince);

    tasks->save(NextAction{.id = TaskID("a1"), .title = "File it", .dueBy = at("2026-12-15T12:00:00Z")});
    model.reload(clock->now());
    executor->runAll();
    page = model.state().page;
    EXPECT_TRUE(page->stalledAsSince);
    EXPECT_FALSE(page->unkeptAsSince);
    EXPECT_EQ(page->unkept.size(), 1u);
}

// A renamed office is named again where the page is made, not on the
// screen thread: the page lands as one change, the same as presenting the
// review with the new names, and compared with the page it replaces.
TEST_F(WeeklyModelFixture, ARenamedOfficeIsNamedAgainOffTheScreenThread) {
    tasks->save(Project{.id = ProjectID("p1"), .name = "Roof", .office = Office("acme"),
                        .lastMeaningfulActivity = at("2026-11-20T10:00:00Z")});
    tasks->save(NextAction{.id = TaskID("a1"), .title = "File it", .dueBy = at("2026-12-15T12:00:00Z")});
    OfficeDirectory directory({Company{Office("acme"), "Acme", "", "", Sensitivity::general, std::nullopt, false}},
                              {}, {});
    WeeklyReviewModel model({.builder = WeeklyReviewBuilder{.cal = weeklyUtc},
                             .recordEvent = [](const OrvelEvent&) {},
                             .executor = executor,
                             .clock = clock,
                             .offices = [&] { return directory; }});
    attach(model);
    model.loadIfNeeded();
    executor->runAll();
    const auto first = model.state().page;
    ASSERT_TRUE(first);
    const auto presented = [&] { return presentWeeklyPage(model.state().review, directory, weeklyUtc, *clock, nullptr); };
    const auto expectNamedAsNow = [&] {
        const auto& page = *model.state().page;
        const auto now = presented();
        EXPECT_EQ(page.screen, now.screen);
        EXPECT_EQ(page.stalled, now.stalled);
        EXPECT_EQ(page.unkept, now.unkept);
    };
    int heard = 0;
    auto subscription = model.subscribe([&](const WeeklyReviewState&) { ++heard; });

    model.officesChanged();  // nothing renamed
    EXPECT_EQ(executor->pending(), 0u);

    directory.companies[0].name = "Acme Works";
    model.officesChanged();
    model.officesChanged();
    EXPECT_EQ(executor->pending(), 1u);
    EXPECT_EQ(model.state().page, first);
    executor->runAll();
    EXPECT_EQ(heard, 1);
    const auto renamed = model.state().page;
    EXPECT_EQ(renamed->since.lock(), first);
    EXPECT_FALSE(renamed->stalledAsSince);
    EXPECT_TRUE(renamed->unkeptAsSince);
    ASSERT_EQ(renamed->stalled.size(), 1u);
    EXPECT_EQ(renamed->stalled[0].officeName, "Acme Works");
    expectNamedAsNow();

    // Renamed while a review is built (with the names it began with) and
    // again while the first rename is named: the last names win.
    model.reload(clock->now());
    directory.companies[0].name = "Acme Ltd";
    model.officesChanged();
    directory.companies[0].name = "Acme Group";
    model.officesChanged();
    executor->runAll();
    EXPECT_FALSE(model.state().isLoading);
    EXPECT_EQ(model.state().page->stalled[0].officeName, "Acme Group");
    expectNamedAsNow();
}

TEST_F(WeeklyModelFixture, TheFocusBlockIsProposedOnceAndOnlyWhenThereIsSomethingToName) {
    auto model = make();
    model->writeFocusBlock(clock->now());  // the Vault is not open
    EXPECT_FALSE(model->state().lastWrite);
    EXPECT_EQ(executor->pending(), 0u);

    attach(*model);
    model->reload(clock->now());
    executor->runAll();
    model->writeFocusBlock(clock->now());
    EXPECT_EQ(model->state().lastWrite, WeeklyReview::focusRefusal());
    EXPECT_EQ(executor->pending(), 0u);

    seedStalled();
    model->reload(clock->now());
    executor->runAll();
    recorded.clear();
    model->writeFocusBlock(clock->now());
    model->writeFocusBlock(clock->now());  // a second press while the first is under way
    executor->runAll();
    EXPECT_EQ(proposals->pendingProposals().size(), 1u);
    EXPECT_EQ(model->state().lastWrite, "Next week's focus block is already waiting in Inbox & approvals.");
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].audit->action, "proposal.create");
    EXPECT_EQ(recorded[0].audit->result, "1");
    EXPECT_EQ(recorded[0].summary, "Orvel proposed next week's first focus block. Nothing was added.");
    EXPECT_EQ(proposals->pendingProposals()[0].summary, "Start next week on Roof.");

    proposals->failWith("The Vault is locked.");
    model->dismissWrite();
    model->writeFocusBlock(clock->now());
    executor->runAll();
    EXPECT_FALSE(model->state().lastWrite);
    ASSERT_TRUE(model->state().failure);
    EXPECT_EQ(model->state().failure->summary, "Orvel could not propose next week's focus block.");
    EXPECT_EQ(model->state().failure->recoveryAction, "Nothing was changed. Try again, or check the audit trail.");
    EXPECT_EQ(model->state().failure->detail, "The Vault is locked.");
    model->dismissFailure();
    EXPECT_FALSE(model->state().failure);
}

// The review (a year's rows on a big Vault) is never copied for a change
// of the rest of the state: its rows keep their buffer through the
// reading, the writes and the dismissals, and a change that changes
// nothing tells no one.
TEST_F(WeeklyModelFixture, TheReviewIsNotCopiedWhenTheRestOfTheStateChanges) {
    seedStalled();
    auto model = make();
    attach(*model);
    model->loadIfNeeded();
    executor->runAll();
    int heard = 0;
    auto subscription = model->subscribe([&](const WeeklyReviewState&) { ++heard; });
    struct Step {
        const char* what;
        std::function<void()> act;
        int changes;  // heard by a listener
    };
    const std::vector<Step> steps{
        {"a reading begins", [&] { model->reload(clock->now()); }, 1},
        {"pressed again while it reads", [&] { model->reload(clock->now()); }, 0},
        {"it lands", [&] { executor->runAll(); }, 1},
        {"a focus block proposed", [&] { model->writeFocusBlock(clock->now()); }, 1},
        {"its write lands", [&] { executor->runAll(); }, 1},
        {"the write dismissed", [&] { model->dismissWrite(); }, 1},
        {"dismissed again", [&] { model->dismissWrite(); }, 0},
        {"a write refused", [&] { proposals->failWith("The Vault is locked."); model->writeFocusBlock(clock->now()); executor->runAll(); }, 2},
        {"the failure dismissed", [&] { model->dismissFailure(); }, 1},
        {"dismissed again", [&] { model->dismissFailure(); }, 0},
    };
    for (const auto& step : steps) {
        const bool lands = std::string_view(step.what) == "it lands";
        const auto* rows = model->state().review.stalled.data();
        ASSERT_NE(rows, nullptr) << step.what;
        heard = 0;
        step.act();
        EXPECT_EQ(heard, step.changes) << step.what;
        if (!lands) EXPECT_EQ(model->state().review.stalled.data(), rows) << step.what;
    }
    EXPECT_FALSE(model->state().isWriting);
    EXPECT_FALSE(model->state().failure);
}

}  // namespace
}  // namespace orvel::testing
