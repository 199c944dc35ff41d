/*
 * Checks the daily counter that decides whether another cloud call may be made. Calls are recorded
 * as priced cents or as unpriced, and wouldBreach then returns nothing or the error to refuse
 * with. Each operation is given its own time, because the counters hold for one calendar day and
 * are cleared when a different day is seen.
 */
#include <gtest/gtest.h>

#include "OrvelIntelligence/ModelRouter/SpendLedger.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

const std::string budgetReason(const std::string& limit, const std::string& spent) {
    return "Today's cloud model budget of " + limit + " is spent (" + spent +
           " so far). Raise or clear the cap in Settings › Providers. On-device models cost nothing and still work.";
}

TEST(SpendLedger, BudgetBreaches) {
    const auto morning = at("2026-12-16T09:00:00Z");
    // A cap of zero is reached with nothing spent, because spend equal to the cap already refuses.
    // No cap at all, as in the default ledger below, is a different state.
    SpendLedger zero(0);
    EXPECT_EQ(zero.wouldBreach(morning), ModelError::noProviderAvailable(budgetReason("$0.00", "$0.00")));

    SpendLedger ledger(100);
    // 99 is under the cap of 100, so the next call may go ahead even if it overshoots. Adding 5
    // gives 104, and from then on calls are refused with "$1.04" against "$1.00".
    ledger.record(99, morning);
    EXPECT_EQ(ledger.wouldBreach(morning), std::nullopt);  // the coming call's cost is not looked at
    ledger.record(5, morning);
    auto refusal = ledger.wouldBreach(morning);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->summary(), "No model is available. " + budgetReason("$1.00", "$1.04"));

    // Spend and unpriced allowance both exhausted: the budget reason wins.
    for (int i = 0; i < 200; ++i) ledger.recordUnpricedCall(morning);
    EXPECT_EQ(ledger.wouldBreach(morning)->reason(), budgetReason("$1.00", "$1.04"));
}

TEST(SpendLedger, UnpricedAllowanceOnlyUnderABudget) {
    const auto morning = at("2026-12-16T09:00:00Z");
    SpendLedger ledger;
    // Without a budget there is no allowance either, so 500 unpriced calls cause no refusal. Their
    // 9 cents each are ignored because the cost is flagged unknown.
    EXPECT_EQ(ledger.dailyUnpricedCallLimit(), std::nullopt);
    for (int i = 0; i < 500; ++i) ledger.record(Usage{.estimatedCostMinorUnits = 9, .costIsUnknown = true}, morning);
    EXPECT_EQ(ledger.wouldBreach(morning), std::nullopt);
    EXPECT_EQ(ledger.spent(), 0);
    EXPECT_EQ(ledger.unpricedCalls(), 500);

    // Seeding replaces the counters instead of adding to them: 500 becomes 199, one below the
    // allowance of 200 that setting a budget brings in. One more call reaches it and is refused,
    // although no money has been spent.
    ledger.seed(0, 199, morning);
    ledger.setDailyLimitMinorUnits(1'000);
    EXPECT_EQ(ledger.dailyUnpricedCallLimit(), 200);
    EXPECT_EQ(ledger.wouldBreach(morning), std::nullopt);
    ledger.recordUnpricedCall(morning);
    EXPECT_EQ(ledger.wouldBreach(morning)->reason(),
              "Orvel cannot price the endpoints it has been sending this work to, so it counts the calls instead — and "
              "today's allowance of 200 is used up (200 so far). Those calls are not free; Orvel simply has no rate card "
              "for them. Raise or clear the daily budget in Settings › Providers. On-device models cost nothing and "
              "still work.");
}

TEST(SpendLedger, CountersBelongToOneDay) {
    SpendLedger ledger(100);
    ledger.record(Usage{.estimatedCostMinorUnits = 150}, at("2026-12-15T23:59:00Z"));
    ledger.recordUnpricedCall(at("2026-12-15T23:59:30Z"));
    // Read after midnight without a check: still yesterday's figures.
    EXPECT_EQ(ledger.spent(), 150);
    // Checking the budget is what moves the ledger to the new day. The 150 cents of the day before
    // exceed the cap of 100 but are cleared first, so nothing is refused.
    EXPECT_EQ(ledger.wouldBreach(at("2026-12-16T00:01:00Z")), std::nullopt);
    EXPECT_EQ(ledger.spent(), 0);
    EXPECT_EQ(ledger.unpricedCalls(), 0);
    EXPECT_EQ(ledger.day(), at("2026-12-16T00:00:00Z"));

    ledger.record(20, at("2026-12-16T10:00:00Z"));
    // A record dated on an earlier day starts that day afresh.
    ledger.record(3, at("2026-12-14T10:00:00Z"));
    // The 20 cents of the 16th are dropped, giving 3 and not 23. The cap is a setting, not a
    // counter, and survives each change of day.
    EXPECT_EQ(ledger.spent(), 3);
    EXPECT_EQ(ledger.day(), at("2026-12-14T00:00:00Z"));
    EXPECT_EQ(ledger.dailyLimitMinorUnits(), 100);
}

TEST(SpendLedger, MoneyIsLocaleFree) {
    EXPECT_EQ(SpendLedger::money(0), "$0.00");
    EXPECT_EQ(SpendLedger::money(5), "$0.05");
    EXPECT_EQ(SpendLedger::money(100), "$1.00");
    // No thousands separator is written: 123,456 cents are 1234 dollars and 56 cents, with the
    // cents padded to two digits as in "$0.05".
    EXPECT_EQ(SpendLedger::money(123'456), "$1234.56");
}

}  // namespace
}  // namespace orvel
