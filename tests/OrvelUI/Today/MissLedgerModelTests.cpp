/*
 * Drives MissLedgerModel and the free functions missLedgerSpan and missLedgerItem with fixed
 * instants and a journal held in memory. A load is queued on a ManualExecutor, so an answer
 * reaches state() when the test runs the executor; a test can stop between asking and answering,
 * or let two loads answer out of order. The fixture's journal keeps the query it was given and can
 * be told to throw. Corrections go another way: through the callback given to the model into the
 * fixture's written list.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Today/MissLedgerModel.h"
#include "Support/InMemoryJournal.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// The cause travels in audit details built by MissLedger itself, so these events have the form the
// ledger defines. The kind has to be system, because that is the one kind the model asks the
// journal for.
OrvelEvent withheldEvent(const std::string& label, Instant at, MissLedger::Judgment::Cause cause,
                         std::optional<OrvelReference> subject = std::nullopt) {
    OrvelEvent e;
    e.kind = OrvelEventKind::system;
    e.summary = label;
    e.occurredAt = at;
    e.subject = std::move(subject);
    e.audit = MissLedger::auditDetails(cause);
    return e;
}

// Records the query and answers from a list, or throws.
struct QueryingJournal : InMemoryJournal {
    using InMemoryJournal::InMemoryJournal;
    bool fail = false;
    std::optional<std::set<OrvelEventKind>> kinds;
    std::optional<Office> office;
    std::optional<Instant> since;
    // The arguments are stored before the throw, so what was asked can be checked even after a
    // failed read. The using declaration below keeps the other overloads of events visible, which
    // this override would otherwise hide.
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& k, const std::optional<Office>& o,
                                   std::optional<Instant> s, std::int64_t limit) override {
        kinds = k;
        office = o;
        since = s;
        if (fail) throw std::runtime_error("disk I/O error");
        return InMemoryJournal::events(k, o, s, limit);
    }
    using InMemoryJournal::events;
};

TEST(MissLedgerSpan, StartsAtLocalMidnightAcrossADaylightSavingWeek) {
    const Calendar london("Europe/London", "en_GB");
    struct Case {
        const char* now;
        MissLedgerWindow window;
        const char* start;
    } cases[] = {
        // Sunday 00:30: the week starts at 00:00 on the Monday before.
        {"2026-12-20T00:30:00Z", MissLedgerWindow::week, "2026-12-14T00:00:00Z"},
        {"2026-12-20T00:30:00Z", MissLedgerWindow::today, "2026-12-20T00:00:00Z"},
        // Clocks went forward on 29 March 2026: local midnight six days back is still midnight.
        {"2026-04-01T12:00:00+01:00", MissLedgerWindow::week, "2026-03-26T00:00:00Z"},
        // And back on 25 October.
        {"2026-10-28T12:00:00Z", MissLedgerWindow::week, "2026-10-21T23:00:00Z"},
    };
    // The October row shows why the start is found by calendar days and not by subtracting hours.
    // London is on UTC on 28 October but still an hour ahead on the 22nd, so local midnight there
    // is 23:00Z on the 21st. Taking six times 24 hours from midnight on the 28th would give 00:00Z
    // on the 22nd, an hour late.
    for (const auto& c : cases) {
        const auto now = *Instant::parseISO8601(c.now);
        auto span = missLedgerSpan(c.window, now, london);
        EXPECT_EQ(span.start, *Instant::parseISO8601(c.start)) << c.now;
        EXPECT_EQ(span.end(), now);
    }
}

// Order of declaration matters: the model takes executor and the journal's events are dated from
// now, so both must be initialised first. With now at 15:00 on the 16th, one event is an hour old
// and falls in today; the other is from the 13th and falls in the week alone.
struct MissLedgerFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::vector<OrvelEvent> written;
    MissLedgerModel model{[this](const OrvelEvent& e) { written.push_back(e); }, executor};
    Calendar utc{"UTC", "en_US"};
    Instant now = *Instant::parseISO8601("2026-12-16T15:00:00Z");
    std::shared_ptr<QueryingJournal> journal = std::make_shared<QueryingJournal>(std::vector<OrvelEvent>{
        withheldEvent("Newsletter", now - 3600, MissLedger::Judgment::Cause::outsideHours()),
        withheldEvent("Old one", now - 3 * 86400, MissLedger::Judgment::Cause::duringFocusSession()),
    });

    // Queues the read and runs it to the end, so state() is settled on return. Tests that need the
    // moment in between call model.load themselves.
    void load() {
        model.load(now, utc);
        executor->runAll();
    }
};

TEST_F(MissLedgerFixture, WithoutAJournalNothingIsAsked) {
    model.load(now, utc);
    // Without a journal no work is queued at all, so the missing ledger here means nothing was
    // read, which differs from a ledger holding zero judgments.
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_FALSE(model.state().ledger);
    EXPECT_FALSE(model.state().failure);
}

TEST_F(MissLedgerFixture, AsksForSystemEventsOfEveryOfficeSinceTheSpanStartAtMost2000) {
    model.attach(journal);
    load();
    EXPECT_EQ(journal->kinds, std::set<OrvelEventKind>{OrvelEventKind::system});
    EXPECT_FALSE(journal->office);
    EXPECT_EQ(journal->since, utc.startOfDay(now));
    EXPECT_EQ(journal->requestedLimits(), std::vector<std::int64_t>{2000});
    ASSERT_TRUE(model.state().ledger);
    EXPECT_EQ(model.state().ledger->judgmentCount(), 1);

    // The wider window takes in the event from three days back, so the count goes from 1 to 2.
    model.setWindow(MissLedgerWindow::week);
    load();
    EXPECT_EQ(model.state().ledger->judgmentCount(), 2);
}

TEST_F(MissLedgerFixture, AFailedReadSaysSoAndTheNextLoadClearsIt) {
    model.attach(journal);
    // A correction is made first so that lastCorrection holds something the load can clear.
    model.shouldHaveReachedMe(BriefItem{}, InterruptionLevel::important, now);
    ASSERT_TRUE(model.state().lastCorrection);
    journal->fail = true;
    load();
    EXPECT_FALSE(model.state().ledger);
    EXPECT_FALSE(model.state().lastCorrection);  // cleared before asking
    ASSERT_TRUE(model.state().failure);
    const auto& f = *model.state().failure;
    EXPECT_EQ(f.summary, "Orvel cannot tell you what it held back.");
    EXPECT_EQ(f.recoveryAction, MissLedgerModel::failureRecovery);
    EXPECT_EQ(f.detail, "disk I/O error");
    EXPECT_EQ(f.severity, FailureSeverity::degraded);
    EXPECT_EQ(f.attemptCount, 1);
    EXPECT_FALSE(f.willRetry);
    journal->fail = false;
    load();
    EXPECT_TRUE(model.state().ledger);
    EXPECT_FALSE(model.state().failure);
}

// Two loads are queued; today's would count 1 and the week's 2. If the older answer were let
// through after the newer one, the count would fall back to 1, and the loading flag must end up
// false although one answer is thrown away.
TEST_F(MissLedgerFixture, OnlyTheNewestLoadIsShown) {
    model.attach(journal);
    model.load(now, utc);  // today
    model.setWindow(MissLedgerWindow::week);
    model.load(now, utc);
    executor->runNewest();  // the week answers first
    EXPECT_EQ(model.state().ledger->judgmentCount(), 2);
    executor->runAll();  // the late "today" answer is dropped
    EXPECT_EQ(model.state().ledger->judgmentCount(), 2);
    EXPECT_FALSE(model.state().isLoading);
}

TEST_F(MissLedgerFixture, ShouldHaveReachedMeNeverDemotes) {
    using L = InterruptionLevel;
    struct Case {
        L assigned;
        std::optional<L> overridden;
        bool writes;
        std::string sentence;
    } cases[] = {
        {L::routine, std::nullopt, true,
         "Orvel will treat \"Lunch\" as important from now on, and weigh this against how it scores things like it."},
        {L::archive, std::nullopt, true,
         "Orvel will treat \"Lunch\" as important from now on, and weigh this against how it scores things like it."},
        {L::important, std::nullopt, false, "Orvel already treats \"Lunch\" as important, so nothing was changed."},
        {L::routine, L::critical, false, "Orvel already treats \"Lunch\" as critical, so nothing was changed."},
    };
    for (const auto& c : cases) {
        written.clear();
        BriefItem item;
        item.headline = "Lunch";
        item.assignedLevel = c.assigned;
        // The level in force is the override when there is one. A routine item raised to critical
        // already stands above important, so asking for important must leave it alone.
        if (c.overridden) item = item.overriding(*c.overridden, OrvelActor::user(), now).item;
        model.shouldHaveReachedMe(item, L::important, now);
        ASSERT_EQ(written.size(), c.writes ? 1u : 0u);
        EXPECT_EQ(model.state().lastCorrection, c.sentence);
        if (c.writes) {
            EXPECT_EQ(written[0].audit->action, "brief.reclassify");
            // The result holds the level before and after, so archive goes to important in one
            // step, without passing through routine.
            EXPECT_EQ(written[0].audit->result, std::string(rawValue(c.assigned)) + " \u2192 important");
            EXPECT_EQ(written[0].kind, OrvelEventKind::correction);
        }
    }
}

TEST(MissLedgerItemLookup, MatchesTheReferenceIdAgainstTheCurrentBrief) {
    DailyBrief brief;
    BriefItem a;
    a.id = BriefItemID("task-1");
    brief.items = {a};
    MissLedger::Judgment j;
    // A judgment without a reference must match nothing, even when the brief has items.
    EXPECT_FALSE(missLedgerItem(j, brief));
    j.reference = OrvelReference(OrvelReference::Kind::calendarEvent, "task-1");  // the kind is not compared
    EXPECT_TRUE(missLedgerItem(j, brief));
    j.reference = OrvelReference(OrvelReference::Kind::task, "task-2");
    EXPECT_FALSE(missLedgerItem(j, brief));
}

}  // namespace
}  // namespace orvel::testing
