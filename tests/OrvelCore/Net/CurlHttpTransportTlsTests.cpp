/*
 * Sends real HTTPS requests through CurlHttpTransport to small TLS servers on the loopback
 * interface, to check which certificates it accepts. A test certificate is generated in memory,
 * given to a server and also written as PEM, so that the same file can serve as a transport's CA
 * bundle. The server answers on its own thread while the test thread sends, and its destructor
 * stops that thread before releasing what it uses.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "OrvelCore/Net/CurlHttpTransport.h"
#include "OrvelCore/Net/HttpError.h"
#include "Support/TemporaryDirectory.h"

namespace orvel {
namespace {

// A self-signed certificate for the given subject alternative names, written
// as PEM next to its key.
struct Certificate {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;

    explicit Certificate(const char* alternativeNames) {
        key = EVP_EC_gen("P-256");
        certificate = X509_new();
        // Versions count from zero, so 2 means X.509 version 3, which extensions require.
        X509_set_version(certificate, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
        X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
        X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
        X509_set_pubkey(certificate, key);
        X509_NAME* name = X509_get_subject_name(certificate);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Orvel test"), -1, -1, 0);
        X509_set_issuer_name(certificate, name);
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
        X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, alternativeNames);
        // The certificate stores its own copy of the extension, so this one still has to be freed
        // here.
        X509_add_ext(certificate, names, -1);
        X509_EXTENSION_free(names);
        // Signing comes last because the signature covers the names, dates, key and extension set
        // above; changing one of them afterwards would invalidate it.
        if (!X509_sign(certificate, key, EVP_sha256())) throw std::runtime_error("could not sign the test certificate");
    }
    ~Certificate() {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    void write(const std::filesystem::path& file) const {
        FILE* out = std::fopen(file.c_str(), "w");
        PEM_write_X509(out, certificate);
        std::fclose(out);
    }
};

// Answers every request "ok" over TLS on 127.0.0.1 with the given certificate.
class LoopbackTlsServer {
public:
    explicit LoopbackTlsServer(const Certificate& identity) : context_(SSL_CTX_new(TLS_server_method())) {
        // OpenSSL writes to the socket with write(): a client that hangs up
        // on a certificate it refuses must not end the test with SIGPIPE.
        std::signal(SIGPIPE, SIG_IGN);
        // The context takes its own references to the certificate and key.
        SSL_CTX_use_certificate(context_, identity.certificate);
        SSL_CTX_use_PrivateKey(context_, identity.key);
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, so bind() picks a free one and getsockname() reads it back; this
        // lets two servers run side by side.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 8) != 0)
            throw std::runtime_error("could not start the TLS test server");
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, because serve() uses the context and the listener at once.
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackTlsServer() {
        stopping_ = true;
        // Joined before the listener is closed and the context freed, since serve() uses both
        // until it sees stopping_.
        thread_.join();
        ::close(listener_);
        SSL_CTX_free(context_);
    }

    std::string url(const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_) + "/";
    }

private:
    void serve() {
        while (!stopping_) {
            pollfd ready{listener_, POLLIN, 0};
            // Waking every 20 ms lets an idle loop notice stopping_.
            if (::poll(&ready, 1, 20) <= 0) continue;
            const int socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) continue;
            // A client that connects and then goes silent would otherwise block a read, and with
            // it the destructor's join, without end.
            timeval limit{5, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            SSL* tls = SSL_new(context_);
            // This does not hand over the socket: SSL_free leaves it open, so it is closed
            // separately.
            SSL_set_fd(tls, socket);
            if (SSL_accept(tls) == 1) {
                std::string request;
                char buffer[4096];
                // The header block may arrive over several reads, so the blank line is sought in
                // everything received so far.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    const int count = SSL_read(tls, buffer, sizeof buffer);
                    if (count <= 0) break;
                    request.append(buffer, static_cast<std::size_t>(count));
                }
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(tls, reply.data(), static_cast<int>(reply.size()));
                SSL_shutdown(tls);
            }
            // OpenSSL keeps its error queue per thread, so errors from a refused handshake are
            // dropped before the next connection.
            ERR_clear_error();
            SSL_free(tls);
            ::close(socket);
        }
    }

    SSL_CTX* context_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

// Returns the kind of the HttpError that send() throws. If nothing is thrown, it records a test
// failure and returns a kind other than the tlsFailure its callers expect.
HttpErrorKind failureOf(HttpTransport& transport, const std::string& url) {
    HttpRequest request;
    request.url = url;
    try {
        transport.send(request);
    } catch (const HttpError& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the request to " << url << " did not fail";
    return HttpErrorKind::failed;
}

TEST(CurlHttpTransportTls, TrustsOnlyVerifiedPeersForTheHostAsked) {
    testing::TemporaryDirectory folder;
    const Certificate forLoopback("IP:127.0.0.1");
    const Certificate forElsewhere("DNS:elsewhere.example");
    forLoopback.write(folder / "loopback.pem");
    forElsewhere.write(folder / "elsewhere.pem");
    LoopbackTlsServer loopback(forLoopback);
    LoopbackTlsServer elsewhere(forElsewhere);

    CurlHttpTransport systemAuthorities;
    EXPECT_EQ(failureOf(systemAuthorities, loopback.url()), HttpErrorKind::tlsFailure);

    CurlHttpTransport trustingLoopback({.caBundle = folder / "loopback.pem"});
    HttpRequest request;
    request.url = loopback.url();
    const auto response = trustingLoopback.send(request);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");

    // A certificate the transport trusts, but for another host.
    CurlHttpTransport trustingElsewhere({.caBundle = folder / "elsewhere.pem"});
    EXPECT_EQ(failureOf(trustingElsewhere, elsewhere.url()), HttpErrorKind::tlsFailure);
}

}  // namespace
}  // namespace orvel
