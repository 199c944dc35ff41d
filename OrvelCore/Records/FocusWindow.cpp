/*
 * Finds free time by one sweep over the timed events, sorted by start, with a cursor marking the
 * point up to which the span is accounted for. Each gap between the cursor and the next event
 * becomes a window if it is long enough.
 */
#include "OrvelCore/Records/FocusWindow.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "OrvelCore/Support/Json.h"
#include "OrvelCore/Support/Saturating.h"

namespace orvel {

std::string FocusWindow::id() const {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, interval.start.secondsSinceEpoch(),
                                   std::chars_format::fixed);
    std::string out(buffer, ec == std::errc() ? end : buffer);
    // Fixed format writes a whole number without a point, so 90 comes out as "90" and becomes
    // "90.0" here.
    if (out.find('.') == std::string::npos) out += ".0";
    return out;
}

std::int64_t FocusWindow::minutes() const { return saturatingMinutes<std::int64_t>(interval.duration); }

std::vector<FocusWindow> FocusWindow::windows(const std::vector<CalendarEvent>& events, const DateInterval& span,
                                              std::int64_t minimumMinutes) {
    std::vector<DateInterval> busy;
    for (const auto& event : events)
        if (!event.isAllDay && event.interval.intersects(span)) busy.push_back(event.interval);
    // The sweep compares each event only with the cursor, so starts must be in order.
    std::stable_sort(busy.begin(), busy.end(),
                     [](const DateInterval& a, const DateInterval& b) { return a.start < b.start; });

    const TimeInterval minimum = static_cast<TimeInterval>(minimumMinutes) * 60;
    const Instant spanEnd = span.end();
    std::vector<FocusWindow> out;
    auto addGap = [&](Instant from, Instant to) {
        if (to - from >= minimum) out.push_back(FocusWindow{DateInterval::between(from, to)});
    };

    Instant cursor = span.start;
    for (const auto& interval : busy) {
        if (interval.start > cursor) addGap(cursor, std::min(interval.start, spanEnd));
        // Keeping the later end handles nested events: after 10:00–12:00, an event at 10:30–11:00
        // leaves the cursor at 12:00.
        cursor = std::max(cursor, interval.end());
        if (cursor >= spanEnd) break;
    }
    // The stretch after the last event, or the whole span when nothing is busy.
    if (cursor < spanEnd) addGap(cursor, spanEnd);
    return out;
}

Json Codec<FocusWindow>::encode(const FocusWindow& v) {
    Json j = Json::object();
    j["interval"] = orvel::encode(v.interval);
    return j;
}

FocusWindow Codec<FocusWindow>::decode(const Decoder& d) { return FocusWindow{d.required<DateInterval>("interval")}; }

}  // namespace orvel
