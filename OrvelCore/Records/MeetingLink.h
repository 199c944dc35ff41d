#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/TypedID.h"

namespace orvel {

// Ties a note to the meeting it was taken in; keeps enough of the event to
// show and find it after the calendar has changed.
struct MeetingLink {
    CalendarEventID eventID{};
    std::string title{};  // the event's title when the link was made
    Instant startsAt{};
    Office office{};

    const CalendarEventID& id() const { return eventID; }

    // A link to the event; an empty title becomes "Untitled meeting".
    static MeetingLink to(const CalendarEvent& event);

    // "<title> · <start in the given styles>".
    std::string label(DateStyle dateStyle, DateStyle timeStyle, const Calendar& calendar = Calendar::current()) const;

    // Today's timed meetings a new note may attach to: those begun (latest
    // start first), then those ahead (earliest first), at most `limit`.
    static std::vector<MeetingLink> candidates(const std::vector<CalendarEvent>& events, Instant now,
                                               const Calendar& calendar, std::int64_t limit);

    friend bool operator==(const MeetingLink&, const MeetingLink&) = default;
};

template <>
struct Codec<MeetingLink> {
    static Json encode(const MeetingLink& value);
    static MeetingLink decode(const Decoder& decoder);
};

}  // namespace orvel
