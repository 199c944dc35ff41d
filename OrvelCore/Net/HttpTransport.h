#pragma once

#include <memory>
#include <stop_token>

#include "OrvelCore/Net/HttpRequest.h"
#include "OrvelCore/Net/HttpStream.h"

namespace orvel {

// Sends HTTP requests. Synchronous and thread-safe; every call blocks its
// caller until done, stopped or failed, and throws HttpError. Redirects are
// never followed: a 3xx comes back as it is. Any status is an answer, not an
// error; callers judge it.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;

    // The whole answer, its body read up to the request's cap, within the
    // request's total time.
    virtual HttpResponse send(const HttpRequest& request, std::stop_token stop = {}) = 0;
    // Returns once the status and headers are in; the body is read from the
    // stream. The stop token keeps working for the stream's whole life; the
    // total time does not apply, only the idle time.
    virtual std::unique_ptr<HttpStream> openStream(const HttpRequest& request, std::stop_token stop = {}) = 0;
};

}  // namespace orvel
