#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "TestCertificates.h"

namespace orvel::testing {

// The server's side of one TLS connection, driven by a test's script.
class FakeIMAPSession {
public:
    // Writes the bytes at once, as one piece.
    virtual void send(std::string_view bytes) = 0;
    // Writes the bytes one at a time, `interval` apart, until all are sent
    // or the client has gone.
    virtual void trickle(std::string_view bytes, std::chrono::milliseconds interval) = 0;
    // The next line the client sent, without its CR LF; nothing once the
    // client has closed (or after ten quiet seconds).
    virtual std::optional<std::string> readLine() = 0;
    // Closes the connection now.
    virtual void close() = 0;

protected:
    ~FakeIMAPSession() = default;
};

// A TLS server on 127.0.0.1 (a free port) that accepts one connection and
// runs a script against it on a thread of its own. It records every line it
// received. With `handshake` false it accepts the TCP connection and then
// says nothing at all.
class FakeIMAPServer {
public:
    using Script = std::function<void(FakeIMAPSession&)>;

    FakeIMAPServer(TestIdentity identity, Script script, bool handshake = true);
    ~FakeIMAPServer();
    FakeIMAPServer(const FakeIMAPServer&) = delete;
    FakeIMAPServer& operator=(const FakeIMAPServer&) = delete;

    std::uint16_t port() const { return port_; }
    // Every line received so far.
    std::vector<std::string> received() const;
    // Waits for the script to end (ten seconds at most); true when it did.
    bool finish();

private:
    void serve();

    TestIdentity identity_;
    Script script_;
    bool handshake_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> finished_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> received_;
    std::thread thread_;
};

}  // namespace orvel::testing
