/*
 * Opens a TLS connection over a non-blocking socket and moves bytes through it, with each wait
 * bounded by the caller's deadline. OpenSSL does not touch the socket: it reads from and writes to
 * two memory buffers, and State carries the bytes between those and the socket. The handshake,
 * write() and readSome() all go through State::drive, which repeats an operation until it succeeds
 * or throws. The deadline is a point in time, not a duration, so name lookup, connecting and the
 * handshake share one allowance. Failures surface as StreamError, an expired deadline as
 * StreamTimeout.
 */
#include "OrvelConnectors/Mail/TLSStream.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace orvel {
namespace {

constexpr int chunkSize = 65536;

// Throws instead of returning zero or less, because poll takes a negative timeout as "wait for
// ever". With 1500.7 ms left it gives 1501; with five minutes left it gives the cap of 60000, and
// the caller's loop asks again.
int millisecondsLeft(TLSStream::Deadline deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) throw StreamTimeout();
    // Round up so a wait never ends just before the deadline and spins.
    return static_cast<int>(std::min<std::int64_t>(left.count() + 1, 60'000));
}

// Waits until the socket is ready for `events`, or throws at the deadline.
void awaitSocket(int fd, short events, TLSStream::Deadline deadline) {
    // A poll that runs out or is interrupted by a signal just goes round; millisecondsLeft decides
    // whether the deadline has really passed.
    for (;;) {
        pollfd entry{fd, events, 0};
        int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        // Ready also covers an error or hang-up on the socket; the caller's next socket call then
        // reports it.
        if (ready > 0) return;
        if (ready < 0 && errno != EINTR) throw StreamError(std::string("The connection failed: ") + std::strerror(errno));
    }
}

// Frees the resolver's list on every way out of connectSocket, including a throw.
struct AddressList {
    addrinfo* head = nullptr;
    ~AddressList() {
        if (head) ::freeaddrinfo(head);
    }
};

// getaddrinfo has no timeout of its own: it runs on a thread of its own
// that is left to finish alone when the deadline passes first.
void resolve(const std::string& host, std::uint16_t port, TLSStream::Deadline deadline, AddressList& out) {
    // Shared by the waiting caller and the lookup thread, and freed by whichever lets go last. The
    // mutex guards all the fields.
    struct Lookup {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        bool abandoned = false;
        int status = 0;
        addrinfo* result = nullptr;
    };
    auto lookup = std::make_shared<Lookup>();
    // Host and port are captured by value, since the thread may outlive the caller's own strings.
    std::thread([lookup, host, port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        addrinfo* result = nullptr;
        int status = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &result);
        std::lock_guard lock(lookup->mutex);
        // Checked under the lock, so exactly one side ends up owning the list: the thread frees it
        // if the caller has given up, otherwise the caller takes it.
        if (lookup->abandoned) {
            if (result) ::freeaddrinfo(result);
        } else {
            lookup->status = status;
            lookup->result = result;
        }
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock lock(lookup->mutex);
    // The predicate filters out spurious wake-ups and is tested once more at the deadline, so an
    // answer that has just arrived is still used.
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; })) {
        lookup->abandoned = true;
        throw StreamTimeout();
    }
    if (lookup->status != 0) {
        throw StreamError("The server name " + host + " could not be found: " + ::gai_strerror(lookup->status) + ".");
    }
    out.head = lookup->result;
}

// Tries the addresses in the resolver's order and returns the first socket that connects, which
// the caller must close. If all fail, the message gives the reason of the last one.
int connectSocket(const std::string& host, std::uint16_t port, TLSStream::Deadline deadline) {
    AddressList addresses;
    resolve(host, port, deadline, addresses);
    std::string lastError = "no address";
    for (auto* entry = addresses.head; entry; entry = entry->ai_next) {
        // Non-blocking is what lets connect, send and recv keep to the deadline; close-on-exec
        // keeps the socket out of programs this process starts.
        int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        if (::connect(fd, entry->ai_addr, entry->ai_addrlen) == 0) return fd;
        if (errno == EINPROGRESS) {
            // The descriptor is a plain int here, so it must be closed by hand before the
            // exception leaves. An expired deadline ends the whole attempt, as the remaining
            // addresses share it.
            try {
                awaitSocket(fd, POLLOUT, deadline);
            } catch (...) {
                ::close(fd);
                throw;
            }
            // Writable only means the attempt is over; SO_ERROR tells whether it succeeded.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
            lastError = std::strerror(error);
        } else {
            lastError = std::strerror(errno);
        }
        ::close(fd);
    }
    throw StreamError("Could not connect to " + host + " on port " + std::to_string(port) + ": " + lastError + ".");
}

