#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "OrvelConnectors/Notifications/NotificationCenter.h"

namespace orvel {

// The desktop notification service on the D-Bus session bus
// (org.freedesktop.Notifications), reached afresh on every call. The service
// asks the owner nothing: when it can be reached, notifications are
// allowed. A request with the identifier of one shown earlier by this
// object replaces it on screen. The reference travels as string hints under
// the user-info keys. The body is escaped for services that read markup in
// it; the title never is, as services show it as plain text.
class FreedesktopNotificationCenter final : public NotificationCenter {
public:
    // `busAddress`: a D-Bus address; none means the session bus named by the
    // environment.
    explicit FreedesktopNotificationCenter(std::optional<std::string> busAddress = std::nullopt,
                                           std::string applicationName = "Orvel");

    bool isReachable() const override;
    Authorization authorization() const override;
    RequestAnswer requestAuthorization() override;
    void add(const Request& request) override;

    // &, <, >, " and ' as entities.
    static std::string escapedMarkup(std::string_view text);

private:
    std::optional<std::string> busAddress_;
    std::string applicationName_;

    std::mutex mutex_;
    std::map<std::string, std::uint32_t> shown_;  // our identifier -> the service's
};

}  // namespace orvel
