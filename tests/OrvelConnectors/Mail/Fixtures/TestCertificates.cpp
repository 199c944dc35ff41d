/*
 * Makes throw-away X.509 certificates in memory with OpenSSL, so that tests can run real
 * certificate checks. An authority signs itself once in its constructor and keeps its key and
 * certificate; each later issue() makes a fresh key, signs a server certificate with the
 * authority's key and hands both back as PEM text. OpenSSL failures that pass through check() come
 * out as std::runtime_error naming the step.
 */
#include "TestCertificates.h"

#include <atomic>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace orvel::testing {
namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("Making a test certificate failed at ") + what);
}

EVP_PKEY* newKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "key generation");
    return key;
}

std::string pem(X509* certificate) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    check(PEM_write_bio_X509(bio.get(), certificate) == 1, "writing the certificate");
    char* data = nullptr;
    auto size = BIO_get_mem_data(bio.get(), &data);
    // BIO_get_mem_data only lends the BIO's own buffer, so the bytes are copied into the string
    // before the BIO is freed on return.
    return std::string(data, static_cast<std::size_t>(size));
}

std::string pem(EVP_PKEY* key) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
    check(PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1, "writing the key");
    char* data = nullptr;
    auto size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

// The context tells OpenSSL which certificates to take key identifiers from: "hash" reads the
// subject's public key, "keyid:always" the issuer's identifier. The public key must therefore be
// set before this is called.
void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "an extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* newCertificate(EVP_PKEY* key, const std::string& commonName, long serial) {
    X509* certificate = X509_new();
    // The field counts from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    // Valid from an hour ago until two days ahead, so a small clock difference does not matter.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 2 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    return certificate;
}

}  // namespace

TestAuthority::TestAuthority(const std::string& name) {
    auto* key = newKey();
    auto* certificate = newCertificate(key, name, 1);
    X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
    addExtension(certificate, certificate, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Needed by issue(): "keyid:always" fails when the issuer has no subject key identifier.
    addExtension(certificate, certificate, NID_subject_key_identifier, "hash");
    check(X509_sign(certificate, key, EVP_sha256()) > 0, "signing the authority");
    identity_ = {pem(certificate), pem(key)};
    key_ = key;
    certificate_ = certificate;
}

TestAuthority::~TestAuthority() {
    X509_free(static_cast<X509*>(certificate_));
    EVP_PKEY_free(static_cast<EVP_PKEY*>(key_));
}

TestIdentity TestAuthority::issue(const std::vector<std::string>& subjectAltNames) const {
    // Shared by all authorities in the process, so no two issued certificates get the same serial:
    // the first gets 101, and 1 stays with the authorities.
    static std::atomic<long> serial{100};
    auto* issuerKey = static_cast<EVP_PKEY*>(key_);
    auto* issuer = static_cast<X509*>(certificate_);
    auto* key = newKey();
    auto* certificate = newCertificate(key, "Orvel test server", ++serial);
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
    std::string names;
    for (const auto& entry : subjectAltNames) names += (names.empty() ? "" : ",") + entry;
    addExtension(certificate, issuer, NID_subject_alt_name, names);
    addExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, issuer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate, issuer, NID_authority_key_identifier, "keyid:always");
    // Signing comes last because the signature covers every field and extension set above.
    check(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "signing the server certificate");
    TestIdentity identity{pem(certificate), pem(key)};
    X509_free(certificate);
    EVP_PKEY_free(key);
    return identity;
}

}  // namespace orvel::testing
