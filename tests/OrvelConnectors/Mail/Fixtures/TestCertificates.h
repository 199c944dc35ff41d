#pragma once

#include <string>
#include <vector>

namespace orvel::testing {

// A certificate and its private key, both PEM.
struct TestIdentity {
    std::string certificatePEM;
    std::string keyPEM;
};

// A throw-away certificate authority made at test time; no key is ever kept
// in the repository.
class TestAuthority {
public:
    explicit TestAuthority(const std::string& name = "Orvel Test Authority");
    ~TestAuthority();
    TestAuthority(const TestAuthority&) = delete;
    TestAuthority& operator=(const TestAuthority&) = delete;

    const std::string& certificatePEM() const { return identity_.certificatePEM; }
    // A server certificate signed by this authority for the given names
    // ("DNS:localhost", "IP:127.0.0.1").
    TestIdentity issue(const std::vector<std::string>& subjectAltNames) const;

private:
    TestIdentity identity_;
    void* key_;
    void* certificate_;
};

}  // namespace orvel::testing
