/*
 * Drives a SlackSource over real loopback HTTP against FakeSlack, then checks what it sent, what
 * it threw and what its health reports. Each test scripts replies per API method, calls the
 * source, and reads back the requests the server recorded. The fixture's stores and clock are
 * shared by every source that make() builds, so a second source stands for a restart of the app.
 * The order of calls matters: a token must be stored and connect() must succeed before
 * waitingOnYou() will read anything, and conversations must be marked as watched before it sends a
 * request.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <map>
#include <memory>

#include "OrvelConnectors/Slack/SlackSource.h"
#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Support/Json.h"
#include "Support/FixedClock.h"
#include "Support/InMemorySecretStore.h"
#include "Support/InMemorySettingsStore.h"
#include "Support/LoopbackHttpServer.h"
#include "Support/ThrownError.h"

namespace orvel::testing {
namespace {

using Headers = ScriptedReply::Headers;

// Copies the text byte by byte and turns each %XX into one byte, so "c%2F2%2B" becomes "c/2+". A
// "+" stays a "+" and is not read as a space, which is what lets the cursor test notice a plus
// sign sent without escaping.
std::string percentDecoded(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Both hex digits must lie inside the text: "%2F" has size 3 and passes at i = 0 because 2
        // < 3, while a cut-off "%2" is copied as it stands.
        if (s[i] == '%' && i + 2 < s.size()) {
            out.push_back(static_cast<char>(std::stoi(std::string(s.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// The method and decoded query of a request to the fake Slack.
struct Call {
    std::string method;
    std::map<std::string, std::string> query;
    // Kept exactly as sent, because the decoded map can show neither the order of the parameters
    // nor how they were escaped.
    std::string rawQuery;
};

// Splits a target such as "/api/users.list?limit=500" into the method "users.list" and the query
// {limit: 500}. A key that occurs twice keeps its last value, since each item assigns into the
// map.
Call callOf(const RecordedRequest& request) {
    Call call;
    const auto& target = request.target;
    const auto mark = target.find('?');
    const auto path = target.substr(0, mark);
    // When the path holds no slash, rfind gives npos and adding 1 wraps to 0, so the whole path
    // becomes the method.
    call.method = path.substr(path.rfind('/') + 1);
    if (mark == std::string::npos) return call;
    call.rawQuery = target.substr(mark + 1);
    // This is a view into call.rawQuery, so rawQuery must be filled before the loop and left alone
    // while it runs.
    std::string_view rest(call.rawQuery);
    while (!rest.empty()) {
        const auto amp = rest.find('&');
        const auto item = rest.substr(0, amp);
        const auto eq = item.find('=');
        call.query[percentDecoded(item.substr(0, eq))] = percentDecoded(item.substr(eq + 1));
        // The last item has no "&" after it; without the explicit empty view, npos + 1 would wrap
        // to 0 and the loop would start again on the same item.
        rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
    }
    return call;
}

ScriptedReply json(const Json& body, int status = 200) {
    return ScriptedReply::canned(status, {{"Content-Type", "application/json"}}, body.dump());
}

// A fake Slack Web API on 127.0.0.1: each method answers through a handler
// the test sets; unknown methods answer "unknown_method".
class FakeSlack {
public:
    using Handler = std::function<ScriptedReply(const Call&)>;

    FakeSlack() {
        // One handler is queued for each expected request, so 200 is the budget of a single test.
        // The lambdas hold this, so the object has to stay where it was built; its mutex member
        // already rules out copying and moving.
        for (int i = 0; i < 200; ++i)
            server.enqueue(ScriptedReply::handler([this](const RecordedRequest& r) { return route(r); }));
    }

    void on(const std::string& method, Handler handler) {
        // Replacing a handler takes the same lock as route(), since a request may be served on
        // another thread while the test changes the script. The latest handler for a method wins,
        // which is how tests override the defaults from SetUp().
        std::lock_guard lock(mutex_);
        handlers_[method] = std::move(handler);
    }
    void reply(const std::string& method, Json body) {
        // The body is captured by value, so the same reply is served again for every later request
        // until on() or reply() replaces it.
        on(method, [body](const Call&) { return json(body); });
    }

    // Rebuilds the calls from the server's own record, so requests that ended in "unknown_method"
    // or an error are counted too. Leaving out the method gives every request, which the tests use
    // to prove that none was sent.
    std::vector<Call> calls(const std::string& method = {}) const {
        std::vector<Call> out;
        for (const auto& r : server.requests()) {
            auto c = callOf(r);
            if (method.empty() || c.method == method) out.push_back(std::move(c));
        }
        return out;
    }

    std::string baseURL() const { return server.url("/api"); }

    LoopbackHttpServer server;

private:
    // Looks up the handler by method name alone; the query is left for the handler to judge.
    ScriptedReply route(const RecordedRequest& request) {
        const auto call = callOf(request);
        Handler handler;
        {
            // The handler is copied out under the lock and run after it is released. A handler
            // that waits, as in the test with the outstanding request, would otherwise block on()
            // and every other route() call.
            std::lock_guard lock(mutex_);
            if (auto it = handlers_.find(call.method); it != handlers_.end()) handler = it->second;
        }
        if (!handler) return json({{"ok", false}, {"error", "unknown_method"}});
        return handler(call);
    }

    std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
};

Json member(const std::string& id, const Json& fields = Json::object()) {
    Json m = fields;
    // The id is set last, so it wins over an "id" among the given fields.
    m["id"] = id;
    return m;
}

class SlackSourceTest : public ::testing::Test {
protected:
    FakeSlack slack;
    std::shared_ptr<InMemorySecretStore> secrets = std::make_shared<InMemorySecretStore>();
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FixedClock> clock = std::make_shared<FixedClock>(at("2026-12-16T09:30:00Z"));
    std::shared_ptr<HttpTransport> transport = std::make_shared<CurlHttpTransport>();
    SlackWatchStore watches{settings};
    // Declared last because make() reads slack, secrets, watches, transport, settings and clock,
    // and members are initialised in the order of their declaration.
    std::unique_ptr<SlackSource> source = make();

    // Builds another source over the same stores, as after a restart: whatever the first one saved
    // is there, but what it held only in memory is gone. A base URL is passed only by tests that
    // must not reach FakeSlack.
    std::unique_ptr<SlackSource> make(std::string baseURL = {}) {
        return std::make_unique<SlackSource>(secrets, watches, transport,
                                             baseURL.empty() ? slack.baseURL() : std::move(baseURL), settings, clock);
    }

    // The three members cover the three places a name can come from: UME has a real name, UB a
    // display name in the profile, and UC only a handle. Later tests expect "Ann Owner" and "Bea"
    // from here.
    void SetUp() override {
        slack.reply("auth.test",
                    {{"ok", true}, {"user", "ann"}, {"user_id", "UME"}, {"team", "Acme"}, {"team_id", "T1"}});
        slack.reply("users.list",
                    {{"ok", true},
                     {"members",
                      {member("UME", {{"real_name", "Ann Owner"}}),
                       member("UB", {{"profile", {{"display_name", "Bea"}}}}), member("UC", {{"name", "cal"}})}}});
    }

    // Leaves one auth.test request in the server's record, so tests that count requests take their
    // baseline after this call.
    void connected() {
        secrets->store("xoxp-good", SecretKey::slackUserToken());
        ASSERT_TRUE(source->connect().isConnected());
    }

    // Writes the choice straight to the store, without a refresh from Slack. The office and
    // sensitivity set here are what the messages of that conversation are later expected to carry.
    void watch(const std::string& id, const std::string& name, bool isDirectMessage = false) {
        auto w = SlackConversationWatch::unwatched(id, name, isDirectMessage);
        w.isWatched = true;
        w.office = Office("kpvOperations");
        w.sensitivity = Sensitivity::internal;
        watches.set(w);
    }
};

TEST_F(SlackSourceTest, WithoutAUsableTokenNothingIsSent) {
    EXPECT_EQ(source->connection(), SlackConnection::notConfigured());
    EXPECT_EQ(thrownError<SlackError>([&] { source->waitingOnYou(clock->now() - 3600, clock->now()); }),
              SlackError::notConfigured());
    const auto health = source->health();
    EXPECT_EQ(health.freshness, Freshness::unavailable("Slack is not connected."));
    EXPECT_EQ(health.activeFailure, std::nullopt);

    // A line break inside a token would end the Authorization header early and begin a new one,
    // and \x7F is a control character. Such tokens are reported just as a missing one is, before
    // any request is made.
    for (const auto* token : {"", "xoxp-a\r\nX-Injected: 1", "xoxp-\x7F"}) {
        secrets->store(token, SecretKey::slackUserToken());
        EXPECT_EQ(source->connect(), SlackConnection::rejected("Orvel has no Slack token.", true));
    }
    secrets->store("xoxp-fine", SecretKey::slackUserToken());
    // The stored token is well formed now, but the secret store fails when read. That too comes
    // out as notConfigured, so callers meet one error for "no token to use".
    secrets->failWith(SecretStoreError::unavailable(5));
    EXPECT_EQ(thrownError<SlackError>([&] { source->call<AuthTestResponse>("auth.test", {}); }),
              SlackError::notConfigured());
    EXPECT_TRUE(slack.calls().empty());
}

// Having a token is not enough to read messages: until connect() has succeeded, connection()
// reports a rejection whose credential flag is false, because nothing has yet been found wrong
// with the token.
TEST_F(SlackSourceTest, ATokenNotYetCheckedOrABotToken) {
    secrets->store("xoxb-bot", SecretKey::slackUserToken());
    EXPECT_EQ(source->connection(), SlackConnection::rejected("The token has not been checked yet.", false));
    EXPECT_EQ(thrownError<SlackError>([&] { source->waitingOnYou(clock->now(), clock->now()); }),
              SlackError::credentialRejected("not_checked"));
    EXPECT_EQ(source->health().freshness, Freshness::unavailable("The Slack token has not been checked."));
    // The xoxb- prefix alone decides this, so the server sees no request. The flag is true this
    // time, as only a different token can help.
    EXPECT_EQ(source->connect(),
              SlackConnection::rejected("That is a bot token (xoxb-). Orvel needs a user token (xoxp-).", true));
    EXPECT_TRUE(slack.calls().empty());
    EXPECT_EQ(source->health().activeFailure, std::nullopt);
}

TEST_F(SlackSourceTest, ConnectLearnsTheIdentityAndKeepsItThroughAFailedRecheck) {
    secrets->store("xoxp-good", SecretKey::slackUserToken());
    const SlackIdentity ann{"UME", "ann", "T1", "Acme"};
    EXPECT_EQ(source->connect(), SlackConnection::connected(ann));
    const auto request = slack.server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.target, "/api/auth.test");
    EXPECT_EQ(request.header("Authorization"), "Bearer xoxp-good");
    EXPECT_EQ(request.header("content-type"), "application/x-www-form-urlencoded");
    // A new source has no memory of the connect() above, so the identity can only come from the
    // settings store.
    EXPECT_EQ(make()->connection(), SlackConnection::connected(ann));  // stored for the next start

    // The recheck returns the rejection to its caller, yet connection() goes on giving the
    // identity learned before. The trouble shows in health() instead, as a blocked permission
    // failure that tells the owner what to do.
    slack.reply("auth.test", {{"ok", false}, {"error", "token_revoked"}});
    EXPECT_EQ(source->connect(), SlackConnection::rejected("Slack rejected the token (token_revoked).", true));
    EXPECT_EQ(source->connection(), SlackConnection::connected(ann));
    const auto failure = source->health().activeFailure;
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind, FailureKind::permission);
    EXPECT_EQ(failure->severity, FailureSeverity::blocked);
    EXPECT_EQ(failure->occurredAt, clock->now());
    EXPECT_EQ(failure->recoveryAction,
              "The token is no longer valid. Create a new one and paste it into Settings › Slack.");

    // Forgetting drops the stored identity but not the token, which puts the source back in the
    // "not checked yet" state rather than in notConfigured.
    source->forgetWorkspace();
    EXPECT_EQ(source->connection(), SlackConnection::rejected("The token has not been checked yet.", false));
    EXPECT_FALSE(settings->contains(SlackSource::identityKey));
    EXPECT_TRUE(secrets->contains(SecretKey::slackUserToken()));
}

// Each case serves one reply to the same call and names the error it must become. Status 429 is
// judged before the body: the first case says "ok": true and is still a rate limit, and the others
// have no JSON at all. For other statuses the envelope decides, and only an envelope with ok true
// goes on to be decoded as the record asked for.
TEST_F(SlackSourceTest, RepliesMapToErrors) {
    secrets->store("xoxp-good", SecretKey::slackUserToken());
    struct Case {
        std::string label;
        ScriptedReply reply;
        SlackError error;
    };
    // Retry-After counts only when the whole value reads as a number: "+30" gives 30, while
    // "+-30", "30s" and a date give no wait. Error codes are compared with their case, so
    // "Invalid_Auth" stays a plain api error instead of a rejected credential. When Slack names no
    // scope, the message lists all that Orvel needs.
    const std::vector<Case> cases{
        {"429 with a wait", ScriptedReply::canned(429, {{"Retry-After", "30"}}, "{\"ok\": true}"),
         SlackError::rateLimited(30.0)},
        {"429 with a signed wait", ScriptedReply::canned(429, {{"Retry-After", "+30"}}, ""),
         SlackError::rateLimited(30.0)},
        {"429 with two signs", ScriptedReply::canned(429, {{"Retry-After", "+-30"}}, ""),
         SlackError::rateLimited(std::nullopt)},
        {"429 with a date", ScriptedReply::canned(429, {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}, ""),
         SlackError::rateLimited(std::nullopt)},
        {"429 with a unit", ScriptedReply::canned(429, {{"Retry-After", "30s"}}, ""),
         SlackError::rateLimited(std::nullopt)},
        {"500 with a page", ScriptedReply::canned(500, {}, "<html>down</html>"),
         SlackError::transport("Slack returned something that is not JSON.")},
        {"no ok", json({{"error", "invalid_auth"}}),
         SlackError::transport("Slack returned something that is not JSON.")},
        {"ok null", json({{"ok", nullptr}}), SlackError::transport("Slack returned something that is not JSON.")},
        {"no error code", json({{"ok", false}}), SlackError::api("unknown")},
        {"revoked", json({{"ok", false}, {"error", "account_inactive"}}),
         SlackError::credentialRejected("account_inactive")},
        {"scope named", json({{"ok", false}, {"error", "missing_scope"}, {"needed", "im:history"}}),
         SlackError::missingScope("im:history")},
        {"scope unnamed", json({{"ok", false}, {"error", "not_allowed_token_type"}}),
         SlackError::missingScope("channels:read, groups:read, im:read, mpim:read, channels:history, groups:history, "
                                  "im:history, mpim:history, users:read")},
        {"rate limit code", json({{"ok", false}, {"error", "ratelimited"}}), SlackError::rateLimited(std::nullopt)},
        {"case differs", json({{"ok", false}, {"error", "Invalid_Auth"}}), SlackError::api("Invalid_Auth")},
        // A server that echoes the request's headers: the token goes no further.
        {"headers echoed", json({{"ok", false}, {"error", "invalid_request Authorization: Bearer xoxp-good"}}),
         SlackError::api("invalid_request Authorization: [redacted]")},
        {"token echoed", json({{"ok", false}, {"error", "missing_scope"}, {"needed", "im:read for xoxp-good"}}),
         SlackError::missingScope("im:read for [redacted]")},
        {"record missing", json({{"ok", true}}),
         SlackError::transport("Slack's users.conversations response did not match what Orvel expected.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Replaces the handler of the case before. Capturing c by reference is enough, because
        // call() has its reply before the loop moves on.
        slack.on("users.conversations", [&](const Call&) { return c.reply; });
        EXPECT_EQ(thrownError<SlackError>([&] { source->call<ConversationsResponse>("users.conversations", {}); }),
                  c.error);
    }
    // A 500 carrying a sound envelope is a reply like any other.
    slack.on("users.conversations", [](const Call&) { return json({{"ok", true}, {"channels", Json::array()}}, 500); });
    EXPECT_TRUE(source->call<ConversationsResponse>("users.conversations", {}).channels.empty());
}

// Three ways to fail before Slack can answer: an address that does not parse, plain http to a host
// other than loopback, and a port that refuses the connection. All are transport errors, none of
// which speaks against the token.
TEST_F(SlackSourceTest, TransportFailuresAndAddresses) {
    secrets->store("xoxp-good", SecretKey::slackUserToken());
    EXPECT_EQ(thrownError<SlackError>([&] { make("not a url")->call<AuthTestResponse>("auth.test", {}); }),
              SlackError::transport("Bad URL for auth.test."));
    const auto plain =
        thrownError<SlackError>([&] { make("http://example.com/api")->call<AuthTestResponse>("auth.test", {}); });
    EXPECT_EQ(plain->kind(), SlackError::Case::transport);
    EXPECT_EQ(plain->text(), "Orvel speaks to example.com only over https.");

    // A port held but not listened on refuses connections, and nothing else
    // can take it meanwhile.
    const int held = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0 and bind() lets the system pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&address), length), 0);
    // Reads back the port that was picked. It arrives in network byte order, hence the ntohs()
    // below.
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const auto closedPort = ntohs(address.sin_port);
    const auto refused = thrownError<SlackError>([&] {
        make("http://127.0.0.1:" + std::to_string(closedPort) + "/api")->call<AuthTestResponse>("auth.test", {});
    });
    EXPECT_EQ(refused->kind(), SlackError::Case::transport);
    // A refused connection must not send the owner off to replace a good token.
    EXPECT_FALSE(refused->isCredentialProblem());
    ::close(held);
}

TEST_F(SlackSourceTest, UserNamesComeInAtMostEightPagesWithCursorsUnchanged) {
    secrets->store("xoxp-good", SecretKey::slackUserToken());
    // Page n answers member Un and the cursor "c/n+=="; the ninth page exists
    // but is never asked for.
    slack.on("users.list", [](const Call& call) {
        // The cursor "c/2+==" loses its first two characters and stoi stops at the "+", giving
        // page 2. A request without a cursor is page 1. Every page offers a next one, so only the
        // source's own limit ends the loop.
        const int page = call.query.count("cursor") ? std::stoi(call.query.at("cursor").substr(2)) : 1;
        return json({{"ok", true},
                     {"members", {member("U" + std::to_string(page), {{"name", "user" + std::to_string(page)}})}},
                     {"response_metadata", {{"next_cursor", "c/" + std::to_string(page + 1) + "+=="}}}});
    });
    source->loadUserNames();
    const auto calls = slack.calls("users.list");
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].rawQuery, "limit=500");
    // "/", "+" and "=" are escaped on the way out. A bare "+" in a query may be read as a space,
    // and the server would then get a different cursor from the one it gave.
    EXPECT_EQ(calls[1].rawQuery, "limit=500&cursor=c%2F2%2B%3D%3D");
    EXPECT_EQ(calls[7].query.at("cursor"), "c/8+==");
    EXPECT_EQ(source->userNames().size(), 8u);
    source->loadUserNames();
    EXPECT_EQ(slack.calls("users.list").size(), 8u);  // filled: not read again
}

// Takes the first name that is present, even if it is empty: U2 has an empty display name and ends
// up as "", not as its handle "two". Bots and deleted members are kept, since their old messages
// still need an author.
TEST_F(SlackSourceTest, UserNamesChooseDisplayThenRealThenHandle) {
    secrets->store("xoxp-good", SecretKey::slackUserToken());
    slack.on("users.list", [](const Call& call) {
        if (call.query.count("cursor") && call.query.at("cursor") == "third")
            return json({{"ok", false}, {"error", "internal_error"}});
        // This branch answers the cursor "second". U1 comes again with no name at all, which
        // removes the "one" learned from the first page.
        if (call.query.count("cursor"))
            return json({{"ok", true},
                         {"members", {member("U1")}},  // only an id: the earlier entry goes
                         {"response_metadata", {{"next_cursor", "third"}}}});
        return json({{"ok", true},
                     {"members",
                      {member("U1", {{"name", "one"}}),
                       member("U2", {{"real_name", ""}, {"name", "two"}, {"profile", {{"display_name", ""}}}}),
                       member("U3", {{"real_name", "Three"}, {"profile", {{"display_name", "3"}}}}),
                       member("UBOT", {{"name", "bot"}, {"is_bot", true}, {"deleted", true}})}},
                     {"response_metadata", {{"next_cursor", "second"}}}});
    });
    // The third page fails and the error reaches the caller, but the names from the first two
    // pages stay.
    EXPECT_EQ(thrownError<SlackError>([&] { source->loadUserNames(); }), SlackError::api("internal_error"));
    EXPECT_EQ(source->userNames(), (SlackUserNames{{"U2", ""}, {"U3", "3"}, {"UBOT", "bot"}}));
    // The directory already holds names, so this call sends nothing and the count stays at the
    // three requests of the first attempt.
    source->loadUserNames();
    EXPECT_EQ(slack.calls("users.list").size(), 3u);
}

// Covers how a conversation gets its name, then that a later refresh may change the name but not
// the owner's choice, and finally that a conversation absent from Slack's list is not dropped.
TEST_F(SlackSourceTest, RefreshNamesConversationsAndKeepsChoices) {
    connected();
    slack.reply("users.conversations", {{"ok", true},
                                        {"channels",
                                         {{{"id", "C1"}, {"name", "general"}},
                                          {{"id", "D1"}, {"is_im", true}, {"user", "UB"}},
                                          {{"id", "D2"}, {"is_im", true}, {"user", "UNEW"}},
                                          {{"id", "G1"}, {"is_mpim", true}},
                                          {{"id", "G2"}, {"is_mpim", true}, {"name", "mpdm-ann--bea"}},
                                          {{"id", "X1"}}}}});
    // Reads the user directory as well, without being told to: D1 has only the user id UB and
    // could not be named "Bea" otherwise.
    source->refreshConversations();
    const auto call = slack.calls("users.conversations").at(0);
    EXPECT_EQ(call.query, (std::map<std::string, std::string>{{"types", "public_channel,private_channel,mpim,im"},
                                                              {"exclude_archived", "true"},
                                                              {"limit", "500"}}));
    // Reads from the store rather than from the returned list, so it shows what was saved. The id
    // must be known, since the optional is dereferenced unchecked.
    const auto name = [&](const std::string& id) { return watches.watch(id)->conversationName; };
    EXPECT_EQ(name("C1"), "#general");
    EXPECT_EQ(name("D1"), "Bea");
    EXPECT_EQ(name("D2"), "Direct message");
    EXPECT_EQ(name("G1"), "Group message");
    EXPECT_EQ(name("G2"), "#mpdm-ann--bea");
    // A group conversation counts as a direct message even when it has a name and is shown with
    // "#" like a channel.
    EXPECT_TRUE(watches.watch("G2")->isDirectMessage);
    EXPECT_EQ(name("X1"), "X1");
    EXPECT_FALSE(watches.watch("X1")->isDirectMessage);

    // Watched, then the person turns up in the directory of a fresh start.
    watch("D2", "Direct message", true);
    slack.reply("users.list", {{"ok", true}, {"members", {member("UNEW", {{"real_name", "Neo"}})}}});
    // The old source has its directory filled and would not ask for users.list again, so only a
    // new one can learn who UNEW is.
    source = make();
    const auto listed = source->refreshConversations();
    EXPECT_EQ(name("D2"), "Neo");
    EXPECT_TRUE(watches.watch("D2")->isWatched);
    // D2 is the only watched conversation, and watched ones sort first.
    EXPECT_EQ(listed.front().conversationID, "D2");

    const auto writes = settings->writeCount();
    // An empty channel list changes nothing, so the stored watches stay and the settings are not
    // written again.
    slack.reply("users.conversations", {{"ok", true}, {"channels", Json::array()}});
    EXPECT_EQ(source->refreshConversations(), watches.all());
    EXPECT_EQ(settings->writeCount(), writes);
}

TEST_F(SlackSourceTest, NothingWatchedNeedsNoRequest) {
    connected();
    const auto before = slack.calls().size();
    EXPECT_TRUE(source->waitingOnYou(clock->now() - 86400, clock->now()).empty());
    EXPECT_EQ(slack.calls().size(), before);
    const auto health = source->health();
    EXPECT_EQ(health.freshness, Freshness::unavailable("Connected, but Orvel is not watching any conversations yet."));
    // A pass with nothing to read still counts as a successful sync, although freshness stays
    // unavailable because there is no data to be fresh.
    EXPECT_EQ(health.lastSuccessfulSync, clock->now());
    EXPECT_EQ(health.activeFailure, std::nullopt);
}

TEST_F(SlackSourceTest, WaitingOnYouReadsEachWatchedConversation) {
    connected();
    watch("C1", "#general");
    watch("D1", "Bea", true);
    EXPECT_EQ(source->health().freshness, Freshness::unavailable("Not read yet."));
    slack.on("conversations.history", [](const Call& call) {
        // In a channel only a message that mentions UME comes back, which here is the first. The
        // rest also show shapes that must not upset the pass: a subtype, no author, empty text, a
        // timestamp with a leading space and no text at all.
        if (call.query.at("channel") == "C1")
            return json({{"ok", true},
                         {"messages",
                          {{{"ts", "1765870000.000100"}, {"user", "UB"}, {"text", "hi <@UME>, see <#C9|ops>"}},
                           {{"ts", "1765870001.5"}, {"user", "UC"}, {"text", "no mention"}},
                           {{"ts", "1765870002"}, {"user", "UB"}, {"text", "joined"}, {"subtype", "channel_join"}},
                           {{"ts", "1765870003"}, {"text", "no author"}},
                           {{"ts", "1765870004"}, {"user", "UB"}, {"text", ""}},
                           {{"ts", " 1765870005"}, {"user", "UB"}, {"text", "bad ts"}},
                           {{"ts", "1765870006"}, {"user", "UB"}}}}});
        // In a direct message no mention is needed; what counts is whether UME has replied since.
        // The reply at ...20 settles the message at ...10, which leaves those at ...30 and ...40
        // waiting.
        return json({{"ok", true},
                     {"messages",
                      {{{"ts", "1765870010"}, {"user", "UB"}, {"text", "answered"}},
                       {{"ts", "1765870020"}, {"user", "UME"}, {"text", "done"}},
                       {{"ts", "1765870030"}, {"user", "UB"}, {"text", "  still there?  "}},
                       {{"ts", "1765870040"}, {"user", "UX"}, {"text", "stranger"}}}}});
    });
    const auto since = Instant::fromSeconds(1765860000);
    const auto messages = source->waitingOnYou(since, clock->now());

    const auto calls = slack.calls("conversations.history");
    ASSERT_EQ(calls.size(), 2u);
    // The start of the window goes out as decimal seconds with at least one digit after the point,
    // so 1765860000 becomes "1765860000.0"; the fraction .25 further down is kept as it is.
    EXPECT_EQ(calls[0].query,
              (std::map<std::string, std::string>{{"channel", "C1"}, {"oldest", "1765860000.0"}, {"limit", "60"}}));
    ASSERT_EQ(messages.size(), 3u);
    const auto& mention = messages[0];
    // The id holds Slack's timestamp as text, not as a number, so its trailing zeros survive. The
    // same text is the reference in the provenance below.
    EXPECT_EQ(mention.id, CommunicationID("slack:C1:1765870000.000100"));
    EXPECT_EQ(mention.text, "hi @Ann Owner, see #ops");
    EXPECT_TRUE(mention.mentionsYou);
    EXPECT_EQ(mention.authorName, "Bea");
    // 1765870000 seconds and .000100 make 1765870000000100 microseconds; the fraction is read as a
    // decimal, not as a count.
    EXPECT_EQ(mention.sentAt, Instant::fromMicroseconds(1765870000000100));
    EXPECT_EQ(mention.office, Office("kpvOperations"));
    EXPECT_EQ(mention.sensitivity, Sensitivity::internal);
    EXPECT_EQ(mention.provenance, Provenance(Provenance::Source::connector(ConnectorID("slack")), clock->now(),
                                             Freshness::asOf(clock->now()), std::string("1765870000.000100")));
    EXPECT_EQ(messages[1].text, "still there?");
    EXPECT_TRUE(messages[1].isDirectMessage);
    // UX is not in the directory, so the raw id serves as the author's name.
    EXPECT_EQ(messages[2].authorName, "UX");

    EXPECT_EQ(source->health().freshness, Freshness::asOf(clock->now()));
    clock->advance(60);
    source->waitingOnYou(Instant::fromSeconds(1765860000.25), clock->now());
    EXPECT_EQ(slack.calls("conversations.history").back().query.at("oldest"), "1765860000.25");
}

// An api error for one conversation is noted and the pass goes on to the next. The sync therefore
// still counts as successful, and health carries a degraded failure that names just the
// conversation that could not be read.
TEST_F(SlackSourceTest, AnUnreadableConversationCostsOnlyItself) {
    connected();
    watch("C1", "#alpha");
    watch("C2", "#beta");
    watch("C3", "#gamma");
    slack.on("conversations.history", [](const Call& call) {
        const auto& channel = call.query.at("channel");
        if (channel == "C2") return json({{"ok", false}, {"error", "channel_not_found"}});
        return json({{"ok", true},
                     {"messages",
                      {{{"ts", channel == "C1" ? "100" : "300"},
                        {"user", "UB"},
                        {"text", "<!channel> " + channel + " <@UME>"}}}}});
    });
    const auto messages = source->waitingOnYou(Instant::fromSeconds(0), clock->now());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].conversationID, "C1");
    EXPECT_EQ(messages[1].conversationID, "C3");
    const auto health = source->health();
    EXPECT_EQ(health.lastSuccessfulSync, clock->now());
    ASSERT_TRUE(health.activeFailure);
    EXPECT_EQ(health.activeFailure->summary, "Orvel could not read #beta (channel_not_found).");
    EXPECT_EQ(health.activeFailure->preservedInput, "#beta");
    EXPECT_EQ(health.activeFailure->severity, FailureSeverity::degraded);
    EXPECT_EQ(health.activeFailure->kind, FailureKind::connector);
}

// Unlike an unreadable conversation, a rate limit stops the pass, because further requests would
// meet the same limit. Nothing is thrown: the caller gets the messages read so far and health
// explains the gap.
TEST_F(SlackSourceTest, ARateLimitEndsThePassWithWhatWasRead) {
    connected();
    watch("C1", "#alpha");
    watch("C2", "#beta");
    watch("C3", "#gamma");
    slack.on("conversations.history", [](const Call& call) {
        if (call.query.at("channel") == "C2") return ScriptedReply::canned(429, {{"Retry-After", "12.7"}}, "");
        return json({{"ok", true}, {"messages", {{{"ts", "100"}, {"user", "UB"}, {"text", "<@UME> ping"}}}}});
    });
    const auto messages = source->waitingOnYou(Instant::fromSeconds(0), clock->now());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].conversationID, "C1");
    EXPECT_EQ(slack.calls("conversations.history").size(), 2u);  // the third is not asked for
    const auto failure = *source->health().activeFailure;
    EXPECT_EQ(failure.summary, "Slack rate-limited Orvel after 1 of 3 conversations.");
    // The 12.7 seconds in the header are cut to 12, not rounded to 13.
    EXPECT_EQ(failure.recoveryAction, "Slack asked Orvel to wait 12 seconds. It will retry on the next refresh.");
    // All three watched names are listed, not only those left unread.
    EXPECT_EQ(failure.preservedInput, "#alpha, #beta, #gamma");

    // Any other error ends the pass with the error and records nothing.
    slack.on("conversations.history", [](const Call&) { return ScriptedReply::canned(502, {}, "bad gateway"); });
    // Moves the clock so that a sync wrongly recorded by the failing pass would show. The last
    // success must stay 60 seconds back, at the time of the rate-limited pass.
    clock->advance(60);
    EXPECT_EQ(thrownError<SlackError>([&] { source->waitingOnYou(Instant::fromSeconds(0), clock->now()); }),
              SlackError::transport("Slack returned something that is not JSON."));
    EXPECT_EQ(source->health().activeFailure->summary, failure.summary);
    EXPECT_EQ(source->health().lastSuccessfulSync, clock->now() - 60);
}

// Holds one history request open and asks the source for its state meanwhile. If the source kept a
// lock during the request, connection() would never return and the test would hang before
// release.set_value().
TEST_F(SlackSourceTest, OtherCallsGoOnWhileARequestIsOutstanding) {
    connected();
    watch("C1", "#alpha");
    // Names are loaded beforehand so that the first request of the pass is the history request
    // whose handler waits, not users.list.
    source->loadUserNames();
    std::promise<void> release;
    // A shared future, because the handler is stored in a std::function and copied by route(), and
    // a plain future cannot be copied.
    auto released = release.get_future().share();
    slack.on("conversations.history", [released](const Call&) {
        released.wait();
        return json({{"ok", true}, {"messages", Json::array()}});
    });
    const auto before = slack.server.requests().size();
    // launch::async forces a thread of its own; a deferred task would not start until get(), and
    // the wait for its request would be in vain.
    auto pass = std::async(std::launch::async, [&] { return source->waitingOnYou(clock->now(), clock->now()); });
    ASSERT_TRUE(slack.server.waitForRequests(before + 1));
    EXPECT_TRUE(source->connection().isConnected());
    // The outcome is recorded only once the replies are in, so a pass under way does not yet look
    // fresh.
    EXPECT_EQ(source->health().freshness, Freshness::unavailable("Not read yet."));
    // Has to come before pass.get(), which otherwise waits for a reply that is never sent.
    release.set_value();
    EXPECT_TRUE(pass.get().empty());
    EXPECT_EQ(source->health().freshness, Freshness::asOf(clock->now()));
}

}  // namespace
}  // namespace orvel::testing
