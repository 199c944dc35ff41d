#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "OrvelCore/Vocabulary/SecretStore.h"

namespace orvel::testing {

// The reference secret store: secrets kept in memory, thread-safe. Tests can
// make every failing operation throw a given error, as a refusing system
// secret service would.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<std::string> read(const SecretKey& key) override;
    void store(const std::string& value, const SecretKey& key) override;
    void remove(const SecretKey& key) override;
    bool contains(const SecretKey& key) override;

    // From now on read, store and remove throw `error` (none: work again).
    void failWith(std::optional<SecretStoreError> error);

private:
    void throwIfFailing() const;

    mutable std::mutex mutex_;
    std::unordered_map<SecretKey, std::string> secrets_;
    std::optional<SecretStoreError> failure_;
};

}  // namespace orvel::testing
