/*
 * Checks how presentSpendScreen turns a SpendScreenInput into the sentences, tones and bar
 * fractions of the spend screen, and how capBarWidth turns a fraction into a width. The helpers
 * call() and withCap() build the inputs, and withCap() does the divisions that give the used
 * fractions. Today's figures are tested first, then the waiting and unreadable kinds, and last a
 * report that was read, which adds the month and the trimmed calls. The expected texts are mostly
 * exact, so a change of wording in the presenter has to be matched here.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "OrvelUI/Providers/SpendScreenPresenter.h"

namespace orvel {
namespace {

// Time zone and locale are fixed so that text built with this calendar does not depend on the
// machine running the tests.
const Calendar utc("UTC", "en_US");

SpendCall call(std::string id, bool unknownCost = false, std::int64_t dropped = 0) {
    SpendCall c;
    c.id = std::move(id);
    c.occurredAt = Instant::fromSeconds(1'800'000'000);
    c.provider = "Claude Opus 5";
    c.summary = "Answered a question";
    // An unknown cost is carried by the flag while the amount stays 0, so only the flag tells an
    // unpriced call from a free one.
    c.accounting.costIsUnknown = unknownCost;
    c.accounting.costMinorUnits = unknownCost ? 0 : 7;
    // Only a non-zero count gives the call a context window; with 0 the window keeps its default.
    if (dropped) c.accounting.window = ContextWindowUse{.estimatedTokens = 900, .tokenBudget = 1000,
                                                        .itemsDroppedForBudget = dropped};
    return c;
}

SpendScreenInput withCap(std::int64_t spent, std::optional<std::int64_t> cap, std::int64_t unpriced,
                         std::optional<std::int64_t> limit) {
    SpendScreenInput in;
    in.spentTodayMinorUnits = spent;
    in.dailyCapMinorUnits = cap;
    in.unpricedCallsToday = unpriced;
    in.unpricedCallLimit = limit;
    // The fraction is held at 1: 400 of 500 gives 0.8, while 750 of 500 would be 1.5 and becomes
    // 1.0. A cap that is missing or below 1 is skipped, which also rules out a division by zero.
    if (cap && *cap >= 1) in.capUsed = std::min(1.0, double(spent) / double(*cap));
    if (limit && *limit >= 1) in.unpricedUsed = std::min(1.0, double(unpriced) / double(*limit));
    return in;
}

TEST(SpendScreenPresenter, TodaysFiguresBarsAndTint) {
    struct Case {
        std::string name;
        SpendScreenInput in;
        std::optional<PaletteToken> tint;
        std::optional<SpendBarState> capBar;
        std::string left;
        std::string count;
        PaletteToken countTone;
        std::optional<SpendBarState> unpricedBar;
    };
    // Amounts are in minor units, so 10 spent of 500 leaves 490, shown as "$4.90", and 250 over
    // the cap shows "$0.00" rather than a negative sum. In the third case the cap bar is gold at
    // 0.02, yet the tint is caution because 8 of 10 unpriced calls are used: either figure can
    // raise it.
    const std::vector<Case> cases{
        {"near the cap", withCap(400, 500, 0, 200), PaletteToken::caution, SpendBarState{0.8, PaletteToken::caution},
         "$1.00 left before Orvel stops calling paid models today.", "0 of 200 today", PaletteToken::textSecondary,
         SpendBarState{0, PaletteToken::cool}},
        {"above the cap", withCap(750, 500, 0, 200), PaletteToken::caution, SpendBarState{1, PaletteToken::caution},
         "$0.00 left before Orvel stops calling paid models today.", "0 of 200 today", PaletteToken::textSecondary,
         SpendBarState{0, PaletteToken::cool}},
        {"unpriced near their limit", withCap(10, 500, 8, 10), PaletteToken::caution,
         SpendBarState{0.02, PaletteToken::gold}, "$4.90 left before Orvel stops calling paid models today.",
         "8 of 10 today", PaletteToken::caution, SpendBarState{0.8, PaletteToken::caution}},
        {"no cap", withCap(0, std::nullopt, 3, std::nullopt), std::nullopt, std::nullopt, "", "3 today",
         PaletteToken::textSecondary, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto s = presentSpendScreen(c.in, utc);
        EXPECT_EQ(s.todayTint, c.tint) << c.name;
        EXPECT_EQ(s.capBar, c.capBar) << c.name;
        EXPECT_EQ(s.capLeft, c.left) << c.name;
        EXPECT_EQ(s.unpricedCount, c.count) << c.name;
        EXPECT_EQ(s.unpricedTone, c.countTone) << c.name;
        EXPECT_EQ(s.unpricedBar, c.unpricedBar) << c.name;
        EXPECT_EQ(s.noCap.has_value(), !c.in.dailyCapMinorUnits) << c.name;
        // The closing sentence depends on the limit for unpriced calls, not on the daily cap,
        // although these cases leave out both together.
        const bool capped = c.in.unpricedCallLimit.has_value();
        EXPECT_EQ(s.unpricedExplanation.ends_with("With no daily budget set, they are not capped either."), !capped)
            << c.name;
    }
    const auto none = presentSpendScreen(withCap(0, std::nullopt, 0, std::nullopt), utc);
    EXPECT_EQ(none.cap, (SpendStatState{"None", "Daily cap", PaletteToken::caution, false}));
    EXPECT_EQ(none.spent, (SpendStatState{"$0.00", "Spent today", PaletteToken::goldBright, true}));
    EXPECT_EQ(*none.noCap, "No cap is set, so nothing here will stop a paid model from being called.");
}

// Both ends are held: fractions of 0 or less give a width of 2, and those above 1 give the full
// 300. NaN needs its own case because comparisons with it are false, so a plain clamp could let it
// through.
TEST(SpendScreenPresenter, BarWidthIsClampedButNeverVanishes) {
    EXPECT_EQ(capBarWidth(0, 300), 2);
    EXPECT_EQ(capBarWidth(-0.5, 300), 2);
    EXPECT_EQ(capBarWidth(std::nan(""), 300), 2);
    EXPECT_EQ(capBarWidth(0.5, 300), 150);
    EXPECT_EQ(capBarWidth(4, 300), 300);
    EXPECT_EQ(capBarWidth(std::numeric_limits<double>::infinity(), 300), 300);
}

TEST(SpendScreenPresenter, WaitingAndUnreadableShowTodayOnly) {
    // The kind is left at its default, which the presenter shows as waiting; the cap bar is there
    // already because it needs only today's figures.
    auto waiting = withCap(100, 500, 0, 200);
    const auto w = presentSpendScreen(waiting, utc);
    EXPECT_TRUE(w.waiting);
    EXPECT_FALSE(w.showsContext);
    EXPECT_FALSE(w.month);
    EXPECT_TRUE(w.capBar);

    auto unreadable = waiting;
    unreadable.kind = SpendScreenInput::Kind::unreadable;
    unreadable.message = "disk I/O error";
    const auto u = presentSpendScreen(unreadable, utc);
    EXPECT_EQ(u.unreadable, "disk I/O error");
    EXPECT_FALSE(u.waiting);
    EXPECT_FALSE(u.month);
}

TEST(SpendScreenPresenter, TheMonthsSlicesAndRows) {
    // The month starts at 2027-01-01 00:00 UTC and the report is made on 15 January at 08:00 UTC,
    // the same instant call() gives its calls.
    SpendReport report(Instant::fromSeconds(1'800'000'000), Instant::fromSeconds(1'798'761'600));
    report.thisMonth = {3, 125, 2};
    report.byProvider = {{"Claude Opus 5", {3, 125, 0}}, {"big · models.example.com", {0, 0, 2}}};
    for (int i = 0; i < 30; ++i) report.recentCalls.push_back(call("c" + std::to_string(i), i == 0));
    SpendScreenInput in = withCap(0, 500, 0, 200);
    in.kind = SpendScreenInput::Kind::read;
    in.report = report;
    // Seven trimmed calls against five rows shown: the sentence counts all of them, while the list
    // is cut.
    for (int i = 0; i < 7; ++i) in.trimmedCalls.push_back(call("t" + std::to_string(i), false, 2));

    const auto s = presentSpendScreen(in, utc);
    ASSERT_TRUE(s.month);
    EXPECT_TRUE(s.showsContext);
    EXPECT_EQ(s.trimmedCount, "7 calls answered on less than Orvel gathered.");
    ASSERT_EQ(s.trimmed.size(), 5u);
    EXPECT_EQ(s.trimmed[0].window, "About 900 of a 1000-token budget. 2 pieces of context were dropped to fit.");
    EXPECT_TRUE(s.trimmed[0].when.ends_with(" · from the audit trail"));

    const auto& m = *s.month;
    EXPECT_EQ(m.money, (SpendStatState{"$1.25", "Month to date", PaletteToken::goldBright, false}));
    // Priced and unpriced calls are added for the total, 3 + 2 = 5, but the money covers only the
    // priced ones.
    EXPECT_EQ(m.calls, (SpendStatState{"5", "Model calls", PaletteToken::textSecondary, false}));
    EXPECT_EQ(m.unpricedSentence, "Plus 2 calls Orvel cannot price.");
    ASSERT_EQ(m.byProvider.rows.size(), 2u);
    EXPECT_FALSE(m.byProvider.rows[0].unpriced);
    EXPECT_EQ(m.byProvider.rows[0].moneyTone, PaletteToken::goldBright);
    EXPECT_EQ(m.byProvider.rows[1].unpriced, (ChipState{"2 not priced", PaletteToken::caution, false}));
    EXPECT_EQ(m.byProvider.rows[1].calls, "2 calls");
    EXPECT_EQ(m.byProvider.rows[1].moneyTone, PaletteToken::textTertiary);
    EXPECT_TRUE(m.byOffice.rows.empty());
    // Thirty calls go in and twelve come out, in the order given, so the unpriced call pushed
    // first is still at index 0.
    ASSERT_EQ(m.recent.size(), 12u);
    EXPECT_EQ(m.recent[0].cost, "Cost not known");
    EXPECT_EQ(m.recent[0].costTone, PaletteToken::caution);
    EXPECT_EQ(m.recent[1].cost, "$0.07");
    EXPECT_EQ(m.recent[1].costTone, PaletteToken::textSecondary);

    in.trimmedCalls.resize(1);
    EXPECT_EQ(presentSpendScreen(in, utc).trimmedCount, "1 call answered on less than Orvel gathered.");
    in.trimmedCalls.clear();
    EXPECT_FALSE(presentSpendScreen(in, utc).trimmedCount);
}

}  // namespace
}  // namespace orvel
