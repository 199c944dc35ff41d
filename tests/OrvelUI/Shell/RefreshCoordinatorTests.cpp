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
