#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvelConnectors/Support/ChangeObservation.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/SharedText.h"

namespace orvel {

// The desktop's calendars as the calendar source needs them: the access
// state, an access request, the calendars' titles and the events (each
// occurrence of a repeating event on its own) overlapping a window. Any
// field of an event may be missing; the occurrences of one repeating event
// share their texts. Implementations are thread-safe.
class CalendarEventStore {
public:
    enum class Authorization { notDetermined, restricted, denied, fullAccess, writeOnly, unknown };
    enum class AccessAnswer { granted, refused, failed };

    struct Attendee {
        SharedText displayName{};
    };

    struct Event {
        std::optional<Instant> start{};
        std::optional<Instant> end{};
        std::optional<std::string> calendarTitle{};  // none: the event has no calendar
        SharedText title{};
        bool isAllDay = false;
        SharedText location{};
        SharedText notes{};
        SharedList<Attendee> attendees{};
        SharedText identifier{};
    };

    // Something that could not be read: a file and why.
    struct Problem {
        std::string item;
        std::string reason;
        bool readInPart = false;  // the rest of the file was read
        // A folder the owner chose that could not be listed; `reason` in
        // the owner's words.
        bool chosenFolder = false;
        friend bool operator==(const Problem&, const Problem&) = default;
    };

    struct Fetch {
        std::vector<Event> events{};
        std::vector<Problem> problems{};  // what was skipped; the rest was read
        // Some chosen folder was listed: without it, a chosen folder's
        // problem means nothing at all was read.
        bool someFolderListed = false;
    };

    virtual ~CalendarEventStore() = default;

    virtual Authorization authorization() const = 0;
    virtual AccessAnswer requestFullAccess() = 0;
    // The titles of every calendar, in the store's order.
    virtual std::vector<std::string> calendarTitles() const = 0;
    // Events overlapping [from, to) in the named calendars.
    virtual Fetch events(Instant from, Instant to, const std::vector<std::string>& calendarTitles) const = 0;
    // Calls `onChange` (on a thread of the store's) after the calendars
    // change, until the returned observation goes.
    virtual std::unique_ptr<ChangeObservation> observeChanges(std::function<void()> onChange) = 0;
};

}  // namespace orvel
