#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Net/HttpError.h"
#include "Support/LoopbackHttpServer.h"

namespace orvel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttpServer;
using testing::ReplyGate;
using testing::ScriptedReply;
using Clock = std::chrono::steady_clock;

template <typename Call>
HttpErrorKind failureOf(Call&& call) {
    try {
        call();
    } catch (const HttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the request did not fail";
    return HttpErrorKind::failed;
}

template <typename Call>
std::string messageOf(Call&& call) {
    try {
        call();
    } catch (const HttpError& error) {
        return error.what();
    }
    return "";
}

class CurlHttpTransportTest : public ::testing::Test {
protected:
    HttpRequest request(std::string_view target = "/") const {
        HttpRequest request;
        request.url = server.url(target);
        request.idleTimeout = 10s;
        return request;
    }

    LoopbackHttpServer server;
    CurlHttpTransport transport;
};

TEST_F(CurlHttpTransportTest, SendsTheRequestExactlyAndReadsTheWholeAnswer) {
    server.enqueue(ScriptedReply::canned(201, {{"X-Request-Id", "r-1"}, {"Content-Type", "application/json"}}, "{\"ok\":true}"));
    auto post = request("/v1/messages?stream=false");
    post.method = "POST";
    post.headers = {{"Authorization", "Bearer k"}, {"Content-Type", "application/json"}, {"X-Empty", ""}};
    post.body = std::string("{\"a\":\"line\r\nbreak\"}\0tail", 25);

    const auto response = transport.send(post);

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.headers.value("x-request-id"), "r-1");
    EXPECT_EQ(response.headers.value("CONTENT-TYPE"), "application/json");
    EXPECT_EQ(response.body, "{\"ok\":true}");
    EXPECT_FALSE(response.bodyTruncated);
    const auto received = server.requests().at(0);
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.target, "/v1/messages?stream=false");
    EXPECT_EQ(received.header("authorization"), "Bearer k");
    EXPECT_EQ(received.header("Content-Type"), "application/json");
    EXPECT_EQ(received.header("X-Empty"), "");
    EXPECT_FALSE(received.header("Expect"));
    EXPECT_EQ(received.body, post.body);
}

TEST_F(CurlHttpTransportTest, SendsEveryMethodAsGiven) {
    for (const std::string method : {"GET", "POST", "PUT", "PATCH", "DELETE"}) {
        server.enqueue(ScriptedReply::canned(200, {}, "done"));
        auto call = request("/item");
        call.method = method;
        if (method == "PUT" || method == "PATCH") call.body = "b";
        EXPECT_EQ(transport.send(call).body, "done") << method;
        EXPECT_EQ(server.requests().back().method, method);
        EXPECT_EQ(server.requests().back().body, call.body) << method;
    }
}

TEST_F(CurlHttpTransportTest, HandsOutEachLineBeforeTheServerSendsTheNext) {
    auto gate = std::make_shared<ReplyGate>();
    server.enqueue(ScriptedReply::streamed(200, {{"Content-Type", "text/event-stream"}},
                                           {"alpha\n", "beta\r\n", "gamma\r", "\ndel", "ta"}, gate));
    auto stream = transport.openStream(request("/events"));
    EXPECT_EQ(stream->status(), 200);
    EXPECT_EQ(stream->headers().value("content-type"), "text/event-stream");

    // Each piece is released only after the line before it was read, so a
    // client that waited for more bytes would time out here instead.
    for (const std::string expected : {"alpha", "beta", "gamma"}) {
        gate->release();
        EXPECT_EQ(stream->nextLine(), expected);
    }
    gate->release(2);
    EXPECT_EQ(stream->nextLine(), "delta");
    EXPECT_EQ(stream->nextLine(), std::nullopt);
    EXPECT_EQ(stream->nextLine(), std::nullopt);
}

