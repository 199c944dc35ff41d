#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace orvel::testing {

// A request as the fake server read it off the wire.
struct RecordedRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first header of that name, ignoring case.
    std::optional<std::string> header(std::string_view name) const;
};

// Lets a test release a streamed reply's chunks one at a time.
class ReplyGate {
public:
    void release(std::size_t count = 1);
    // Takes one release if there is one, waiting at most `wait`.
    bool take(std::chrono::milliseconds wait);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t released_ = 0;
};

// What the fake server answers one request with.
struct ScriptedReply {
    using Headers = std::vector<std::pair<std::string, std::string>>;
    enum class Kind { canned, streamed, cutShort, hang, trickled, handler };

    // A whole answer framed by Content-Length.
    static ScriptedReply canned(int status, Headers headers, std::string body);
    // An answer in chunked transfer coding, one chunk per piece. With a gate,
    // each piece waits for a release; with `closeAbruptly` the connection is
    // dropped after the last piece instead of ending the body.
    static ScriptedReply streamed(int status, Headers headers, std::vector<std::string> pieces,
                                  std::shared_ptr<ReplyGate> gate = nullptr, bool closeAbruptly = false);
    // Announces `announcedLength` bytes, sends `partialBody`, and closes.
    static ScriptedReply cutShort(int status, Headers headers, std::string partialBody, std::size_t announcedLength);
    // Reads the request and never answers.
    static ScriptedReply hang();
    // A whole answer framed by Content-Length whose body comes `step` bytes
    // at a time, `interval` apart: never silent for long, never quick.
    static ScriptedReply trickled(int status, Headers headers, std::string body, std::chrono::milliseconds interval,
                                  std::size_t step = 1);
    // Decides the reply from the request.
    static ScriptedReply handler(std::function<ScriptedReply(const RecordedRequest&)> decide);

    Kind kind = Kind::canned;
    int status = 200;
    Headers headers;
    std::string body;
    std::vector<std::string> pieces;
    std::shared_ptr<ReplyGate> gate;
    bool closeAbruptly = false;
    std::size_t announcedLength = 0;
    std::chrono::milliseconds interval{0};
    std::size_t step = 1;
    std::function<ScriptedReply(const RecordedRequest&)> decide;
};

// A fake HTTP/1.1 server on 127.0.0.1 at a free port, on threads of its own,
// for testing clients. Each request takes the next scripted reply, in order;
// once the script is used up it answers 500. Every request is recorded.
// Connections stay open for further requests until the client closes them.
class LoopbackHttpServer {
public:
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the target.
    std::string url(std::string_view target = "/") const;

    void enqueue(ScriptedReply reply);

    std::vector<RecordedRequest> requests() const;
    bool waitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    std::size_t connectionsAccepted() const;
    // Connections the client closed (or reset) while the server still held them open.
    std::size_t connectionsClosedByClient() const;
    bool waitForClientsGone(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    void acceptLoop();
    void serve(int socket);
    std::optional<RecordedRequest> readRequest(int socket, std::string& pending);
    // False when the client went away first.
    bool answer(int socket, const ScriptedReply& reply);
    bool sendAll(int socket, std::string_view bytes);
    // True when the client closed its end; waits at most `wait`.
    bool clientClosed(int socket, std::chrono::milliseconds wait);
    void noteClientGone();

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread acceptor_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<ScriptedReply> script_;
    std::vector<RecordedRequest> requests_;
    std::vector<std::thread> connections_;
    std::size_t accepted_ = 0;
    std::size_t closedByClient_ = 0;
};

}  // namespace orvel::testing
