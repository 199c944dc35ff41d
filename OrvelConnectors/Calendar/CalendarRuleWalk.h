#pragma once

#include <cstdint>
#include <optional>

struct icalrecurrencetype;
struct icaltimetype;

namespace orvel {

// The occurrences of a repeating rule of fixed steps, worked out by
// arithmetic on wall-clock times: a frequency with its INTERVAL and no BY
// parts, or a weekly rule whose only BY part is a list of weekdays (every
// week, or every few weeks on the start's own weekday). It
// gives the wall-clock times libical's iterator gives for such a rule from
// the same start, in the same order, without the calendar work libical does
// at every step. Like the iterator as the reader uses it, it knows no zone:
// each occurrence keeps its start's wall-clock time, and the reader reads
// that time in the start's zone, so a change of clocks moves no occurrence
// off its hour. COUNT is the caller's to count.
class CalendarRuleWalk {
public:
    // None for a rule it does not follow (other BY parts, a weekday listed
    // twice, several weekdays every few weeks, another calendar scale, a
    // date repeated more often than daily, a start before 1583 or after
    // 2582, or one that is no real time): libical's iterator walks those.
    static std::optional<CalendarRuleWalk> of(const icalrecurrencetype& rule, const icaltimetype& start);

    // No occurrence after this wall-clock time is given (one at it is).
    void stopAfter(const icaltimetype& until);

    // Moves to the first occurrence at or after `from` (compared as written)
    // and says how many occurrences it passed.
    std::int64_t skipTo(const icaltimetype& from);

    // The next occurrence; a null time once there are no more.
    icaltimetype next();

    // Days from 1970-01-01 to a proleptic Gregorian date.
    static std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);

private:
    enum class Kind { fixedSeconds, weekdays, months, years };
    struct Wall {
        std::int64_t day = 0;  // since 1970-01-01
        int second = 0;        // of the day
    };

    CalendarRuleWalk() = default;

    // The k-th candidate of a rule of months or years, and whether that
    // date exists (the 31st in April does not, nor 29 February in 2027).
    bool candidate(std::int64_t k, Wall& out) const;
    // The k-th occurrence of a weekly rule with weekdays: of week k / 7,
    // the (k % 7)-th day counted from the week's first day.
    bool weekdayCandidate(std::int64_t k, Wall& out) const;

    Kind kind_ = Kind::fixedSeconds;
    bool isDate_ = false;
    Wall start_;
    std::int64_t step_ = 0;  // seconds, months or years; 1 for weekdays
    int startYear_ = 0, startMonth_ = 0, startDay_ = 0;
    std::uint8_t weekdays_ = 0;  // bit 0 Sunday ... bit 6 Saturday
    std::int64_t firstWeek_ = 0;  // first day of the start's week
    std::optional<Wall> until_;
    std::int64_t index_ = 0;  // the next candidate to look at
    bool ended_ = false;
};

}  // namespace orvel
