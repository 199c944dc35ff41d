/*
 * Turns calendar events into links a note can keep, picks which events to offer, and maps links to
 * and from JSON. candidates() filters and orders pointers into the caller's events and passes only
 * the chosen ones through to(), so the title fallback applies there too.
 */
#include "OrvelCore/Records/MeetingLink.h"

#include <algorithm>

#include "OrvelCore/Support/Json.h"

namespace orvel {

MeetingLink MeetingLink::to(const CalendarEvent& event) {
    return MeetingLink{.eventID = event.id,
                       .title = event.title.empty() ? "Untitled meeting" : event.title,
                       .startsAt = event.interval.start,
                       .office = event.office};
}

std::string MeetingLink::label(DateStyle dateStyle, DateStyle timeStyle, const Calendar& calendar) const {
    return title + " \u00B7 " + formatDate(startsAt, dateStyle, timeStyle, calendar);
}

std::vector<MeetingLink> MeetingLink::candidates(const std::vector<CalendarEvent>& events, Instant now,
                                                 const Calendar& calendar, std::int64_t limit) {
    std::vector<const CalendarEvent*> begun, ahead;
    for (const auto& event : events) {
        // Only the start is tested: a meeting that began yesterday and runs past midnight is left
        // out, while one that already ended today stays in. A start equal to `now` counts as
        // begun.
        if (event.isAllDay || !calendar.isSameDay(event.interval.start, now)) continue;
        (event.interval.start <= now ? begun : ahead).push_back(&event);
    }
    std::stable_sort(begun.begin(), begun.end(),
                     [](const CalendarEvent* a, const CalendarEvent* b) { return a->interval.start > b->interval.start; });
    std::stable_sort(ahead.begin(), ahead.end(),
                     [](const CalendarEvent* a, const CalendarEvent* b) { return a->interval.start < b->interval.start; });

    // Clamped before the cast, because a negative limit would become a huge unsigned count; -1
    // gives 0 and an empty result.
    const auto wanted = static_cast<std::size_t>(std::max<std::int64_t>(limit, 0));
    std::vector<MeetingLink> out;
    // At 10:00, with starts at 9:00, 9:30, 11:00 and 14:00 and a limit of 3, the result is 9:30,
    // 9:00, 11:00.
    for (const auto* list : {&begun, &ahead})
        for (const auto* event : *list) {
            if (out.size() >= wanted) return out;
            out.push_back(to(*event));
        }
    return out;
}

Json Codec<MeetingLink>::encode(const MeetingLink& v) {
    Json j = Json::object();
    j["eventID"] = orvel::encode(v.eventID);
    j["title"] = v.title;
    j["startsAt"] = orvel::encode(v.startsAt);
    j["office"] = orvel::encode(v.office);
    return j;
}

MeetingLink Codec<MeetingLink>::decode(const Decoder& d) {
    return MeetingLink{.eventID = d.required<CalendarEventID>("eventID"),
                       .title = d.required<std::string>("title"),
                       .startsAt = d.required<Instant>("startsAt"),
                       .office = d.required<Office>("office")};
}

}  // namespace orvel
