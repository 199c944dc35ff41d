#include "FuzzTarget.h"
#include "OrvelCore/Interruptions/CommittedTime.h"
#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Records/FocusWindow.h"
#include "RecordFuzzing.h"

namespace {

using namespace orvel;

// A stored event's length can be any finite number of seconds; the minutes
// worked out from it must stay defined.
const fuzzing::FuzzTarget calendarEvent("CalendarEventFuzzer", [](const std::uint8_t* data, std::size_t size) {
    auto event = fuzzing::roundTrip<CalendarEvent>(data, size);
    if (!event) return;
    (void)FocusWindow{event->interval}.minutes();
    (void)CommittedTime::minutes({event->interval, event->interval});
    const auto always = DateInterval::between(Instant::distantPast(), Instant::distantFuture());
    for (const auto& window : FocusWindow::windows({*event}, always, 0)) (void)window.minutes();
});

}  // namespace
