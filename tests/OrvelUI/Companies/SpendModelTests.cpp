/*
 * Checks how the spend page's model joins two sources: the router's running figures, read at once
 * through a callback, and the journal's report, read later on the executor. A refresh therefore
 * updates the figures before it returns, while the report changes only when the executor is run.
 * The tests cover the cap arithmetic, a failing journal, answers that arrive out of order or too
 * late, and the polling timer. Time and background work move only when a test moves them.
 */
#include "OrvelUI/Companies/SpendModel.h"

#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/ManualExecutor.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

// A journal whose reads can be made to fail.
class SpendJournal final : public InMemoryJournal {
public:
    using InMemoryJournal::events;
    using InMemoryJournal::InMemoryJournal;
    // Counts the attempt, then throws or hands over to the in-memory journal. The count comes
    // first, so failed reads are included.
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                   const std::optional<Office>& office, std::optional<Instant> since,
                                   std::int64_t limit) override {
        ++reads;
        if (failing) throw OrvelError("The journal is locked by another process.");
        return InMemoryJournal::events(kinds, office, since, limit);
    }
    bool failing = false;
    int reads = 0;
};

// Builds a journal event for one model call. An empty dropped leaves the call with no context
// window at all, while 0 gives it a window from which nothing was dropped; neither is a trimmed
// call, and the report test uses both.
OrvelEvent modelCall(Instant when, std::int64_t cents, std::optional<std::int64_t> dropped) {
    ModelCallAccounting accounting{.costMinorUnits = cents};
    if (dropped) accounting.window = ContextWindowUse{.estimatedTokens = 900, .tokenBudget = 1000,
                                                      .itemsDroppedForBudget = *dropped};
    return OrvelEvent{.id = OrvelEventID(), .kind = OrvelEventKind::modelCall, .summary = "Asked",
                      .occurredAt = when, .actor = OrvelActor::system(), .office = Office::chiefOfStaff(),
                      .audit = AuditDetails{.action = "model.complete", .toolOrModel = "Claude",
                                            .accounting = accounting}};
}

struct SpendFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(at("2026-12-16T15:00:00Z"));
    // Declared before the model, whose callback reads it through this, so it outlives the model.
    // The callback copies it on each call, so a test can change it between two refreshes.
    SpendFigures figures{};
    int figureReads = 0;
    std::shared_ptr<SpendJournal> journal = std::make_shared<SpendJournal>();
    // No journal is given here. Until a test attaches one, a refresh has only the figures to read.
    std::unique_ptr<SpendModel> model = std::make_unique<SpendModel>(
        [this] {
            ++figureReads;
            return figures;
        },
        executor, scheduler, scheduler);
};

