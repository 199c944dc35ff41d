/*
 * Drives the brief's model with a hand-run executor, so each test decides when a queued build runs
 * and in which order. The fixture's build numbers its briefs and records the offices it was given,
 * which shows which build's result the model kept. Later tests edit items in a loaded brief, first
 * directly and then through the screen model, which changes the same model and passes a journal
 * event to a callback.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Today/BriefModel.h"
#include "OrvelUI/Today/TodayScreenModel.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryTasks.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

const Instant nine = *Instant::parseISO8601("2026-12-16T09:00:00Z");

// The opening line serves as the id too, so a check on the line tells which brief is in the model.
DailyBrief briefNamed(const std::string& line, std::vector<BriefItem> items = {}) {
    DailyBrief b;
    b.id = DailyBriefID(line);
    b.openingLine = line;
    b.items = std::move(items);
    return b;
}

BriefItem item(const std::string& id, InterruptionLevel level = InterruptionLevel::routine) {
    BriefItem i;
    i.id = BriefItemID(id);
    i.headline = "Item " + id;
    i.assignedLevel = level;
    return i;
}

struct BriefModelFixture : ::testing::Test {
    // Has to stand before the model, whose initializer reads it: members are initialised in the
    // order they are declared.
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    int builds = 0;
    std::vector<OfficeDirectory> given;
    BriefModel model{briefNamed("initial"),
                     [this](const OfficeDirectory& offices) {
                         // Counts builds as they run, not as they are asked for, so "built 1" is
                         // the first to run even if it was queued second. Dropped builds count
                         // too.
                         ++builds;
                         given.push_back(offices);
                         return briefNamed("built " + std::to_string(builds));
                     },
                     executor};
};

TEST_F(BriefModelFixture, LoadsOnceOnDemandAndReloadsWhenAsked) {
    int done = 0;
    model.loadIfNeeded([&] { ++done; });
    model.loadIfNeeded([&] { ++done; });  // one is running: nothing more
    EXPECT_TRUE(model.isLoading());
    // One callback has come before any build ran, so its arrival alone does not mean a new brief
    // is stored.
    EXPECT_EQ(done, 1);
    executor->runAll();
    EXPECT_EQ(builds, 1);
    EXPECT_EQ(model.brief().openingLine, "built 1");
    EXPECT_TRUE(model.hasLoaded());
    EXPECT_FALSE(model.isLoading());
    EXPECT_EQ(done, 2);  // the second `done` followed the store
    // The model has loaded, so this queues no build and the count stays at 1; only a reload builds
    // again.
    model.loadIfNeeded();
    executor->runAll();
    EXPECT_EQ(builds, 1);

    model.reload();
    executor->runAll();
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(model.brief().openingLine, "built 2");
}

TEST_F(BriefModelFixture, ABuildThatFinishesAfterANewerOneBeganIsDropped) {
    model.reload();  // generation 1
    model.reload();  // generation 2
    // Generation 2 runs first and so takes the name "built 1". Generation 1 then builds "built 2",
    // which must not replace it.
    executor->runNewest();
    EXPECT_EQ(model.brief().openingLine, "built 1");  // the newer closure ran first
    EXPECT_FALSE(model.isLoading());
    executor->runNext();  // the older finishes last and is dropped
    EXPECT_EQ(model.brief().openingLine, "built 1");
    EXPECT_EQ(builds, 2);

    model.reload();
    model.reload();
    executor->runNext();  // the older finishes first: dropped, still loading
    EXPECT_TRUE(model.isLoading());
    EXPECT_EQ(model.brief().openingLine, "built 1");
    executor->runNext();
    EXPECT_FALSE(model.isLoading());
    // The dropped build was "built 3", so the one kept is the fourth.
    EXPECT_EQ(model.brief().openingLine, "built 4");
}

TEST_F(BriefModelFixture, OfficesAndNewClosuresApplyToTheNextBuildOnly) {
    Company company;
    company.office = Office("acme");
    company.name = "Acme";
    OfficeDirectory acme({company}, {}, {});
    model.setOffices(acme);
    EXPECT_EQ(builds, 0);
    model.loadIfNeeded();
    // The load is already queued here, and attaching tasks neither restarts it nor gives it the
    // new closure.
    model.attachTasks(std::make_shared<InMemoryTasks>(), [](std::shared_ptr<TaskRepository>) {
        return BriefModel::Build([](const OfficeDirectory&) { return briefNamed("with tasks"); });
    });
    executor->runAll();  // the load in flight finishes with the old closure and counts
    EXPECT_EQ(model.brief().openingLine, "built 1");
    EXPECT_EQ(given.at(0), acme);
    // Having a new closure does not make the loaded brief count as stale: it waits for the reload
    // below.
    model.loadIfNeeded();
    executor->runAll();
    EXPECT_EQ(model.brief().openingLine, "built 1");
    model.reload();
    executor->runAll();
    EXPECT_EQ(model.brief().openingLine, "with tasks");
}

TEST_F(BriefModelFixture, ReplacePutsTheChangedItemInItsPlace) {
    // Two items share the id "a" to show which one a replacement takes. Nothing here loads, so the
    // build can stay empty.
    BriefModel m(briefNamed("x", {item("a"), item("b"), item("a")}), {}, executor);
    auto changed = item("a", InterruptionLevel::critical);
    m.replace(changed);
    EXPECT_EQ(m.brief().items[0].assignedLevel, InterruptionLevel::critical);
    EXPECT_EQ(m.brief().items[2].assignedLevel, InterruptionLevel::routine);  // only the first
    const auto before = m.brief();
    // An id the brief does not hold is ignored, not appended.
    m.replace(item("zzz", InterruptionLevel::critical));
    EXPECT_EQ(m.brief(), before);
}

TEST_F(BriefModelFixture, PromotingAndDemotingReplaceTheItemAndJournalTheExactCorrection) {
    BriefModel m(briefNamed("x", {item("E#1"), item("top", InterruptionLevel::critical)}), {}, executor);
    std::vector<OrvelEvent> written;
    TodayScreenModel screen(m, [&](const OrvelEvent& e) { written.push_back(e); },
                            std::make_shared<FixedClock>(nine));
    screen.promote(m.brief().items[0]);
    // The item is read from the model again, so this step starts from the Important that the first
    // one stored.
    screen.promote(m.brief().items[0]);  // routine → important → critical
    EXPECT_EQ(m.brief().items[0].effectiveLevel(), InterruptionLevel::critical);
    // The override keeps the level from before the first promotion, while each journal event names
    // only its own step.
    EXPECT_EQ(m.brief().items[0].override->originalLevel, InterruptionLevel::routine);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[1].summary, "Promoted \"Item E#1\" from Important to Critical.");
    EXPECT_EQ(written[1].audit->action, "brief.reclassify");
    EXPECT_EQ(written[1].audit->result, "important \u2192 critical");
    EXPECT_EQ(written[1].subject->id, "E#1");
    EXPECT_EQ(written[1].kind, OrvelEventKind::correction);

    screen.promote(m.brief().items[1]);  // critical cannot go higher: nothing written
    EXPECT_EQ(written.size(), 2u);
    screen.demote(m.brief().items[1]);
    EXPECT_EQ(written.back().summary, "Demoted \"Item top\" from Critical to Important.");

    // The filter chips: the selected chip or "All" clears, another selects.
    screen.tapChip(InterruptionLevel::important);
    EXPECT_EQ(screen.state().levelFilter, InterruptionLevel::important);
    screen.tapChip(InterruptionLevel::important);
    EXPECT_FALSE(screen.state().levelFilter);
    // Selects a level first, so that the next tap has a filter to clear.
    screen.tapChip(InterruptionLevel::routine);
    screen.tapChip(std::nullopt);
    EXPECT_FALSE(screen.state().levelFilter);
}

}  // namespace
}  // namespace orvel::testing
