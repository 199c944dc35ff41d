/*
 * Plays the server end of a single TLS connection on a background thread while the test's client
 * talks to it. The constructor binds the listener before starting the thread, so port() is valid
 * as soon as it returns. serve() waits for a client, completes the handshake and passes a Session
 * to the script; lines the Session reads go through a callback into received_ under the mutex.
 * stopping_ carries the destructor's request to the thread, and finished_ reports back to
 * finish().
 */
#include "FakeIMAPServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

namespace orvel::testing {
namespace {

// Borrows the SSL object, which serve() frees after the script returns. Once closed_ is set
// nothing more is written, but readLine() still hands out complete lines already buffered.
class Session final : public FakeIMAPSession {
public:
    Session(SSL* ssl, std::function<void(std::string)> record) : ssl_(ssl), record_(std::move(record)) {}

    void send(std::string_view bytes) override {
        // SSL_write must not be called with zero bytes.
        if (closed_ || bytes.empty()) return;
        SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size()));
    }

    void trickle(std::string_view bytes, std::chrono::milliseconds interval) override {
        for (const char byte : bytes) {
            // The poll is both the delay and the check for a departed client: it runs to its
            // timeout while the client is there and returns early on a hang-up. POLLIN is not
            // requested, so waiting client data does not shorten the interval.
            pollfd gone{SSL_get_fd(ssl_), POLLRDHUP, 0};
            if (closed_ || (::poll(&gone, 1, static_cast<int>(interval.count())) > 0 &&
                            (gone.revents & (POLLRDHUP | POLLHUP | POLLERR)))) {
                closed_ = true;
                return;
            }
            SSL_write(ssl_, &byte, 1);
        }
    }

    std::optional<std::string> readLine() override {
        for (;;) {
            // One read can bring several lines or part of one. After "a1 NOOP\r\na2 LO" this
            // returns "a1 NOOP" and keeps "a2 LO" for the next call.
            auto end = pending_.find("\r\n");
            if (end != std::string::npos) {
                auto line = pending_.substr(0, end);
                pending_.erase(0, end + 2);
                record_(line);
                return line;
            }
            if (closed_) return std::nullopt;
            char buffer[4096];
            int n = SSL_read(ssl_, buffer, sizeof buffer);
            // Covers a closed connection, an error and the receive timeout set in serve(); after
            // any of them the session stays closed.
            if (n <= 0) {
                closed_ = true;
                return std::nullopt;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    void close() override {
        if (closed_) return;
        // Only the connection is shut down. The descriptor stays open because serve() still uses
        // it and closes it itself.
        closed_ = true;
        ::shutdown(SSL_get_fd(ssl_), SHUT_RDWR);
    }

private:
    SSL* ssl_;
    std::function<void(std::string)> record_;
    std::string pending_;
    bool closed_ = false;
};

SSL_CTX* serverContext(const TestIdentity& identity) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    auto load = [](const std::string& text) {
        // The BIO reads the text in place without copying, so the identity must outlive it.
        return std::unique_ptr<BIO, decltype(&BIO_free)>(BIO_new_mem_buf(text.data(), static_cast<int>(text.size())),
                                                         BIO_free);
    };
    auto certificateBio = load(identity.certificatePEM);
    X509* certificate = PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr);
    auto keyBio = load(identity.keyPEM);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr);
    if (!certificate || !key || SSL_CTX_use_certificate(context, certificate) != 1 ||
        SSL_CTX_use_PrivateKey(context, key) != 1) {
        throw std::runtime_error("The fake server's certificate could not be loaded.");
    }
    // The context holds its own references to both, so these are released.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return context;
}

}  // namespace

FakeIMAPServer::FakeIMAPServer(TestIdentity identity, Script script, bool handshake)
    : identity_(std::move(identity)), script_(std::move(script)), handshake_(handshake) {
    // Writing to a client that has gone then returns an error instead of ending the whole test
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
        throw std::runtime_error("The fake server could not listen.");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, because serve() uses the listener and the other members at once.
    thread_ = std::thread([this] { serve(); });
}

FakeIMAPServer::~FakeIMAPServer() {
    // A thread still waiting for a client notices this within about 50 milliseconds; a running
    // script is waited for. The listener is closed only after the join, since the thread polls it.
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::vector<std::string> FakeIMAPServer::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// serve() sets finished_ as its last step, so true also means that the connection is closed and
// received() is complete. It is true as well when the handshake failed and the script never ran.
bool FakeIMAPServer::finish() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!finished_ && std::chrono::steady_clock::now() < deadline) {
        pollfd none{-1, 0, 0};
        ::poll(&none, 0, 10);
    }
    return finished_;
}

void FakeIMAPServer::serve() {
    int client = -1;
    while (!stopping_ && client < 0) {
        pollfd entry{listener_, POLLIN, 0};
        if (::poll(&entry, 1, 50) > 0) client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    }
    if (client < 0) {
        finished_ = true;
        return;
    }
    // Limits each blocking read, so a silent client cannot hold the thread forever, in the
    // handshake or in readLine().
    timeval quiet{10, 0};
    ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    if (!handshake_) {
        // Hold the connection open, silent, until the client gives up.
        char ignored[256];
        // Whatever the client sends, such as its TLS greeting, is discarded unanswered. The loop
        // ends when the client closes or sends nothing for ten seconds.
        while (!stopping_ && ::recv(client, ignored, sizeof ignored, 0) > 0) {
        }
        ::close(client);
        finished_ = true;
        return;
    }
    SSL_CTX* context = serverContext(identity_);
    SSL* ssl = SSL_new(context);
    SSL_set_fd(ssl, client);
    if (SSL_accept(ssl) == 1) {
        Session session(ssl, [this](std::string line) {
            // The test may call received() while the script is still running, so each append takes
            // the lock.
            std::lock_guard lock(mutex_);
            received_.push_back(std::move(line));
        });
        script_(session);
        SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
    SSL_CTX_free(context);
    ::close(client);
    finished_ = true;
}

}  // namespace orvel::testing
