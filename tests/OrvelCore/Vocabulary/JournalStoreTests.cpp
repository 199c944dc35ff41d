/*
 * Runs the shared contract suites against the in-memory journal, job and secret stores, then
 * checks the journal's batch, count and recent-events calls. Each factory supplies a store to its
 * typed suite. The later tests read the call counts and limits that the in-memory journal records,
 * so they see how a result was obtained as well as what it was.
 */
#include <gtest/gtest.h>

#include <limits>

#include "OrvelCore/Support/Errors.h"
#include "Support/FixedClock.h"
#include "Support/InMemoryJobs.h"
#include "Support/InMemoryJournal.h"
#include "Support/InMemorySecretStore.h"
#include "Support/JobContractTests.h"
#include "Support/JournalContractTests.h"
#include "Support/SecretStoreContractTests.h"

namespace orvel::testing {

// Each make() call builds a new store, so entries from one do not show up in another.
struct InMemoryJournalFactory {
    std::shared_ptr<JournalRepository> make() { return std::make_shared<InMemoryJournal>(); }
};
struct InMemoryJobsFactory {
    std::shared_ptr<JobRepository> make() { return std::make_shared<InMemoryJobs>(); }
};
struct InMemorySecretStoreFactory {
    std::shared_ptr<SecretStore> make() { return std::make_shared<InMemorySecretStore>(); }
};

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, JournalContract, ::testing::Types<InMemoryJournalFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, JobContract, ::testing::Types<InMemoryJobsFactory>);
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, SecretStoreContract, ::testing::Types<InMemorySecretStoreFactory>);

namespace {

// Sets only what these tests need; the events share one time and are told apart by summary.
OrvelEvent event(std::string summary) {
    return OrvelEvent{.summary = std::move(summary), .occurredAt = at("2026-12-16T09:30:00Z"), .actor = OrvelActor::user()};
}

// The contract's own defaults, seen through a store that keeps them.

TEST(JournalDefaults, BatchStopsAtTheFirstFailure) {
    InMemoryJournal journal;
    // The position counts from 1: the second append throws and is still counted, but its event is
    // not kept. The first event stays, so a failed batch is not rolled back.
    journal.failAppendAt(2);
    EXPECT_THROW(journal.appendContentsOf({event("one"), event("two"), event("three")}), OrvelError);
    EXPECT_EQ(journal.appendCallCount(), 2);  // the third is never attempted
    ASSERT_EQ(journal.all().size(), 1u);
    EXPECT_EQ(journal.all()[0].summary, "one");
}

TEST(JournalDefaults, EmptyBatchMakesNoCall) {
    InMemoryJournal journal;
    journal.appendContentsOf({});
    EXPECT_EQ(journal.appendCallCount(), 0);
}

TEST(JournalDefaults, CountReadsEverythingOnce) {
    InMemoryJournal journal({event("a"), event("b"), event("c")});
    EXPECT_EQ(journal.eventCount(), 3);
    // The count comes from a single read with the largest possible limit, not from a separate
    // query.
    EXPECT_EQ(journal.requestedLimits(), std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::max()});
}

TEST(JournalDefaults, RecentEventsPassesItsLimitOn) {
    InMemoryJournal journal({event("a")});
    EXPECT_TRUE(journal.recentEvents(0).empty());
    EXPECT_TRUE(journal.recentEvents(-3).empty());
    EXPECT_EQ(journal.recentEvents(7).size(), 1u);
    // A negative limit reaches the store as 0, and a limit of 0 still makes a request. The 7 goes
    // through unchanged although only one event exists.
    EXPECT_EQ(journal.requestedLimits(), (std::vector<std::int64_t>{0, 0, 7}));
}

}  // namespace
}  // namespace orvel::testing