// Reports the oldest queued error and empties the thread's queue, so that nothing is left to
// confuse a later call.
std::string sslErrorText() {
    auto code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "the secure connection failed";
    const char* reason = ERR_reason_error_string(code);
    return reason ? reason : "the secure connection failed";
}

bool isIPAddress(const std::string& host) {
    unsigned char buffer[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Given anchors replace the system's certificates, they do not add to them.
void loadTrust(SSL_CTX* context, const TLSStream::Trust& trust) {
    if (!trust.anchorsPEM) {
        if (SSL_CTX_set_default_verify_paths(context) != 1) throw StreamError("The system's trusted certificates could not be loaded.");
        return;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(
        BIO_new_mem_buf(trust.anchorsPEM->data(), static_cast<int>(trust.anchorsPEM->size())), BIO_free);
    auto* store = SSL_CTX_get_cert_store(context);
    int added = 0;
    // The store keeps its own reference, so the local one is freed each time. The loop ends when
    // no further certificate can be read, which leaves an error in the queue to be cleared.
    while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1) ++added;
        X509_free(certificate);
    }
    ERR_clear_error();
    if (added == 0) throw StreamError("No trusted certificate could be read.");
}

}  // namespace

// The null and -1 defaults mark what has not been made yet, so a half-built State can be destroyed
// when open() throws.
struct TLSStream::State {
    int fd = -1;
    SSL_CTX* context = nullptr;
    SSL* ssl = nullptr;
    BIO* incoming = nullptr;  // owned by ssl
    BIO* outgoing = nullptr;  // owned by ssl

    ~State() {
        if (ssl) SSL_free(ssl);
        if (context) SSL_CTX_free(context);
        if (fd >= 0) ::close(fd);
    }

    // Sends whatever TLS has queued.
    void flush(Deadline deadline) {
        char buffer[chunkSize];
        // Bytes read from the buffer are gone from it, so the inner loop must send the whole
        // piece, however short each send falls. A throw midway loses the rest, and the stream
        // cannot be carried on after it.
        while (BIO_ctrl_pending(outgoing) > 0) {
            int size = BIO_read(outgoing, buffer, sizeof buffer);
            if (size <= 0) return;
            std::size_t sent = 0;
            while (sent < static_cast<std::size_t>(size)) {
                // Without MSG_NOSIGNAL, a connection closed by the server would raise SIGPIPE
                // instead of giving EPIPE.
                auto n = ::send(fd, buffer + sent, static_cast<std::size_t>(size) - sent, MSG_NOSIGNAL);
                if (n > 0) {
                    sent += static_cast<std::size_t>(n);
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    awaitSocket(fd, POLLOUT, deadline);
                } else if (n < 0 && errno == EINTR) {
                    continue;
                } else {
                    throw StreamError(errno == EPIPE || errno == ECONNRESET ? "The server closed the connection."
                                                                            : std::string("The connection failed: ") +
                                                                                  std::strerror(errno));
                }
            }
        }
    }

    // Hands TLS the next bytes from the socket.
    void fill(Deadline deadline) {
        char buffer[chunkSize];
        for (;;) {
            auto n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                BIO_write(incoming, buffer, static_cast<int>(n));
                return;
            }
            if (n == 0) throw StreamError("The server closed the connection.");
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                awaitSocket(fd, POLLIN, deadline);
            } else if (errno != EINTR) {
                throw StreamError(errno == ECONNRESET ? "The server closed the connection."
                                                      : std::string("The connection failed: ") + std::strerror(errno));
            }
        }
    }

    // Runs one TLS operation to completion, moving bytes as it asks.
    template <class Operation>
    int drive(Operation operation, Deadline deadline) {
        for (;;) {
            // SSL_get_error also looks at the thread's error queue, so a stale entry would make
            // this operation look failed.
            ERR_clear_error();
            int result = operation();
            int error = result > 0 ? SSL_ERROR_NONE : SSL_get_error(ssl, result);
            // Must come before any wait for input: the server will not answer a handshake message
            // that is still sitting in the buffer.
            flush(deadline);
            switch (error) {
                case SSL_ERROR_NONE: return result;
                case SSL_ERROR_WANT_READ: fill(deadline); break;
                case SSL_ERROR_WANT_WRITE: break;
                case SSL_ERROR_ZERO_RETURN: throw StreamError("The server closed the connection.");
                default: {
                    // A rejected certificate shows up as a general TLS error, so the verification
                    // result is asked first to give the more useful message.
                    auto verification = SSL_get_verify_result(ssl);
                    if (verification != X509_V_OK) {
                        ERR_clear_error();
                        throw StreamError(std::string("The server's certificate was not accepted: ") +
                                          X509_verify_cert_error_string(verification) + ".");
                    }
                    if (error == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) {
                        throw StreamError("The server closed the connection.");
                    }
                    throw StreamError("The secure connection failed: " + sslErrorText() + ".");
                }
            }
        }
    }
};

