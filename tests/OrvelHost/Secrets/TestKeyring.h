#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>

#include "Support/TemporaryDirectory.h"

typedef struct _GDBusConnection GDBusConnection;

namespace orvel::testing {

// A connection of the test's own to the bus at `address` that leaves the
// process alone when the bus goes away. Throws std::runtime_error.
GDBusConnection* openBusConnection(const std::string& address);

// A keyring daemon of the test's own on a private session bus: its home,
// data and runtime folders are in a temporary folder, so the owner's real
// keyring is never touched, and its login keyring is made and unlocked with
// `password`. Stopped by its pid when the object goes.
class TestKeyring {
public:
    static constexpr const char* password = "orvel test keyring";

    // Starts the daemon on the bus at `busAddress` and waits until it serves
    // secrets; throws std::runtime_error when it does not come up.
    explicit TestKeyring(const std::string& busAddress);
    ~TestKeyring();
    TestKeyring(const TestKeyring&) = delete;
    TestKeyring& operator=(const TestKeyring&) = delete;

    // Everything the daemon wrote: its keyring files and its log.
    const std::filesystem::path& folder() const { return home_.path(); }

    // Locks the default collection, as the desktop does when the session locks.
    void lock();
    // Stops the daemon now.
    void stop();

private:
    std::string busAddress_;
    TemporaryDirectory home_;
    pid_t pid_ = -1;
};

}  // namespace orvel::testing
