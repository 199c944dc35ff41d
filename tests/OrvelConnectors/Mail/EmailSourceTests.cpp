/*
 * Checks how an email source verifies an account and reads messages from watched senders without
 * changing the mailbox. The offline tests use a closed port to show which checks come before any
 * connection. The others start a Dovecot server with a certificate from a test authority, deliver
 * messages with chosen receive times and compare what the source returns. Mailbox joins in-memory
 * settings and secrets to the source, and its configure call has to come before a read that should
 * find anything. Server snapshots taken before and after show whether a read left traces.
 */
#include <gtest/gtest.h>

#include "Fixtures/DovecotServer.h"
#include "Fixtures/TestCertificates.h"
#include "OrvelConnectors/Mail/EmailSource.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;

constexpr const char* checkServerAdvice = "Check the server name and that this computer is online, then try again.";
// Used in two ways: verify gives it as it stands, while a failed read adds a sentence about
// replacing the stored password.
constexpr const char* appPasswordAdvice =
    "Use an app-specific password rather than your account password. Gmail, iCloud and most others refuse the "
    "account password once two-factor is on, and Orvel cannot sign in through Google or Apple on your behalf.";

// Dereferences the parsed value without a check, so the text must be a well-formed ISO 8601 time.
Instant at(const char* iso) { return *Instant::parseISO8601(iso); }

// Whole seconds since the epoch, the form the server fixture takes for a message's receive time.
// That time is separate from the Date header, and the tests set the two apart on purpose.
std::int64_t seconds(const char* iso) { return at(iso).microseconds() / 1'000'000; }

std::string message(const std::string& from, const std::string& subject, const std::string& date) {
    std::string text = "From: " + from + "\r\nTo: alice@example.com\r\nSubject: " + subject + "\r\n";
    if (!date.empty()) text += "Date: " + date + "\r\n";
    return text + "Message-ID: <" + subject.substr(0, 3) + "@example.com>\r\n\r\nThe body is never read.\r\n";
}

// The settings, the secret store and the source over them.
struct Mailbox {
    std::shared_ptr<testing::InMemorySettingsStore> defaults = std::make_shared<testing::InMemorySettingsStore>();
    std::shared_ptr<testing::InMemorySecretStore> secrets = std::make_shared<testing::InMemorySecretStore>();
    // Built from defaults and then used to build source, so these members must keep their order:
    // C++ initialises them as declared, whatever the constructor lists.
    EmailWatchStore store{defaults};
    EmailSource source;

    explicit Mailbox(IMAPOptions options = {}) : source(secrets, store, std::move(options)) {}

    // Writes straight to the stores without verifying, so a test can put a closed port or a wrong
    // password in place. Calling it again replaces the earlier setup, and an empty sender list is
    // stored as such.
    void configure(EmailAccount account, const std::string& password, const std::vector<std::string>& senders) {
        store.setAccount(account);
        secrets->store(password, SecretKey::emailPassword());
        store.setSenders(senders);
    }
};

