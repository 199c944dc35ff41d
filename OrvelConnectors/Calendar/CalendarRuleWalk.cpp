/*
 * Walks a repeating rule by index. of() turns the rule and its start into a kind and a step,
 * candidate() works out the wall-clock time of step k directly from the start, and next() gives
 * out the candidates that exist. skipTo() moves the shared index_ forward and returns how many
 * occurrences it passed, which a caller keeping COUNT needs. Candidates never go back in time as
 * the index grows, so the first one past a limit ends the walk. A time is a day number and a
 * second of the day, so comparing the two in that order compares times.
 */
#include "OrvelConnectors/Calendar/CalendarRuleWalk.h"

#include <libical/ical.h>

#include <algorithm>
#include <bit>
#include <tuple>

namespace orvel {

namespace {

// A proleptic Gregorian date from days since 1970-01-01 (the way back
// from CalendarRuleWalk::daysFromCivil).
struct WalkCivil {
    int year;
    int month, day;
};

// Counts in 400-year eras of 146,097 days, with years starting on 1 March so that a leap day falls
// last. Day 0 becomes 719468: era 4, day 135080 of it, year 369 of the era, day 306 of that year,
// which is 1 January; January and February then add one to the year, giving 1970.
WalkCivil walkCivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2)), static_cast<int>(m),
            static_cast<int>(d)};
}

bool walkIsLeap(std::int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// m must be 1 to 12, as it indexes the table unchecked. February 2000 has 29 days, February 2100
// has 28.
int walkDaysInMonth(std::int64_t y, int m) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && walkIsLeap(y) ? 29 : days[m - 1];
}

// 0 for Sunday ... 6 for Saturday; 1970-01-01 was a Thursday.
int walkWeekday(std::int64_t day) { return static_cast<int>(((day % 7) + 7 + 4) % 7); }

// Rounds down where plain division rounds towards zero: -1 by 7 gives -1, not 0. Times and months
// before a boundary thus land in the earlier day or year.
std::int64_t walkFloorDivide(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

std::int64_t walkCeilDivide(std::int64_t a, std::int64_t b) { return -walkFloorDivide(-a, b); }

// libical follows no rule past the end of this year; nor does the walk, so
// that both give the same.
constexpr int walkLastYear = 2582;
// Before it, libical's calendar is Julian.
constexpr int walkFirstYear = 1583;

// The first day the walk no longer gives. candidate() also returns it as a marker for years beyond
// the last, so one comparison stops both loops.
const std::int64_t walkEndDay = CalendarRuleWalk::daysFromCivil(walkLastYear + 1, 1, 1);

}  // namespace

// January and February count as months 10 and 11 of the year before, hence the step back in y. For
// later months the unsigned sum with -3 wraps round to 0 to 9. A day past the month's end is not
// refused but runs on: 31 April gives the number of 1 May.
std::int64_t CalendarRuleWalk::daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

