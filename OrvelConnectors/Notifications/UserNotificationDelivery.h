#pragma once

#include <memory>
#include <string>

#include "OrvelConnectors/Notifications/NotificationCenter.h"
#include "OrvelCore/Interruptions/NotificationDelivering.h"
#include "OrvelCore/Support/Errors.h"

namespace orvel {

// Posts Orvel's notifications through the desktop's notification service,
// reports whether the owner allows them and asks for that. Decides nothing
// about whether to notify. Holds no state of its own: every call asks the
// service afresh.
class UserNotificationDelivery final : public NotificationDelivering {
public:
    // Why a notification was not delivered; its description is what the
    // owner reads.
    class Failure final : public OwnerFacingError {
    public:
        enum class Kind { unavailable, rejected, notPermitted };

        static Failure unavailable(std::string description) { return {Kind::unavailable, std::move(description)}; }
        static Failure rejected(std::string description) { return {Kind::rejected, std::move(description)}; }
        static Failure notPermitted() { return {Kind::notPermitted, "Orvel is not allowed to notify you."}; }

        Kind kind() const { return kind_; }
        std::string summary() const override { return what(); }

    private:
        Failure(Kind kind, std::string description) : OwnerFacingError(description), kind_(kind) {}
        Kind kind_;
    };

    // What every operation says when no notification service can be reached.
    static const std::string& unreachableText();
    // The keys the reference travels under.
    static constexpr const char* referenceKindKey = "orvel.reference.kind";
    static constexpr const char* referenceIdKey = "orvel.reference.id";

    explicit UserNotificationDelivery(std::shared_ptr<NotificationCenter> center);

    CapabilityAvailability authorization() const override;
    CapabilityAvailability requestAuthorization() override;
    void deliver(const OrvelNotification& notification) override;

    static CapabilityAvailability availability(NotificationCenter::Authorization authorization);

private:
    std::shared_ptr<NotificationCenter> center_;
};

}  // namespace orvel
