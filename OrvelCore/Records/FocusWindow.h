#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Support/DateInterval.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// A stretch of free time long enough to protect for focused work.
struct FocusWindow {
    DateInterval interval{};

    // The start in seconds since 1970 as the shortest decimal that reads back
    // to the same number, always with a fraction ("90.0", "90.5").
    std::string id() const;
    // Whole minutes, the fraction cut off.
    std::int64_t minutes() const;

    // The gaps in `span` between the timed (not all-day) events that last at
    // least `minimumMinutes`, in time order; overlapping events merge, and a
    // minimum of zero or less keeps every gap.
    static std::vector<FocusWindow> windows(const std::vector<CalendarEvent>& events, const DateInterval& span,
                                            std::int64_t minimumMinutes);

    friend bool operator==(const FocusWindow&, const FocusWindow&) = default;
};

template <>
struct Codec<FocusWindow> {
    static Json encode(const FocusWindow& value);
    static FocusWindow decode(const Decoder& decoder);
};

}  // namespace orvel
