/*
 * Pairs the caller's availability with fixed texts for the message and the advice; the constructor
 * is private, so outside code makes this error through notPermitted(), which moves the
 * availability into the base class.
 */
#pragma once

#include "OrvelConnectors/Support/NotPermittedError.h"

namespace orvel {

// The calendar was asked for events without full access.
class CalendarSourceError final : public NotPermittedError {
public:
    static CalendarSourceError notPermitted(CapabilityAvailability availability) {
        return CalendarSourceError(std::move(availability));
    }

private:
    explicit CalendarSourceError(CapabilityAvailability availability)
        : NotPermittedError(std::move(availability), "Orvel does not have permission to read your calendar.",
                            "Grant calendar access when prompted.") {}
};

}  // namespace orvel
