#pragma once

#include <optional>
#include <string>

#include "OrvelCore/Support/Calendar.h"
#include "OrvelCore/Support/Instant.h"
#include "OrvelCore/Support/JsonFwd.h"

namespace orvel {

// A span of one day in whole minutes after midnight, start inclusive and
// end exclusive, with 0 <= start < end <= 1440 (an end of 1440 runs to
// midnight). Only the two constructors below make one.
class RuleWindow {
public:
    static std::optional<RuleWindow> make(int startMinute, int endMinute);
    // startHour * 60 to endHour * 60, under the same condition.
    static std::optional<RuleWindow> fromHours(int startHour, int endHour);

    int startMinute() const { return startMinute_; }
    int endMinute() const { return endMinute_; }

    // The date's hour * 60 + minute in the calendar lies in the span;
    // seconds are ignored.
    bool contains(Instant date, const Calendar& calendar) const;
    // "8:00 AM to 6:00 PM" in the current locale.
    std::string clockDescription() const;

    // A minute of the day as the current locale's short clock time.
    static std::string clockTime(int minute);

    friend bool operator==(const RuleWindow&, const RuleWindow&) = default;

private:
    RuleWindow(int start, int end) : startMinute_(start), endMinute_(end) {}
    int startMinute_;
    int endMinute_;
};

// {"startMinute": n, "endMinute": n}; a window that is not a span of one
// day fails to read (data corrupted), and nothing is repaired.
template <>
struct Codec<RuleWindow> {
    static Json encode(const RuleWindow& value);
    static RuleWindow decode(const Decoder& decoder);
};

}  // namespace orvel
