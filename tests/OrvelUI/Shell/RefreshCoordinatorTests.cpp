#include <gtest/gtest.h>

#include "OrvelUI/Shell/RefreshCoordinator.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

// A rebuild that finishes only when the test says so.
struct RebuildProbe {
    int started = 0;
    std::vector<Instant> startedAt;
    std::function<void()> pending;
    std::shared_ptr<ManualScheduler> scheduler;

    RefreshCoordinator::Rebuild rebuild() {
        return [this](std::function<void()> done) {
            ++started;
            startedAt.push_back(scheduler->now());
            pending = std::move(done);
        };
    }
    void finish() {
        if (pending) std::exchange(pending, nullptr)();
    }
};

struct RefreshFixture : ::testing::Test {
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>();
    RebuildProbe probe{0, {}, nullptr, scheduler};
    RefreshCoordinator coordinator{600, probe.rebuild(), scheduler, scheduler};
};

TEST_F(RefreshFixture, TwoQuickRefreshesRunOneRebuild) {
    coordinator.refresh();
    EXPECT_TRUE(coordinator.isRefreshing());
    coordinator.refresh();
    EXPECT_EQ(probe.started, 1);
    scheduler->advance(3);
    probe.finish();
    EXPECT_FALSE(coordinator.isRefreshing());
    EXPECT_EQ(coordinator.lastRefresh(), scheduler->now());
    coordinator.refresh();
    EXPECT_EQ(probe.started, 2);
}

TEST_F(RefreshFixture, ABurstOfCalendarChangesRebuildsOnceTwoSecondsAfterTheLast) {
    const Instant t0 = scheduler->now();
    for (int i = 0; i < 5; ++i) {
        coordinator.calendarStoreChanged();
        scheduler->advance(1);
    }
    EXPECT_EQ(probe.started, 0);
    scheduler->advance(1.5);
    ASSERT_EQ(probe.started, 1);
    EXPECT_EQ(probe.startedAt[0] - t0, 6.0);  // the fifth change came at 4 s
}

TEST_F(RefreshFixture, ACalendarChangeDuringARebuildIsFollowedByOneMore) {
    coordinator.refresh();
    coordinator.calendarStoreChanged();
    coordinator.calendarStoreChanged();
    scheduler->advance(2);
    EXPECT_EQ(probe.started, 1);  // still running: kept, not dropped
    probe.finish();
    EXPECT_EQ(probe.started, 2);
    EXPECT_TRUE(coordinator.isRefreshing());
    probe.finish();
    EXPECT_EQ(probe.started, 2);
    EXPECT_FALSE(coordinator.isRefreshing());
}

// The areas that read the calendar outside the day's rebuild hear of a
// settled burst with it, and of later bursts not more often than the gap;
// a burst inside the gap is told once the gap has passed, never lost.
TEST_F(RefreshFixture, CalendarFollowersHearASettledBurstOnceAndNotMoreOftenThanTheGap) {
    std::vector<Instant> told;
    coordinator.onCalendarSettled([&] { told.push_back(scheduler->now()); });
    const Instant t0 = scheduler->now();
    for (int i = 0; i < 50; ++i) {
        coordinator.calendarStoreChanged();
        scheduler->advance(0.1);
    }
    EXPECT_TRUE(told.empty());
    scheduler->advance(2);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NEAR(told[0] - t0, 6.9, 1e-9);  // with the rebuild, 2 s after the last change
    EXPECT_EQ(probe.started, 1);
    probe.finish();

    // A sync writing every minute: rebuilt each time, told once per gap.
    for (int minute = 1; minute <= 10; ++minute) {
        coordinator.calendarStoreChanged();
        scheduler->advance(60);
        probe.finish();
    }
    EXPECT_EQ(probe.started, 11);
    ASSERT_EQ(told.size(), 3u);
    EXPECT_NEAR(told[1] - told[0], RefreshCoordinator::calendarFollowGap, 1e-9);
    EXPECT_NEAR(told[2] - told[1], RefreshCoordinator::calendarFollowGap, 1e-9);

    // A change inside the gap is told when the gap ends; then quiet.
    coordinator.calendarStoreChanged();
    scheduler->advance(2);
    probe.finish();
    EXPECT_EQ(told.size(), 3u);
    scheduler->advance(RefreshCoordinator::calendarFollowGap);
    EXPECT_EQ(told.size(), 4u);
    scheduler->advance(10 * RefreshCoordinator::calendarFollowGap);
    EXPECT_EQ(told.size(), 4u);
    EXPECT_EQ(scheduler->pendingTimers(), 0u);

    // Stopping drops a telling owed.
    coordinator.calendarStoreChanged();
    scheduler->advance(2);
    coordinator.calendarStoreChanged();
    scheduler->advance(2);
    EXPECT_EQ(told.size(), 5u);
    coordinator.stop();
    scheduler->advance(10 * RefreshCoordinator::calendarFollowGap);
    EXPECT_EQ(told.size(), 5u);
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
}

TEST_F(RefreshFixture, StartTwiceIsOneLoopAndStopCancelsEverything) {
    coordinator.start();
    coordinator.start();
    EXPECT_EQ(scheduler->pendingTimers(), 1u);
    scheduler->advance(599);
    EXPECT_EQ(probe.started, 0);  // start itself rebuilds nothing
    scheduler->advance(1);
    EXPECT_EQ(probe.started, 1);
    probe.finish();

    coordinator.calendarStoreChanged();
    scheduler->advance(1);
    coordinator.stop();
    scheduler->advance(10'000);
    EXPECT_EQ(probe.started, 1);
    EXPECT_EQ(scheduler->pendingTimers(), 0u);

    coordinator.start();
    scheduler->advance(600);
    EXPECT_EQ(probe.started, 2);
}

TEST_F(RefreshFixture, ThePeriodicLoopSleepsAWholeIntervalAfterEachRebuildEnds) {
    coordinator.start();
    scheduler->advance(600);
    EXPECT_EQ(probe.started, 1);
    scheduler->advance(900);  // a slow rebuild: no pass piles up meanwhile
    EXPECT_EQ(probe.started, 1);
    probe.finish();
    scheduler->advance(599);
    EXPECT_EQ(probe.started, 1);
    scheduler->advance(1);
    EXPECT_EQ(probe.started, 2);
    EXPECT_EQ(probe.startedAt[1] - probe.startedAt[0], 1500);
    probe.finish();

    coordinator.refresh();  // a pass that finds a rebuild running is skipped
    scheduler->advance(600);
    EXPECT_EQ(probe.started, 3);
    probe.finish();
    scheduler->advance(600);
    EXPECT_EQ(probe.started, 4);
}

TEST(RefreshCoordinatorWording, AgeOfTheLastRefresh) {
    const std::vector<std::pair<double, std::string>> cases{
        {-30, "just now"}, {0, "just now"}, {89.9, "just now"}, {90, "1 min ago"}, {3599, "59 min ago"},
        {3600, "1h ago"},  {86400, "24h ago"}, {26 * 3600 + 59 * 60, "26h ago"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(RefreshCoordinator::ageText(seconds), text) << seconds;

    auto scheduler = std::make_shared<ManualScheduler>();
    RefreshCoordinator c(60, [](std::function<void()> done) { done(); }, scheduler, scheduler);
    EXPECT_FALSE(c.sinceLastRefresh(scheduler->now()));
    c.refresh();
    EXPECT_EQ(c.sinceLastRefresh(scheduler->now() + 120), "2 min ago");
}

}  // namespace
}  // namespace orvel::testing
