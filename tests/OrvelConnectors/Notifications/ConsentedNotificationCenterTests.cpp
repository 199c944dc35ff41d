#include <gtest/gtest.h>

#include "OrvelConnectors/Notifications/ConsentedNotificationCenter.h"
#include "OrvelConnectors/Notifications/UserNotificationDelivery.h"
#include "OrvelCore/Support/Errors.h"
#include "Support/InMemorySettingsStore.h"

namespace orvel {
namespace {

// A desktop service that is there or not, and records what it shows.
class ReachableService final : public NotificationCenter {
public:
    bool reachable = true;
    std::vector<std::string> shown;
    bool isReachable() const override { return reachable; }
    Authorization authorization() const override { return Authorization::authorized; }
    RequestAnswer requestAuthorization() override { return RequestAnswer::granted; }
    void add(const Request& request) override { shown.push_back(request.identifier); }
};

TEST(ConsentedNotificationCenterTest, TheOwnersYesIsAskedInOrvelAndKept) {
    auto service = std::make_shared<ReachableService>();
    auto settings = std::make_shared<testing::InMemorySettingsStore>();
    UserNotificationDelivery delivery(std::make_shared<ConsentedNotificationCenter>(service, settings));
    OrvelNotification notice;
    notice.id = "item.1";

    // Not asked yet: nothing is shown.
    EXPECT_EQ(delivery.authorization(),
              CapabilityAvailability::needsPermission(PermissionDenial::Capability::notifications));
    EXPECT_THROW(delivery.deliver(notice), OrvelError);
    EXPECT_TRUE(service->shown.empty());

    // No service on the bus: unsupported, and asking records nothing.
    service->reachable = false;
    EXPECT_EQ(delivery.requestAuthorization().kind(), CapabilityAvailability::Case::unsupported);
    EXPECT_FALSE(settings->boolean(ConsentedNotificationCenter::allowedKey).has_value());

    service->reachable = true;
    EXPECT_EQ(delivery.requestAuthorization(), CapabilityAvailability::available());
    EXPECT_EQ(settings->boolean(ConsentedNotificationCenter::allowedKey), true);
    delivery.deliver(notice);
    EXPECT_EQ(service->shown, std::vector<std::string>{"item.1"});

    // The yes outlives this object: a new one over the same settings is allowed.
    UserNotificationDelivery later(std::make_shared<ConsentedNotificationCenter>(service, settings));
    EXPECT_EQ(later.authorization(), CapabilityAvailability::available());
}

}  // namespace
}  // namespace orvel
