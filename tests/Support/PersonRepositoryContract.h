/*
 * Checks a people store through its base interface, using one fixture that asks Maker for a new
 * store per test. The tests go from single saves and batches to concurrent saves, and end with
 * update(), which hands the stored people to a callback and writes back what it returns. Records
 * are matched by id and compared whole, so the suite depends on each contractPerson() call giving
 * a new id, even when names and keys repeat.
 */
#pragma once

// Behaviour every PersonRepository must show, as a typed suite. A store
// instantiates it with a maker type whose `static std::shared_ptr<PersonRepository>
// make()` returns a fresh, empty store:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, PersonRepositoryContract, ::testing::Types<MakeInMemoryPeople>);

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "OrvelCore/People/PersonRepository.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

// A person with every field set, optional ones included.
inline Person contractPerson(std::string name) {
    // The time has microseconds, so a store that rounds to milliseconds would fail the equality
    // checks.
    auto t = at("2026-12-16T09:30:00.123456Z");
    PersonContact contact{"msg-1", PersonChannel::slack, PersonContact::Direction::fromThem, "Budget thread", t - 60,
                          Office::kpvOperations(), Sensitivity::confidential};
    return Person(PersonID(), PersonChannel::slack, "u02ab3cd", std::move(name), {contact},
                  {Office::kivara(), Office::chiefOfStaff()}, Sensitivity::confidential,
                  StatedStanding::make(std::string("Old friend"), Significance::defining, t),
                  StatedAffiliation::make({Office::homeOffice()}, t), PersonID("HEAD-1"), PersonMatch::confirmedByYou,
                  t - 5, {PersonID("OTHER-1"), PersonID("OTHER-2")}, t - 86400, t,
                  Provenance(Provenance::Source::derived({}), t, Freshness::asOf(t), "slack:u02ab3cd"));
}

template <class Maker>
class PersonRepositoryContract : public ::testing::Test {
protected:
    std::shared_ptr<PersonRepository> store = Maker::make();
};

TYPED_TEST_SUITE_P(PersonRepositoryContract);

TYPED_TEST_P(PersonRepositoryContract, SavedRecordsReadBackEqual) {
    auto& store = *this->store;
    EXPECT_TRUE(store.allPeople().empty());
    auto full = contractPerson("Mira Castell");
    // The counterpart of the full record: the optional values are absent and the lists empty, so a
    // store that turns absent into a default value is caught.
    auto bare = Person(PersonID(), PersonChannel::task, "mira", "Mira", {}, {}, Sensitivity::general, std::nullopt,
                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, {}, full.firstSeenAt, full.lastSeenAt,
                       Provenance::sample(full.firstSeenAt));
    store.save(full);
    store.save(bare);
    auto all = store.allPeople();
    ASSERT_EQ(all.size(), 2u);
    // Searching for an equal record leaves the order of the list open.
    EXPECT_NE(std::find(all.begin(), all.end(), full), all.end());  // every field as saved
    EXPECT_NE(std::find(all.begin(), all.end(), bare), all.end());
}

TYPED_TEST_P(PersonRepositoryContract, SavingUnderAStoredIDReplaces) {
    auto& store = *this->store;
    auto person = contractPerson("Mira Castell");
    store.save(person);
    // The changed copy keeps its id, gains an entry in one field and loses the value of another,
    // so the save must also clear what is no longer set.
    person = person.separated(PersonID("OTHER-3")).stating(std::nullopt);
    store.save(person);
    EXPECT_EQ(store.allPeople(), std::vector<Person>{person});
}

TYPED_TEST_P(PersonRepositoryContract, UpsertStoresEachRecordOnce) {
    auto& store = *this->store;
    std::vector<Person> batch{contractPerson("A Person"), contractPerson("B Person"), contractPerson("C Person")};
    store.upsert(batch);
    // The second batch repeats the same three ids with one new name, so upsert() must replace the
    // changed record and not add copies of the others.
    batch[1].name = "B Changed";
    store.upsert(batch);
    // An empty batch must be accepted and leave the store as it was.
    store.upsert({});
    auto all = store.allPeople();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& p : batch) EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p.name;
}

