/*
 * Checks the names of secret keys, their JSON form, and the errors of the secret store. Fixed keys
 * have literal names, while keys for compatible providers are built around a UUID. The last test
 * sets a refusal on the in-memory store, sees it reach the caller, then lifts it and reads the
 * earlier value back.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Vocabulary/SecretStore.h"
#include "Support/InMemorySecretStore.h"

namespace orvel {
namespace {

TEST(SecretKey, Names) {
    EXPECT_EQ(SecretKey::anthropicAPIKey().rawValue, "provider.anthropic.apiKey");
    EXPECT_EQ(SecretKey::elevenLabsAPIKey().rawValue, "voice.elevenlabs.apiKey");
    EXPECT_EQ(SecretKey::slackUserToken().rawValue, "connector.slack.userToken");
    EXPECT_EQ(SecretKey::emailPassword().rawValue, "connector.email.password");

    auto zero = SecretKey::openAICompatibleAPIKey(Uuid());
    EXPECT_EQ(zero.rawValue, "provider.openAICompatible.00000000-0000-0000-0000-000000000000.apiKey");
    // The length is 26 characters of prefix, 36 of UUID and 7 of suffix.
    EXPECT_EQ(zero.rawValue.size(), 69u);
    // The id is parsed from lower case but written in upper case, so one id gives one key name
    // however it was typed.
    auto lower = Uuid::parse("0a1b2c3d-4e5f-4a6b-8c7d-9e0fa1b2c3d4");
    ASSERT_TRUE(lower);
    EXPECT_EQ(SecretKey::openAICompatibleAPIKey(*lower).rawValue,
              "provider.openAICompatible.0A1B2C3D-4E5F-4A6B-8C7D-9E0FA1B2C3D4.apiKey");
    EXPECT_NE(SecretKey::openAICompatibleAPIKey(Uuid::random()), SecretKey::openAICompatibleAPIKey(Uuid::random()));
}

TEST(SecretKey, EncodesAsAnObject) {
    SecretKey key("connector.email.password");
    EXPECT_EQ(encode(key), parseJson(R"({"rawValue": "connector.email.password"})"));
    EXPECT_EQ(decode<SecretKey>(encode(key)), key);
    // A bare string is refused although it is the whole content of a key; the object with rawValue
    // is the only form shown to decode.
    EXPECT_THROW(decode<SecretKey>(Json("connector.email.password")), DecodeError);
    EXPECT_THROW(decode<SecretKey>(parseJson("{}")), DecodeError);
}

TEST(SecretKey, StoreErrorsSayWhatHappened) {
    auto refused = SecretStoreError::unavailable(-25300);
    EXPECT_EQ(refused.summary(), "The system keyring refused the request (status -25300).");
    EXPECT_EQ(SecretStoreError::unavailable(0).summary(), "The system keyring refused the request (status 0).");
    EXPECT_EQ(SecretStoreError::malformedValue().summary(), "The stored value could not be read as text.");
    EXPECT_STREQ(refused.what(), refused.summary().c_str());

    // The status is part of equality, and a malformed value stays distinct from a refusal with
    // status 0.
    EXPECT_NE(SecretStoreError::unavailable(1), SecretStoreError::unavailable(2));
    EXPECT_EQ(SecretStoreError::unavailable(1), SecretStoreError::unavailable(1));
    EXPECT_EQ(SecretStoreError::malformedValue(), SecretStoreError::malformedValue());
    EXPECT_NE(SecretStoreError::malformedValue(), SecretStoreError::unavailable(0));
}

TEST(SecretKey, RefusalsReachTheCallerWithoutTheSecret) {
    testing::InMemorySecretStore store;
    store.store("sk-live-123", SecretKey::anthropicAPIKey());
    // Set after the first write, so that a value is already present when the refusals begin. It
    // stays in force for later calls until it is cleared.
    store.failWith(SecretStoreError::unavailable(-34018));
    try {
        store.store("sk-live-456", SecretKey::anthropicAPIKey());
        ADD_FAILURE() << "stored while refusing";
    } catch (const OwnerFacingError& e) {
        // Both test values share this prefix, so the check notices either the new or the old
        // secret in the message.
        EXPECT_EQ(std::string(e.what()).find("sk-live"), std::string::npos);
        EXPECT_EQ(e.summary(), "The system keyring refused the request (status -34018).");
    }
    EXPECT_THROW(store.read(SecretKey::anthropicAPIKey()), SecretStoreError);
    EXPECT_TRUE(store.contains(SecretKey::anthropicAPIKey()));  // answers without reading
    store.failWith(std::nullopt);
    // Getting the first value back shows that the refused write did not replace it.
    EXPECT_EQ(store.read(SecretKey::anthropicAPIKey()), "sk-live-123");
}

}  // namespace
}  // namespace orvel
