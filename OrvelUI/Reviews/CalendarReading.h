#pragma once

#include <memory>
#include <vector>

#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Vocabulary/CapabilityAvailability.h"
#include "OrvelCore/Vocabulary/SourceHealth.h"

namespace orvel {

class CalendarSource;

// What the review builders read of the calendar: whether it may be read,
// its events in a window, and its own health. Thread-safe; `events` may
// throw.
class CalendarReading {
public:
    virtual ~CalendarReading() = default;
    virtual CapabilityAvailability availability() = 0;
    virtual std::vector<CalendarEvent> events(Instant from, Instant to, Instant now) = 0;
    virtual SourceHealth health() = 0;

    // The desktop calendar source.
    static std::shared_ptr<CalendarReading> of(std::shared_ptr<CalendarSource> source);
};

}  // namespace orvel