TYPED_TEST_P(PersonRepositoryContract, AcceptsConcurrentCalls) {
    auto& store = *this->store;
    constexpr int threads = 4, perThread = 15;
    std::vector<std::vector<Person>> batches(threads);
    // The records are made before the threads start, so the workers only read them. Names repeat
    // between batches, and only the id tells such people apart.
    for (auto& batch : batches)
        for (int i = 0; i < perThread; ++i) batch.push_back(contractPerson("Person " + std::to_string(i)));
    {
        // The jthreads join at the end of this block, so the counts below are taken after the last
        // save.
        std::vector<std::jthread> workers;
        for (const auto& batch : batches)
            workers.emplace_back([&store, &batch] {
                for (const auto& p : batch) {
                    store.save(p);
                    (void)store.allPeople();
                }
            });
    }
    auto stored = store.allPeople();
    // Four threads with 15 people each must leave 60 records, and the loop below checks that each
    // id is there exactly once.
    EXPECT_EQ(stored.size(), static_cast<std::size_t>(threads * perThread));
    for (const auto& batch : batches)
        for (const auto& p : batch)
            EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [&](const Person& s) { return s.id == p.id; }), 1);
}

TYPED_TEST_P(PersonRepositoryContract, AnUpdateWritesWhatItMakesOfTheStoredRecordsAsOneStep) {
    auto& store = *this->store;
    auto mira = contractPerson("Mira Castell");
    // Starts with an empty list, so that its final size counts just the entries added by the
    // threads at the end.
    mira.distinctFrom.clear();
    const auto other = contractPerson("Other Person");
    store.upsert({mira, other});

    const PersonRepository::Change refused = [](const std::vector<Person>&) -> std::vector<Person> {
        throw std::runtime_error("refused");
    };
    // An exception from the callback must reach the caller and leave the stored records alone.
    EXPECT_THROW(store.update(refused), std::runtime_error);
    // An empty result means nothing to write. It must not be taken as the new full contents, so
    // both people remain.
    store.update([](const std::vector<Person>&) { return std::vector<Person>{}; });
    auto all = store.allPeople();
    ASSERT_EQ(all.size(), 2u);

    const auto added = contractPerson("New Person");
    store.update([&](const std::vector<Person>& stored) {
        EXPECT_EQ(stored.size(), 2u);
        // Returns one new person and one changed one but leaves out the third, who must still be
        // stored afterwards: update() writes what it is given and deletes nothing.
        std::vector<Person> out{added};
        for (const auto& p : stored)
            if (p.id == mira.id) out.push_back(p.stating(std::nullopt));
        return out;
    });
    all = store.allPeople();
    EXPECT_EQ(all.size(), 3u);
    for (const auto& p : {mira.stating(std::nullopt), other, added})
        EXPECT_NE(std::find(all.begin(), all.end(), p), all.end()) << p.name;

    // Updates on many threads at once: each sees the one before it.
    constexpr int threads = 4, perThread = 25;
    {
        std::vector<std::jthread> workers;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([&store, &mira, t] {
                for (int i = 0; i < perThread; ++i)
                    store.update([&](const std::vector<Person>& stored) {
                        // The change must start from the list passed in, not from the captured
                        // person, or each update would discard the entries added before it.
                        auto p = *std::find_if(stored.begin(), stored.end(),
                                               [&](const Person& s) { return s.id == mira.id; });
                        p.distinctFrom.push_back(PersonID(std::to_string(t) + "." + std::to_string(i)));
                        return std::vector<Person>{p};
                    });
            });
    }
    all = store.allPeople();
    const auto stored = std::find_if(all.begin(), all.end(), [&](const Person& s) { return s.id == mira.id; });
    ASSERT_NE(stored, all.end());
    // Four threads with 25 updates each give 100 entries. If two updates read the same list, the
    // later write would drop the other's entry and the size would fall short.
    EXPECT_EQ(stored->distinctFrom.size(), static_cast<std::size_t>(threads * perThread));
}

REGISTER_TYPED_TEST_SUITE_P(PersonRepositoryContract, SavedRecordsReadBackEqual, SavingUnderAStoredIDReplaces,
                            UpsertStoresEachRecordOnce, AcceptsConcurrentCalls,
                            AnUpdateWritesWhatItMakesOfTheStoredRecordsAsOneStep);

}  // namespace orvel::testing
