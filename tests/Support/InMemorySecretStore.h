#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "OrvelCore/Vocabulary/SecretStore.h"

namespace orvel::testing {

// The reference secret store: secrets kept in memory, thread-safe. Tests can
// make every operation throw a given error, as a refusing system secret
// service would, or only the changes (store and remove), or only the n-th
// change from now, as a keyring that reads but cannot save would.
class InMemorySecretStore : public SecretStore {
public:
    std::optional<std::string> read(const SecretKey& key) override;
    void store(const std::string& value, const SecretKey& key) override;
    void remove(const SecretKey& key) override;
    bool contains(const SecretKey& key) override;
    // How many secrets are held: a key left behind shows here.
    std::size_t count() const;

    // From now on read, store and remove throw `error` (none: work again).
    void failWith(std::optional<SecretStoreError> error);
    // From now on store and remove throw `error`; reads still work.
    void failChangesWith(std::optional<SecretStoreError> error);
    // The n-th store or remove from now (1 is the next) throws `error`.
    void failChangeNumber(int n, SecretStoreError error);

private:
    void throwIfFailing() const;
    void throwIfChangeFails();

    mutable std::mutex mutex_;
    std::unordered_map<SecretKey, std::string> secrets_;
    std::optional<SecretStoreError> failure_;
    std::optional<SecretStoreError> changeFailure_;
    int untilFailure_ = 0;
    std::optional<SecretStoreError> numberedFailure_;
};

}  // namespace orvel::testing
