/*
 * Carries out HTTP requests with libcurl, either collecting the whole answer or handing it out
 * piece by piece. Both ways build a transfer that checks the address, sets up its own curl handles
 * and then moves only when its reader asks: awaitHeaders and nextBody call pump, pump lets curl
 * work, and the callbacks leave status, headers and body bytes in the transfer for the reader to
 * take. awaitHeaders has to come before status and headers are read. A failure met while the
 * transfer runs closes the handles, is remembered and is thrown as an HttpError.
 */
#include "OrvelCore/Net/CurlHttpTransport.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelCore/Net/HttpError.h"

namespace orvel {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long one wait for the socket may last before the idle time is looked at
// again; a stop request wakes the wait at once.
constexpr auto longestWait = std::chrono::milliseconds(100);

// When several threads start their first transfer together, call_once makes the others wait until
// curl's set-up is over.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Changes ASCII letters alone, so the result does not depend on the locale and the bytes of other
// characters pass through as they are.
std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// curl allocates the text, so it is copied and then released with curl_free. A part that the
// address does not have comes back as absent.
std::optional<std::string> urlPart(CURLU* url, CURLUPart which) {
    char* text = nullptr;
    if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return std::nullopt;
    std::string part(text);
    curl_free(text);
    return part;
}

// A name ending in dots names the same host without them.
std::string withoutTrailingDots(std::string host) {
    while (!host.empty() && host.back() == '.') host.pop_back();
    return host;
}

// Judges the host by its text and looks up no names: "localhost" passes, but another name that
// happens to resolve to this machine does not.
bool isLoopbackHost(std::string host) {
    host = withoutTrailingDots(lowercased(std::move(host)));
    if (host == "localhost") return true;
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        in6_addr address{};
        // inet_pton reads an IPv6 address without the brackets that surround it in a web address.
        return inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &address) == 1 &&
               IN6_IS_ADDR_LOOPBACK(&address);
    }
    in_addr address{};
    // ntohl puts the first number of the dotted form in the top byte on every machine, so the
    // shift leaves just that number to compare with 127.
    return inet_pton(AF_INET, host.c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127;
}

struct CheckedUrl {
    UrlHandle handle;
    std::string host;
    bool loopback = false;
};

// Parses the address once; curl then uses this very parse, so what was
// checked is what is connected to.
CheckedUrl checkUrl(const std::string& text) {
    UrlHandle handle(curl_url());
    if (!handle) throw HttpError(HttpErrorKind::failed, "Could not prepare a request.");
    if (curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
        throw HttpError(HttpErrorKind::refusedUrl, "The address is not a web address Orvel can use.");
    }
    const auto scheme = lowercased(urlPart(handle.get(), CURLUPART_SCHEME).value_or(""));
    auto host = urlPart(handle.get(), CURLUPART_HOST).value_or("");
    // The message names the host alone, which keeps the user name and password out of error texts.
    if (urlPart(handle.get(), CURLUPART_USER) || urlPart(handle.get(), CURLUPART_PASSWORD)) {
        throw HttpError(HttpErrorKind::refusedUrl,
                        fmt::format("Orvel does not send to an address holding a user name or password ({}).", host));
    }
    const bool loopback = isLoopbackHost(host);
    // Plain http passes for a loopback host, where the traffic stays on this machine; for other
    // hosts it is refused.
    if (scheme != "https" && !(scheme == "http" && loopback)) {
        throw HttpError(HttpErrorKind::refusedUrl, fmt::format("Orvel speaks to {} only over https.", host));
    }
    return {std::move(handle), std::move(host), loopback};
}

// "1 second", "60 seconds", "0.4 seconds".
std::string secondsText(std::chrono::milliseconds time) {
    const double seconds = static_cast<double>(time.count()) / 1000.0;
    return fmt::format("{} {}", seconds, seconds == 1 ? "second" : "seconds");
}

// The length 3 keeps the zero byte in the set, as a view made from the bare literal would end
// before it. A line break would start a new header line, and a zero byte would cut the text short
// once it is passed on through c_str().
bool holdsLineBreak(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != text.npos; }

