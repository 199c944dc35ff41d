/*
 * Maps keys to secrets under one mutex, with failures that tests can switch on. Reads meet only
 * the general failure, while changes pass through a chain of three checks before the map is
 * touched, so a refused change leaves the secrets as they were.
 */
#include "InMemorySecretStore.h"

namespace orvel::testing {

void InMemorySecretStore::throwIfFailing() const {
    if (failure_) throw *failure_;
}

std::optional<std::string> InMemorySecretStore::read(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    throwIfFailing();
    auto it = secrets_.find(key);
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
}

void InMemorySecretStore::throwIfChangeFails() {
    // The order matters: a change refused by either standing failure throws before the countdown,
    // so it does not use up a numbered one.
    throwIfFailing();
    if (changeFailure_) throw *changeFailure_;
    // The error is present whenever the countdown is above 0, because failChangeNumber sets both
    // under one lock.
    if (untilFailure_ > 0 && --untilFailure_ == 0) throw *numberedFailure_;
}

void InMemorySecretStore::store(const std::string& value, const SecretKey& key) {
    std::lock_guard lock(mutex_);
    throwIfChangeFails();
    secrets_.insert_or_assign(key, value);
}

void InMemorySecretStore::remove(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    throwIfChangeFails();
    // Removing an absent key is no error, yet it still counts as a change for the countdown.
    secrets_.erase(key);
}

bool InMemorySecretStore::contains(const SecretKey& key) {
    std::lock_guard lock(mutex_);
    // Skips the failure checks, so tests can inspect the contents while reads are set to throw.
    return secrets_.contains(key);
}

void InMemorySecretStore::failWith(std::optional<SecretStoreError> error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

std::size_t InMemorySecretStore::count() const {
    std::lock_guard lock(mutex_);
    return secrets_.size();
}

void InMemorySecretStore::failChangesWith(std::optional<SecretStoreError> error) {
    std::lock_guard lock(mutex_);
    changeFailure_ = std::move(error);
}

void InMemorySecretStore::failChangeNumber(int n, SecretStoreError error) {
    std::lock_guard lock(mutex_);
    untilFailure_ = n;
    numberedFailure_ = std::move(error);
}

}  // namespace orvel::testing
