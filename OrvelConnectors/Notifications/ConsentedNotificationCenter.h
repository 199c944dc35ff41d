#pragma once

#include <memory>
#include <string_view>

#include "OrvelConnectors/Notifications/NotificationCenter.h"

namespace orvel {

class SettingsStore;

// The owner's yes to being interrupted, kept in Orvel's settings. A desktop
// notification service asks the owner nothing, so Orvel asks in its own
// Settings › Notifications pane: until the owner says yes, a reachable
// service reads as not determined and nothing is shown; asking records the
// yes. Wraps the service itself, which decides whether it can be reached.
class ConsentedNotificationCenter final : public NotificationCenter {
public:
    static constexpr std::string_view allowedKey = "orvel.notifications.allowed";

    ConsentedNotificationCenter(std::shared_ptr<NotificationCenter> service, std::shared_ptr<SettingsStore> settings);

    bool isReachable() const override;
    Authorization authorization() const override;
    // Records the yes; fails when it cannot be kept or no service is there.
    RequestAnswer requestAuthorization() override;
    // Throws OrvelError before the owner has said yes.
    void add(const Request& request) override;

private:
    bool allowed() const;

    std::shared_ptr<NotificationCenter> service_;
    std::shared_ptr<SettingsStore> settings_;
};

}  // namespace orvel
