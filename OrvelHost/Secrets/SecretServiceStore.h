#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "OrvelCore/Vocabulary/SecretStore.h"

namespace orvel {

// The statuses an `unavailable` SecretStoreError carries on this build.
enum class KeyringStatus : std::int32_t {
    notReachable = 1,  // no Secret Service answers on the session bus
    locked = 2,        // the keyring is locked and was not unlocked
    timedOut = 3,      // the keyring did not answer in time
    refused = 4,       // the keyring answered with an error
};

// The secret store on the desktop keyring, through the freedesktop Secret
// Service on the session bus (the service GNOME Keyring and KWallet provide).
//
// Each secret is one item under the schema "org.orvel.Secret" whose
// "account" attribute is the key's stored name, labelled "Orvel: <name>", so
// two keys never share an item and the owner can find them in the keyring's
// own tool. New items go to the default collection. Values travel over the
// Secret Service's session and are never written anywhere else.
//
// The store uses the session bus the environment names
// (DBUS_SESSION_BUS_ADDRESS), the process's shared connection to it; losing
// that bus never ends the program, and the next call connects again.
//
// When no Secret Service is reachable, or the keyring is locked and stays
// locked (an unlock it asks for is refused or never comes), read, store and
// remove throw SecretStoreError::unavailable with a KeyringStatus, and
// contains answers false; nothing falls back to a file. Each call gives up
// after the timeout. Calls from any thread are accepted and run one at a time.
class SecretServiceStore final : public SecretStore {
public:
    struct Options {
        // How long one call may take, an unlock prompt included.
        std::chrono::milliseconds timeout = std::chrono::seconds(60);
    };

    static constexpr const char* schemaName = "org.orvel.Secret";
    static constexpr const char* accountAttribute = "account";

    SecretServiceStore();
    explicit SecretServiceStore(Options options);
    ~SecretServiceStore() override;
    SecretServiceStore(const SecretServiceStore&) = delete;
    SecretServiceStore& operator=(const SecretServiceStore&) = delete;

    std::optional<std::string> read(const SecretKey& key) override;
    void store(const std::string& value, const SecretKey& key) override;
    void remove(const SecretKey& key) override;
    bool contains(const SecretKey& key) override;

private:
    struct Connection;
    struct Context;
    class Deadline;

    // Runs one operation under the lock and the timeout, on a connection
    // made afresh when there is none; an `unavailable` failure drops the
    // connection so the next call tries again.
    template <class Operation>
    auto call(Operation&& operation);
    // Caller holds the mutex.
    Connection& connection(Deadline& deadline);

    Options options_;
    std::mutex mutex_;
    // The main context the store's GLib objects belong to, made current on
    // the calling thread for each call.
    std::unique_ptr<Context> context_;
    std::unique_ptr<Connection> connection_;
};

}  // namespace orvel