std::string headerLine(const std::string& name, const std::string& value) {
    // The name ends at the first colon, so a colon or space inside it would change which header is
    // sent. A value may hold both.
    if (name.empty() || holdsLineBreak(name) || holdsLineBreak(value) || name.find(':') != std::string::npos ||
        name.find(' ') != std::string::npos) {
        throw HttpError(HttpErrorKind::invalidRequest, "A request header is not well formed.");
    }
    // "Name;" is curl's way of sending a header with an empty value.
    return value.empty() ? name + ";" : name + ": " + value;
}

// Also drops the line end that curl leaves on header lines, which turns the blank line closing the
// headers into an empty view. The result points into the given text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

// One request on its own easy and multi handle, driven by whoever reads it.
// The callbacks run on the reading thread inside curl_multi_perform; only the
// stop callback comes from elsewhere, and it only wakes the wait. With a total
// time, the transfer fails once that much has passed since it began, however
// steadily bytes arrive.
class CurlTransfer {
public:
    // Prepares the whole transfer but moves no bytes; the connection starts with the first pump.
    CurlTransfer(const CurlHttpTransport::Options& options, const HttpRequest& request, std::stop_token stop,
                 std::optional<std::chrono::milliseconds> totalTimeout)
        : stop_(std::move(stop)),
          idleTimeout_(request.idleTimeout),
          totalTimeout_(totalTimeout),
          maxBodyBytes_(request.maxBodyBytes) {
        // Taken first, so that library set-up and the address check count toward the total time.
        if (totalTimeout_) deadline_ = SteadyClock::now() + *totalTimeout_;
        initialiseCurl();
        auto url = checkUrl(request.url);
        host_ = url.host;
        // Only the handle is moved out; the host and the loopback flag are still read from `url`
        // further down.
        url_ = std::move(url.handle);
        for (const auto& [name, value] : request.headers.fields()) {
            auto* list = curl_slist_append(headerList_, headerLine(name, value).c_str());
            // On failure curl_slist_append returns null and leaves the old list alone, so
            // headerList_ is replaced only after this test and close() can still free it.
            if (!list) fail(HttpErrorKind::failed, "Could not prepare a request.");
            headerList_ = list;
        }
        // For some uploads curl sends "Expect: 100-continue" by itself and holds the body back for
        // a while. A header name with nothing after the colon removes it, unless the request sets
        // its own.
        if (!request.headers.contains("Expect")) headerList_ = curl_slist_append(headerList_, "Expect:");

        easy_ = curl_easy_init();
        multi_ = curl_multi_init();
        // fail() releases what has been made so far, which is needed here because the destructor
        // does not run when a constructor throws.
        if (!easy_ || !multi_ || !headerList_) fail(HttpErrorKind::failed, "Could not prepare a request.");

        // curl keeps a pointer to this parse and does not copy it. url_ therefore has to outlive
        // easy_, which holds because the destructor calls close() before the members are
        // destroyed.
        curl_easy_setopt(easy_, CURLOPT_CURLU, url_.get());
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps curl from using signals for its timeouts, which does not go together with
        // transfers on several threads.
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        // Following a redirect would take curl to an address that checkUrl has not seen. A 3xx
        // answer goes to the reader like other answers.
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate names this host; the peer check above covers
        // only the chain of trust.
        curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
        // This sets the lowest version accepted, and a later one may still be agreed on.
        curl_easy_setopt(easy_, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (options.caBundle) curl_easy_setopt(easy_, CURLOPT_CAINFO, options.caBundle->c_str());
        // Without this, a proxy named in the environment could receive requests meant for this
        // machine.
        if (url.loopback) curl_easy_setopt(easy_, CURLOPT_NOPROXY, "*");
        // For "localhost." the entry reads "::localhost:". The two empty fields in front match
        // whatever host and port the request has, and the empty last field keeps the request's
        // port.
        if (url.loopback && url.host.ends_with('.')) {
            // Neither the resolver nor curl knows "localhost." or "127.0.0.1.":
            // connect to the name without its dots, which curl answers itself.
            connectTo_ = curl_slist_append(nullptr, ("::" + withoutTrailingDots(url.host) + ":").c_str());
            if (!connectTo_) fail(HttpErrorKind::failed, "Could not prepare a request.");
            curl_easy_setopt(easy_, CURLOPT_CONNECT_TO, connectTo_);
        }
        // Connecting counts toward the total time; curl reads 0 as its own default.
        const auto connectTimeout =
            totalTimeout_ ? std::min(request.connectTimeout, *totalTimeout_) : request.connectTimeout;
        // A connect time of 5 seconds with a total of 300 ms gives 300 ms here.
        curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::max<std::int64_t>(connectTimeout.count(), 1)));
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

