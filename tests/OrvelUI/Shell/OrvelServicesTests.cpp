/*
 * Puts the services object between a hand-cranked executor and an in-memory journal, and checks
 * what it shows after each step. Writes and reads are jobs that wait on the executor until a test
 * runs them, so a test can stop between a write and the read that follows it, or finish two reads
 * in the wrong order. A write that lands asks for a read, and that read brings in the window of
 * recent events and the stored count. Without an attached journal, writes are refused at once and
 * show up as the last failure.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Shell/OrvelServices.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJournal.h"
#include "Support/ManualExecutor.h"

namespace orvel::testing {
namespace {

// The summary is built from the id, so a test can predict the text that a failure quotes. Time is
// in seconds and is the same by default; tests that check order pass their own.
OrvelEvent event(std::string id, OrvelEventKind kind = OrvelEventKind::userAction,
                 std::optional<Office> office = std::nullopt, double at = 1'800'000'000) {
    OrvelEvent e;
    e.id = OrvelEventID(std::move(id));
    e.kind = kind;
    e.summary = "Summary of " + e.id.rawValue;
    e.occurredAt = Instant::fromSeconds(at);
    e.office = std::move(office);
    return e;
}

// A journal whose reads can be made to fail one at a time.
class FlakyJournal : public InMemoryJournal {
public:
    using InMemoryJournal::InMemoryJournal;
    bool failWindow = false;
    bool failCount = false;
    int windowReads = 0;
    std::vector<OrvelEvent> events(const std::optional<std::set<OrvelEventKind>>& kinds,
                                   const std::optional<Office>& office, std::optional<Instant> since,
                                   std::int64_t limit) override {
        // Counted before the throw, so a failed read counts as an attempt too.
        ++windowReads;
        if (failWindow) throw OrvelError("disk I/O error");
        return InMemoryJournal::events(kinds, office, since, limit);
    }
    using InMemoryJournal::events;
    std::int64_t eventCount() override {
        if (failCount) throw OrvelError("database is locked");
        return static_cast<std::int64_t>(all().size());
    }
};

// GoogleTest builds a new fixture for each test. Members are initialised in the order written, so
// the executor and clock must stay above services, which receives them in its constructor.
struct ServicesFixture : ::testing::Test {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>();
    std::shared_ptr<FlakyJournal> journal = std::make_shared<FlakyJournal>();
    VaultSummary summary{"Orvel Vault", "/home/owner/.local/share/orvel", 1, "v0.3", Instant::fromSeconds(1.7e9)};
    OrvelServices services{VaultState::opening(), nullptr, executor, clock};

    // Attaching alone reads nothing, so the refresh is what queues the first read. Running
    // everything leaves the queue empty, and later checks on pending jobs count from zero.
    void openVault() {
        services.attach(journal, summary);
        services.refreshIfNeeded();
        executor->runAll();
    }
};

TEST_F(ServicesFixture, WritesBeforeTheVaultOpensOrAfterItFailsAreRefusedNotKept) {
    // The second pass attaches a journal and then fails the Vault, so a journal that was once
    // usable must no longer receive the write.
    for (bool failedFirst : {false, true}) {
        OrvelServices s(VaultState::opening(), nullptr, executor, clock);
        if (failedFirst) {
            s.attach(journal, summary);
            s.vaultFailed(VaultError::storeUnavailable("gone"));
        }
        s.record(event("e1"));
        executor->runAll();
        EXPECT_EQ(journal->appendCallCount(), 0);
        ASSERT_TRUE(s.lastFailure());
        EXPECT_EQ(s.lastFailure()->summary, "Not recorded: the Vault is not open.");
        EXPECT_EQ(s.lastFailure()->severity, FailureSeverity::blocked);
        EXPECT_EQ(s.lastFailure()->kind, FailureKind::localService);
        EXPECT_EQ(s.lastFailure()->detail, "Summary of e1");
        // The refused event's text is kept in the failure, because the event itself goes neither
        // to the journal nor to the recent events.
        EXPECT_EQ(s.lastFailure()->preservedInput, "Summary of e1");
        EXPECT_EQ(s.lastFailure()->recoveryAction,
                  "Reopen Orvel. If the Vault still fails to open, restore it from a backup.");
        EXPECT_EQ(s.lastFailure()->attemptCount, 1);
        EXPECT_TRUE(s.recentEvents().empty());
    }
}

TEST_F(ServicesFixture, AttachThenRefreshIfNeededReadsOnceAndRecordRereads) {
    journal->append(event("old"));
    services.attach(journal, summary);
    EXPECT_TRUE(services.isRecording());
    EXPECT_EQ(executor->pending(), 0u);  // attach reads nothing yet
    services.refreshIfNeeded();
    executor->runAll();
    services.refreshIfNeeded();
    EXPECT_EQ(executor->pending(), 0u);
    EXPECT_EQ(journal->windowReads, 1);
    EXPECT_EQ(services.storedEventCount(), 1);

    services.record(event("new", OrvelEventKind::userAction, std::nullopt, 1'800'000'100));
    executor->runAll();
    ASSERT_EQ(services.recentEvents().size(), 2u);
    EXPECT_EQ(services.recentEvents().front().id.rawValue, "new");
    EXPECT_EQ(services.storedEventCount(), 2);
    EXPECT_EQ(journal->requestedLimits().back(), 200);
}

// Every screen that follows the services renders again on each change, so
// a journal read lands as one change, window and count together.
TEST_F(ServicesFixture, ARefreshChangesTheStateOnce) {
    // Opened before subscribing, so the changes made by attaching and by the first read are not
    // counted.
    openVault();
    int changes = 0;
    auto subscription = services.subscribe([&](const ServicesState&) { ++changes; });
    journal->append(event("another", OrvelEventKind::userAction, std::nullopt, 1'800'000'100));
    services.refresh();
    executor->runAll();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(services.recentEvents().size(), 1u);
    EXPECT_EQ(services.storedEventCount(), 1);
}

TEST_F(ServicesFixture, FailedReadsKeepWhatWasShown) {
    journal->append(event("a"));
    openVault();
    journal->append(event("b"));

    // The journal now holds a and b but only a has been read, so a window of one proves that the
    // failed read left the list alone.
    journal->failWindow = true;
    services.refresh();
    executor->runAll();
    ASSERT_TRUE(services.lastFailure());
    EXPECT_EQ(services.lastFailure()->summary, "Orvel could not read the journal.");
    EXPECT_EQ(services.lastFailure()->severity, FailureSeverity::degraded);
    EXPECT_EQ(services.lastFailure()->detail, "disk I/O error");
    EXPECT_EQ(services.lastFailure()->recoveryAction, "History shown may be incomplete.");
    EXPECT_EQ(services.recentEvents().size(), 1u);
    services.refreshIfNeeded();  // a failed read is not retried until the next write
    EXPECT_EQ(executor->pending(), 0u);

    journal->failWindow = false;
    // Only the count fails this time. The two results are taken separately: the window moves on to
    // two events while the count stays at one.
    journal->failCount = true;
    services.refresh();
    executor->runAll();
    EXPECT_EQ(services.recentEvents().size(), 2u);  // the new window
    EXPECT_EQ(services.storedEventCount(), 1);      // the old count
}

TEST_F(ServicesFixture, AFailedWriteIsReportedAndNotReread) {
    openVault();
    journal->failAppendAt(1);
    const int reads = journal->windowReads;
    services.record(event("e"));
    executor->runAll();
    ASSERT_TRUE(services.lastFailure());
    EXPECT_EQ(services.lastFailure()->summary, "Orvel could not write to the journal.");
    EXPECT_EQ(services.lastFailure()->recoveryAction,
              "The action was not recorded. Check the Vault in Settings & Permissions.");
    EXPECT_EQ(journal->windowReads, reads);
}

TEST_F(ServicesFixture, OnlyTheNewestOfTwoOverlappingReadsIsApplied) {
    openVault();
    services.refresh();  // the older read
    services.refresh();  // the newer read
    ASSERT_EQ(executor->pending(), 2u);
    executor->runNewest();
    // Added between the two reads so that their results differ: the newer one saw an empty journal
    // and the older one sees this event. If the older result were applied, the window would hold
    // one event.
    journal->append(event("late"));
    executor->runNext();  // the older read finishes last and is dropped
    EXPECT_EQ(services.recentEvents().size(), 0u);
    EXPECT_EQ(services.storedEventCount(), 0);
}

TEST_F(ServicesFixture, ABurstOfWritesIsReadOnceByTheReadThatBeginsAfterThem) {
    openVault();
    const int readsBefore = journal->windowReads;
    for (auto summary : {"one", "two", "three"}) services.record(event(summary));
    // The read is queued behind the two writes still waiting. When they land they do not queue
    // reads of their own, since the waiting one will see them, so one job is left.
    executor->runNext();  // the first write lands and asks for a read
    executor->runNext();  // the other two land before that read begins
    executor->runNext();
    ASSERT_EQ(executor->pending(), 1u);
    executor->runAll();
    EXPECT_EQ(journal->windowReads - readsBefore, 1);
    EXPECT_EQ(services.recentEvents().size(), 3u);

    // A write that lands once the read has begun is read again.
    services.record(event("four"));
    services.refresh();  // begins before the write below
    // Runs the refresh ahead of the write that was queued first, so it sees three events. The
    // write then lands too late for that read and has to ask for another, which finds all four.
    executor->runNewest();
    executor->runNext();
    executor->runAll();
    EXPECT_EQ(services.recentEvents().size(), 4u);
}

TEST_F(ServicesFixture, ARefreshSaysItIsDoneOnlyOnceItsReadIsOver) {
    int done = 0;
    services.refresh([&] { ++done; });  // no journal yet: done at once
    EXPECT_EQ(done, 1);
    openVault();
    journal->append(event("one"));
    services.refresh([&] { ++done; });
    services.refresh([&] { ++done; });
    EXPECT_EQ(done, 1);  // asked, not read
    executor->runNext();
    EXPECT_EQ(done, 2);  // the older read is over, though its result is dropped
    EXPECT_EQ(services.recentEvents().size(), 0u);
    executor->runNext();
    EXPECT_EQ(done, 3);
    EXPECT_EQ(services.recentEvents().size(), 1u);
}

TEST_F(ServicesFixture, ReadsThroughTheJournalContractComeFromTheWindow) {
    auto chief = Office::chiefOfStaff();
    journal->append(event("a", OrvelEventKind::userAction, chief, 100));
    journal->append(event("b", OrvelEventKind::failure, std::nullopt, 200));
    auto withSubject = event("c", OrvelEventKind::userAction, chief, 300);
    withSubject.subject = OrvelReference(OrvelReference::Kind::task, "t1", "Send the deck");
    journal->append(withSubject);
    openVault();

    struct Case {
        std::optional<std::set<OrvelEventKind>> kinds;
        std::optional<Office> office;
        std::optional<Instant> since;
        std::int64_t limit;
        std::vector<std::string> ids;
    };
    // An absent filter lets everything through, while an empty set of kinds matches nothing. The
    // start time is inclusive: from 200 seconds, b at exactly 200 is kept and a at 100 is not.
    // Results run newest first, and a limit of 2 keeps the newest two.
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, std::nullopt, 10, {"c", "b", "a"}},
        {std::nullopt, std::nullopt, std::nullopt, 2, {"c", "b"}},
        {std::nullopt, std::nullopt, std::nullopt, 0, {}},
        {std::set<OrvelEventKind>{}, std::nullopt, std::nullopt, 10, {}},
        {std::set{OrvelEventKind::failure}, std::nullopt, std::nullopt, 10, {"b"}},
        {std::nullopt, chief, std::nullopt, 10, {"c", "a"}},
        {std::nullopt, std::nullopt, Instant::fromSeconds(200), 10, {"c", "b"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        for (const auto& e : services.events(c.kinds, c.office, c.since, c.limit)) ids.push_back(e.id.rawValue);
        EXPECT_EQ(ids, c.ids);
    }
    EXPECT_EQ(services.events(OrvelReference(OrvelReference::Kind::task, "t1", "Send the deck"), 5).size(), 1u);
    // The whole reference is compared, label included, so the same kind and id under another label
    // finds nothing.
    EXPECT_TRUE(services.events(OrvelReference(OrvelReference::Kind::task, "t1", "Other label"), 5).empty());
}

TEST_F(ServicesFixture, TheContractCountIsTheWindowNotTheStoredTotal) {
    for (int i = 0; i < 250; ++i) journal->append(event("e" + std::to_string(i), OrvelEventKind::system, std::nullopt, i));
    openVault();
    EXPECT_EQ(services.storedEventCount(), 250);
    // Called through the base class, as code that knows only the journal contract would. It
    // reports the 200 events held in the window, while storedEventCount gives the 250 in the
    // store.
    EXPECT_EQ(static_cast<JournalRepository&>(services).eventCount(), 200);
}

TEST_F(ServicesFixture, ABatchIsOneWriteReadBackOnceAndAFailedOneIsReportedAndNotClaimed) {
    openVault();
    std::vector<bool> landed;
    const int reads = journal->windowReads;
    services.recordAll({event("one"), event("two"), event("three")}, [&](bool written) { landed.push_back(written); });
    EXPECT_EQ(executor->pending(), 1u);  // one job on the store, not one each
    executor->runAll();
    EXPECT_EQ(journal->windowReads - reads, 1);
    EXPECT_EQ(services.recentEvents().size(), 3u);
    EXPECT_EQ(landed, std::vector<bool>{true});
    EXPECT_FALSE(services.lastFailure());

    // The store refuses the batch part way: the caller hears that it was not
    // written, the owner reads what was not, and the window shows what the
    // store kept.
    journal->failAppendAt(2);
    services.recordAll({event("four"), event("five")}, [&](bool written) { landed.push_back(written); });
    executor->runAll();
    EXPECT_EQ(landed, (std::vector<bool>{true, false}));
    ASSERT_TRUE(services.lastFailure());
    EXPECT_EQ(services.lastFailure()->summary, "Orvel could not write to the journal.");
    EXPECT_EQ(services.lastFailure()->preservedInput, "Summary of four\nSummary of five");
    // Compared with the journal's own contents and not a number, so the check holds whether or not
    // the first event of the batch was kept.
    EXPECT_EQ(services.recentEvents().size(), journal->all().size());

    // Without a journal nothing is attempted and the caller hears so at once.
    OrvelServices closed(VaultState::opening(), nullptr, executor, clock);
    closed.recordAll({event("six")}, [&](bool written) { landed.push_back(written); });
    EXPECT_EQ(landed, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(executor->pending(), 0u);
}

TEST_F(ServicesFixture, BatchAppendWithoutAJournalRefusesEachInTurn) {
    services.appendContentsOf({event("first"), event("last")});
    ASSERT_TRUE(services.lastFailure());
    // Both events are refused, and the second refusal replaces the first, so only the last event
    // is named.
    EXPECT_EQ(services.lastFailure()->detail, "Summary of last");
}

TEST(OrvelServicesStates, RecordingNeedsAnOpenStateAndAJournal) {
    auto executor = std::make_shared<ManualExecutor>();
    auto clock = std::make_shared<FixedClock>();
    VaultSummary summary{"V", "/v", 1, "v0.3", {}};
    OrvelServices openWithout(VaultState::open(summary), nullptr, executor, clock);
    EXPECT_FALSE(openWithout.isRecording());
    auto failed = OrvelServices::unavailable(VaultError::formatTooNew(9, 1), executor, clock);
    EXPECT_FALSE(failed->isRecording());
    ASSERT_TRUE(failed->vaultState().error());
    // A Vault that failed to open is reported in the vault state; the last failure stays empty
    // because no read or write was tried.
    EXPECT_FALSE(failed->lastFailure());
    // Attaching a journal moves even a failed object to the recording state, and a later failure
    // takes it back.
    failed->attach(std::make_shared<InMemoryJournal>(), summary);
    EXPECT_TRUE(failed->isRecording());
    failed->vaultFailed(VaultError::storeUnavailable("x"));
    EXPECT_FALSE(failed->isRecording());
}

}  // namespace
}  // namespace orvel::testing
