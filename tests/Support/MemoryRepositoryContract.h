/*
 * Checks a memory store through its base interface, so the same tests run against each Store type.
 * They cover saving and filtered listing, corrections that link an old record to its successor,
 * corrections that must be refused, and rival corrections from several threads. Each test gets a
 * new empty store from the fixture, and the samples need distinct ids, because records are looked
 * up and linked by id.
 */
#pragma once

// What every MemoryRepository must do. Include this header in one test
// source of an executable and instantiate it for a store type that default-
// constructs as an empty store, inside namespace orvel::testing:
//
//   using Stores = ::testing::Types<InMemoryMemory>;
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, MemoryRepositoryContract, Stores);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "OrvelCore/Records/MemoryRepository.h"
#include "Support/FixedClock.h"
#include "Support/RecordSamples.h"

namespace orvel::testing {

template <class Store>
class MemoryRepositoryContract : public ::testing::Test {
protected:
    // Held by the base type, so the tests can use only what MemoryRepository offers.
    std::unique_ptr<MemoryRepository> store = std::make_unique<Store>();

    // Sorting makes the comparisons independent of the order in which a store lists its records.
    static std::vector<std::string> titles(std::vector<MemoryRecord> records) {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.title);
        std::sort(out.begin(), out.end());
        return out;
    }
};

TYPED_TEST_SUITE_P(MemoryRepositoryContract);

TYPED_TEST_P(MemoryRepositoryContract, SavedRecordsComeBackWhole) {
    auto& store = *this->store;
    // The arguments filter by kind and by office, with nullopt for no filter; the last one also
    // lists superseded records.
    EXPECT_TRUE(store.records(std::nullopt, std::nullopt, true).empty());

    auto fact = sampleFact("Fact");
    // No record with this id is stored. A plain save() must accept such a link, while supersede()
    // refuses one in ARefusedCorrectionWritesNothing.
    fact.supersedes = MemoryRecordID("OLDER");
    auto narrative = sampleMemory("Story", MemoryPayload::narrative({"Once", std::string("letter"), {}}));
    narrative.owningOffice = Office::homeOffice();
    store.save(fact);
    store.save(narrative);

    EXPECT_EQ(store.record(fact.id), fact);
    EXPECT_FALSE(store.record(MemoryRecordID("MISSING")));
    EXPECT_EQ(this->titles(store.records(std::nullopt, std::nullopt, false)), (std::vector<std::string>{"Fact", "Story"}));
    EXPECT_EQ(store.records(MemoryKind::narrative, std::nullopt, false), std::vector<MemoryRecord>{narrative});
    // The narrative was moved to another office above, so the office filter must leave just the
    // fact.
    EXPECT_EQ(store.records(std::nullopt, Office::chiefOfStaff(), false), std::vector<MemoryRecord>{fact});

    // Saving under a stored id replaces the record.
    fact.title = "Fact, again";
    store.save(fact);
    EXPECT_EQ(this->titles(store.records(std::nullopt, std::nullopt, true)),
              (std::vector<std::string>{"Fact, again", "Story"}));
}

TYPED_TEST_P(MemoryRepositoryContract, ACorrectionSupersedesTheOldRecord) {
    auto& store = *this->store;
    auto old = sampleFact("Old");
    store.save(old);
    auto correction = sampleFact("New");
    correction.supersedes = old.id;
    store.supersede(correction);

    auto stored = store.record(old.id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->supersededBy, correction.id);
    // Clearing the one field that supersede() may change lets a single equality check cover the
    // rest of the record.
    stored->supersededBy.reset();
    EXPECT_EQ(*stored, old) << "nothing else of the old record changes";
    EXPECT_EQ(store.record(correction.id), correction);

    EXPECT_EQ(this->titles(store.records(std::nullopt, std::nullopt, false)), std::vector<std::string>{"New"});
    EXPECT_EQ(this->titles(store.records(std::nullopt, std::nullopt, true)), (std::vector<std::string>{"New", "Old"}));

    // Saving the same correction again is harmless.
    store.supersede(correction);
    // A repeat by the same correction must succeed even though the old record is already
    // superseded. A different correction in that position is refused, as the next test shows.
    EXPECT_EQ(store.record(old.id)->supersededBy, correction.id);
}

TYPED_TEST_P(MemoryRepositoryContract, ARefusedCorrectionWritesNothing) {
    auto& store = *this->store;
    auto old = sampleFact("Old");
    store.save(old);
    auto first = sampleFact("First");
    first.supersedes = old.id;
    store.supersede(first);

    // Three corrections that must be refused: one whose target is not stored, one whose target
    // already has a successor, and one that names itself.
    auto missing = sampleFact("Of nothing");
    missing.supersedes = MemoryRecordID("MISSING");
    auto second = sampleFact("Second");
    second.supersedes = old.id;
    auto itself = sampleFact("Itself");
    itself.supersedes = itself.id;
    for (const auto& refused : {missing, second, itself}) {
        EXPECT_THROW(store.supersede(refused), MemorySupersessionError) << refused.title;
        // The throw must come without a partial write: the refused record may not stay behind
        // under its own id.
        EXPECT_FALSE(store.record(refused.id)) << refused.title;
    }
    // The link set by the first correction must survive the refused attempts.
    EXPECT_EQ(store.record(old.id)->supersededBy, first.id);

    // Without `supersedes` a correction is a plain save.
    auto plain = sampleFact("Plain");
    store.supersede(plain);
    EXPECT_EQ(store.record(plain.id), plain);
}

TYPED_TEST_P(MemoryRepositoryContract, RivalCorrectionsFromSeveralThreadsLeaveOneWinner) {
    auto& store = *this->store;
    auto old = sampleFact("Old");
    store.save(old);
    std::vector<MemoryRecord> rivals;
    for (int i = 0; i < 6; ++i) {
        rivals.push_back(sampleFact("Rival " + std::to_string(i)));
        rivals.back().supersedes = old.id;
    }
    // Each thread writes its own int. A std::vector<bool> would pack the flags into shared bytes,
    // and the writes would race.
    std::vector<int> won(rivals.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < rivals.size(); ++i)
        threads.emplace_back([&, i] {
            // Losing is an expected outcome here, and an exception that left the thread function
            // would end the whole process.
            try {
                store.supersede(rivals[i]);
                won[i] = 1;
            } catch (const MemorySupersessionError&) {
            }
        });
    for (auto& thread : threads) thread.join();

    // This must stop the test on failure: without a winner, the search below would give an index
    // past the end of rivals.
    ASSERT_EQ(std::count(won.begin(), won.end(), 1), 1);
    const auto& winner = rivals[static_cast<std::size_t>(std::find(won.begin(), won.end(), 1) - won.begin())];
    EXPECT_EQ(store.record(old.id)->supersededBy, winner.id);
    // Both the old record and the five losers must be missing from the current list.
    EXPECT_EQ(this->titles(store.records(std::nullopt, std::nullopt, false)), std::vector<std::string>{winner.title});
}

// GoogleTest needs each test of the suite named here; one that is defined but not listed is
// reported as an error when the program starts.
REGISTER_TYPED_TEST_SUITE_P(MemoryRepositoryContract, SavedRecordsComeBackWhole, ACorrectionSupersedesTheOldRecord,
                            ARefusedCorrectionWritesNothing, RivalCorrectionsFromSeveralThreadsLeaveOneWinner);

}  // namespace orvel::testing