        if (request.method == "HEAD") {
            // A HEAD answer has headers but no body, and without this option curl would wait for
            // one. A body given with the request is not sent.
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else if (request.method == "GET" && request.body.empty()) {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        } else {
            // curl writes the method into the request line as it stands, so a space or line break
            // would alter that line.
            if (request.method.empty() || holdsLineBreak(request.method) ||
                request.method.find(' ') != std::string::npos) {
                fail(HttpErrorKind::invalidRequest, "A request method is not well formed.");
            }
            if (!request.body.empty() || request.method == "POST") {
                // The size has to be set before COPYPOSTFIELDS, which copies that many bytes.
                // Otherwise curl would measure the text itself and cut a body at its first zero
                // byte.
                curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
                curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
            }
            // Setting a body turns the request into a POST, so other methods put their own name
            // back. A DELETE without a body skips the fields above and changes just the name.
            if (request.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        }

        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::onHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::onBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        // Progress calls are off by default. onProgress needs them to notice moving bytes and to
        // pass on a stop request.
        curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::onProgress);
        curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &CurlTransfer::onConnected);
        curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);

        if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) fail(HttpErrorKind::failed, "Could not prepare a request.");
        added_ = true;
        lastActivity_ = SteadyClock::now();
        // Comes last because a stop that was already requested runs Wake right here, and multi_
        // has to exist by then.
        wake_.emplace(stop_, Wake{multi_});
    }

    ~CurlTransfer() { close(); }
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    void awaitHeaders() {
        while (!headersDone_ && !done_) pump();
        // An answer without a body can finish in the same step as its headers, so this asks about
        // the headers and not about done_.
        if (!headersDone_) {
            if (result_ != CURLE_OK) failWith(result_);
            fail(HttpErrorKind::closedEarly, fmt::format("{} closed the connection without an answer.", host_));
        }
    }

    int status() const { return status_; }
    // Moves the headers out, so it is meant to be called once.
    HttpHeaders takeHeaders() { return std::move(headers_); }
    bool truncated() const { return truncated_; }

    std::optional<std::string> nextBody() {
        // After a failure the handles are gone, so the remembered error is thrown again before
        // anything else is tried.
        if (failure_) throw *failure_;
        while (buffer_.empty() && !done_) pump();
        // A stop request wins over bytes that have already arrived: they are not handed out.
        if (stop_.stop_requested()) cancel();
        // Bytes received before a failure are handed out first, and the failure follows on the
        // next call.
        if (!buffer_.empty()) return std::exchange(buffer_, {});
        // onBody refuses the bytes beyond the cap, which curl reports as a write error. With
        // truncated_ set, that is the normal end of a shortened error answer.
        if (result_ == CURLE_OK || (truncated_ && result_ == CURLE_WRITE_ERROR)) {
            close();
            return std::nullopt;
        }
        failWith(result_);
    }

    void close() noexcept {
        // The order matters. Resetting the callback waits for a wake-up running on another thread,
        // so it cannot reach a freed handle. The easy handle then leaves the multi handle before
        // both are freed, and the lists go last because curl uses them without copying. Clearing
        // the pointers makes a second call harmless.
        wake_.reset();
        if (multi_ && easy_ && added_) curl_multi_remove_handle(multi_, easy_);
        added_ = false;
        if (easy_) curl_easy_cleanup(easy_);
        if (multi_) curl_multi_cleanup(multi_);
        easy_ = nullptr;
        multi_ = nullptr;
        if (headerList_) curl_slist_free_all(headerList_);
        headerList_ = nullptr;
        if (connectTo_) curl_slist_free_all(connectTo_);
        connectTo_ = nullptr;
        // Ends the loops in awaitHeaders and nextBody, so that neither pumps handles that are
        // gone.
        done_ = true;
    }

