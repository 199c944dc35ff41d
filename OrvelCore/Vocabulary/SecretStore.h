#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/SecretKey.h"

namespace orvel {

// What the secret store reports when the system's secret service refuses a
// request or a stored value cannot be read. Its texts never hold a secret.
class SecretStoreError : public OwnerFacingError {
public:
    enum class Case { unavailable, malformedValue };

    // The secret service refused the request with this status code.
    static SecretStoreError unavailable(std::int32_t status);
    // A stored value is not valid text.
    static SecretStoreError malformedValue();

    Case kind() const noexcept { return case_; }
    // The status of an `unavailable` error; 0 for `malformedValue`.
    std::int32_t status() const noexcept { return status_; }

    std::string summary() const override;

    friend bool operator==(const SecretStoreError& a, const SecretStoreError& b) {
        return a.case_ == b.case_ && a.status_ == b.status_;
    }

private:
    SecretStoreError(Case c, std::int32_t status);
    Case case_;
    std::int32_t status_;
};

// Where keys, tokens and passwords live. Synchronous; implementations accept
// calls from any thread at once. Values are never logged, shown or put in an
// error's text.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored text, or nothing when no secret is stored under the key.
    // Callers treat an empty text like no secret. Throws SecretStoreError.
    virtual std::optional<std::string> read(const SecretKey& key) = 0;
    // Replaces whatever was stored under the key. Throws SecretStoreError.
    virtual void store(const std::string& value, const SecretKey& key) = 0;
    // Leaves nothing stored under the key. Throws SecretStoreError.
    virtual void remove(const SecretKey& key) = 0;
    // Whether a secret is stored under the key, without reading it out.
    // Never throws: a store that cannot tell answers false.
    virtual bool contains(const SecretKey& key) = 0;
};

}  // namespace orvel