TEST(EmailSourceOffline, ReadsNothingWithoutSendersOrAccountAndFailsWithoutPassword) {
    Mailbox mailbox(IMAPOptions{.timeout = 1s});
    auto& source = mailbox.source;
    EXPECT_EQ(source.identifier.rawValue, "imap.email");
    EXPECT_EQ(source.health(),
              (SourceHealth{.sourceName = "Email", .freshness = Freshness::unavailable("No mailbox is connected.")}));

    // Senders but no account: nothing happens.
    mailbox.store.setSenders({"ana@example.com"});
    EXPECT_TRUE(source.messages(at("2025-03-01T00:00:00Z"), at("2025-03-07T00:00:00Z")).empty());
    EXPECT_FALSE(source.isConfigured());

    // An account and a password but no senders: no connection is even tried
    // (the port is closed).
    mailbox.configure({.host = "127.0.0.1", .port = 1, .username = "alice"}, "secret", {});
    // Being configured and reading are separate: an account with a password makes the first true,
    // and the second also needs at least one sender to watch.
    EXPECT_TRUE(source.isConfigured());
    EXPECT_FALSE(source.isReading());
    EXPECT_TRUE(source.messages(at("2025-03-01T00:00:00Z"), at("2025-03-07T00:00:00Z")).empty());
    EXPECT_EQ(source.health().freshness, Freshness::unavailable("Connected, but no senders are being watched."));
    // The closed port would have left a failure here if a connection had been tried.
    EXPECT_EQ(source.lastFailure(), std::nullopt);

    // Watching, with an empty password stored.
    mailbox.configure({.host = "127.0.0.1", .port = 1, .username = "alice"}, "", {"ana@example.com"});
    // Caught by hand instead of with EXPECT_THROW because the failure's content matters. A missing
    // password must surface as a refused LOGIN; a connection error would mean that the source went
    // to the closed port before looking at the password.
    try {
        source.messages(at("2025-03-01T00:00:00Z"), at("2025-03-07T00:00:00Z"));
        ADD_FAILURE() << "no failure";
    } catch (const IMAPFailure& failure) {
        EXPECT_EQ(failure, IMAPFailure::rejected("LOGIN", "No stored password."));
    }
    auto failure = source.lastFailure();
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->summary, "Orvel has no password for alice.");
    EXPECT_EQ(failure->recoveryAction, "Add an app-specific password in Settings › Email.");
    // The failure takes the end of the requested period, passed as now, as its time.
    EXPECT_EQ(failure->occurredAt, at("2025-03-07T00:00:00Z"));
    EXPECT_EQ(failure->kind, FailureKind::connector);
    EXPECT_EQ(failure->severity, FailureSeverity::degraded);
    EXPECT_EQ(failure->attemptCount, 1);
    auto health = source.health();
    EXPECT_EQ(health.freshness, Freshness::unavailable("Mail has not been read yet this session."));
    // Health repeats the same failure that lastFailure returns, while freshness still says that no
    // mail was read.
    EXPECT_EQ(health.activeFailure, failure);

    // A secret store that cannot be read counts as no password.
    mailbox.secrets->failWith(SecretStoreError::unavailable(-1));
    // The secret store's own error must not reach the caller: it arrives as an IMAPFailure, like
    // the empty password above.
    EXPECT_THROW(source.messages(at("2025-03-01T00:00:00Z"), at("2025-03-07T00:00:00Z")), IMAPFailure);
}

TEST(EmailSourceOffline, AnUnreachableServerIsARejectionNotAnError) {
    Mailbox mailbox(IMAPOptions{.timeout = 2s});
    // Verify returns its verdict instead of throwing, so a settings screen can show the reason and
    // the advice directly.
    auto check = mailbox.source.verify({.host = "127.0.0.1", .port = 1, .username = "alice"}, "secret");
    EXPECT_FALSE(check.isAccepted());
    // Compares the beginning only, since the rest of the message holds the system's own wording
    // for the refused connection.
    EXPECT_TRUE(check.reason().starts_with("Orvel could not reach the mail server. (Could not connect to 127.0.0.1"))
        << check.reason();
    EXPECT_EQ(check.recovery(), checkServerAdvice);
}

// Against a real IMAP server.
struct EmailSourceTest : ::testing::Test {
    // Declared first because it issues the server's certificate, and the server in turn supplies
    // the port for the account. The certificate names localhost alone, which a test below relies
    // on.
    testing::TestAuthority authority;
    testing::DovecotServer server{authority.issue({"DNS:localhost"}), {{"alice", "correct horse"}}};
    EmailAccount account{.host = "localhost", .port = server.port(), .username = "alice"};

    // Trusts the test authority explicitly, since the server's certificate comes from nowhere
    // else. Tests that need another outcome pass their own options.
    IMAPOptions trusted() const { return IMAPOptions{.trustAnchorsPEM = authority.certificatePEM(), .timeout = 20s}; }
};

TEST_F(EmailSourceTest, VerifyAcceptsTheRightPasswordAndRefusesOthers) {
    Mailbox mailbox(trusted());
    EXPECT_EQ(mailbox.source.verify(account, "correct horse"), EmailSource::ConnectionCheck::accepted());
    // The reason quotes the server's reply with its command tag. The tag a1 means that LOGIN is
    // the first command sent, so sending another one before it would change this text.
    EXPECT_EQ(mailbox.source.verify(account, "wrong"),
              EmailSource::ConnectionCheck::rejected(
                  "The mail server refused LOGIN. (a1 NO [AUTHENTICATIONFAILED] Authentication failed.)",
                  appPasswordAdvice));
    // A line end inside a password would break the command line in two, so it is refused before
    // anything is sent, and the advice is about the field rather than about app passwords.
    EXPECT_EQ(mailbox.source.verify(account, "correct horse\n"),
              EmailSource::ConnectionCheck::rejected(IMAPFailure::unsendableCredential("password").summary(),
                                                     "Nothing was sent and nothing was saved. Fix that field and "
                                                     "try again."));
    // Verifying is a trial. Even after one success and two refusals there is no fetch time, no
    // recorded failure and no stored account.
    EXPECT_EQ(mailbox.source.lastFetch(), std::nullopt);
    EXPECT_EQ(mailbox.source.lastFailure(), std::nullopt);
    EXPECT_FALSE(mailbox.defaults->contains(EmailWatchStore::accountKey));
}