std::optional<CalendarRuleWalk> CalendarRuleWalk::of(const icalrecurrencetype& rule, const icaltimetype& start) {
    if (rule.rscale && *rule.rscale) return std::nullopt;
    // A step below one would never move the walk forward.
    if (rule.interval < 1) return std::nullopt;
    // An unused BY list has the end marker in its first place, so anything else there means the
    // part is set. by_day is left out here because weekly rules may have it.
    for (const short* parts : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_month_day, rule.by_year_day,
                               rule.by_week_no, rule.by_month, rule.by_set_pos})
        if (parts[0] != ICAL_RECURRENCE_ARRAY_MAX) return std::nullopt;
    // The month is checked before walkDaysInMonth() uses it as an index.
    if (start.year < walkFirstYear || start.year > walkLastYear || start.month < 1 || start.month > 12 || start.day < 1 ||
        start.day > walkDaysInMonth(start.year, start.month))
        return std::nullopt;
    // Second 60 is refused as well: 23:59:60 would be second 86,400, which belongs to the next
    // day.
    if (!start.is_date && (start.hour < 0 || start.hour > 23 || start.minute < 0 || start.minute > 59 ||
                           start.second < 0 || start.second > 59))
        return std::nullopt;

    CalendarRuleWalk walk;
    walk.isDate_ = start.is_date != 0;
    walk.start_.day = CalendarRuleWalk::daysFromCivil(start.year, static_cast<unsigned>(start.month), static_cast<unsigned>(start.day));
    walk.start_.second = walk.isDate_ ? 0 : start.hour * 3'600 + start.minute * 60 + start.second;
    walk.startYear_ = start.year;
    walk.startMonth_ = start.month;
    walk.startDay_ = start.day;

    const bool byDay = rule.by_day[0] != ICAL_RECURRENCE_ARRAY_MAX;
    if (byDay) {
        if (rule.freq != ICAL_WEEKLY_RECURRENCE) return std::nullopt;
        for (int i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
            if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return std::nullopt;
            // libical numbers Sunday as 1, the mask uses bit 0 for it: Monday, Wednesday and
            // Friday give bits 1, 3 and 5, a mask of 42.
            const int weekday = static_cast<int>(icalrecurrencetype_day_day_of_week(rule.by_day[i])) - 1;
            if (weekday < 0 || weekday > 6) return std::nullopt;
            const auto bit = static_cast<std::uint8_t>(1u << weekday);
            if (walk.weekdays_ & bit) return std::nullopt;  // libical gives such a day twice
            walk.weekdays_ |= bit;
        }
        // With the mask cleared, the rule falls through to the weekly case below: a Tuesday start
        // with BYDAY=TU and INTERVAL=2 becomes a fixed step of 14 days.
        if (walk.weekdays_ == 1u << walkWeekday(walk.start_.day)) {
            // Only the start's own weekday: a step of whole weeks.
            walk.weekdays_ = 0;
        } else {
            // Every few weeks on several days: libical's weeks do not
            // always begin where WKST says; leave those to it.
            if (rule.interval != 1) return std::nullopt;
            walk.kind_ = Kind::weekdays;
            walk.step_ = 1;
            walk.firstWeek_ = walk.start_.day - walkWeekday(walk.start_.day);  // weeks from Sunday
            return walk;
        }
    }

    const std::int64_t interval = rule.interval;
    switch (rule.freq) {
        case ICAL_SECONDLY_RECURRENCE: walk.step_ = interval; break;
        case ICAL_MINUTELY_RECURRENCE: walk.step_ = 60 * interval; break;
        case ICAL_HOURLY_RECURRENCE: walk.step_ = 3'600 * interval; break;
        case ICAL_DAILY_RECURRENCE: walk.step_ = 86'400 * interval; break;
        case ICAL_WEEKLY_RECURRENCE: walk.step_ = 7 * 86'400 * interval; break;
        case ICAL_MONTHLY_RECURRENCE:
            walk.kind_ = Kind::months;
            walk.step_ = interval;
            break;
        case ICAL_YEARLY_RECURRENCE:
            walk.kind_ = Kind::years;
            walk.step_ = interval;
            break;
        default: return std::nullopt;
    }
    // A date repeated by the hour or more often: libical gives the date
    // again and again; leave that to it.
    if (walk.isDate_ && walk.kind_ == Kind::fixedSeconds && walk.step_ % 86'400 != 0) return std::nullopt;
    return walk;
}

// Month and day are clamped so that daysFromCivil() gets values in its range. A date without a
// time stands for its first second, so a timed occurrence later on that day lies past the limit.
void CalendarRuleWalk::stopAfter(const icaltimetype& until) {
    Wall w;
    w.day = CalendarRuleWalk::daysFromCivil(until.year, static_cast<unsigned>(std::clamp(until.month, 1, 12)),
                              static_cast<unsigned>(std::clamp(until.day, 1, 31)));
    w.second = until.is_date ? 0 : until.hour * 3'600 + until.minute * 60 + until.second;
    until_ = w;
}

// Fills `out` even for a day that is no occurrence, because the callers compare its date with
// their limits. Days of the first week before the start are turned down: for a Wednesday start,
// indexes 0 to 2.
bool CalendarRuleWalk::weekdayCandidate(std::int64_t k, Wall& out) const {
    out.day = firstWeek_ + (k / 7) * 7 * step_ + k % 7;
    out.second = start_.second;
    return (weekdays_ >> walkWeekday(out.day) & 1) && out.day >= start_.day;
}

