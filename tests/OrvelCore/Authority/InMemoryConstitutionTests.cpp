/*
 * Runs the shared repository contract against the in-memory constitution store, then checks on
 * that store that text lacking a required key makes load throw and that a save told to fail leaves
 * the earlier constitution in place.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Support/Json.h"
#include "Support/ConstitutionRepositoryContract.h"
#include "Support/InMemoryConstitution.h"

namespace orvel::testing {

using ConstitutionStores = ::testing::Types<InMemoryConstitution>;
INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, ConstitutionRepositoryContract, ConstitutionStores);

namespace {

TEST(InMemoryConstitution, UnreadableTextFailsAndFailedSaveKeepsTheStoredOne) {
    InMemoryConstitution store;
    auto json = encode(personalisedConstitution());
    json.erase("virtues");
    // Stored as raw text, so the broken form surfaces only at load.
    store.storeText(dumpJson(json));
    EXPECT_THROW(store.load(), DecodeError);

    store.save(personalisedConstitution());
    store.failNextSave();
    EXPECT_THROW(store.save(Constitution::asShipped()), OrvelError);
    EXPECT_EQ(store.load(), personalisedConstitution());
}

}  // namespace
}  // namespace orvel::testing
