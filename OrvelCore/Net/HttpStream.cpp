/*
 * Pulls chunks from readChunk, which a subclass supplies, and hands them out raw or through the
 * line reader. An overlong line is stored as the failure, so later reads throw it again instead of
 * asking the dropped connection for more.
 */
#include "OrvelCore/Net/HttpStream.h"

namespace orvel {

HttpStream::HttpStream(int status, HttpHeaders headers, std::size_t maxLineBytes)
    : status_(status), headers_(std::move(headers)), lines_(maxLineBytes) {}

std::optional<std::string> HttpStream::nextChunk() {
    if (failure_) throw *failure_;
    return readChunk();
}

std::optional<std::string> HttpStream::nextLine() {
    if (failure_) throw *failure_;
    while (!lines_.hasLine() && !ended_) {
        if (auto chunk = readChunk()) {
            lines_.feed(*chunk);
        } else {
            ended_ = true;
            lines_.finish();
        }
    }
    try {
        return lines_.next();
    } catch (const HttpError& error) {
        failure_ = error;
        abandon();
        throw;
    }
}

std::string HttpStream::readRest(std::size_t cap) {
    std::string rest;
    while (rest.size() < cap) {
        auto chunk = nextChunk();
        if (!chunk) break;
        // With a cap of 10 and chunks of 6 bytes, the second chunk adds 4 and its last 2 are
        // dropped.
        rest.append(*chunk, 0, cap - rest.size());
    }
    return rest;
}

}  // namespace orvel