TEST_F(EmailSourceTest, RefusesUntrustedAndMismatchedCertificates) {
    // A second authority that did not issue the server's certificate. The password is right, so
    // the refusal can only come from the certificate.
    testing::TestAuthority stranger("Someone Else");
    Mailbox untrusting(IMAPOptions{.trustAnchorsPEM = stranger.certificatePEM(), .timeout = 20s});
    auto check = untrusting.source.verify(account, "correct horse");
    EXPECT_TRUE(check.reason().starts_with(
        "Orvel could not reach the mail server. (The server's certificate was not accepted: "))
        << check.reason();
    EXPECT_EQ(check.recovery(), checkServerAdvice);

    Mailbox trusting(trusted());
    // Reaches the same server with the right authority, so the name is the only thing that does
    // not match.
    auto byAddress = account;
    byAddress.host = "127.0.0.1";  // the certificate names only localhost
    EXPECT_EQ(trusting.source.verify(byAddress, "correct horse").reason(),
              "Orvel could not reach the mail server. (The server's certificate was not accepted: IP address "
              "mismatch.)");
}

TEST_F(EmailSourceTest, ReadsWatchedSendersNewestFirstAndChangesNothing) {
    // Received early on the day `since` falls on: the search counts whole days.
    server.deliver("alice", message("Ana Lee <ana@example.com>", "Monday budget", "Mon, 3 Mar 2025 09:00:00 +0000"),
                   seconds("2025-03-02T09:00:00Z"));
    // The sender is watched in lower case, so the match must ignore case. The message has a
    // receive time but no Date header, and the receive time must not be used in its place.
    server.deliver("alice", message("\"Bo\" <BO@example.com>", "Undated", ""), seconds("2025-03-04T09:00:00Z"));
    // The subject imitates a server response, complete with a message number and a literal length.
    // It has to come back as plain text and not upset the reading of the real reply.
    server.deliver("alice",
                   message("ana@example.com", "Wed * 2 FETCH (UID 999 BODY[] {5}", "Wed, 5 Mar 2025 17:30:00 +0100"),
                   seconds("2025-03-05T16:30:00Z"));
    // The server's FROM search matches substrings: these must not come back.
    server.deliver("alice", message("Hana <hana@example.com>", "Not watched", "Wed, 5 Mar 2025 18:00:00 +0000"),
                   seconds("2025-03-05T18:00:00Z"));
    // The watched address stands in the display name, while the real sender is someone else.
    // Matching has to use the address itself.
    server.deliver("alice",
                   message("\"ana@example.com\" <eve@evil.test>", "Posing", "Wed, 5 Mar 2025 19:00:00 +0000"),
                   seconds("2025-03-05T19:00:00Z"));
    // Received before the day `since` falls on.
    server.deliver("alice", message("ana@example.com", "Too old", "Sat, 1 Mar 2025 23:00:00 +0000"),
                   seconds("2025-03-01T23:00:00Z"));
    // Taken after the last delivery, so any difference later comes from reading.
    const auto before = server.snapshot("alice");

    Mailbox mailbox(trusted());
    // The third sender is the first again in another case with a trailing space. Searching for it
    // separately must not return messages twice.
    mailbox.configure(account, "correct horse", {"ana@example.com", "bo@example.com", "Ana@Example.com "});
    // 15:00 counts from the start of that day (UTC).
    auto since = at("2025-03-02T15:00:00Z");
    auto now = at("2025-03-06T08:00:00Z");
    auto waiting = mailbox.source.messages(since, now);

    std::vector<std::string> subjects;
    for (const auto& entry : waiting) subjects.push_back(entry.subject);
    // Dated messages come newest first, 5 March before 3 March. The undated one goes last even
    // though the server received it on 4 March.
    EXPECT_EQ(subjects, (std::vector<std::string>{"Wed * 2 FETCH (UID 999 BODY[] {5}", "Monday budget", "Undated"}));
    ASSERT_EQ(waiting.size(), 3u);
    // Without a display name the address itself is shown; the next two entries show the name, with
    // its quotes removed.
    EXPECT_EQ(waiting[0].from, "ana@example.com");
    // The header says 17:30 at +0100, which is 16:30 in UTC.
    EXPECT_EQ(waiting[0].received, at("2025-03-05T16:30:00Z"));
    EXPECT_EQ(waiting[1].from, "Ana Lee");
    EXPECT_EQ(waiting[2].from, "Bo");
    EXPECT_EQ(waiting[2].received, std::nullopt);
    for (const auto& entry : waiting) EXPECT_TRUE(entry.id.starts_with("alice#")) << entry.id;

    EXPECT_EQ(mailbox.source.messages(since, now), waiting);  // the same ids again
    EXPECT_EQ(server.snapshot("alice"), before);              // nothing flagged, nothing moved

    EXPECT_EQ(mailbox.source.lastFetch(), now);
    EXPECT_EQ(mailbox.source.health(), (SourceHealth{.sourceName = "Email",
                                                     .freshness = Freshness::asOf(now),
                                                     .lastSuccessfulSync = now,
                                                     .activeFailure = std::nullopt}));

    // A refused login afterwards keeps the last good read's time.
    mailbox.secrets->store("wrong", SecretKey::emailPassword());
    auto later = at("2025-03-06T09:00:00Z");
    EXPECT_THROW(mailbox.source.messages(since, later), IMAPFailure);
    auto health = mailbox.source.health();
    EXPECT_EQ(health.freshness, Freshness::asOf(now));
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary,
              "The mail server refused LOGIN. (a1 NO [AUTHENTICATIONFAILED] Authentication failed.)");
    EXPECT_EQ(health.activeFailure->recoveryAction, std::string(appPasswordAdvice) + " Replace it in Settings › Email.");
    // The failure has the time of the refused attempt, an hour after the good read that freshness
    // still reports.
    EXPECT_EQ(health.activeFailure->occurredAt, later);
}

