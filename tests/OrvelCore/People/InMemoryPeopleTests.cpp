/*
 * Runs the shared repository contract against the in-memory store, and checks on its own that a
 * batch upsert gives up at the first save that fails.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Errors.h"
#include "Support/InMemoryPeople.h"
#include "Support/PersonRepositoryContract.h"

namespace orvel::testing {
namespace {

struct MakeInMemoryPeople {
    static std::shared_ptr<PersonRepository> make() { return std::make_shared<InMemoryPeople>(); }
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, PersonRepositoryContract, ::testing::Types<MakeInMemoryPeople>);

namespace {

TEST(PersonRepository, DefaultUpsertStopsAtTheFirstFailure) {
    InMemoryPeople store;
    store.upsert({});
    EXPECT_EQ(store.saveCalls(), 0);

    std::vector<Person> batch{contractPerson("One Person"), contractPerson("Two Person"), contractPerson("Three Person")};
    // Of the three saves the second is set to fail, so the first person is kept, the second
    // throws, and a third attempt would raise the count to 3.
    store.failOnSave(2, "disk full");
    try {
        store.upsert(batch);
        FAIL() << "expected the second save's failure";
    } catch (const OrvelError& e) {
        EXPECT_STREQ(e.what(), "disk full");
    }
    EXPECT_EQ(store.saveCalls(), 2);  // the third is never attempted
    EXPECT_EQ(store.allPeople(), std::vector<Person>{batch[0]});
}

}  // namespace
}  // namespace orvel::testing
