/*
 * Drives queued work and timers by hand, through runAll and advance, so that the order of
 * callbacks can be asserted exactly and without real waiting.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "OrvelCore/Support/Executor.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

TEST(Executor, ResultsAndErrorsComeBackOnlyWhenTheJobHasRun) {
    ManualExecutor executor;
    std::vector<Outcome<int>> outcomes;
    runForResult<int>(executor, [] { return 42; }, [&](Outcome<int> o) { outcomes.push_back(std::move(o)); });
    runForResult<int>(
        executor, []() -> int { throw std::runtime_error("store gone"); },
        [&](Outcome<int> o) { outcomes.push_back(std::move(o)); });
    // Queuing both jobs must not run them: nothing is delivered and two are pending until runAll.
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(executor.pending(), 2u);
    executor.runAll();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].value, 42);
    EXPECT_FALSE(outcomes[1].succeeded());
    // The exception travels inside the outcome as an exception pointer and keeps its type when
    // rethrown.
    EXPECT_THROW(std::rethrow_exception(outcomes[1].error), std::runtime_error);
}

TEST(Scheduler, TimersFireInTimeOrderAndCancelledOnesNever) {
    ManualScheduler scheduler;
    std::vector<std::string> fired;
    auto late = scheduler.after(10, [&] { fired.push_back("late"); });
    auto early = scheduler.after(5, [&] { fired.push_back("early"); });
    auto gone = scheduler.after(1, [&] { fired.push_back("gone"); });
    auto tick = scheduler.every(4, [&] { fired.push_back("tick"); });
    gone->cancel();
    scheduler.advance(10);
    // The tick falls at 4 and 8, early at 5 and late at 10, so a timer due exactly at the end of
    // the advance still fires.
    EXPECT_EQ(fired, (std::vector<std::string>{"tick", "early", "tick", "late"}));
    tick->cancel();
    scheduler.advance(100);
    EXPECT_EQ(fired.size(), 4u);
}

}  // namespace
}  // namespace orvel::testing
