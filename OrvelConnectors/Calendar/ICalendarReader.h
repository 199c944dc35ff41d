#pragma once

#include <cstdint>
#include <functional>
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
// events that could be read are kept. The occurrences of one event share
// its texts. Thread-safe: reads run side by side, except for libical's
// parsing and its time zones, which one read at a time uses; the walks
// through repeating rules, the long part, run outside that.
struct ICalendarReader {
    ICalendarReader() = delete;

    struct Result {
        std::vector<CalendarEventStore::Event> events;  // calendarTitle left unset
        std::optional<std::string> problem;
        // The problem is about a part of the document; the rest was read.
        bool readInPart = false;
    };

    // One read keeps at most this many occurrences; what is cut is said in
    // `problem`.
    static constexpr int maximumOccurrences = 20'000;
    // Rules repeating more often than daily are walked at most this many
    // steps of their frequency in one read (a secondly rule takes one a
    // second), all together; the others at most ten times as many
    // occurrences.
    static constexpr std::int64_t maximumRuleSteps = 100'000;
    // The other rules are walked at most this many days each (libical looks
    // at every day between two occurrences, and walks a rule that never
    // occurs to its end), and all together this many in one read.
    static constexpr std::int64_t maximumRuleDays = 100'000;
    static constexpr std::int64_t maximumReadDays = 1'000'000;

    // `keepGoing`, when given, is asked now and then while rules are walked
    // (never while libical is held); once it answers false the read stops
    // following rules, keeps what it has and says so.
    static Result read(std::string_view document, Instant from, Instant to, const Calendar& local,
                       const std::function<bool()>& keepGoing = {});
};

}  // namespace orvel
