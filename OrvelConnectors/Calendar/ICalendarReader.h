#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarEventStore.h"
#include "OrvelCore/Support/Calendar.h"

namespace orvel {

// Reads the events of one iCalendar document (RFC 5545) that overlap a
// window: repeating events are expanded (RRULE, RDATE, EXDATE), occurrences
// moved or cancelled by a RECURRENCE-ID override take the override's place,
// times with a TZID are resolved through the system's zone database or,
// for a name it does not know, the document's VTIMEZONE, and floating times and all-day dates are read in
// `local`. Never throws: what cannot be read is told in `problem`, and the
// events that could be read are kept.
struct ICalendarReader {
    ICalendarReader() = delete;

    struct Result {
        std::vector<CalendarEventStore::Event> events;  // calendarTitle left unset
        std::optional<std::string> problem;
    };

    // One read keeps at most this many occurrences; what is cut is said in
    // `problem`.
    static constexpr int maximumOccurrences = 20'000;
    // Rules repeating more often than daily are walked at most this many
    // steps of their frequency in one read (a secondly rule takes one a
    // second), all together; the others at most ten times as many
    // occurrences.
    static constexpr std::int64_t maximumRuleSteps = 100'000;

    static Result read(std::string_view document, Instant from, Instant to, const Calendar& local);
};

}  // namespace orvel
