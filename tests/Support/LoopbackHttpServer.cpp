/*
 * Runs a scripted HTTP server on loopback sockets. One thread accepts connections and starts
 * another for each; that thread loops through reading a request, recording it, taking the next
 * reply from the script and sending it, until an answer ends the connection, the client leaves or
 * the server stops. Script, recorded requests and counters are shared under mutex_, and changed_
 * wakes tests waiting on them. Blocking waits are kept short so that each thread soon sees
 * stopping_, which the destructor sets before joining.
 */
#include "Support/LoopbackHttpServer.h"

#include "OrvelCore/Net/HttpHeaders.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace orvel::testing {

namespace {

using namespace std::chrono_literals;

// The longest most waits last before stopping_ is looked at again, and so roughly how long
// shutdown can lag. Trickled replies wait for their own interval instead.
constexpr auto tick = 20ms;

// Returns a view into the caller's text, so it must not outlive that text. Text of blanks alone
// gives an empty view.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The framing line must bring its own line break, because the one added after it is the blank line
// that ends the head. With status 200, no headers and "Content-Length: 2\r\n" the result is
// "HTTP/1.1 200 Scripted\r\nContent-Length: 2\r\n\r\n".
std::string head(int status, const ScriptedReply::Headers& headers, std::string_view framing) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Scripted\r\n";
    for (const auto& [name, value] : headers) text += name + ": " + value + "\r\n";
    text += framing;
    text += "\r\n";
    return text;
}

// The size goes out in hexadecimal, as chunked coding requires: a piece of 26 bytes starts with
// "1a". An empty piece would become "0\r\n\r\n", which ends the body, so answer() skips those.
std::string chunk(std::string_view piece) {
    char size[20];
    const auto end = std::to_chars(size, size + sizeof size, piece.size(), 16).ptr;
    return std::string(size, end) + "\r\n" + std::string(piece) + "\r\n";
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [fieldName, value] : headers) {
        if (sameHeaderName(fieldName, name)) return value;
    }
    return std::nullopt;
}

// Releases add up and are kept until taken: release(3) before the reply starts lets three pieces
// through without waiting.
void ReplyGate::release(std::size_t count) {
    {
        std::lock_guard lock(mutex_);
        released_ += count;
    }
    changed_.notify_all();
}

// On a timeout it returns false and uses nothing up, so a caller can check for other events and
// try again. The condition is tested under the lock, so a wake-up without a release left just goes
// on waiting.
bool ReplyGate::take(std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, wait, [&] { return released_ > 0; })) return false;
    --released_;
    return true;
}

ScriptedReply ScriptedReply::canned(int status, Headers headers, std::string body) {
    ScriptedReply reply;
    reply.status = status;
    reply.headers = std::move(headers);
    reply.body = std::move(body);
    return reply;
}

ScriptedReply ScriptedReply::streamed(int status, Headers headers, std::vector<std::string> pieces,
                                      std::shared_ptr<ReplyGate> gate, bool closeAbruptly) {
    ScriptedReply reply;
    reply.kind = Kind::streamed;
    reply.status = status;
    reply.headers = std::move(headers);
    reply.pieces = std::move(pieces);
    reply.gate = std::move(gate);
    reply.closeAbruptly = closeAbruptly;
    return reply;
}

ScriptedReply ScriptedReply::cutShort(int status, Headers headers, std::string partialBody, std::size_t announcedLength) {
    ScriptedReply reply = canned(status, std::move(headers), std::move(partialBody));
    reply.kind = Kind::cutShort;
    reply.announcedLength = announcedLength;
    return reply;
}

ScriptedReply ScriptedReply::hang() {
    ScriptedReply reply;
    reply.kind = Kind::hang;
    return reply;
}

ScriptedReply ScriptedReply::trickled(int status, Headers headers, std::string body,
                                      std::chrono::milliseconds interval, std::size_t step) {
    ScriptedReply reply = canned(status, std::move(headers), std::move(body));
    reply.kind = Kind::trickled;
    reply.interval = interval;
    // A step of 0 would never move the sending loop in answer() forward, so it is raised to 1.
    reply.step = std::max<std::size_t>(step, 1);
    return reply;
}

ScriptedReply ScriptedReply::handler(std::function<ScriptedReply(const RecordedRequest&)> decide) {
    ScriptedReply reply;
    reply.kind = Kind::handler;
    reply.decide = std::move(decide);
    return reply;
}

