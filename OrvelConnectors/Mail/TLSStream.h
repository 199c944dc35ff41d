#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

// The stream failed or the peer closed it; the text says why, for the owner.
class StreamError : public OrvelError {
public:
    using OrvelError::OrvelError;
};

// The deadline passed before the operation finished.
class StreamTimeout : public OrvelError {
public:
    StreamTimeout() : OrvelError("The deadline passed.") {}
};

// A TLS client connection over TCP (TLS from the first byte). The peer's
// certificate chain and its name (or IP address) are always verified, and
// nothing older than TLS 1.2 is spoken; there is no way to turn either off.
// Every operation is bounded by the deadline it is given: resolving,
// connecting, the handshake, writes and reads. The socket closes with the
// object. Not thread-safe: one owner at a time.
class TLSStream {
public:
    using Deadline = std::chrono::steady_clock::time_point;

    // Certificates (PEM) to trust in place of the system's; the system's
    // trust store when absent.
    struct Trust {
        std::optional<std::string> anchorsPEM;
    };

    // Connects and completes the handshake. Throws StreamError, or
    // StreamTimeout when the deadline passes first.
    static std::unique_ptr<TLSStream> open(const std::string& host, std::uint16_t port, const Trust& trust,
                                           Deadline deadline);
    ~TLSStream();
    TLSStream(const TLSStream&) = delete;
    TLSStream& operator=(const TLSStream&) = delete;

    // Sends all of `bytes`.
    void write(std::string_view bytes, Deadline deadline);
    // At least one byte and at most 65,536. Throws StreamError("The server
    // closed the connection.") at the end of the stream.
    std::string readSome(Deadline deadline);

private:
    struct State;
    explicit TLSStream(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace orvel
