#pragma once

#include <functional>
#include <string>

#include "OrvelCore/Support/JsonFwd.h"
#include "OrvelCore/Vocabulary/Office.h"
#include "OrvelCore/Vocabulary/Sensitivity.h"

namespace orvel {

// The office and sensitivity of every event of one calendar, as the owner
// stated them, or the unclassified default.
struct CalendarClassification {
    std::string calendarName{};  // the calendar's title: its identity here
    Office office{};
    Sensitivity sensitivity = Sensitivity::restricted;
    bool isDefault = true;  // still the unclassified default

    // The chief of staff's office, restricted, still the default.
    static CalendarClassification unclassified(const std::string& calendarName);

    friend bool operator==(const CalendarClassification&, const CalendarClassification&) = default;
};

template <>
struct Codec<CalendarClassification> {
    static Json encode(const CalendarClassification& value);
    static CalendarClassification decode(const Decoder& decoder);
};

}  // namespace orvel

template <>
struct std::hash<orvel::CalendarClassification> {
    std::size_t operator()(const orvel::CalendarClassification& value) const noexcept;
};
