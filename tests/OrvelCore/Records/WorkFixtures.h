/*
 * Builds calendar events for tests from ISO text that at() turns into instants, with sample
 * provenance captured at the event's own start.
 */
#pragma once

// Small records for the work-record tests.

#include "OrvelCore/Records/CalendarEvent.h"
#include "Support/FixedClock.h"

namespace orvel::testing {

inline CalendarEvent timedEvent(const char* start, const char* end, std::string title = "Sync") {
    return CalendarEvent{.id = CalendarEventID(),
                         .title = std::move(title),
                         .interval = DateInterval::between(at(start), at(end)),
                         .calendarName = "Work",
                         .office = Office::chiefOfStaff(),
                         .provenance = Provenance::sample(at(start))};
}

inline CalendarEvent allDayEvent(const char* day) {
    auto event = timedEvent(day, day, "Holiday");
    // The call above passes the same instant twice and so gives an empty interval; this replaces
    // it with a flat 86400 seconds.
    event.interval = DateInterval(at(day), 86400);
    event.isAllDay = true;
    return event;
}

}  // namespace orvel::testing