// Forms real mail programs write: the watched person is found by the
// server and kept, with the subject decoded.
TEST_F(EmailSourceTest, AWatchedSenderIsKeptInEveryFormOfTheFromField) {
    // The comma in the unquoted name could be taken as a separator between two senders. The name
    // must come back whole, and in the subject "=E9" is é in Latin-1, expected below as the UTF-8
    // bytes C3 A9.
    server.deliver("alice", message("Doe, Ann <ann@x.test>", "=?ISO-8859-1?Q?Caf=E9?=", "Mon, 3 Mar 2025 09:00:00 +0000"),
                   seconds("2025-03-03T09:00:00Z"));
    // The watched address is the second author, so looking at the first one alone would lose this
    // message.
    server.deliver("alice", message("bo@y.test, ann@x.test", "Two authors", "Tue, 4 Mar 2025 09:00:00 +0000"),
                   seconds("2025-03-04T09:00:00Z"));
    server.deliver("alice", message("Jo <joann@x.test>", "Not watched", "Wed, 5 Mar 2025 09:00:00 +0000"),
                   seconds("2025-03-05T09:00:00Z"));
    Mailbox mailbox(trusted());
    mailbox.configure(account, "correct horse", {"ann@x.test"});
    auto waiting = mailbox.source.messages(at("2025-03-01T00:00:00Z"), at("2025-03-06T00:00:00Z"));
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_EQ(waiting[0].subject, "Two authors");
    EXPECT_EQ(waiting[1].subject, "Caf\xC3\xA9");
    EXPECT_EQ(waiting[1].from, "Doe, Ann");
}

