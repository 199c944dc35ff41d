#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Support/SharedText.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Provenance.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// One event of the owner's calendars as Orvel keeps it.
struct CalendarEvent {
    CalendarEventID id{};
    std::string title{};
    DateInterval interval{};
    bool isAllDay = false;
    // Shared by the occurrences of a repeating event (copies share them).
    SharedText location{};  // as entered: may hold a meeting link or several lines
    SharedText notes{};
    std::vector<std::string> participants{};  // as the calendar names them, in its order
    std::string calendarName{};
    Office office{};
    Sensitivity sensitivity = Sensitivity::general;
    Provenance provenance{};

    // The start falls on the calendar day of `now` (the end is not looked at).
    bool isToday(Instant now, const Calendar& calendar = Calendar::current()) const;
    // Starts strictly after `now`.
    bool isUpcoming(Instant now) const { return interval.start > now; }
    // Start <= t <= end.
    bool isInProgress(Instant t) const { return interval.contains(t); }

    // The conferencing service's name for a location that carries a meeting
    // link, else the first line when it is short and not a link; absent
    // otherwise.
    std::optional<std::string> readableLocation() const;
    // PersonName::readable of each participant, empty results dropped.
    std::vector<std::string> readableParticipants() const;

    // The service named by the first fragment of a fixed table found in
    // `text` (case-insensitive, current locale): "Zoom", "Google Meet", ...
    static std::optional<std::string> conferencingService(std::string_view text);

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

template <>
struct Codec<CalendarEvent> {
    static Json encode(const CalendarEvent& value);
    static CalendarEvent decode(const Decoder& decoder);
};

}  // namespace orvel