TEST_F(CurlHttpTransportTest, ReadsABinaryBodyAsRawChunks) {
    std::string audio;
    for (int i = 0; i < 70000; ++i) audio.push_back(static_cast<char>(i * 7));
    server.enqueue(ScriptedReply::streamed(200, {{"Content-Type", "audio/mpeg"}},
                                           {audio.substr(0, 1), audio.substr(1, 40000), audio.substr(40001)}));
    auto stream = transport.openStream(request());
    std::string received;
    while (auto chunk = stream->nextChunk()) {
        EXPECT_FALSE(chunk->empty());
        received += *chunk;
    }
    EXPECT_EQ(received, audio);
}

TEST_F(CurlHttpTransportTest, CapsBodiesAndLines) {
    server.enqueue(ScriptedReply::canned(200, {}, "0123456789"));
    server.enqueue(ScriptedReply::canned(200, {}, "0123456789A"));
    server.enqueue(ScriptedReply::canned(500, {}, std::string(5000, 'e')));
    server.enqueue(ScriptedReply::streamed(200, {}, {"short\n", std::string(40, 'x'), "\n"}));
    auto capped = request();
    capped.maxBodyBytes = 10;
    capped.maxLineBytes = 16;

    EXPECT_EQ(transport.send(capped).body, "0123456789");
    EXPECT_EQ(failureOf([&] { transport.send(capped); }), HttpErrorKind::bodyTooLarge);
    // An error answer is cut to the cap rather than failing, so its status survives.
    const auto error = transport.send(capped);
    EXPECT_EQ(error.status, 500);
    EXPECT_EQ(error.body, "eeeeeeeeee");
    EXPECT_TRUE(error.bodyTruncated);

    capped.maxBodyBytes = 1000;
    auto stream = transport.openStream(capped);
    EXPECT_EQ(stream->nextLine(), "short");
    EXPECT_EQ(failureOf([&] { stream->nextLine(); }), HttpErrorKind::lineTooLong);
    EXPECT_TRUE(server.waitForClientsGone(4));  // the three answers above and the abandoned stream
}

TEST_F(CurlHttpTransportTest, FailsWhenTheServerFallsSilentButNotWhileItKeepsSending) {
    auto gate = std::make_shared<ReplyGate>();
    server.enqueue(ScriptedReply::hang());
    server.enqueue(ScriptedReply::streamed(200, {}, {"1\n", "2\n", "3\n", "4\n", "5\n", "6\n"}, gate));
    auto call = request();
    call.idleTimeout = 400ms;

    const auto started = Clock::now();
    EXPECT_EQ(failureOf([&] { transport.send(call); }), HttpErrorKind::timedOut);
    EXPECT_GE(Clock::now() - started, 400ms);
    EXPECT_LT(Clock::now() - started, 5s);

    // Six pieces 150 ms apart outlast the idle time as a whole; no piece does.
    auto stream = transport.openStream(call);
    std::jthread feeder([&] {
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(150ms);
            gate->release();
        }
    });
    int lines = 0;
    while (stream->nextLine()) ++lines;
    EXPECT_EQ(lines, 6);
}

// A server that sends a byte every 50 ms is never silent, so only the total
// time ends a whole answer; a stream that keeps sending has no total time.
TEST_F(CurlHttpTransportTest, AWholeAnswerEndsAtItsTotalTimeButAStreamLivesOn) {
    server.enqueue(ScriptedReply::trickled(200, {}, std::string(60, 'x'), 50ms));
    server.enqueue(ScriptedReply::trickled(200, {}, "1\n2\n3\n4\n5\n6\n", 100ms, 2));
    auto call = request();
    call.totalTimeout = 300ms;

    const auto started = Clock::now();
    std::string message;
    EXPECT_EQ(failureOf([&] {
                  try {
                      transport.send(call);
                  } catch (const HttpError& error) {
                      message = error.what();
                      throw;
                  }
              }),
              HttpErrorKind::timedOut);
    EXPECT_GE(Clock::now() - started, 300ms);
    EXPECT_LT(Clock::now() - started, 2s);
    EXPECT_EQ(message, "127.0.0.1 did not finish its answer within 0.3 seconds.");
    EXPECT_TRUE(server.waitForClientsGone(1));

    // Six lines over about 600 ms: twice the total time.
    const auto opened = Clock::now();
    auto stream = transport.openStream(call);
    int lines = 0;
    while (stream->nextLine()) ++lines;
    EXPECT_EQ(lines, 6);
    EXPECT_GT(Clock::now() - opened, 300ms);
}