// Checks the two shares and the near-cap flag on plain state values, with no model involved.
// Either share reaching 0.8 is enough to be near.
TEST(SpendModelFigures, SharesAndNearness) {
    struct Case {
        std::int64_t spent;
        std::optional<std::int64_t> cap;
        std::int64_t unpriced;
        std::optional<std::int64_t> allowance;
        std::optional<double> capUsed;
        std::optional<double> unpricedUsed;
        bool near;
    };
    // Worked through: 170 of 200 unpriced calls is 0.85, so the second case is near with no cap at
    // all. 799 of 1000 is 0.799 and 159 of 200 is 0.795, both just under 0.8, so that case is not.
    // A limit of zero or less gives no share, which also avoids a division by zero.
    const Case cases[] = {
        {500, std::nullopt, 0, std::nullopt, std::nullopt, std::nullopt, false},  // no cap, no allowance
        {500, std::nullopt, 170, 200, std::nullopt, 0.85, true},                  // nearness from unpriced alone
        {800, 1000, 0, 200, 0.8, 0.0, true},                                      // exactly 80 % is near
        {799, 1000, 159, 200, 0.799, 0.795, false},
        {2500, 1000, 0, 200, 1.0, 0.0, true},                                     // capped at 1
        {10, 0, 5, 0, std::nullopt, std::nullopt, false},                         // a zero cap is no cap
        {0, -3, 0, std::nullopt, std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        SpendModelState s;
        s.spentTodayMinorUnits = c.spent;
        s.dailyCapMinorUnits = c.cap;
        s.unpricedCallsToday = c.unpriced;
        s.unpricedCallLimit = c.allowance;
        SCOPED_TRACE(c.spent);
        // Presence is compared first and ends the test on a mismatch, so the dereferences below
        // never touch an empty optional.
        ASSERT_EQ(s.capUsed().has_value(), c.capUsed.has_value());
        if (c.capUsed) {
            EXPECT_DOUBLE_EQ(*s.capUsed(), *c.capUsed);
        }
        ASSERT_EQ(s.unpricedUsed().has_value(), c.unpricedUsed.has_value());
        if (c.unpricedUsed) {
            EXPECT_DOUBLE_EQ(*s.unpricedUsed(), *c.unpricedUsed);
        }
        EXPECT_EQ(s.isNearCap(), c.near);
    }
}

TEST_F(SpendFixture, RefreshBeforeTheVaultReadsTheFiguresAndStampsTheTime) {
    const auto base = std::string("Counted by the router as each call returns, and restored from the journal when "
                                  "Orvel launched.");
    // Before any refresh there is no read time, so only the base sentence appears.
    EXPECT_EQ(model->capProvenance(), base);
    figures = {.spentTodayMinorUnits = 420, .dailyCapMinorUnits = 1000, .unpricedCallsToday = 3,
               .unpricedCallLimit = 200};
    int heard = 0;
    auto sub = model->subscribe([&](const SpendModelState&) { ++heard; });
    model->refresh(at("2026-12-16T15:04:00Z"));
    // With no journal attached nothing goes to the executor; the figures below are already in the
    // state when refresh returns.
    EXPECT_EQ(executor->pending(), 0u);
    const auto& s = model->state();
    EXPECT_EQ(s.reading, SpendReading::waitingForVault);
    EXPECT_EQ(s.spentTodayMinorUnits, 420);
    EXPECT_EQ(s.dailyCapMinorUnits, 1000);
    EXPECT_EQ(s.unpricedCallsToday, 3);
    EXPECT_EQ(s.unpricedCallLimit, 200);
    EXPECT_EQ(s.capReadAt, at("2026-12-16T15:04:00Z"));
    EXPECT_EQ(model->capProvenance(), base + " Read at 3:04\u202FPM.");
    // The same reading again is still heard: the state was assigned.
    model->refresh(at("2026-12-16T15:04:00Z"));
    // One call for each refresh and none for subscribing itself, since two refreshes give exactly
    // two.
    EXPECT_EQ(heard, 2);
}

TEST_F(SpendFixture, ReadsTheReportAndKeepsOnlyTrimmedCalls) {
    // Four calls cost 120 + 30 + 45 + 10 = 205 in all, but only the first and last dropped items.
    // The report counts all four; trimmedCalls keeps those two.
    journal->append(modelCall(at("2026-12-16T09:00:00Z"), 120, 2));
    journal->append(modelCall(at("2026-12-16T10:00:00Z"), 30, 0));
    journal->append(modelCall(at("2026-12-16T11:00:00Z"), 45, std::nullopt));
    journal->append(modelCall(at("2026-12-16T12:00:00Z"), 10, 1));
    model->attach(journal);
    EXPECT_EQ(journal->reads, 0);  // attaching does not read
    model->refresh(at("2026-12-16T15:00:00Z"));
    EXPECT_EQ(model->state().reading, SpendReading::waitingForVault);  // until the read lands
    executor->runAll();
    const auto& s = model->state();
    ASSERT_EQ(s.reading, SpendReading::read);
    EXPECT_EQ(s.report->today.minorUnits, 205);
    const auto trimmed = model->trimmedCalls();
    ASSERT_EQ(trimmed.size(), 2u);
    EXPECT_EQ(trimmed[0].accounting.window->itemsDroppedForBudget, 1);  // newest first, as the report
    EXPECT_EQ(trimmed[1].accounting.window->itemsDroppedForBudget, 2);

    // A failed read drops the report but keeps the fresh figures.
    journal->failing = true;
    // Changed together with the failure, so the test can tell that the figures were read afresh
    // even though the journal read failed.
    figures.spentTodayMinorUnits = 999;
    model->refresh(at("2026-12-16T15:01:00Z"));
    executor->runAll();
    EXPECT_EQ(model->state().reading, SpendReading::unreadable);
    EXPECT_EQ(model->state().unreadableReason, "The journal is locked by another process.");
    EXPECT_EQ(model->state().spentTodayMinorUnits, 999);
    // The earlier report of 205 is gone, so the page cannot show it beside the new figure of 999.
    EXPECT_FALSE(model->state().report);
    EXPECT_TRUE(model->trimmedCalls().empty());
}

TEST_F(SpendFixture, TheNewestReadingWins) {
    journal->append(modelCall(at("2026-12-16T09:00:00Z"), 120, std::nullopt));
    model->attach(journal);
    model->refresh(at("2026-12-16T15:00:00Z"));
    // Added between the two refreshes. The reading that stands must include both calls, 120 + 80 =
    // 200, and carry the second refresh's time.
    journal->append(modelCall(at("2026-12-16T10:00:00Z"), 80, std::nullopt));
    model->refresh(at("2026-12-16T15:00:10Z"));
    // Answers the second request before the first, the order in which an unguarded model would end
    // up with the older report.
    ASSERT_TRUE(executor->runNewest());
    ASSERT_TRUE(executor->runNext());  // the older answer, arriving late, is dropped
    EXPECT_EQ(model->state().report->today.minorUnits, 200);
    EXPECT_EQ(model->state().report->readAt, at("2026-12-16T15:00:10Z"));
}

TEST_F(SpendFixture, PollingStartsOnceStopsAndStartsAfresh) {
    model->start();
    model->start();
    EXPECT_TRUE(model->isPolling());
    // The figures are read inside start itself, so the count moves without running the executor,
    // and the second start adds nothing.
    EXPECT_EQ(figureReads, 1);  // a reading at once
    EXPECT_EQ(scheduler->pendingTimers(), 1u);
    // Three pulses add three readings to the first, which gives 4.
    scheduler->advance(SpendModel::pulse * 3);
    EXPECT_EQ(figureReads, 4);
    model->stop();
    model->stop();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
    // Time passes with polling stopped, and the count must stay at 4.
    scheduler->advance(SpendModel::pulse * 3);
    EXPECT_EQ(figureReads, 4);
    model->start();
    EXPECT_EQ(figureReads, 5);
    EXPECT_EQ(scheduler->pendingTimers(), 1u);
    // A model that goes away while polling leaves no timer behind.
    model.reset();
    EXPECT_EQ(scheduler->pendingTimers(), 0u);
    // A callback left behind would run here against a destroyed model, so this step has only to
    // finish without a crash.
    scheduler->advance(SpendModel::pulse);
}

// The model is destroyed while its journal read is still queued. There is nothing left to inspect,
// so the test passes by running the late work without touching the freed model.
TEST_F(SpendFixture, AReadingAnsweringAfterTheModelWentAwayIsDropped) {
    model->attach(journal);
    model->refresh(at("2026-12-16T15:00:00Z"));
    model.reset();
    executor->runAll();
}

}  // namespace
}  // namespace orvel::testing
