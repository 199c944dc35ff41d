#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "OrvelCore/Net/HttpHeaders.h"

namespace orvel {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    HttpHeaders headers;
    std::string body;
    // How long the server may stay silent (no bytes either way) once
    // connected.
    std::chrono::milliseconds idleTimeout = std::chrono::seconds(60);
    // How long send() may take in all, from the start to the answer's last
    // byte, however steadily the server keeps sending. A stream has no such
    // limit: one opened with openStream() that keeps sending lives on.
    std::chrono::milliseconds totalTimeout = std::chrono::minutes(2);
    // How long name lookup, the TCP connection and the TLS handshake may take.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(15);
    // The most body bytes read. Over it, a success fails with bodyTooLarge; an
    // error body (status 400 and up) is cut to it instead.
    std::size_t maxBodyBytes = 8 * 1024 * 1024;
    // The longest line a stream read by lines may carry.
    std::size_t maxLineBytes = 1024 * 1024;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    // An error body longer than the cap was cut.
    bool bodyTruncated = false;
};

}  // namespace orvel