TEST_F(CurlHttpTransportTest, AStreamThatGoesQuietTimesOutAfterItsLastLine) {
    auto gate = std::make_shared<ReplyGate>();
    server.enqueue(ScriptedReply::streamed(200, {}, {"only\n", "never\n"}, gate));
    auto call = request();
    call.idleTimeout = 300ms;
    gate->release();
    auto stream = transport.openStream(call);
    EXPECT_EQ(stream->nextLine(), "only");
    EXPECT_EQ(failureOf([&] { stream->nextLine(); }), HttpErrorKind::timedOut);
    EXPECT_TRUE(server.waitForClientsGone(1));
}

TEST_F(CurlHttpTransportTest, StoppingEndsAWaitPromptlyAndClosesTheConnection) {
    server.enqueue(ScriptedReply::hang());
    auto gate = std::make_shared<ReplyGate>();
    server.enqueue(ScriptedReply::streamed(200, {}, {"first\n", "second\n"}, gate));

    // Stopped while waiting for the answer's head.
    {
        std::stop_source stop;
        auto call = std::async(std::launch::async, [&] { return failureOf([&] { transport.openStream(request(), stop.get_token()); }); });
        ASSERT_TRUE(server.waitForRequests(1));
        std::this_thread::sleep_for(50ms);
        const auto stopped = Clock::now();
        stop.request_stop();
        EXPECT_EQ(call.get(), HttpErrorKind::cancelled);
        EXPECT_LT(Clock::now() - stopped, 500ms);
        EXPECT_TRUE(server.waitForClientsGone(1));
    }
    // Stopped in the middle of a stream.
    {
        std::stop_source stop;
        gate->release();
        auto stream = transport.openStream(request(), stop.get_token());
        EXPECT_EQ(stream->nextLine(), "first");
        auto next = std::async(std::launch::async, [&] { return failureOf([&] { stream->nextLine(); }); });
        std::this_thread::sleep_for(50ms);
        const auto stopped = Clock::now();
        stop.request_stop();
        EXPECT_EQ(next.get(), HttpErrorKind::cancelled);
        EXPECT_LT(Clock::now() - stopped, 500ms);
        EXPECT_TRUE(server.waitForClientsGone(2));
    }
    // Stopped before it began: nothing is sent.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(failureOf([&] { transport.send(request(), stop.get_token()); }), HttpErrorKind::cancelled);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(CurlHttpTransportTest, AConnectionCutMidBodyIsAnErrorNotTheEnd) {
    server.enqueue(ScriptedReply::cutShort(200, {}, "half", 100));
    server.enqueue(ScriptedReply::streamed(200, {}, {"whole\n", "unfinish"}, nullptr, true));
    server.enqueue(ScriptedReply::streamed(200, {}, {"whole\n"}, nullptr, true));

    EXPECT_EQ(failureOf([&] { transport.send(request()); }), HttpErrorKind::closedEarly);
    for (int i = 0; i < 2; ++i) {
        auto stream = transport.openStream(request());
        EXPECT_EQ(stream->nextLine(), "whole");
        EXPECT_EQ(failureOf([&] { stream->nextLine(); }), HttpErrorKind::closedEarly);
    }
}

