#pragma once

#include <string>

#include "OrvelCore/Support/Errors.h"

namespace orvel {

enum class HttpErrorKind {
    cancelled,        // the caller's stop token fired
    timedOut,         // the server fell silent for the idle time, or a whole answer ran past its total time
    couldNotConnect,  // no connection within the connect time, refused, or the name did not resolve
    tlsFailure,       // the certificate or the TLS handshake did not check out
    refusedUrl,       // not a URL Orvel will send to; nothing was sent
    invalidRequest,   // a header that would break the request's framing; nothing was sent
    bodyTooLarge,     // the body ran past the request's cap
    lineTooLong,      // a streamed line ran past the request's line cap
    closedEarly,      // the server closed the connection before the body ended
    badReply,         // the server answered with something that is not HTTP
    failed,           // anything else the transfer reported
};

// A request that did not complete. The message names the host at most: never
// the path, query, headers or body, which may hold keys.
class HttpError : public OrvelError {
public:
    HttpError(HttpErrorKind kind, const std::string& message) : OrvelError(message), kind_(kind) {}
    HttpErrorKind kind() const noexcept { return kind_; }

private:
    HttpErrorKind kind_;
};

}  // namespace orvel
