/*
 * Checks how journal events become a spend report for today and for the current month, and how the
 * same journal seeds a router's counters for the day. Most tests build events with the call
 * helper, pass them to SpendHistory::report with a fixed now and a UTC calendar, and compare
 * totals, groups and the provenance sentence. The last two go through a journal instead: one
 * checks the month query and its limit, the other attaches journals to the fixture's router and
 * reads its counters back.
 */
#include "OrvelIntelligence/ModelRouter/SpendHistory.h"

#include "RouterFixture.h"

namespace orvel::testing {
namespace {

const Calendar utc("UTC");
// With the UTC calendar this puts the start of today at 2026-12-16T00:00:00Z and the start of the
// month at 2026-12-01T00:00:00Z, the two boundaries the events below are placed around.
const Instant now = at("2026-12-16T15:00:00Z");

OrvelEvent call(const char* when, std::optional<ModelCallAccounting> accounting,
                std::optional<std::string> provider = "Claude", std::optional<Office> office = Office::chiefOfStaff(),
                OrvelEventKind kind = OrvelEventKind::modelCall) {
    std::optional<AuditDetails> audit;
    // Audit details are left out when both accounting and provider are absent. With accounting but
    // no provider they are still written, just without a model name, which is how the "Unnamed
    // model" group below comes about.
    if (accounting || provider)
        audit = AuditDetails{.action = "model.complete", .toolOrModel = provider, .destination = "Cloud · Anthropic",
                             .accounting = accounting};
    return OrvelEvent{.id = OrvelEventID(), .kind = kind, .summary = "Asked", .occurredAt = at(when),
                      .actor = OrvelActor::system(), .office = office, .audit = audit};
}

ModelCallAccounting cost(std::int64_t cents) { return ModelCallAccounting{.costMinorUnits = cents}; }
// The 40 cents must not reach any total: the flag makes this an unpriced call, which is counted
// but adds no money.
ModelCallAccounting unknownCost() { return ModelCallAccounting{.costMinorUnits = 40, .costIsUnknown = true}; }

TEST(SpendHistory, EmptyJournal) {
    auto report = SpendHistory::report({}, OfficeDirectory::builtInsOnly(), now, utc);
    // An empty journal gives a report that still knows its time and month start, with every figure
    // left at its default.
    EXPECT_EQ(report, SpendReport(now, at("2026-12-01T00:00:00Z")));
    EXPECT_TRUE(report.today.isEmpty());
    EXPECT_EQ(report.provenance(), "Read from the Orvel journal — 0 model calls since Dec 1, 2026.");
    EXPECT_EQ(report.thisMonth.unpricedSentence(), std::nullopt);
}

TEST(SpendHistory, TotalsGroupsAndBoundaries) {
    const std::vector<OrvelEvent> events{
        call("2026-12-16T09:00:00Z", cost(123)),
        call("2026-12-16T00:00:00Z", unknownCost(), "Endpoint", std::nullopt),          // exactly today's start
        call("2026-12-01T00:00:00Z", cost(50), std::nullopt, Office::kpvOperations()),  // exactly the month start
        call("2026-11-30T23:59:59Z", cost(999)),                                        // a second too early
        call("2026-12-10T00:00:00Z", std::nullopt, std::nullopt),                       // no audit details
        call("2026-12-11T00:00:00Z", std::nullopt, "Claude"),                           // audit, no accounting
        call("2026-12-12T00:00:00Z", cost(7), "Claude", std::nullopt, OrvelEventKind::failure),
    };
    // Today holds the 123 cent call and the unpriced one at exactly midnight, so the start of the
    // day is inclusive. The month adds the 50 cent call at its own first instant: 123 + 50 = 173.
    // The 999 cents one second earlier fall outside, and the 7 cents are skipped because that
    // event is a failure, not a model call.
    auto report = SpendHistory::report(events, OfficeDirectory::builtInsOnly(), now, utc);
    EXPECT_EQ(report.today, (SpendTotal{.pricedCalls = 1, .minorUnits = 123, .unpricedCalls = 1}));
    EXPECT_EQ(report.thisMonth, (SpendTotal{.pricedCalls = 2, .minorUnits = 173, .unpricedCalls = 1}));
    EXPECT_EQ(report.thisMonth.money(), "$1.73");
    EXPECT_EQ(report.thisMonth.unpricedSentence(), "Plus 1 call Orvel cannot price.");
    // Calls read are those with accounting, priced or not. The two December calls without it, one
    // lacking audit details altogether and one lacking just the accounting, are counted apart so
    // the report can admit the gap.
    EXPECT_EQ(report.callsRead, 3);
    EXPECT_EQ(report.callsWithoutAccounting, 2);
    EXPECT_FALSE(report.mayBeIncomplete);

    // Groups run from the highest spend down: 123, 50, then 0 for the endpoint that has one
    // unpriced call. Claude's group stays at one call, since neither its call without accounting
    // nor its failure event is added.
    ASSERT_EQ(report.byProvider.size(), 3u);
    EXPECT_EQ(report.byProvider[0], (SpendGroup{"Claude", {.pricedCalls = 1, .minorUnits = 123}}));
    EXPECT_EQ(report.byProvider[1], (SpendGroup{"Unnamed model", {.pricedCalls = 1, .minorUnits = 50}}));
    EXPECT_EQ(report.byProvider[2], (SpendGroup{"Endpoint", {.unpricedCalls = 1}}));
    ASSERT_EQ(report.byOffice.size(), 3u);
    EXPECT_EQ(report.byOffice[0].label, "Chief of Staff");
    EXPECT_EQ(report.byOffice[2].label, "No office");

    // The list of recent calls leaves out calls without accounting too, so it has three entries
    // and not five.
    ASSERT_EQ(report.recentCalls.size(), 3u);
    EXPECT_EQ(report.recentCalls[0].id, events[0].id.rawValue);
    EXPECT_EQ(report.recentCalls[0].destination, "Cloud · Anthropic");
    EXPECT_EQ(report.recentCalls[2].id, events[2].id.rawValue);
    EXPECT_EQ(report.provenance(),
              "Read from the Orvel journal — 3 model calls since Dec 1, 2026. 2 calls were recorded before Orvel kept "
              "per-call costs and cannot be counted.");

    // Office names play no part in the totals.
    EXPECT_EQ(SpendHistory::today(events, now, utc), report.today);
}

TEST(SpendHistory, TiesAndTheWindow) {
    // Equal spend: more calls first.
    auto report = SpendHistory::report({call("2026-12-16T09:00:00Z", cost(10), "One"),
                                        call("2026-12-16T09:00:00Z", cost(5), "Two"),
                                        call("2026-12-16T09:00:00Z", cost(5), "Two")},
                                       OfficeDirectory::builtInsOnly(), now, utc);
    // "One" spent 10 cents in a single call and "Two" spent 5 + 5 = 10 in two, so the call count
    // decides the order.
    EXPECT_EQ(report.byProvider[0].label, "Two");
    EXPECT_EQ(report.provenance(), "Read from the Orvel journal — 3 model calls since Dec 1, 2026.");

    // These are copies of one event and share its id, yet each is counted. At 1,999 events the
    // window is not full and the month is taken as complete; the 2,000th fills it, so older calls
    // may have been cut off and the report says so.
    std::vector<OrvelEvent> full(1'999, call("2026-12-16T09:00:00Z", cost(1)));
    EXPECT_FALSE(SpendHistory::report(full, OfficeDirectory::builtInsOnly(), now, utc).mayBeIncomplete);
    full.push_back(call("2026-12-16T09:00:00Z", cost(1)));
    auto windowFull = SpendHistory::report(full, OfficeDirectory::builtInsOnly(), now, utc);
    EXPECT_TRUE(windowFull.mayBeIncomplete);
    EXPECT_EQ(windowFull.provenance(),
              "Read from the Orvel journal — 2000 model calls since Dec 1, 2026. Older calls exist beyond the window "
              "Orvel read, so the month is a floor.");
    auto one = SpendHistory::report({call("2026-12-16T09:00:00Z", cost(1))}, OfficeDirectory::builtInsOnly(), now, utc);
    EXPECT_EQ(one.provenance(), "Read from the Orvel journal — 1 model call since Dec 1, 2026.");
}

TEST(SpendHistory, MonthQueryReadsOneWindowOfModelCalls) {
    InMemoryJournal journal({call("2026-12-16T09:00:00Z", cost(1)), call("2026-11-30T09:00:00Z", cost(1)),
                             call("2026-12-16T09:00:00Z", cost(1), "C", std::nullopt, OrvelEventKind::system)});
    // The November call is before the month start and the third event is of another kind, so one
    // of the three remains.
    EXPECT_EQ(SpendHistory::modelCalls(journal, now, utc).size(), 1u);
    // The journal is asked once, with the same limit of 2,000 at which the report starts to call
    // itself a possible undercount.
    EXPECT_EQ(journal.requestedLimits(), std::vector<std::int64_t>{2'000});
}

TEST_F(RouterTest, AttachingTheJournalSeedsTodayFromEveryCallOfToday) {
    // More than a month's window of calls today: every one of them counts.
    std::vector<OrvelEvent> history(2'100, call("2026-12-16T08:00:00Z", cost(1)));
    // This call raises the unpriced count by one and leaves the spend at 2,100 cents, the sum of
    // the 2,100 one-cent calls.
    history.push_back(call("2026-12-16T08:30:00Z", unknownCost()));
    history.push_back(call("2026-12-15T08:00:00Z", cost(500)));  // yesterday
    auto full = std::make_shared<InMemoryJournal>(history);
    router.setDailySpendLimit(5'000);
    router.attach(full, contexts);
    EXPECT_EQ(router.spentToday(), 2'100);
    EXPECT_EQ(router.unpricedCallsToday(), 1);

    // Overrides the journal read to throw, standing in for a store that fails while the router is
    // being attached to it.
    class UnreadableJournal : public InMemoryJournal {
        std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>&, const std::optional<Office>&,
                                       std::optional<Instant>, std::int64_t) override {
            throw OrvelError("The journal cannot be read.");
        }
    };
    // The failed read must neither escape from attach nor reset the counters: the figures seeded
    // from the earlier journal stay in force, so a daily limit does not start again from zero.
    router.attach(std::make_shared<UnreadableJournal>(), contexts);
    EXPECT_EQ(router.spentToday(), 2'100);
    EXPECT_EQ(router.unpricedCallsToday(), 1);
}

}  // namespace
}  // namespace orvel::testing