TEST_F(CurlHttpTransportTest, ReturnsARedirectWithoutFollowingIt) {
    server.enqueue(ScriptedReply::canned(302, {{"Location", server.url("/elsewhere")}}, ""));
    server.enqueue(ScriptedReply::canned(200, {}, "followed"));
    const auto response = transport.send(request("/start"));
    EXPECT_EQ(response.status, 302);
    EXPECT_EQ(response.headers.value("location"), server.url("/elsewhere"));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(CurlHttpTransportTest, RefusesUnsafeAddressesWithoutConnecting) {
    const auto port = std::to_string(server.port());
    for (const std::string& url : std::vector<std::string>{"http://example.com/", "http://10.0.0.1:" + port + "/", "http://127.0.0.1.example.com/",
                                  "http://128.0.0.1/", "ftp://127.0.0.1:" + port + "/", "file:///etc/passwd",
                                  "https://owner:hunter2@127.0.0.1:" + port + "/", "http://owner@127.0.0.1:" + port + "/",
                                  "http://:hunter2@localhost:" + port + "/", "no address at all"}) {
        HttpRequest call;
        call.url = url;
        EXPECT_EQ(failureOf([&] { transport.send(call); }), HttpErrorKind::refusedUrl) << url;
        EXPECT_EQ(messageOf([&] { transport.send(call); }).find("hunter2"), std::string::npos) << url;
    }
    auto injected = request();
    injected.headers = {{"X-Note", "a\r\nX-Injected: 1"}};
    EXPECT_EQ(failureOf([&] { transport.send(injected); }), HttpErrorKind::invalidRequest);
    EXPECT_EQ(server.connectionsAccepted(), 0u);
}

TEST_F(CurlHttpTransportTest, SpeaksPlainHttpToEveryLoopbackName) {
    server.enqueue(ScriptedReply::canned(200, {}, "a"));
    server.enqueue(ScriptedReply::canned(200, {}, "b"));
    auto call = request();
    call.url = "http://localhost:" + std::to_string(server.port()) + "/";
    EXPECT_EQ(transport.send(call).body, "a");
    call.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    EXPECT_EQ(transport.send(call).body, "b");
    // A trailing dot names the same host, though no resolver knows it.
    for (const std::string host : {"localhost.", "LOCALHOST..", "127.0.0.1."}) {
        server.enqueue(ScriptedReply::canned(200, {}, host));
        call.url = "http://" + host + ":" + std::to_string(server.port()) + "/";
        EXPECT_EQ(transport.send(call).body, host);
    }
}

// Answers one connection with the given bytes, whatever it was asked, then
// closes it.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, reply = std::move(reply)] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::string request;
            char buffer[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const auto n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<std::size_t>(n));
            }
            ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::shutdown(client, SHUT_RDWR);
            ::close(client);
        });
    }
    ~RawReplyServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(CurlHttpTransportReplies, AStatusLineThatDoesNotReadIsABadReplyFromTheServer) {
    CurlHttpTransport transport;
    for (const std::string line : {"HTTP/1.1 4294967496 X", "HTTP/1.1 2000 OK", "HTTP/1.1 2x0 OK", "HTTP/1.1",
                                   "SPDY/9 200 OK"}) {
        RawReplyServer server(line + "\r\nContent-Length: 2\r\n\r\nok");
        HttpRequest call;
        call.url = server.url();
        call.idleTimeout = 10s;
        try {
            const auto answer = transport.send(call);
            ADD_FAILURE() << line << " read as status " << answer.status;
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), HttpErrorKind::badReply) << line << ": " << error.what();
            EXPECT_EQ(std::string(error.what()), "127.0.0.1 sent a reply that is not HTTP Orvel can read.") << line;
        }
    }
}

TEST_F(CurlHttpTransportTest, AFailureNamesTheHostButNoPartOfTheRequest) {
    // A port that was free a moment ago: nothing listens there.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);

    HttpRequest call;
    call.method = "POST";
    call.url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/v1/speak?key=sk-query-secret";
    call.headers = {{"Authorization", "Bearer sk-header-secret"}};
    call.body = "sk-body-secret";
    EXPECT_EQ(failureOf([&] { transport.send(call); }), HttpErrorKind::couldNotConnect);
    const auto message = messageOf([&] { transport.send(call); });
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
    EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    EXPECT_EQ(message.find("/v1"), std::string::npos) << message;
}

}  // namespace
}  // namespace orvel
