#pragma once

// Behaviour every secret store must show, as a typed test suite. A store's
// tests supply a factory whose make() returns a fresh, empty store, and
// instantiate the suite inside namespace orvel::testing:
//
//   INSTANTIATE_TYPED_TEST_SUITE_P(Host, SecretStoreContract, ::testing::Types<HostSecretStoreFactory>);

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OrvelCore/Vocabulary/SecretStore.h"

namespace orvel::testing {

template <class Factory>
class SecretStoreContract : public ::testing::Test {
protected:
    Factory factory;
    std::shared_ptr<SecretStore> store = factory.make();
};

TYPED_TEST_SUITE_P(SecretStoreContract);

TYPED_TEST_P(SecretStoreContract, StoresReplacesAndRemovesByName) {
    auto& s = *this->store;
    const auto key = SecretKey::anthropicAPIKey();
    EXPECT_EQ(s.read(key), std::nullopt);
    EXPECT_FALSE(s.contains(key));
    s.remove(key);  // nothing stored: still fine

    s.store("sk-first", key);
    s.store("sk-second ✓", key);
    s.store("xoxp-token", SecretKey::slackUserToken());
    EXPECT_TRUE(s.contains(key));
    EXPECT_EQ(s.read(key), "sk-second ✓");
    EXPECT_EQ(s.read(SecretKey::slackUserToken()), "xoxp-token");
    EXPECT_FALSE(s.contains(SecretKey::emailPassword()));

    s.remove(key);
    EXPECT_FALSE(s.contains(key));
    EXPECT_EQ(s.read(key), std::nullopt);
    EXPECT_EQ(s.read(SecretKey::slackUserToken()), "xoxp-token");
}

TYPED_TEST_P(SecretStoreContract, AcceptsConcurrentCalls) {
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w)
        threads.emplace_back([&, w] {
            const SecretKey key("test.secret." + std::to_string(w));
            for (int i = 0; i < 20; ++i) {
                this->store->store("value " + std::to_string(i), key);
                (void)this->store->contains(key);
                (void)this->store->read(key);
            }
        });
    for (auto& t : threads) t.join();
    for (int w = 0; w < 4; ++w)
        EXPECT_EQ(this->store->read(SecretKey("test.secret." + std::to_string(w))), "value 19");
}

REGISTER_TYPED_TEST_SUITE_P(SecretStoreContract, StoresReplacesAndRemovesByName, AcceptsConcurrentCalls);

}  // namespace orvel::testing