LoopbackHttpServer::LoopbackHttpServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("could not open the fake server's socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one, so several servers can run side by side.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    // The order counts: getsockname() can report the chosen port only after bind(), and listening
    // starts before the constructor returns, so a client may connect at once.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(listener_);
        throw std::runtime_error(std::string("could not start the fake server: ") + std::strerror(errno));
    }
    port_ = ntohs(address.sin_port);
    // Started last, since the new thread uses listener_ straight away.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // Set first, because the joins below return only once the loops have seen it.
    stopping_ = true;
    // With the acceptor finished, no further thread can be added to connections_, so the swap
    // below gets them all.
    acceptor_.join();
    std::vector<std::thread> connections;
    {
        // The list is moved out so that the joins happen without the lock; connection threads need
        // mutex_ to finish their work and would otherwise block forever.
        std::lock_guard lock(mutex_);
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.join();
    ::close(listener_);
}

std::string LoopbackHttpServer::url(std::string_view target) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(target);
}

void LoopbackHttpServer::enqueue(ScriptedReply reply) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(reply));
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Counts requests since the server started, not since the call, so it returns at once if enough
// have already arrived. False means the time ran out.
bool LoopbackHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::size_t LoopbackHttpServer::connectionsAccepted() const {
    std::lock_guard lock(mutex_);
    return accepted_;
}

std::size_t LoopbackHttpServer::connectionsClosedByClient() const {
    std::lock_guard lock(mutex_);
    return closedByClient_;
}

bool LoopbackHttpServer::waitForClientsGone(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closedByClient_ >= count; });
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        // Waiting here rather than in accept4() lets the loop see stopping_ even when nobody
        // connects.
        if (::poll(&ready, 1, static_cast<int>(tick.count())) <= 0) continue;
        const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        std::lock_guard lock(mutex_);
        ++accepted_;
        // Added under the lock, as the count is. Threads that have finished stay in the list until
        // the destructor joins them.
        connections_.emplace_back([this, socket] { serve(socket); });
    }
}

// Called at most once per connection, because each path that calls it goes on to end serve(). The
// lock is released before notifying, so a woken waiter can take it right away.
void LoopbackHttpServer::noteClientGone() {
    {
        std::lock_guard lock(mutex_);
        ++closedByClient_;
    }
    changed_.notify_all();
}

void LoopbackHttpServer::serve(int socket) {
    // Bytes received but not yet used; kept across requests, since one read may already hold the
    // start of the next request.
    std::string pending;
    while (!stopping_) {
        auto request = readRequest(socket, pending);
        if (!request) break;
        ScriptedReply reply = ScriptedReply::canned(500, {}, "no scripted reply");
        {
            std::lock_guard lock(mutex_);
            // Recorded before the reply goes out, so a client that has its answer can rely on
            // requests() containing the request.
            requests_.push_back(*request);
            if (!script_.empty()) {
                reply = std::move(script_.front());
                script_.pop_front();
            }
        }
        changed_.notify_all();
        // Runs outside the lock, so the callback may call requests() or enqueue() on this server
        // without a deadlock.
        if (reply.kind == ScriptedReply::Kind::handler) reply = reply.decide(*request);
        if (!answer(socket, reply)) break;
    }
    ::close(socket);
}

std::optional<RecordedRequest> LoopbackHttpServer::readRequest(int socket, std::string& pending) {
    RecordedRequest request;
    std::size_t headEnd = std::string::npos;
    std::size_t bodyLength = 0;
    bool headRead = false;
    while (!stopping_) {
        // Searched again after each read until the blank line arrives. From then on headRead stops
        // the search, so headEnd stays fixed while the body comes in.
        if (!headRead && (headEnd = pending.find("\r\n\r\n")) != std::string::npos) {
            headRead = true;
            std::string_view headText(pending.data(), headEnd);
            auto lineEnd = headText.find("\r\n");
            const auto requestLine = headText.substr(0, lineEnd);
            const auto firstSpace = requestLine.find(' ');
            const auto secondSpace = requestLine.find(' ', firstSpace + 1);
            request.method = std::string(requestLine.substr(0, firstSpace));
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 6 - 3 - 1 = 2
            // characters from position 4: "/a".
            request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
            // Each pass drops the line just handled and looks for the next break. The last header
            // has none, as headText stops before the blank line; substr() then takes the rest and
            // the loop ends. Lines without a colon are skipped.
            while (lineEnd != std::string_view::npos) {
                headText.remove_prefix(lineEnd + 2);
                lineEnd = headText.find("\r\n");
                const auto line = headText.substr(0, lineEnd);
                const auto colon = line.find(':');
                if (colon == std::string_view::npos) continue;
                request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
            }
            // Without this header the body is taken as empty and the request is complete at the
            // blank line.
            if (auto length = request.header("Content-Length")) bodyLength = std::stoul(*length);
        }
        // The 4 is the length of "\r\n\r\n". With the head ending at 60 and a body of 5, the
        // request is complete at 69 bytes; anything beyond stays in pending for the next call.
        if (headRead && pending.size() >= headEnd + 4 + bodyLength) {
            request.body = pending.substr(headEnd + 4, bodyLength);
            pending.erase(0, headEnd + 4 + bodyLength);
            return request;
        }
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(tick.count())) <= 0) continue;
        char buffer[16384];
        const auto count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            // A count of 0 means the client closed its side. This counts as gone between requests
            // too, so a kept-alive connection that the client closes after its answer is included.
            if (count == 0 || errno != EINTR) {
                noteClientGone();
                return std::nullopt;
            }
            continue;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
    }
    // Reached only when the server is stopping, so the client is not counted as gone.
    return std::nullopt;
}

