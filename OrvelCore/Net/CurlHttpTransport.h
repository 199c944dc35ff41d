#pragma once

#include <filesystem>
#include <optional>

#include "OrvelCore/Net/HttpTransport.h"

namespace orvel {

// HttpTransport over libcurl. Always, with no way to turn it off: TLS peers
// and host names are verified; only https is spoken, plain http only to a
// loopback host (127.0.0.0/8, ::1, localhost), which never goes through a
// proxy; an address holding a user name or password is refused; redirects are
// never followed; nothing of a request is logged. A request that is refused
// opens no connection.
class CurlHttpTransport final : public HttpTransport {
public:
    struct Options {
        // Certificate authorities trusted instead of the system's; for tests.
        std::optional<std::filesystem::path> caBundle;
    };

    CurlHttpTransport();
    explicit CurlHttpTransport(Options options);

    HttpResponse send(const HttpRequest& request, std::stop_token stop = {}) override;
    std::unique_ptr<HttpStream> openStream(const HttpRequest& request, std::stop_token stop = {}) override;

private:
    Options options_;
};

}  // namespace orvel
