#pragma once

#include <memory>
#include <optional>
#include <string>

#include "OrvelCore/Support/Instant.h"

namespace orvel {

// Wall-clock parts of a point in time under a calendar.
struct DateParts {
    int year = 1970;
    int month = 1;    // 1-12
    int day = 1;      // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 5;  // 1 = Sunday ... 7 = Saturday
    friend bool operator==(const DateParts&, const DateParts&) = default;
};

enum class CalendarUnit { second, minute, hour, day, weekOfYear, month, year };

// The Gregorian calendar in one time zone and locale. A value: copies share
// nothing mutable and may be used from any thread.
class Calendar {
public:
    // Time zone by IANA id ("Europe/London"), locale by ICU id ("en_US").
    // An unknown time zone id is refused with std::invalid_argument.
    explicit Calendar(std::string timeZone = "UTC", std::string locale = "en_US");

    // The owner's current calendar: a process-wide setting (tests pin it).
    // By default the environment's time zone and locale.
    static Calendar current();
    static void setCurrent(const Calendar& calendar);

    const std::string& timeZone() const { return timeZone_; }
    const std::string& locale() const { return locale_; }
    // 1 = Sunday, 2 = Monday: the locale's first day of the week.
    int firstWeekday() const;

    DateParts parts(Instant t) const;
    // The point with the given wall-clock parts (weekday ignored); out-of-range
    // parts roll over as the calendar adds them.
    Instant date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) const;

    Instant startOfDay(Instant t) const;
    bool isSameDay(Instant a, Instant b) const;
    // Whole days from a to b by the wall clock (negative when b is earlier).
    int wholeDays(Instant from, Instant to) const;
    int difference(CalendarUnit unit, Instant from, Instant to) const;
    Instant adding(CalendarUnit unit, int amount, Instant t) const;
    Instant addingDays(int days, Instant t) const { return adding(CalendarUnit::day, days, t); }
    // Start of the week (by the locale's first weekday) and of the month.
    Instant startOfWeek(Instant t) const;
    Instant startOfMonth(Instant t) const;
    // Seconds east of UTC at that moment.
    int utcOffsetSeconds(Instant t) const;

    friend bool operator==(const Calendar& a, const Calendar& b) {
        return a.timeZone_ == b.timeZone_ && a.locale_ == b.locale_;
    }

private:
    std::string timeZone_;
    std::string locale_;
};

enum class DateStyle { none, shortStyle, medium, longStyle, full };

// Dates and times in the calendar's locale and time zone. ICU writes a
// narrow no-break space (U+202F) before AM/PM in en_US.
std::string formatDate(Instant t, DateStyle dateStyle, DateStyle timeStyle, const Calendar& calendar);
// The locale's short time ("9:41 AM").
std::string formatShortTime(Instant t, const Calendar& calendar);
// An ICU date pattern ("EEEE", "MMM d") in the calendar's locale and zone.
std::string formatPattern(Instant t, const std::string& pattern, const Calendar& calendar);
// A pattern built from a skeleton ("jmm", "MMMd") for the locale.
std::string formatSkeleton(Instant t, const std::string& skeleton, const Calendar& calendar);

}  // namespace orvel
