#pragma once

#include "OrvelCore/Interruptions/OrvelNotification.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"

namespace orvel {

// Puts a notification in front of the owner. Implemented over the desktop's
// notifications by the connectors. Thread-safe.
class NotificationDelivering {
public:
    virtual ~NotificationDelivering() = default;

    // The owner's notification permission as it stands, without asking.
    virtual CapabilityAvailability authorization() const = 0;
    // Asks the owner through the desktop, then reports the state after asking.
    virtual CapabilityAvailability requestAuthorization() = 0;
    // Delivers at once with its title, body and id, and its reference's kind
    // and identifier attached. Throws when it was not delivered.
    virtual void deliver(const OrvelNotification& notification) = 0;
};

}  // namespace orvel
