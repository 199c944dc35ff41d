#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "OrvelCore/Support/Errors.h"
#include "OrvelUI/Reviews/CalendarReading.h"

namespace orvel::testing {

// A calendar for the review builders: answers with the events it holds (or
// throws), and remembers every window it was asked for. Header-only, for
// the screen tests.
class FakeCalendarReading final : public CalendarReading {
public:
    CapabilityAvailability available = CapabilityAvailability::available();
    std::vector<CalendarEvent> held;
    std::optional<std::string> failure;  // events() throws this
    SourceHealth reported{.sourceName = "Calendar", .freshness = Freshness::live()};

    CapabilityAvailability availability() override { return available; }
    std::vector<CalendarEvent> events(Instant from, Instant to, Instant) override {
        {
            std::lock_guard lock(mutex_);
            asked.push_back({from, to});
        }
        if (failure) throw OrvelError(*failure);
        return held;
    }
    SourceHealth health() override { return reported; }

    std::vector<std::pair<Instant, Instant>> asked;

private:
    std::mutex mutex_;
};

inline CalendarEvent sampleEvent(const std::string& title, Instant start, TimeInterval seconds,
                                 Office office = Office::chiefOfStaff()) {
    CalendarEvent e;
    e.id = CalendarEventID("event-" + title);
    e.title = title;
    e.interval = DateInterval(start, seconds);
    e.office = office;
    return e;
}

}  // namespace orvel::testing