private:
    struct Wake {
        CURLM* multi;
        // curl lets this function be called from another thread while the reading thread waits in
        // curl_multi_poll.
        void operator()() const noexcept { curl_multi_wakeup(multi); }
    };

    // One step: let curl move, then wait for the socket when nothing came.
    void pump() {
        if (stop_.stop_requested()) cancel();
        // Looked at before curl moves: a server that trickles always has
        // another byte ready, so the wait below may never come.
        if (deadline_ && SteadyClock::now() >= *deadline_) {
            fail(HttpErrorKind::timedOut,
                 fmt::format("{} did not finish its answer within {}.", host_, secondsText(*totalTimeout_)));
        }
        const bool headersBefore = headersDone_;
        int running = 0;
        if (curl_multi_perform(multi_, &running) != CURLM_OK) fail(HttpErrorKind::failed, "The transfer failed.");
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &queued)) {
            if (message->msg == CURLMSG_DONE) {
                done_ = true;
                // The message belongs to curl and is lost once the handle is removed, so the
                // result is copied now.
                result_ = message->data.result;
            }
        }
        // New bytes, finished headers or the end go back to the reader at once; waiting first
        // would hold them up.
        if (done_ || !buffer_.empty() || headersDone_ != headersBefore) return;
        auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(longestWait);
        // Silence is measured only once connected. Until then curl's own connect timeout applies.
        if (connected_) {
            const auto silent = SteadyClock::now() - lastActivity_;
            if (silent >= idleTimeout_) {
                fail(HttpErrorKind::timedOut,
                     fmt::format("{} sent nothing for {} seconds.", host_, idleTimeout_.count() / 1000.0));
            }
            // With an idle limit of 60 seconds and 59.95 seconds of silence, the wait is 50 ms
            // instead of 100. Rounding up keeps a remainder below one millisecond from becoming a
            // wait of 0 and a busy loop.
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(idleTimeout_ - silent));
        }
        if (deadline_)
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(*deadline_ - SteadyClock::now()));
        // The deadline may have passed since it was checked above, and curl refuses a negative
        // wait. A wait of 0 lets the next pump report the timeout.
        wait = std::max(wait, std::chrono::milliseconds(0));
        curl_multi_poll(multi_, nullptr, 0, static_cast<int>(wait.count()), nullptr);
    }

    [[noreturn]] void cancel() { fail(HttpErrorKind::cancelled, fmt::format("The request to {} was stopped.", host_)); }

    [[noreturn]] void fail(HttpErrorKind kind, const std::string& message) {
        close();
        // Kept so that a later nextBody throws the same error instead of reporting a normal end.
        failure_.emplace(kind, message);
        throw *failure_;
    }

    [[noreturn]] void failWith(CURLcode code) {
        // The flags are asked before the code: a callback that refuses data shows up as a general
        // write error, which does not tell a bad status line from a body that is too large.
        if (badStatus_)
            fail(HttpErrorKind::badReply, fmt::format("{} sent a reply that is not HTTP Orvel can read.", host_));
        if (overCap_) {
            fail(HttpErrorKind::bodyTooLarge,
                 fmt::format("The answer from {} ran past {} bytes.", host_, maxBodyBytes_));
        }
        // cancel() and fail() do not return, so no case runs on into the next.
        switch (code) {
            case CURLE_ABORTED_BY_CALLBACK:
                cancel();
            case CURLE_COULDNT_RESOLVE_HOST:
            case CURLE_COULDNT_RESOLVE_PROXY:
            case CURLE_COULDNT_CONNECT:
                fail(HttpErrorKind::couldNotConnect, fmt::format("Could not connect to {}.", host_));
            case CURLE_OPERATION_TIMEDOUT:
                // curl uses one code for both timeouts, and connected_ tells a server that went
                // quiet from one that was not reached.
                if (connected_) fail(HttpErrorKind::timedOut, fmt::format("{} stopped answering.", host_));
                fail(HttpErrorKind::couldNotConnect, fmt::format("Could not connect to {} in time.", host_));
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CERTPROBLEM:
            case CURLE_SSL_CIPHER:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_ISSUER_ERROR:
            case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            case CURLE_SSL_INVALIDCERTSTATUS:
            case CURLE_SSL_CRL_BADFILE:
            case CURLE_SSL_ENGINE_NOTFOUND:
            case CURLE_SSL_ENGINE_SETFAILED:
            case CURLE_SSL_ENGINE_INITFAILED:
            case CURLE_USE_SSL_FAILED:
                fail(HttpErrorKind::tlsFailure, fmt::format("The secure connection to {} could not be verified.", host_));
            case CURLE_PARTIAL_FILE:
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
            case CURLE_GOT_NOTHING:
            case CURLE_HTTP2:
            case CURLE_HTTP2_STREAM:
                fail(HttpErrorKind::closedEarly, fmt::format("{} closed the connection before the answer ended.", host_));
            case CURLE_WEIRD_SERVER_REPLY:
                fail(HttpErrorKind::badReply, fmt::format("{} sent a reply that is not HTTP Orvel can read.", host_));
            case CURLE_UNSUPPORTED_PROTOCOL:
            case CURLE_URL_MALFORMAT:
                // Once connected, it was the server's reply that did not read.
                if (connected_)
                    fail(HttpErrorKind::badReply,
                         fmt::format("{} sent a reply that is not HTTP Orvel can read.", host_));
                fail(HttpErrorKind::refusedUrl, "The address is not a web address Orvel can use.");
            default:
                fail(HttpErrorKind::failed,
                     fmt::format("The request to {} failed: {}.", host_, curl_easy_strerror(code)));
        }
    }

    // curl passes one complete header line per call. Returning anything but the full length ends
    // the transfer.
    static std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        const std::size_t length = size * count;
        transfer.lastActivity_ = SteadyClock::now();
        const auto line = trimmed(std::string_view(data, length));
        if (line.starts_with("HTTP/")) {
            // A status line begins a new answer, so the headers of an earlier 1xx answer are
            // dropped.
            transfer.headers_ = {};
            const auto space = line.find(' ');
            // Three digits, then a space or the end; anything else is no status.
            transfer.status_ = 0;
            // "HTTP/1.1 200 OK" leaves "200 OK", whose fourth character is a space, and gives 200.
            // "HTTP/2 204" leaves exactly three digits and passes too, while "2000" is refused.
            const auto code = space == line.npos ? std::string_view{} : line.substr(space + 1);
            if (code.size() >= 3 && (code.size() == 3 || code[3] == ' ') &&
                std::all_of(code.begin(), code.begin() + 3, [](char c) { return c >= '0' && c <= '9'; })) {
                transfer.status_ = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
            } else {
                transfer.badStatus_ = true;
                return 0;  // ends the transfer
            }
        } else if (line.empty()) {
            // A 1xx answer is followed by the real one.
            if (transfer.status_ >= 200) transfer.headersDone_ = true;
        } else if (const auto colon = line.find(':'); colon != line.npos) {
            // Cuts at the first colon, so a value such as "a:b" stays whole.
            transfer.headers_.add(std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
        }
        return length;
    }

    static std::size_t onBody(char* data, std::size_t size, std::size_t count, void* self) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        const std::size_t length = size * count;
        transfer.lastActivity_ = SteadyClock::now();
        transfer.headersDone_ = true;
        // received_ does not go above the cap, so the subtraction cannot wrap around.
        const std::size_t room = transfer.maxBodyBytes_ - transfer.received_;
        // With a cap of 10 bytes, 8 received and 5 arriving, there is room for 2. A status of 500
        // keeps those 2 and marks the answer as truncated; a status of 200 takes none of the 5 and
        // fails as too large.
        if (length > room) {
            if (transfer.status_ >= 400) {
                transfer.buffer_.append(data, room);
                transfer.received_ += room;
                transfer.truncated_ = true;
            } else {
                transfer.overCap_ = true;
            }
            return 0;
        }
        transfer.buffer_.append(data, length);
        transfer.received_ += length;
        return length;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        // curl also calls this when nothing moves, so only changed counts are activity. Counting
        // sent bytes keeps a long upload from looking like silence.
        if (uploaded != transfer.uploaded_ || downloaded != transfer.downloaded_) {
            transfer.uploaded_ = uploaded;
            transfer.downloaded_ = downloaded;
            transfer.lastActivity_ = SteadyClock::now();
        }
        // A value other than 0 makes curl end with CURLE_ABORTED_BY_CALLBACK, which failWith
        // reports as cancelled.
        return transfer.stop_.stop_requested() ? 1 : 0;
    }

    // curl calls this once the connection stands and before it sends the request, so the idle time
    // starts from here.
    static int onConnected(void* self, char*, char*, int, int) {
        auto& transfer = *static_cast<CurlTransfer*>(self);
        transfer.connected_ = true;
        transfer.lastActivity_ = SteadyClock::now();
        return CURL_PREREQFUNC_OK;
    }

    std::stop_token stop_;
    std::chrono::milliseconds idleTimeout_;
    std::optional<std::chrono::milliseconds> totalTimeout_;
    std::optional<SteadyClock::time_point> deadline_;
    std::size_t maxBodyBytes_;
    std::string host_;
    UrlHandle url_;
    curl_slist* headerList_ = nullptr;
    curl_slist* connectTo_ = nullptr;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    bool added_ = false;
    std::optional<std::stop_callback<Wake>> wake_;

    SteadyClock::time_point lastActivity_;
    bool connected_ = false;
    curl_off_t uploaded_ = 0;
    curl_off_t downloaded_ = 0;
    int status_ = 0;
    HttpHeaders headers_;
    bool headersDone_ = false;
    std::string buffer_;
    // Counts the body bytes of the whole answer and is not reset when nextBody empties the buffer,
    // so the cap holds for streams as well.
    std::size_t received_ = 0;
    bool overCap_ = false;
    bool badStatus_ = false;
    bool truncated_ = false;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;
    std::optional<HttpError> failure_;
};

