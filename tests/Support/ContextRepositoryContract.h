/*
 * Defines the typed tests that a context store must pass: whole round trips, replacement by id,
 * ordering with a limit, and saves from several threads. The tests reach the store only through
 * the ContextRepository interface, and take their data from fullBundle or directly from
 * sampleBundle.
 */
#pragma once

// What every ContextRepository must do. Include this header in one test
// source of an executable and instantiate it for a store type that default-
// constructs as an empty store, inside namespace orvel::testing:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, ContextRepositoryContract, ::testing::Types<InMemoryContext>);

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "OrvelCore/Context/ContextRepository.h"
#include "Support/ContextSamples.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

template <class Store>
class ContextRepositoryContract : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so every test starts with its own empty
    // store.
    std::unique_ptr<ContextRepository> store = std::make_unique<Store>();

    // A bundle with restricted material, an exclusion and source health, so
    // that a store must keep every part.
    static AssembledContext fullBundle(const std::string& task, const char* assembledAt) {
        auto bundle = sampleBundle({sampleItem("s1", "You are Orvel."),
                                    sampleItem("m1", "Board meets Friday.", Sensitivity::restricted, Office::kivara())},
                                   sampleRequest(task),
                                   {ContextExclusion{.id = "x1",
                                                     .label = "Salary note",
                                                     .reason = ContextExclusionReason::sensitivityCeiling,
                                                     .detail = "Restricted material stays on this computer.",
                                                     .reference = OrvelReference(OrvelReference::Kind::memoryRecord, "M9")}});
        // sampleBundle makes only a system-core section, so a second stage is added by hand to
        // check that sections survive in number and order.
        bundle.sections.push_back(ContextSection{ContextStage::liveState, {sampleItem("l1", "It is 9:30.")}});
        bundle.sourceHealth.push_back(SourceHealth{.sourceName = "Calendar", .freshness = Freshness::live()});
        // Overrides the fixed time set by sampleBundle; the ordering test depends on bundles
        // having different times.
        bundle.assembledAt = at(assembledAt);
        return bundle;
    }
};

TYPED_TEST_SUITE_P(ContextRepositoryContract);

TYPED_TEST_P(ContextRepositoryContract, SavedBundlesComeBackWholeAndReplaceTheirOwnId) {
    // The base class depends on the type parameter, so the member is found only through this->.
    auto& store = *this->store;
    EXPECT_EQ(store.context(ContextBundleID("missing")), std::nullopt);
    EXPECT_TRUE(store.recentContexts(10).empty());

    auto bundle = this->fullBundle("First", "2026-12-16T09:30:00Z");
    store.save(bundle);
    EXPECT_EQ(store.context(bundle.id), bundle);

    // Only the task changes and the id stays, so the second save must overwrite: one bundle
    // remains, not two.
    bundle.request.task = "First, again";
    store.save(bundle);
    EXPECT_EQ(store.context(bundle.id)->request.task, "First, again");
    EXPECT_EQ(store.recentContexts(10).size(), 1u);
}

TYPED_TEST_P(ContextRepositoryContract, RecentBundlesNewestFirstWithinTheLimit) {
    auto& store = *this->store;
    auto older = this->fullBundle("Older", "2026-12-15T08:00:00Z");
    auto newer = this->fullBundle("Newer", "2026-12-16T08:00:00Z");
    auto tieFirst = this->fullBundle("Tie saved first", "2026-12-14T08:00:00Z");
    auto tieSecond = this->fullBundle("Tie saved second", "2026-12-14T08:00:00Z");
    // The save order differs from the expected order and from its reverse, so a store that merely
    // lists by insertion fails. The two bundles with equal times settle the tie rule: the later
    // saved comes first.
    for (const auto& b : {older, newer, tieFirst, tieSecond}) store.save(b);

    std::vector<std::string> tasks;
    for (const auto& b : store.recentContexts(10)) tasks.push_back(b.request.task);
    EXPECT_EQ(tasks, (std::vector<std::string>{"Newer", "Older", "Tie saved second", "Tie saved first"}));
    EXPECT_EQ(store.recentContexts(1).front().request.task, "Newer");
    // A limit of zero or below means no bundles, not an error and not "unlimited".
    EXPECT_TRUE(store.recentContexts(0).empty());
    EXPECT_TRUE(store.recentContexts(-3).empty());
}

// Four threads save ten bundles each, numbered 0 to 39 by t * 10 + i. Each bundle gets its own
// default-made id, so none may replace another and 40 must remain.
TYPED_TEST_P(ContextRepositoryContract, ConcurrentSavesAreAllKept) {
    auto& store = *this->store;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 10; ++i)
                store.save(sampleBundle({sampleItem("a", "Item " + std::to_string(t * 10 + i))}));
        });
    // All threads must finish before the count, and before the store they refer to goes away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(store.recentContexts(100).size(), 40u);
}

// GoogleTest requires every typed test of the suite to be listed here; a new test must be added to
// the list as well.
REGISTER_TYPED_TEST_SUITE_P(ContextRepositoryContract, SavedBundlesComeBackWholeAndReplaceTheirOwnId,
                            RecentBundlesNewestFirstWithinTheLimit, ConcurrentSavesAreAllKept);

}  // namespace orvel::testing
