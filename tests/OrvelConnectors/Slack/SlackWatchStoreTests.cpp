/*
 * Covers how the owner's choice of conversations is kept and how Slack states and errors are
 * worded. The store saves its watches as one JSON value in the settings, so the tests look at that
 * raw value and at the number of writes as well as at what the store returns. Two paths change it:
 * set() records a decision by the owner, while reconcile() merges in what Slack lists without
 * touching such decisions. The later tables fix the texts of SlackError and the meaning of each
 * SlackConnection.
 */
#include <gtest/gtest.h>

#include <memory>

#include "OrvelConnectors/Slack/SlackConnection.h"
#include "OrvelConnectors/Slack/SlackError.h"
#include "OrvelConnectors/Slack/SlackWatchStore.h"
#include "OrvelCore/Support/Json.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel::testing {
namespace {

// Sets the flag on a default watch and leaves isDefault true, so the tests can see set() clear it.
SlackConversationWatch watched(std::string id, std::string name, bool isDirectMessage = false) {
    auto w = SlackConversationWatch::unwatched(std::move(id), std::move(name), isDirectMessage);
    w.isWatched = true;
    return w;
}

class SlackWatchStoreTest : public ::testing::Test {
protected:
    // Shared with the store, which lets a test plant a broken value under its key or count its
    // writes.
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    SlackWatchStore store{settings};
};

TEST_F(SlackWatchStoreTest, EmptyOrUnreadableStoresHoldNothing) {
    EXPECT_TRUE(store.all().empty());
    EXPECT_TRUE(store.watched().empty());
    EXPECT_EQ(store.watch("C1"), std::nullopt);
    // Reading a value that does not parse gives an empty result instead of an error, and the value
    // itself stays where it is.
    settings->setData(SlackWatchStore::settingsKey, "{not json");
    EXPECT_TRUE(store.all().empty());
    EXPECT_EQ(store.watch("C1"), std::nullopt);

    // The next change keeps the unreadable value aside instead of losing it.
    store.set(watched("C1", "#general"));
    EXPECT_EQ(settings->data("orvel.connectors.slackWatch.unreadable"), "{not json");
    EXPECT_EQ(store.all().size(), 1u);
}

TEST_F(SlackWatchStoreTest, SetStoresTheOwnersChoiceAndReplacesByID) {
    auto choice = watched("C1", "#general");
    ASSERT_TRUE(choice.isDefault);
    store.set(choice);
    // Any watch passed to set() is a decision by the owner, so the stored copy is no longer a
    // default, whatever the caller's copy says.
    EXPECT_FALSE(store.watch("C1")->isDefault);
    choice.office = Office("kpvOperations");
    // Turning a conversation off is stored like any other choice; the entry remains, with its
    // office.
    choice.isWatched = false;
    store.set(choice);
    ASSERT_EQ(store.all().size(), 1u);
    EXPECT_EQ(store.watch("C1")->office, Office("kpvOperations"));
    EXPECT_FALSE(store.watch("C1")->isWatched);

    // The stored form: one object keyed by conversation id.
    const auto json = parseJson(*settings->data(SlackWatchStore::settingsKey));
    // Office was set by the test, while "restricted" is the sensitivity a new watch starts with.
    EXPECT_EQ(json["C1"], (Json{{"conversationID", "C1"},
                                {"conversationName", "#general"},
                                {"isDirectMessage", false},
                                {"isWatched", false},
                                {"office", "kpvOperations"},
                                {"sensitivity", "restricted"},
                                {"isDefault", false}}));
}

// What comes from Slack may change only the name of a known conversation. Whether it is watched,
// its office, its sensitivity and its isDefault flag belong to the owner, and a conversation
// missing from the list, like C2 here, is kept.
TEST_F(SlackWatchStoreTest, ReconcileRenamesAddsAndNeverRemoves) {
    auto chosen = watched("C1", "#old");
    chosen.office = Office("kivara");
    chosen.sensitivity = Sensitivity::confidential;
    store.set(chosen);
    store.set(watched("C2", "#kept"));
    // Writes are counted because reconcile() runs on each refresh, and one that brings nothing new
    // should leave the settings alone.
    const auto writes = settings->writeCount();
    store.reconcile({});
    EXPECT_EQ(settings->writeCount(), writes);

    // D1 is listed twice and is new to the store, so the two entries become one and the later
    // name, "Ann", stands.
    store.reconcile({SlackConversationWatch::unwatched("C1", "#new", false),
                     SlackConversationWatch::unwatched("D1", "Direct message", true),
                     SlackConversationWatch::unwatched("D1", "Ann", true)});
    const auto renamed = *store.watch("C1");
    EXPECT_EQ(renamed.conversationName, "#new");
    EXPECT_TRUE(renamed.isWatched);
    EXPECT_EQ(renamed.office, Office("kivara"));
    EXPECT_EQ(renamed.sensitivity, Sensitivity::confidential);
    EXPECT_FALSE(renamed.isDefault);
    EXPECT_EQ(store.watch("D1")->conversationName, "Ann");  // the last name wins
    EXPECT_TRUE(store.watch("C2"));

    const auto after = settings->writeCount();
    store.reconcile({SlackConversationWatch::unwatched("C1", "#new", false)});
    EXPECT_EQ(settings->writeCount(), after);  // nothing new: nothing written

    store.removeAll();
    EXPECT_TRUE(store.all().empty());
}

// Three keys apply in turn: watched before unwatched, channels before direct messages, then the
// name. By name alone "Ann" would come before "beta", but D1 is a direct message and follows both
// channels; C2 shares its name with C3 apart from case and is last because it is not watched.
TEST_F(SlackWatchStoreTest, OrdersWatchedChannelsFirstByNameIgnoringCase) {
    auto alphaUnwatched = watched("C2", "Alpha");
    alphaUnwatched.isWatched = false;
    for (const auto& w : {watched("C1", "beta"), alphaUnwatched, watched("D1", "Ann", true), watched("C3", "alpha")})
        store.set(w);
    std::vector<std::string> order;
    for (const auto& w : store.all()) order.push_back(w.conversationID);
    EXPECT_EQ(order, (std::vector<std::string>{"C3", "C1", "D1", "C2"}));
    EXPECT_EQ(store.watched().size(), 3u);
}

// These texts reach the owner, so they are compared word for word. The flag is true just where a
// new or changed token is the remedy: none, the wrong kind, a rejected one or one lacking a scope.
TEST(SlackError, TextsAndCredentialFlags) {
    struct Case {
        SlackError error;
        std::string summary;
        std::string advice;
        bool isCredentialProblem;
    };
    // The wait is cut towards zero, so 2.9 reads as 2 and -1.5 as -1. A wait of 1e300 fits no
    // integer type, so it gets the same advice as no wait at all.
    const std::vector<Case> cases{
        {SlackError::notConfigured(), "Orvel has no Slack token.", "Add a Slack user token in Settings › Slack.", true},
        {SlackError::wrongTokenType(), "That is a bot token (xoxb-). Orvel needs a user token (xoxp-).",
         "On the OAuth & Permissions page, the scopes go under **User Token Scopes**, not Bot Token Scopes — then "
         "reinstall and copy the token labelled \"User OAuth Token\". A bot cannot see your direct messages at all, "
         "which is most of what Orvel is looking for.",
         true},
        {SlackError::credentialRejected("token_revoked"), "Slack rejected the token (token_revoked).",
         "The token is no longer valid. Create a new one and paste it into Settings › Slack.", true},
        {SlackError::missingScope("im:history"), "The Slack token is missing the im:history permission.",
         "Add the im:history scope to your Slack app, reinstall it, and paste the new token in.", true},
        {SlackError::rateLimited(30), "Slack is rate-limiting Orvel.",
         "Slack asked Orvel to wait 30 seconds. It will retry on the next refresh.", false},
        {SlackError::rateLimited(2.9), "Slack is rate-limiting Orvel.",
         "Slack asked Orvel to wait 2 seconds. It will retry on the next refresh.", false},
        {SlackError::rateLimited(-1.5), "Slack is rate-limiting Orvel.",
         "Slack asked Orvel to wait -1 seconds. It will retry on the next refresh.", false},
        {SlackError::rateLimited(std::nullopt), "Slack is rate-limiting Orvel.",
         "Orvel will retry on the next refresh. Watching fewer conversations reduces this.", false},
        {SlackError::rateLimited(1e300), "Slack is rate-limiting Orvel.",
         "Orvel will retry on the next refresh. Watching fewer conversations reduces this.", false},
        {SlackError::transport("timed out"), "Orvel could not reach Slack: timed out",
         "Check the network connection. Orvel will retry on the next refresh.", false},
        {SlackError::api("channel_not_found"), "Slack returned an error: channel_not_found",
         "Slack said \"channel_not_found\". If it persists, check the app's scopes and channel membership.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        EXPECT_EQ(c.error.summary(), c.summary);
        // what() has to give the same text as summary(), so a handler that knows only
        // std::exception shows the same message.
        EXPECT_EQ(std::string(c.error.what()), c.summary);
        EXPECT_EQ(c.error.recoveryAction(), c.advice);
        EXPECT_EQ(c.error.isCredentialProblem(), c.isCredentialProblem);
    }
    // Two errors are equal only if their details are too, which the tests rely on when they
    // compare a thrown error with an expected one.
    EXPECT_NE(SlackError::rateLimited(1), SlackError::rateLimited(2));
    EXPECT_EQ(SlackError::api("x"), SlackError::api("x"));
}

TEST(SlackConnection, DerivedProperties) {
    const SlackIdentity me{"U1", "ann", "T1", "Acme"};
    EXPECT_EQ(SlackConnection::connected(me).identity(), me);
    EXPECT_TRUE(SlackConnection::connected(me).isConnected());
    EXPECT_EQ(SlackConnection::notConfigured().identity(), std::nullopt);
    // The reason is only for display; whether the credential is at fault comes from the second
    // argument, which also takes part in equality.
    const auto rejected = SlackConnection::rejected("no", true);
    EXPECT_FALSE(rejected.isConnected());
    EXPECT_TRUE(rejected.isCredentialProblem());
    EXPECT_NE(rejected, SlackConnection::rejected("no", false));
}

}  // namespace
}  // namespace orvel::testing