// Header fields as broken or exotic senders write them: a Date that does
// not read leaves its message undated and every other message read; an
// ISO-2022-JP subject in two encoded words reads whole.
TEST_F(EmailSourceTest, ADateThatDoesNotReadLeavesOnlyThatMessageUndated) {
    // Four dates with a comment that is never closed, three of them ending in a backslash with
    // nothing after it, and one that is well formed but names a day that does not exist, 30
    // February.
    const std::vector<std::string> badDates{"4 (", "4 (\\", "Fri, 7 Mar 2025 (\\", "(\\", "Fri, 30 Feb 2025 09:00:00 +0000"};
    server.deliver("alice", message("ana@example.com", "Good", "Mon, 3 Mar 2025 09:00:00 +0000"),
                   seconds("2025-03-03T09:00:00Z"));
    // All five share one receive time and differ by the number at the start of the subject, which
    // lets the checks below pair each message with its date.
    for (std::size_t i = 0; i < badDates.size(); ++i)
        server.deliver("alice", message("Ana <ana@example.com>", std::to_string(i) + " bad date", badDates[i]),
                       seconds("2025-03-04T09:00:00Z"));
    // The space between two adjacent encoded words is not part of the text, so the expected
    // subject has none where the two halves meet.
    server.deliver("alice",
                   message("ana@example.com", "=?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?= =?ISO-2022-JP?B?GyRCJUYlOSVIGyhC?=",
                           "Tue, 4 Mar 2025 10:00:00 +0000"),
                   seconds("2025-03-04T10:00:00Z"));
    Mailbox mailbox(trusted());
    mailbox.configure(account, "correct horse", {"ana@example.com"});
    const auto now = at("2025-03-06T00:00:00Z");
    const auto waiting = mailbox.source.messages(at("2025-03-01T00:00:00Z"), now);
    // The five messages with bad dates and the two with good ones. Nothing may be dropped because
    // its date cannot be read.
    ASSERT_EQ(waiting.size(), badDates.size() + 2);
    EXPECT_EQ(waiting[0].subject, "\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
    EXPECT_EQ(waiting[1].subject, "Good");
    EXPECT_EQ(waiting[1].received, at("2025-03-03T09:00:00Z"));
    // The undated messages follow the two dated ones, so they start at index 2, and they keep the
    // order in which they were delivered.
    for (std::size_t i = 0; i < badDates.size(); ++i) {
        EXPECT_EQ(waiting[2 + i].subject, std::to_string(i) + " bad date");
        EXPECT_EQ(waiting[2 + i].received, std::nullopt) << badDates[i];
    }
    // An unreadable date is a property of one message and not a failure of the source, so the read
    // counts as a full success.
    EXPECT_EQ(mailbox.source.health().activeFailure, std::nullopt);
    EXPECT_EQ(mailbox.source.lastFetch(), now);
}

TEST_F(EmailSourceTest, AnInjectedSenderSendsNothing) {
    server.deliver("alice", message("ana@example.com", "Unread", "Mon, 3 Mar 2025 09:00:00 +0000"),
                   seconds("2025-03-03T09:00:00Z"));
    const auto before = server.snapshot("alice");
    // A quote that would end the search string, then line ends that would start commands of their
    // own, one of which sets the Seen flag. The final search leaves its quote open so that the
    // closing one added by the client would complete it.
    const std::string injected = "x\"\r\na9 STORE 1:* +FLAGS (\\Seen)\r\na10 SEARCH FROM \"ana@example.com";

    // Uses the connection directly, beneath the source, because the source drops such senders from
    // its list and the check in search would not be reached.
    IMAPConnection connection("localhost", server.port(), trusted());
    connection.connect();
    connection.login("alice", "correct horse");
    // EXAMINE opens the mailbox read-only, where SELECT would allow changes.
    connection.examine("INBOX");
    // One sender that cannot be sent refuses the whole search, even with a good one beside it.
    // Half a command must not go out, and the logout that follows still works on the same
    // connection.
    EXPECT_THROW(connection.search(at("2025-03-01T00:00:00Z"), {"ana@example.com", injected}), IMAPFailure);
    connection.logout();

    // A stored list holding one is read without it.
    Mailbox mailbox(trusted());
    mailbox.configure(account, "correct horse", {"ana@example.com"});
    // Writes the stored JSON directly instead of going through setSenders, so the bad entry is met
    // when the list is read.
    mailbox.defaults->setData(EmailWatchStore::sendersKey,
                              "[\"x\\\"\\r\\na9 STORE 1:* +FLAGS (\\\\Seen)\", \"ana@example.com\"]");
    EXPECT_EQ(mailbox.source.watchedSenders(), std::vector<std::string>{"ana@example.com"});
    // The good sender's message is still found, so a bad entry costs nothing but itself.
    EXPECT_EQ(mailbox.source.messages(at("2025-03-01T00:00:00Z"), at("2025-03-06T00:00:00Z")).size(), 1u);
    // Covers both halves of the test: neither the direct search nor the read through the source
    // may have set a flag on the message.
    EXPECT_EQ(server.snapshot("alice"), before);
}

}  // namespace
}  // namespace orvel
