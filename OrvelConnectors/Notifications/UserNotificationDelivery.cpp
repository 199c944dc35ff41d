/*
 * Translates between Orvel's notifications and a notification center. Each operation first checks
 * that a center is there and can be reached; if not, the two authorization calls answer
 * unsupported and delivery throws. Otherwise the center's state is mapped to a capability, or the
 * notification is copied into a request with its reference as two user-info entries.
 */
#include "OrvelConnectors/Notifications/UserNotificationDelivery.h"

#include "OrvelCore/Support/Enum.h"

namespace orvel {

namespace {
constexpr auto kNotifications = PermissionDenial::Capability::notifications;
}

const std::string& UserNotificationDelivery::unreachableText() {
    static const std::string text =
        "This build of Orvel cannot reach the desktop's notification service, so the desktop will not deliver "
        "notifications from it.";
    return text;
}

UserNotificationDelivery::UserNotificationDelivery(std::shared_ptr<NotificationCenter> center)
    : center_(std::move(center)) {}

CapabilityAvailability UserNotificationDelivery::availability(NotificationCenter::Authorization authorization) {
    using A = NotificationCenter::Authorization;
    switch (authorization) {
        case A::notDetermined: return CapabilityAvailability::needsPermission(kNotifications);
        case A::authorized:
        case A::provisional:
        case A::ephemeral: return CapabilityAvailability::available();
        // An unknown state shares the answer for a refusal, so it does not pass for permission.
        case A::denied:
        case A::unknown: break;
    }
    return CapabilityAvailability::denied({kNotifications, true});
}

CapabilityAvailability UserNotificationDelivery::authorization() const {
    if (!center_ || !center_->isReachable()) return CapabilityAvailability::unsupported(unreachableText());
    return availability(center_->authorization());
}

CapabilityAvailability UserNotificationDelivery::requestAuthorization() {
    if (!center_ || !center_->isReachable()) return CapabilityAvailability::unsupported(unreachableText());
    center_->requestAuthorization();  // the settings afterwards decide, not the answer
    // Checks reachability again, so a service that went away during the request reads as
    // unsupported.
    return authorization();
}

void UserNotificationDelivery::deliver(const OrvelNotification& notification) {
    if (!center_ || !center_->isReachable()) throw Failure::unavailable(unreachableText());
    NotificationCenter::Request request{notification.id, notification.title(), notification.body()};
    // Without a reference neither key is sent, rather than two empty ones.
    if (notification.reference) {
        request.userInfo[referenceKindKey] = std::string(rawValue(notification.reference->kind));
        request.userInfo[referenceIdKey] = notification.reference->id;
    }
    // What the center throws reaches the caller as it is, not turned into a Failure.
    center_->add(request);
}

}  // namespace orvel
