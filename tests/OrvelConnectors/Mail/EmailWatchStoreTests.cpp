/*
 * Checks EmailWatchStore from both sides: tests set values through it and compare the stored JSON,
 * or plant raw JSON under its keys and compare what the getters return. Both sides share the
 * fixture's in-memory settings store. Bad data is handled by direction: an unreadable stored value
 * reads as no account or no senders, while setSenders() throws on an address it will not watch.
 */
#include <gtest/gtest.h>

#include "OrvelConnectors/Mail/EmailWatchStore.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

// The settings store is declared first because the store under test is built from it. Each test
// gets a new fixture, so nothing carries over.
struct EmailWatchStoreTest : ::testing::Test {
    std::shared_ptr<testing::InMemorySettingsStore> defaults = std::make_shared<testing::InMemorySettingsStore>();
    EmailWatchStore store{defaults};
};

TEST_F(EmailWatchStoreTest, AccountRoundTripsAndNothingRemovesIt) {
    EXPECT_EQ(store.account(), std::nullopt);
    EmailAccount account{.host = "imap.example.com", .port = 993, .username = "owner@example.com"};
    store.setAccount(account);
    EXPECT_EQ(store.account(), account);
    EXPECT_EQ(*defaults->data(EmailWatchStore::accountKey),
              R"({"host":"imap.example.com","port":993,"username":"owner@example.com"})");
    // Setting no account removes the key instead of storing a JSON null.
    store.setAccount(std::nullopt);
    EXPECT_FALSE(defaults->contains(EmailWatchStore::accountKey));
    EXPECT_EQ(store.account(), std::nullopt);
}

TEST_F(EmailWatchStoreTest, UnreadableAccountsReadAsNone) {
    for (const auto* stored : {
             R"({"host":"h","username":"u"})",
             R"({"host":"h","port":65536,"username":"u"})",
             R"({"host":"h","port":-1,"username":"u"})",
             R"({"host":"h","port":99.5,"username":"u"})",
             R"({"host":"h","port":"993","username":"u"})",
             R"(not json)",
         }) {
        defaults->setData(EmailWatchStore::accountKey, stored);
        EXPECT_EQ(store.account(), std::nullopt) << stored;
    }
    // Zero is the lowest port accepted, 65536 above is one past the highest, and unknown keys are
    // ignored.
    defaults->setData(EmailWatchStore::accountKey, R"({"host":"h","port":0,"username":"u","extra":true})");
    EXPECT_EQ(store.account(), (EmailAccount{.host = "h", .port = 0, .username = "u"}));
}

TEST_F(EmailWatchStoreTest, SetSendersNormalisesAndDropsEmptiesAndRepeats) {
    // Trimming and lower-casing come before the comparison, so the first two entries collapse into
    // one.
    store.setSenders({" Ana@Example.com", "ana@example.com ", "   ", "\tbo@example.com"});
    EXPECT_EQ(*defaults->data(EmailWatchStore::sendersKey), R"(["ana@example.com","bo@example.com"])");
    store.setSenders({});
    EXPECT_EQ(*defaults->data(EmailWatchStore::sendersKey), "[]");
}

TEST_F(EmailWatchStoreTest, ReadingNormalisesButKeepsRepeats) {
    defaults->setData(EmailWatchStore::sendersKey, R"(["Ana@Example.com", "ana@example.com", "  "])");
    EXPECT_EQ(store.senders(), (std::vector<std::string>{"ana@example.com", "ana@example.com"}));
    // One element that is not a string makes the whole list read as empty.
    for (const auto* stored : {R"("ana@example.com")", R"(["a@b.c", 3])", "{"}) {
        defaults->setData(EmailWatchStore::sendersKey, stored);
        EXPECT_TRUE(store.senders().empty()) << stored;
    }
}

// A line break in a watched address would end the SEARCH command early and
// let the rest run as a command of its own.
TEST_F(EmailWatchStoreTest, RefusesSendersHoldingControlCharacters) {
    store.setSenders({"ana@example.com"});
    // An inner tab is refused although a leading one is trimmed, and so is the invisible U+200B.
    for (const auto* bad : {"bo@example.com\r\na9 STORE 1 +FLAGS (\\Seen)", "bo@example.com\n", "b\to@example.com",
                            "bo@exa\u200Bmple.com"}) {
        EXPECT_THROW(store.setSenders({"cy@example.com", bad}), UnwatchableSenderError) << bad;
    }
    EXPECT_EQ(store.senders(), std::vector<std::string>{"ana@example.com"});

    // Reading does not throw; it drops just the bad entry.
    defaults->setData(EmailWatchStore::sendersKey, "[\"bo@example.com\\r\\n\", \"ana@example.com\"]");
    EXPECT_EQ(store.senders(), std::vector<std::string>{"ana@example.com"});
}

}  // namespace
}  // namespace orvel
