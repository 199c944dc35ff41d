/*
 * Runs IMAPConnection against a scripted FakeIMAPServer and checks both sides: what the client
 * returns or throws, and which command lines reached the server. The fixture makes an authority
 * and a server identity for each test; the server gets the identity, and options() makes the
 * client trust the authority. Scripts either hold a whole conversation through converse() or
 * misbehave on purpose by stalling, trickling or closing. Failures are caught by failureOf() and
 * compared as values, and the timing tests measure with a steady clock to show that a deadline was
 * kept.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "Fixtures/FakeIMAPServer.h"
#include "Fixtures/TestCertificates.h"
#include "OrvelConnectors/Mail/IMAPConnection.h"

namespace orvel {
namespace {

using testing::FakeIMAPServer;
using testing::FakeIMAPSession;
using testing::TestAuthority;
using namespace std::chrono_literals;

// Answers each command by its name: the reply maker gets the tag and the
// command line and returns everything to send. LOGOUT is always answered.
using Replies = std::map<std::string, std::function<std::string(const std::string&, const std::string&)>>;

// Serves one session: greeting first, then one reply for each line until LOGOUT or until
// readLine() yields nothing. The tag is split off and handed to the reply maker, which must put it
// on its closing line itself.
void converse(FakeIMAPSession& session, const Replies& replies) {
    session.send("* OK [CAPABILITY IMAP4rev1] ready\r\n");
    while (auto line = session.readLine()) {
        auto space = line->find(' ');
        if (space == std::string::npos) return;
        auto tag = line->substr(0, space);
        auto command = line->substr(space + 1);
        auto name = command.substr(0, command.find(' '));
        // UID commands are keyed by two words. The search for a space starts at 4, just past "UID
        // ", so "UID SEARCH ALL" gives "UID SEARCH"; with no further argument the whole command is
        // the name.
        if (name == "UID") name = command.substr(0, command.find(' ', 4));
        if (name == "LOGOUT") {
            session.send("* BYE bye\r\n" + tag + " OK Logout completed.\r\n");
            return;
        }
        auto found = replies.find(name);
        if (found == replies.end()) {
            // A command without an entry simply succeeds, so a test scripts only the replies it
            // cares about.
            session.send(tag + " OK " + name + " completed.\r\n");
        } else {
            session.send(found->second(tag, command));
        }
    }
}

// Greets, answers the first command with `partial` and then sends nothing
// more until the client goes.
FakeIMAPServer::Script answersThenStalls(std::string partial) {
    // The text is captured by value because the script runs after this function has returned.
    return [partial](FakeIMAPSession& session) {
        session.send("* OK ready\r\n");
        // Waits for the client's first command, so the partial answer cannot arrive before there
        // is something to answer.
        session.readLine();
        session.send(partial);
        while (session.readLine()) {
        }
    };
}

std::string fetchOf(std::int64_t uid, const std::string& block) {
    return "* " + std::to_string(uid) + " FETCH (UID " + std::to_string(uid) +
           " BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {" + std::to_string(block.size()) + "}\r\n" + block + ")\r\n";
}

struct IMAPConnectionTest : ::testing::Test {
    // Must stay declared before identity, whose initializer calls issue() on it; members are built
    // in declaration order.
    TestAuthority authority;
    testing::TestIdentity identity = authority.issue({"DNS:localhost", "IP:127.0.0.1"});

    // The default of ten seconds is meant not to be reached; tests about deadlines pass a short
    // one.
    IMAPOptions options(std::chrono::milliseconds timeout = 10s) const {
        return IMAPOptions{.trustAnchorsPEM = authority.certificatePEM(), .timeout = timeout};
    }
    // Runs the operation and returns the IMAPFailure it threw. Any other exception passes through
    // and fails the test in GoogleTest. When nothing is thrown, the test is marked as failed but
    // goes on with a placeholder value, so later checks in the same test still run.
    template <class F>
    static IMAPFailure failureOf(F&& operation) {
        try {
            operation();
        } catch (const IMAPFailure& failure) {
            return failure;
        }
        ADD_FAILURE() << "no failure";
        return IMAPFailure::malformed("none");
    }
};

TEST_F(IMAPConnectionTest, AMailReadSendsExactlyTheseLines) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) {
        converse(session, {
                              {"UID SEARCH",
                               [](const std::string& tag, const std::string& command) {
                                   // The two senders get overlapping results in no order: 117 and
                                   // 101 for the first, 102 and 117 for the second. This shows
                                   // that search() merges, sorts and removes duplicates.
                                   return std::string(command.find("ana") != std::string::npos ? "* SEARCH 117 101\r\n"
                                                                                               : "* SEARCH 102 117\r\n") +
                                          tag + " OK Search completed.\r\n";
                               }},
                              {"UID FETCH",
                               [](const std::string& tag, const std::string&) {
                                   // Message 117 is asked for but left out, as when it vanishes
                                   // between search and fetch, so two headers come back for three
                                   // UIDs.
                                   return fetchOf(101, "From: Ana <ana@example.com>\r\nSubject: One\r\n\r\n") +
                                          fetchOf(102, "From: bo@example.com\r\nSubject: Two\r\n\r\n") + tag +
                                          " OK Fetch completed.\r\n";
                               }},
                          });
    });
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    // Both characters that need a backslash inside an IMAP quoted string are in the user name, and
    // the password has a space, which quoting alone must carry.
    connection.login("o\"wn\\er", "pa ss");
    connection.examine("INBOX");
    auto uids = connection.search(*Instant::parseISO8601("2025-03-07T15:00:00Z"), {"ana@example.com", "bo@example.com"});
    EXPECT_EQ(uids, (std::vector<std::int64_t>{101, 102, 117}));
    auto headers = connection.fetchHeaders(uids);
    connection.logout();
    ASSERT_TRUE(server.finish());
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].from, "Ana");
    EXPECT_EQ(headers[1].address, "bo@example.com");
    // Pins the exact protocol text: tags count up from a1, there is one search per sender, and
    // BODY.PEEK is used because a plain BODY fetch would mark the mail as read.
    EXPECT_EQ(server.received(),
              (std::vector<std::string>{
                  R"(a1 LOGIN "o\"wn\\er" "pa ss")",
                  R"(a2 EXAMINE "INBOX")",
                  R"(a3 UID SEARCH SINCE 07-Mar-2025 FROM "ana@example.com")",
                  R"(a4 UID SEARCH SINCE 07-Mar-2025 FROM "bo@example.com")",
                  "a5 UID FETCH 101,102,117 (UID BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])",
                  "a6 LOGOUT",
              }));
}

// A server refuses a long command line as a whole (dovecot: BAD "Too long
// argument"), so thousands of UIDs are fetched in several commands.
TEST_F(IMAPConnectionTest, ManyUIDsAreFetchedInLinesAServerTakes) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) {
        converse(session, {{"UID FETCH", [](const std::string& tag, const std::string& command) {
                                // The limit is on the command without its tag, and an over-long
                                // command is refused whole, so the fetch fails unless the client
                                // splits its list.
                                if (command.size() > 8000) return tag + " BAD Too long argument.\r\n";
                                // "UID FETCH " is ten characters long, so the UID list starts at
                                // index 10 and ends at the next space.
                                auto list = command.substr(10, command.find(' ', 10) - 10);
                                std::string out;
                                for (std::size_t start = 0; start < list.size();) {
                                    // After the last UID there is no comma; the list's size is
                                    // used instead, and start then moves past the end and stops
                                    // the loop.
                                    auto comma = std::min(list.find(',', start), list.size());
                                    out += fetchOf(std::stoll(list.substr(start, comma - start)),
                                                   "From: ann@x.test\r\n\r\n");
                                    start = comma + 1;
                                }
                                return out + tag + " OK Fetch completed.\r\n";
                            }}});
    });
    std::vector<std::int64_t> uids;
    // 3,000 UIDs of six digits with commas between them take 20,999 characters, so at 8,000 a
    // command at least three commands are needed.
    for (std::int64_t uid = 100'000; uid < 103'000; ++uid) uids.push_back(uid);
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    const auto headers = connection.fetchHeaders(uids);
    connection.logout();
    ASSERT_TRUE(server.finish());
    // The results of the separate commands must be joined without losing any and in the order
    // asked, as the first and last UID show.
    ASSERT_EQ(headers.size(), uids.size());
    EXPECT_EQ(headers.front().uid, 100'000);
    EXPECT_EQ(headers.back().uid, 102'999);
    int fetches = 0;
    for (const auto& line : server.received()) {
        if (line.find("UID FETCH") == std::string::npos) continue;
        ++fetches;
        EXPECT_LT(line.size(), 8192u);
    }
    EXPECT_GT(fetches, 1);
}

TEST_F(IMAPConnectionTest, SearchWithoutSendersAndEmptyResultsFetchNothing) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) {
        converse(session, {{"UID SEARCH", [](const std::string& tag, const std::string&) {
                                return "* SEARCH\r\n" + tag + " OK done\r\n";
                            }}});
    });
    // Connects by name, so the DNS entry of the certificate is matched here rather than the IP
    // entry.
    IMAPConnection connection("localhost", server.port(), options());
    connection.connect();
    // No senders means one search without a FROM part, not zero searches. The last second of the
    // year must still give that same UTC day, 31-Dec-2024.
    auto uids = connection.search(*Instant::parseISO8601("2024-12-31T23:59:59Z"), {});
    EXPECT_TRUE(uids.empty());
    EXPECT_TRUE(connection.fetchHeaders(uids).empty());
    connection.logout();
    ASSERT_TRUE(server.finish());
    // LOGOUT carries a2, directly after the search, so fetching an empty list neither sent a line
    // nor used up a tag.
    EXPECT_EQ(server.received(), (std::vector<std::string>{"a1 UID SEARCH SINCE 31-Dec-2024", "a2 LOGOUT"}));
}

// Nothing holding a line break or control character goes out: it could
// end the command early and smuggle in one of its own (SELECT, STORE).
TEST_F(IMAPConnectionTest, UnsendableArgumentsSendNothing) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) { converse(session, {}); });
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    struct Case {
        std::function<void()> operation;
        std::string field;
    };
    // All cases share one connection, so a refused argument must leave it usable for the next.
    // When both credentials are bad, the password is the one reported. U+200E is an invisible
    // direction mark and is refused like a control character.
    for (const auto& c : std::vector<Case>{
             {[&] { connection.login("owner", "secret\n"); }, "password"},
             {[&] { connection.login("own\ter", "secret\n"); }, "password"},
             {[&] { connection.login("own\ter", "secret"); }, "username"},
             {[&] { connection.login("owner\u200E", "secret"); }, "username"},
             {[&] { connection.examine("INBOX\r\na9 SELECT INBOX"); }, "mailbox name"},
             {[&] {
                  // The first address is fine and only the second is bad, so all addresses have to
                  // be checked before the first search goes out.
                  connection.search(Instant{}, {"ana@example.com", "x\"\r\na9 STORE 1:* +FLAGS (\\Deleted)"});
              },
              "sender address"},
             {[&] { connection.uidSearch("UID SEARCH ALL\r\na9 EXPUNGE"); }, "command"},
         }) {
        EXPECT_EQ(failureOf(c.operation), IMAPFailure::unsendableCredential(c.field));
    }
    connection.logout();
    ASSERT_TRUE(server.finish());
    // LOGOUT still gets the tag a1: refused commands do not count.
    EXPECT_EQ(server.received(), std::vector<std::string>{"a1 LOGOUT"});
}

TEST_F(IMAPConnectionTest, OnlyTheTaggedOKCountsAsSuccess) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) {
        converse(session, {
                              {"LOGIN",
                               [](const std::string& tag, const std::string&) {
                                   // Two traps: an untagged OK comes before the refusal, and in
                                   // the EXAMINE reply below the word OK ends the text of a NO.
                                   return "* OK it is OK\r\n" + tag + " NO [AUTHENTICATIONFAILED] Authentication failed.\r\n";
                               }},
                              {"EXAMINE",
                               [](const std::string& tag, const std::string&) {
                                   return tag + " NO Mailbox doesn't exist: OK\r\n";
                               }},
                          });
    });
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    // The failure carries the command's name without its arguments, and the server's tagged line
    // without its line end.
    EXPECT_EQ(failureOf([&] { connection.login("owner", "wrong"); }),
              IMAPFailure::rejected("LOGIN", "a1 NO [AUTHENTICATIONFAILED] Authentication failed."));
    // Sent as a2 on the same connection: a refusal ends the command, not the session.
    auto refused = failureOf([&] { connection.examine("INBOX"); });
    EXPECT_EQ(refused, IMAPFailure::rejected("EXAMINE", "a2 NO Mailbox doesn't exist: OK"));
    EXPECT_EQ(refused.summary(), "The mail server refused EXAMINE. (a2 NO Mailbox doesn't exist: OK)");
    connection.logout();
}

TEST_F(IMAPConnectionTest, RepliesSplitAnywhereCompleteWithTheirTaggedLine) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) {
        // The greeting comes in two sends, so the client has to collect a full line before judging
        // it.
        session.send("* OK ");
        session.send("ready\r\n");
        while (auto line = session.readLine()) {
            auto tag = line->substr(0, line->find(' '));
            if (line->find("LOGOUT") != std::string::npos) {
                session.send(tag + " OK bye\r\n");
                return;
            }
            // The whole reply goes out byte by byte, which splits the literal's length, the line
            // ends and the tagged line itself. The subject looks like a tagged OK and must be read
            // as literal data.
            auto reply = fetchOf(9, "Subject: a4 OK inside a literal\r\n\r\n") + tag + " OK Fetch completed.\r\n";
            // One byte at a time through the literal, then the rest.
            for (std::size_t i = 0; i < reply.size(); ++i) session.send(reply.substr(i, 1));
        }
    });
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    auto headers = connection.fetchHeaders({9});
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].subject, "a4 OK inside a literal");
    connection.logout();
    ASSERT_TRUE(server.finish());
}

TEST_F(IMAPConnectionTest, AnEarlyCloseFailsTheCommand) {
    FakeIMAPServer server(identity, [](FakeIMAPSession& session) {
        session.send("* OK ready\r\n");
        session.readLine();
        // The result line has no line end when the link closes. The numbers already received must
        // not be returned as a short but valid result.
        session.send("* SEARCH 1 2");
        session.close();
    });
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    EXPECT_EQ(failureOf([&] { connection.uidSearch("UID SEARCH ALL"); }),
              IMAPFailure::connectionFailed("The server closed the connection."));
    // Logging out on a dead link must not throw, and afterwards the connection no longer counts as
    // established.
    connection.logout();
    EXPECT_FALSE(connection.isEstablished());
}

TEST_F(IMAPConnectionTest, AnOversizedReplyIsRefusedAtOnce) {
    // Announces a literal of four billion bytes and sends none of it, so the client can only judge
    // by the announced size.
    FakeIMAPServer server(identity, answersThenStalls(
                                        "* 1 FETCH (UID 1 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {4000000000}\r\n"));
    IMAPConnection connection("127.0.0.1", server.port(), options());
    connection.connect();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(failureOf([&] { connection.fetchHeaders({1}); }).kind(), IMAPFailure::Case::malformed);
    // Well below the ten-second default deadline, so the refusal came from the size and not from a
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    connection.logout();
}

TEST_F(IMAPConnectionTest, AReplyThatStopsHalfWayTimesOutAtTheDeadline) {
    // Promises 100 bytes and delivers 9, which leaves the reader waiting inside a literal.
    FakeIMAPServer server(identity, answersThenStalls(
                                        "* 1 FETCH (UID 1 BODY[HEADER.FIELDS (FROM SUBJECT DATE)] {100}\r\nSubject: "));
    IMAPConnection connection("127.0.0.1", server.port(), options(400ms));
    connection.connect();
    auto started = std::chrono::steady_clock::now();
    // The failure names the full command, without its tag.
    EXPECT_EQ(failureOf([&] { connection.fetchHeaders({1}); }),
              IMAPFailure::timedOut("UID FETCH 1 (UID BODY.PEEK[HEADER.FIELDS (FROM SUBJECT DATE)])"));
    auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound shows that the client used its whole deadline rather than giving up early;
    // the upper one leaves room for a slow machine.
    EXPECT_GE(waited, 400ms);
    EXPECT_LT(waited, 5s);
    // The link has failed: logging out does not wait a second deadline.
    started = std::chrono::steady_clock::now();
    connection.logout();
    // Less than the 400 ms deadline, so a logout that waited once more for an answer would fail
    // here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 350ms);
}

// A server that sends a byte every 50 ms is never silent, yet holds neither
// the greeting nor a reply past the deadline: each is bounded as a whole.
TEST_F(IMAPConnectionTest, AServerThatTricklesIsCutOffAtTheDeadline) {
    // 200 bytes at 50 ms each. A timer restarted by each byte would never reach 300 ms and would
    // let this run to the end.
    const std::string endless(200, 'x');  // ten seconds of bytes
    struct Case {
        const char* name;
        FakeIMAPServer::Script script;
        std::function<void(IMAPConnection&)> operation;
        IMAPFailure expected;
    };
    // The same delay is reported in two ways: as a failed connection while the greeting is
    // awaited, and as a timed-out command after that. The 300 ms deadline appears as "0 seconds"
    // because the message gives whole seconds.
    for (const auto& c : std::vector<Case>{
             {"the greeting", [&](FakeIMAPSession& s) { s.trickle("* OK " + endless + "\r\n", 50ms); },
              [](IMAPConnection& connection) { connection.connect(); },
              IMAPFailure::connectionFailed("The server did not answer within 0 seconds.")},
             {"a reply",
              [&](FakeIMAPSession& s) {
                  s.send("* OK ready\r\n");
                  s.readLine();
                  s.trickle("* SEARCH 1 " + endless + "\r\n", 50ms);
              },
              [](IMAPConnection& connection) {
                  connection.connect();
                  connection.uidSearch("UID SEARCH ALL");
              },
              IMAPFailure::timedOut("UID SEARCH ALL")},
         }) {
        FakeIMAPServer server(identity, c.script);
        IMAPConnection connection("127.0.0.1", server.port(), options(300ms));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf([&] { c.operation(connection); }), c.expected) << c.name;
        const auto waited = std::chrono::steady_clock::now() - started;
        EXPECT_GE(waited, 300ms) << c.name;
        // Far below the ten seconds of trickled bytes, so the deadline and not the end of the data
        // stopped the wait.
        EXPECT_LT(waited, 2s) << c.name;
        connection.logout();
    }
}

TEST_F(IMAPConnectionTest, LoginTimeoutCarriesNoCredentials) {
    // An empty partial answer: the server greets, reads the LOGIN line and stays silent.
    FakeIMAPServer server(identity, answersThenStalls(""));
    IMAPConnection connection("127.0.0.1", server.port(), options(300ms));
    connection.connect();
    auto failure = failureOf([&] { connection.login("owner", "hunter2"); });
    // Other timeouts carry the whole command line; for LOGIN that would put the password into
    // messages, so only the word is kept.
    EXPECT_EQ(failure, IMAPFailure::timedOut("LOGIN"));
    EXPECT_EQ(failure.summary().find("hunter2"), std::string::npos);
    connection.logout();
}

TEST_F(IMAPConnectionTest, ConnectingIsBoundedAndVerified) {
    // Has its own key and is not among the client's trust anchors, so what it signs fails even
    // when the names match.
    TestAuthority stranger("Someone Else");
    struct Case {
        std::string name;
        testing::TestIdentity identity;
        bool handshake;
        std::string host;
        std::string detailStart;
    };
    // The first three cases fail on the certificate: unknown issuer, IP address not listed, host
    // name not listed. The last two have a good certificate and fail on time, one with the
    // handshake flag off and one with no greeting.
    for (const auto& c : std::vector<Case>{
             {"untrusted", stranger.issue({"IP:127.0.0.1"}), true, "127.0.0.1",
              "The server's certificate was not accepted: "},
             {"wrong name", authority.issue({"DNS:mail.example.test"}), true, "127.0.0.1",
              "The server's certificate was not accepted: IP address mismatch."},
             {"wrong host name", authority.issue({"DNS:mail.example.test"}), true, "localhost",
              "The server's certificate was not accepted: hostname mismatch."},
             {"silent", identity, false, "127.0.0.1", "The server did not answer within 1 second."},
             {"no greeting", identity, true, "127.0.0.1", "The server did not answer within 1 second."},
         }) {
        // The script only reads and never greets, so connect() cannot succeed in any of these
        // cases.
        FakeIMAPServer server(c.identity, [](FakeIMAPSession& session) { session.readLine(); }, c.handshake);
        IMAPConnection connection(c.host, server.port(), options(1s));
        auto failure = failureOf([&] { connection.connect(); });
        EXPECT_EQ(failure.kind(), IMAPFailure::Case::connectionFailed) << c.name;
        // Only the start is compared, because the untrusted case leaves open the reason that
        // follows the colon.
        EXPECT_TRUE(failure.detail().starts_with(c.detailStart)) << c.name << ": " << failure.detail();
        connection.logout();  // sends nothing, does not fail
        EXPECT_FALSE(connection.isEstablished());
        // No command may reach a server that was not accepted or did not greet.
        EXPECT_TRUE(server.received().empty()) << c.name;
    }
}

TEST_F(IMAPConnectionTest, CommandsWithoutAConnectionFail) {
    // The test counts on nothing listening on port 1, so connecting fails without a fake server.
    IMAPConnection connection("127.0.0.1", 1, options());
    // Called before connect(), this must fail with its own message instead of trying to open a
    // link.
    EXPECT_EQ(failureOf([&] { connection.examine("INBOX"); }), IMAPFailure::connectionFailed("Not connected."));
    EXPECT_EQ(failureOf([&] { connection.connect(); }).kind(), IMAPFailure::Case::connectionFailed);
    connection.logout();
}

TEST(IMAPConnectionText, QuotingAndSearchDates) {
    // Quotes and backslashes each get a backslash in front, and the whole is wrapped in quotes.
    EXPECT_EQ(IMAPConnection::quoted(R"(a"b\c)"), R"("a\"b\\c")");
    EXPECT_EQ(IMAPConnection::searchDate(*Instant::parseISO8601("2025-03-07T00:00:00Z")), "07-Mar-2025");
    // An instant one hour before the epoch is a negative time. The day has to be rounded down to
    // 31 December 1969; rounding toward zero would give 1 January 1970.
    EXPECT_EQ(IMAPConnection::searchDate(*Instant::parseISO8601("1969-12-31T23:00:00Z")), "31-Dec-1969");
    // The full sentence is pinned because it is what the user reads; it names the field but never
    // shows its value.
    EXPECT_EQ(IMAPFailure::unsendableCredential("password").summary(),
              "That password has a line break or control character in it, which IMAP cannot carry — so this was "
              "never sent. Pasting an app-specific password usually brings a newline with it: retype it, or paste it "
              "and delete the last character.");
}

}  // namespace
}  // namespace orvel