class CurlHttpStream final : public HttpStream {
public:
    // The base class is built before the member, so `transfer` still holds its pointer when the
    // status and headers are read.
    CurlHttpStream(std::unique_ptr<CurlTransfer> transfer, std::size_t maxLineBytes)
        : HttpStream(transfer->status(), transfer->takeHeaders(), maxLineBytes), transfer_(std::move(transfer)) {}

protected:
    std::optional<std::string> readChunk() override { return transfer_->nextBody(); }
    void abandon() noexcept override { transfer_->close(); }

private:
    std::unique_ptr<CurlTransfer> transfer_;
};

}  // namespace

CurlHttpTransport::CurlHttpTransport() : CurlHttpTransport(Options{}) {}

// The library is set up by the first transfer, not here: its set-up loads the
// TLS library, which a transport made with the window would cost the screen
// thread.
CurlHttpTransport::CurlHttpTransport(Options options) : options_(std::move(options)) {}

// Blocks the calling thread until the answer is complete. A failure partway throws, and the part
// of the body already gathered is lost.
HttpResponse CurlHttpTransport::send(const HttpRequest& request, std::stop_token stop) {
    CurlTransfer transfer(options_, request, std::move(stop), request.totalTimeout);
    transfer.awaitHeaders();
    HttpResponse response;
    response.status = transfer.status();
    response.headers = transfer.takeHeaders();
    while (auto chunk = transfer.nextBody()) response.body += *chunk;
    // Read after the loop, because the cap may be reached as late as the last chunk.
    response.bodyTruncated = transfer.truncated();
    return response;
}

std::unique_ptr<HttpStream> CurlHttpTransport::openStream(const HttpRequest& request, std::stop_token stop) {
    // A stream may run as long as it keeps sending: silence alone ends it.
    auto transfer = std::make_unique<CurlTransfer>(options_, request, std::move(stop), std::nullopt);
    // Waits for the headers, so a failed connection is thrown here and not at the first read.
    transfer->awaitHeaders();
    return std::make_unique<CurlHttpStream>(std::move(transfer), request.maxLineBytes);
}

}  // namespace orvel