bool LoopbackHttpServer::answer(int socket, const ScriptedReply& reply) {
    switch (reply.kind) {
        case ScriptedReply::Kind::canned:
        // A reply that is still a handler here was itself returned by a handler; its decide is not
        // called, and its status, headers and body are sent as a canned reply.
        case ScriptedReply::Kind::handler:
            return sendAll(socket,
                           head(reply.status, reply.headers, "Content-Length: " + std::to_string(reply.body.size()) + "\r\n") +
                               reply.body);
        case ScriptedReply::Kind::cutShort:
            sendAll(socket, head(reply.status, reply.headers,
                                 "Content-Length: " + std::to_string(reply.announcedLength) + "\r\n") +
                                reply.body);
            // False makes serve() close the socket while the client still expects the missing
            // bytes. The server ends this connection, so it is not counted as closed by the
            // client.
            return false;
        case ScriptedReply::Kind::streamed: {
            if (!sendAll(socket, head(reply.status, reply.headers, "Transfer-Encoding: chunked\r\n"))) return false;
            for (const auto& piece : reply.pieces) {
                if (reply.gate) {
                    // Waits in short steps, so that a stopping server or a client that gave up
                    // ends the wait even if the test never releases the piece.
                    while (!reply.gate->take(tick)) {
                        if (stopping_) return false;
                        if (clientClosed(socket, std::chrono::milliseconds(0))) {
                            noteClientGone();
                            return false;
                        }
                    }
                }
                // An empty piece sends nothing but has already used up its release.
                if (!piece.empty() && !sendAll(socket, chunk(piece))) return false;
            }
            // Leaves out the final zero-size chunk, so the client sees the connection close in the
            // middle of the body.
            if (reply.closeAbruptly) return false;
            return sendAll(socket, "0\r\n\r\n");
        }
        case ScriptedReply::Kind::trickled: {
            if (!sendAll(socket,
                         head(reply.status, reply.headers, "Content-Length: " + std::to_string(reply.body.size()) + "\r\n")))
                return false;
            // Waits before each part, the first included. A body of 10 bytes with step 4 goes out
            // as 4, 4 and 2, as substr() stops at the end.
            for (std::size_t sent = 0; sent < reply.body.size(); sent += reply.step) {
                // Waiting here also notices a client that gave up.
                if (clientClosed(socket, reply.interval)) {
                    noteClientGone();
                    return false;
                }
                if (stopping_ || !sendAll(socket, std::string_view(reply.body).substr(sent, reply.step))) return false;
            }
            return true;
        }
        case ScriptedReply::Kind::hang:
            while (!stopping_) {
                if (clientClosed(socket, tick)) {
                    noteClientGone();
                    return false;
                }
            }
            return false;
    }
    return false;
}

bool LoopbackHttpServer::sendAll(int socket, std::string_view bytes) {
    // Ends early when the server stops; the result is then false because bytes are left over.
    while (!bytes.empty() && !stopping_) {
        // MSG_DONTWAIT keeps a client that stops reading from blocking this thread; the full
        // buffer shows up as EAGAIN and is waited out below. MSG_NOSIGNAL turns a write to a
        // closed connection into an error instead of a SIGPIPE that would end the test process.
        const auto sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
                pollfd ready{socket, POLLOUT, 0};
                ::poll(&ready, 1, static_cast<int>(tick.count()));
                continue;
            }
            noteClientGone();
            return false;
        }
        // send() may take only part of the bytes, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return bytes.empty();
}

bool LoopbackHttpServer::clientClosed(int socket, std::chrono::milliseconds wait) {
    pollfd ready{socket, POLLIN | POLLRDHUP, 0};
    if (::poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
    // POLLRDHUP also reports a client that has only shut down its sending side, so that counts as
    // closed as well.
    if (ready.revents & (POLLHUP | POLLERR | POLLRDHUP)) return true;
    char byte;
    // Peeks, so a byte of a following request stays in the socket for readRequest(). A result of 0
    // is an orderly close, while the three excluded errors only mean there is nothing to read now.
    const auto count = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return count == 0 || (count < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace orvel::testing