std::unique_ptr<TLSStream> TLSStream::open(const std::string& host, std::uint16_t port, const Trust& trust,
                                           Deadline deadline) {
    auto state = std::make_unique<State>();
    state->context = SSL_CTX_new(TLS_client_method());
    if (!state->context) throw StreamError("The secure connection could not be set up.");
    SSL_CTX_set_min_proto_version(state->context, TLS1_2_VERSION);
    // On a client this makes the handshake fail when the certificate chain does not verify.
    SSL_CTX_set_verify(state->context, SSL_VERIFY_PEER, nullptr);
    loadTrust(state->context, trust);

    state->ssl = SSL_new(state->context);
    if (!state->ssl) throw StreamError("The secure connection could not be set up.");
    auto* parameters = SSL_get0_param(state->ssl);
    // A wildcard must stand for a whole label: "*.example.com" is accepted, "im*.example.com" is
    // not.
    X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // An address is compared with the certificate's IP entries. A name is compared with its host
    // names and also sent to the server, which may choose its certificate by it.
    if (isIPAddress(host)) {
        if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1) throw StreamError("The server address is not valid.");
    } else {
        if (SSL_set1_host(state->ssl, host.c_str()) != 1 || SSL_set_tlsext_host_name(state->ssl, host.c_str()) != 1) {
            ERR_clear_error();
            throw StreamError("The server name " + host + " is not valid.");
        }
    }
    state->incoming = BIO_new(BIO_s_mem());
    state->outgoing = BIO_new(BIO_s_mem());
    if (!state->incoming || !state->outgoing) {
        // Until SSL_set_bio passes them to the SSL object, the two buffers have no owner, so they
        // are freed here; BIO_free accepts null.
        BIO_free(state->incoming);
        BIO_free(state->outgoing);
        throw StreamError("The secure connection could not be set up.");
    }
    // Makes an empty buffer mean "try again later", which drive sees as a wish to read, and not
    // the end of the stream.
    BIO_set_mem_eof_return(state->incoming, -1);
    SSL_set_bio(state->ssl, state->incoming, state->outgoing);
    SSL_set_connect_state(state->ssl);

    state->fd = connectSocket(host, port, deadline);
    state->drive([&] { return SSL_do_handshake(state->ssl); }, deadline);
    return std::unique_ptr<TLSStream>(new TLSStream(std::move(state)));
}

TLSStream::TLSStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Defined here because destroying state_ needs the complete State type.
TLSStream::~TLSStream() = default;

void TLSStream::write(std::string_view bytes, Deadline deadline) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write of 150000 bytes goes out as 65536, 65536 and 18928. OpenSSL wants a repeated
        // SSL_write to have the same arguments, which holds because written and size do not change
        // while drive runs.
        auto size = static_cast<int>(std::min<std::size_t>(bytes.size() - written, chunkSize));
        written += static_cast<std::size_t>(
            state_->drive([&] { return SSL_write(state_->ssl, bytes.data() + written, size); }, deadline));
    }
}

// Returns as soon as some bytes are decrypted, without filling the buffer. The result is not
// empty, since drive returns only positive counts and throws when the server closes.
std::string TLSStream::readSome(Deadline deadline) {
    std::string buffer(chunkSize, '\0');
    int size = state_->drive([&] { return SSL_read(state_->ssl, buffer.data(), chunkSize); }, deadline);
    buffer.resize(static_cast<std::size_t>(size));
    return buffer;
}

}  // namespace orvel
