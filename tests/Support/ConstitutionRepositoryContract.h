#pragma once

// What every ConstitutionRepository must do. Include this header in one test
// source of an executable and instantiate it, inside namespace
// orvel::testing, for a store type that default-constructs as an empty store:
//
//   using Stores = ::testing::Types<InMemoryConstitution>;
//   INSTANTIATE_TYPED_TEST_SUITE_P(InMemory, ConstitutionRepositoryContract, Stores);

#include <gtest/gtest.h>

#include <memory>

#include "OrvelCore/Authority/ConstitutionRepository.h"

namespace orvel::testing {

// The shipped constitution with every personal part stated.
inline Constitution personalisedConstitution() {
    auto c = Constitution::asShipped();
    c.primeDirective = {"Live well.", "Build lasting things."};
    c.pillars = {{"Family", "First, always."}, {"Craft", ""}};
    c.laws.state = RatificationState::ratified;
    c.universalOrder = {{1, "Health", "Before all else."}};
    c.virtues = {{"Patience"}, {"Candour"}};
    return c;
}

template <class Store>
class ConstitutionRepositoryContract : public ::testing::Test {
protected:
    std::unique_ptr<ConstitutionRepository> store = std::make_unique<Store>();
};

TYPED_TEST_SUITE_P(ConstitutionRepositoryContract);

TYPED_TEST_P(ConstitutionRepositoryContract, NothingStoredLoadsNone) {
    EXPECT_EQ(this->store->load(), std::nullopt);
}

TYPED_TEST_P(ConstitutionRepositoryContract, SaveReplacesTheWholeConstitution) {
    auto& store = *this->store;
    store.save(personalisedConstitution());
    EXPECT_EQ(store.load(), personalisedConstitution());
    store.save(Constitution::asShipped());
    EXPECT_EQ(store.load(), Constitution::asShipped());
}

TYPED_TEST_P(ConstitutionRepositoryContract, ClearForgetsIt) {
    auto& store = *this->store;
    store.save(personalisedConstitution());
    store.clear();
    EXPECT_EQ(store.load(), std::nullopt);
    store.save(Constitution::asShipped());
    EXPECT_EQ(store.load(), Constitution::asShipped());
}

REGISTER_TYPED_TEST_SUITE_P(ConstitutionRepositoryContract, NothingStoredLoadsNone,
                            SaveReplacesTheWholeConstitution, ClearForgetsIt);

}  // namespace orvel::testing
