#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace orvel::testing {

// A D-Bus session bus of the test's own: a dbus-daemon started on a socket in
// a temporary folder, so tests that speak to desktop services (the keyring,
// the notification server) never touch the developer's real session. The
// daemon is stopped by its pid when the object goes.
class PrivateSessionBus {
public:
    // Starts the daemon and waits for its address; throws std::runtime_error
    // when dbus-daemon is missing or does not come up. Without
    // `startsServices` the bus starts nothing on demand from the system's
    // service files: only what the test runs itself is on it.
    explicit PrivateSessionBus(bool startsServices = true);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    const std::string& address() const { return address_; }
    pid_t pid() const { return pid_; }

    // Points DBUS_SESSION_BUS_ADDRESS at this bus for the rest of the
    // object's life; the earlier value comes back when it goes.
    void exportToEnvironment();

private:
    pid_t pid_ = -1;
    std::string address_;
    std::string directory_;
    bool exported_ = false;
    std::optional<std::string> previousAddress_;
};

}  // namespace orvel::testing
