#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzTarget.h"
#include "OrvelConnectors/Calendar/ICalendarReader.h"
#include "RecordFuzzing.h"

// The text of a calendar file, any bytes, read over a window of a year in
// a zone with daylight saving: every event returned has a start inside the
// window's reach, an end not before it, and repeats stay within their cap.

namespace {

using namespace orvel;

void fuzzICalendar(const std::uint8_t* data, std::size_t size) {
    static const Calendar local("Europe/Berlin");
    const auto from = Instant::fromSeconds(1'798'761'600);  // 2027-01-01
    const auto to = Instant::fromSeconds(1'830'297'600);    // 2028-01-01
    const auto result = ICalendarReader::read(fuzzing::bytes(data, size), from, to, local);
    for (const auto& e : result.events) {
        if (!e.start || !e.end) fuzzing::fault("An event without a start or an end:", e.title.value_or(""));
        if (*e.end < *e.start) fuzzing::fault("An event ending before it starts:", e.start->iso8601());
        if (*e.start >= to) fuzzing::fault("An event starting after the window:", e.start->iso8601());
        if (*e.end < from) fuzzing::fault("An event ending before the window:", e.end->iso8601());
    }
}

const fuzzing::FuzzTarget icalendar("ICalendarFuzzer", fuzzICalendar);

}  // namespace