bool CalendarRuleWalk::candidate(std::int64_t k, Wall& out) const {
    out.second = start_.second;
    switch (kind_) {
        case Kind::fixedSeconds: {
            // Seconds past midnight carry into the day: 23:30 is second 84,600, one hour on is
            // 88,200, so the result is the next day at second 1,800, or 00:30.
            const std::int64_t at = start_.second + k * step_;
            out.day = start_.day + walkFloorDivide(at, 86'400);
            out.second = static_cast<int>(at - walkFloorDivide(at, 86'400) * 86'400);
            return true;
        }
        case Kind::weekdays: return weekdayCandidate(k, out);
        case Kind::months: {
            // Months are counted from 0 so that division yields the year: a November start with
            // step 3 gives 10 + 3 = 13, which is February of the next year.
            const std::int64_t month = (startMonth_ - 1) + k * step_;
            const std::int64_t year = startYear_ + walkFloorDivide(month, 12);
            const int m = static_cast<int>(month - walkFloorDivide(month, 12) * 12) + 1;
            // Returns true with the end marker, so the callers stop here instead of taking the
            // step for a missing date.
            if (year > walkLastYear) {
                out.day = walkEndDay;
                return true;
            }
            out.day = CalendarRuleWalk::daysFromCivil(year, static_cast<unsigned>(m), static_cast<unsigned>(startDay_));
            return startDay_ <= walkDaysInMonth(year, m);
        }
        case Kind::years: {
            const std::int64_t year = startYear_ + k * step_;
            if (year > walkLastYear) {
                out.day = walkEndDay;
                return true;
            }
            out.day = CalendarRuleWalk::daysFromCivil(year, static_cast<unsigned>(startMonth_), static_cast<unsigned>(startDay_));
            return startDay_ <= walkDaysInMonth(year, startMonth_);
        }
    }
    return false;
}

// Never moves backwards, and leaves index_ on the occurrence found so that next() returns that
// one. The limit from stopAfter() is not applied here but in next().
std::int64_t CalendarRuleWalk::skipTo(const icaltimetype& from) {
    if (ended_) return 0;
    Wall target;
    target.day = CalendarRuleWalk::daysFromCivil(from.year, static_cast<unsigned>(std::clamp(from.month, 1, 12)),
                                   static_cast<unsigned>(std::clamp(from.day, 1, 31)));
    target.second = from.is_date ? 0 : from.hour * 3'600 + from.minute * 60 + from.second;
    auto before = [](const Wall& a, const Wall& b) { return std::tie(a.day, a.second) < std::tie(b.day, b.second); };
    if (!before(start_, target)) return 0;

    // A first index no later than the one sought, and the occurrences
    // before it, by arithmetic.
    std::int64_t k = index_, passed = 0;
    switch (kind_) {
        case Kind::fixedSeconds: {
            const std::int64_t seconds = (target.day - start_.day) * 86'400 + (target.second - start_.second);
            // Exact, so the loop at the end has nothing to pass: a daily 09:00 start and a target
            // at midnight ten days later are 831,600 seconds apart, 9.625 steps, rounded up to 10.
            k = walkCeilDivide(seconds, step_);
            break;
        }
        // Goes to the first day of the target's week: a target 18 days after firstWeek_ lies in
        // week 2, so the index is 14 and the final loop tests the days from there.
        case Kind::weekdays: k = walkFloorDivide(target.day - firstWeek_, 7 * step_) * 7; break;
        case Kind::months: {
            const WalkCivil c = walkCivilFromDays(target.day);
            const std::int64_t months =
                (static_cast<std::int64_t>(c.year) * 12 + c.month - 1) - (static_cast<std::int64_t>(startYear_) * 12 + startMonth_ - 1);
            // Rounding up is right because step k - 1 then falls in an earlier month than the
            // target. Step k may still be too early within the month: from 15 January to a target
            // of 20 March, k is 2, and the final loop passes 15 March.
            k = walkCeilDivide(months, step_);
            break;
        }
        case Kind::years: k = walkCeilDivide(walkCivilFromDays(target.day).year - startYear_, step_); break;
    }
    if (k > index_) {
        // Every month has days 1 to 28, so each index is one occurrence. A later day is missing
        // from some months, so the last branch tests each candidate.
        if (kind_ == Kind::fixedSeconds || ((kind_ == Kind::months || kind_ == Kind::years) && startDay_ <= 28)) {
            passed = k - index_;
        } else if (kind_ == Kind::weekdays) {
            // Whole weeks hold as many occurrences each, but for the
            // start's own, which begins at the start.
            auto countBefore = [&](std::int64_t index) {
                std::int64_t n = 0;
                Wall w;
                const std::int64_t weeks = index / 7;
                // For Monday, Wednesday and Friday from a Wednesday start, the first week holds 2
                // and each later one 3, so index 21 gives 2 + 2 * 3 = 8.
                if (weeks > 0) {
                    for (int d = 0; d < 7; ++d) n += weekdayCandidate(d, w);
                    n += (weeks - 1) * std::popcount(weekdays_);
                }
                for (std::int64_t d = weeks * 7; d < index; ++d) n += weekdayCandidate(d, w);
                return n;
            };
            passed = countBefore(k) - countBefore(index_);
        } else {
            Wall w;
            for (std::int64_t i = index_; i < k; ++i) passed += candidate(i, w);
        }
        index_ = k;
    }
    // The last few, one by one.
    for (Wall w;; ++index_) {
        const bool exists = candidate(index_, w);
        if (w.day >= walkEndDay) break;
        if (exists && !before(w, target)) break;
        passed += exists;
    }
    return passed;
}

// Once ended_ is set it stays set, so further calls keep returning the null time.
icaltimetype CalendarRuleWalk::next() {
    while (!ended_) {
        Wall w;
        const bool exists = candidate(index_++, w);
        // Tested before `exists`, since a missing date past the limit also proves that the later
        // ones are past it. It also ends a search in which no further date exists.
        if (w.day >= walkEndDay || (until_ && std::tie(w.day, w.second) > std::tie(until_->day, until_->second))) {
            ended_ = true;
            break;
        }
        if (!exists) continue;
        const WalkCivil c = walkCivilFromDays(w.day);
        icaltimetype t = icaltime_null_time();
        t.year = c.year;
        t.month = c.month;
        t.day = c.day;
        t.is_date = isDate_;
        if (!isDate_) {
            t.hour = w.second / 3'600;
            t.minute = w.second / 60 % 60;
            t.second = w.second % 60;
        }
        return t;
    }
    return icaltime_null_time();
}

}  // namespace orvel
