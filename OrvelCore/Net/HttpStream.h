#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "OrvelCore/Net/HttpError.h"
#include "OrvelCore/Net/HttpHeaders.h"
#include "OrvelCore/Net/HttpLineReader.h"

namespace orvel {

// An answer whose body is read as it arrives. The status and headers are in
// when the stream is handed out. Read the body one way only: by lines (server-
// sent events, JSON lines) or by raw chunks (audio). Reads block, honour the
// stop token the stream was opened with, and throw HttpError; after a throw
// the connection is closed. Not for use from two threads at once.
class HttpStream {
public:
    HttpStream(int status, HttpHeaders headers, std::size_t maxLineBytes);
    virtual ~HttpStream() = default;
    HttpStream(const HttpStream&) = delete;
    HttpStream& operator=(const HttpStream&) = delete;

    int status() const { return status_; }
    const HttpHeaders& headers() const { return headers_; }

    // The next line without its ending; nothing once the body has ended
    // cleanly. A body cut off by the server throws closedEarly, even when the
    // bytes so far end in a whole line.
    std::optional<std::string> nextLine();
    // The next bytes of the body as they came (never empty); nothing at the
    // clean end.
    std::optional<std::string> nextChunk();
    // What is left of the body, cut at `cap` bytes; for reading an error
    // answer. Throws as the reads do.
    std::string readRest(std::size_t cap);

protected:
    // The next bytes of the body (never empty), or nothing at the clean end.
    virtual std::optional<std::string> readChunk() = 0;
    // Drops the connection after a failure found above the transfer (a line
    // too long); reads are not asked for again.
    virtual void abandon() noexcept {}

private:
    int status_;
    HttpHeaders headers_;
    HttpLineReader lines_;
    bool ended_ = false;
    std::optional<HttpError> failure_;
};

}  // namespace orvel
