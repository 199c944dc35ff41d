/*
 * Puts a yes stored in the settings in front of another notification center. Reading the
 * authorization and adding a notice both check that flag first and turn to the wrapped service
 * only once it is true. Requesting authorization writes the flag and never passes the request on
 * to the wrapped service.
 */
#include "OrvelConnectors/Notifications/ConsentedNotificationCenter.h"

#include "OrvelCore/Support/Errors.h"
#include "OrvelCore/Vocabulary/SettingsStore.h"

namespace orvel {

ConsentedNotificationCenter::ConsentedNotificationCenter(std::shared_ptr<NotificationCenter> service,
                                                         std::shared_ptr<SettingsStore> settings)
    : service_(std::move(service)), settings_(std::move(settings)) {}

bool ConsentedNotificationCenter::allowed() const {
    // A missing settings store and a flag never written both count as no.
    return settings_ && settings_->boolean(allowedKey).value_or(false);
}

bool ConsentedNotificationCenter::isReachable() const { return service_ && service_->isReachable(); }

NotificationCenter::Authorization ConsentedNotificationCenter::authorization() const {
    if (!allowed()) return Authorization::notDetermined;
    return service_ ? service_->authorization() : Authorization::notDetermined;
}

NotificationCenter::RequestAnswer ConsentedNotificationCenter::requestAuthorization() {
    // Checked before the write, so a yes is not recorded while no service can be reached.
    if (!isReachable() || !settings_) return RequestAnswer::failed;
    try {
        settings_->setBoolean(allowedKey, true);
    } catch (const OrvelError&) {
        return RequestAnswer::failed;
    }
    return RequestAnswer::granted;
}

void ConsentedNotificationCenter::add(const Request& request) {
    if (!allowed()) throw OrvelError("Orvel has not been allowed to interrupt you.");
    if (!service_) throw OrvelError("Orvel could not reach the desktop's notification service.");
    service_->add(request);
}

}  // namespace orvel
