/*
 * Does date arithmetic and formatting in a calendar's own time zone and locale, on top of ICU. The
 * arithmetic methods build a fresh ICU calendar for each call, so they share no ICU state;
 * instants go in as milliseconds and come back as microseconds. Formatting by skeleton first finds
 * the locale's pattern and then formats with that pattern. The process-wide current calendar and
 * the pattern cache each have a lock, while pattern formatters are kept per thread.
 */
#include "OrvelCore/Support/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "OrvelCore/Support/Text.h"

namespace orvel {

namespace {

std::mutex currentMutex;

// Hands out a reference to shared state, so `currentMutex` must be held for as long as the
// reference is used.
std::optional<Calendar>& currentStorage() {
    static std::optional<Calendar> value;
    return value;
}

// ICU reports a host zone it cannot identify as "Etc/Unknown"; that and an empty id both become
// UTC.
std::string environmentTimeZone() {
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    if (tz) tz->getID(id);
    std::string out;
    id.toUTF8String(out);
    if (out.empty() || out == "Etc/Unknown") return "UTC";
    return out;
}

// ICU counts in milliseconds as a double, so microseconds survive as a fraction: 1,500 µs becomes
// 1.5.
UDate toUDate(Instant t) { return static_cast<UDate>(t.microseconds()) / 1000.0; }

// Rounds instead of truncating, because a product that lands just below a whole microsecond would
// otherwise lose one.
Instant fromUDate(UDate d) {
    return Instant::fromMicroseconds(static_cast<std::int64_t>(std::llround(d * 1000.0)));
}

// The ICU calendar adopts `zone` and deletes it, so it must not be freed here. The locale decides
// the week rules, such as its first day.
std::unique_ptr<icu::Calendar> makeCalendar(const std::string& tz, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(tz));
    auto cal = std::make_unique<icu::GregorianCalendar>(zone, icu::Locale(locale.c_str()), status);
    if (U_FAILURE(status)) throw std::runtime_error("The calendar services could not be started.");
    // Proleptic Gregorian throughout, as the stored dates are.
    cal->setGregorianChange(-8.64e15, status);
    return cal;
}

UCalendarDateFields field(CalendarUnit unit) {
    switch (unit) {
        case CalendarUnit::second: return UCAL_SECOND;
        case CalendarUnit::minute: return UCAL_MINUTE;
        case CalendarUnit::hour: return UCAL_HOUR_OF_DAY;
        case CalendarUnit::day: return UCAL_DATE;
        case CalendarUnit::weekOfYear: return UCAL_WEEK_OF_YEAR;
        case CalendarUnit::month: return UCAL_MONTH;
        case CalendarUnit::year: return UCAL_YEAR;
    }
    return UCAL_DATE;
}

// Takes ownership of `f`, and the formatter in turn adopts the zone. Without that zone it would
// format in the process's default one.
std::string formatWith(icu::DateFormat* f, Instant t, const Calendar& c) {
    if (!f) throw std::runtime_error("The date formatting services could not be started.");
    std::unique_ptr<icu::DateFormat> owned(f);
    owned->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(c.timeZone())));
    icu::UnicodeString out;
    owned->format(toUDate(t), out);
    std::string s;
    out.toUTF8String(s);
    return s;
}

icu::DateFormat::EStyle icuStyle(DateStyle s) {
    switch (s) {
        case DateStyle::none: return icu::DateFormat::kNone;
        case DateStyle::shortStyle: return icu::DateFormat::kShort;
        case DateStyle::medium: return icu::DateFormat::kMedium;
        case DateStyle::longStyle: return icu::DateFormat::kLong;
        case DateStyle::full: return icu::DateFormat::kFull;
    }
    return icu::DateFormat::kNone;
}

}  // namespace

// For an id it does not know, ICU returns a zone named "Etc/Unknown" instead of null, so the id is
// compared with that name. Asking for "Etc/Unknown" itself is allowed. The locale is not checked.
Calendar::Calendar(std::string timeZone, std::string locale) : timeZone_(std::move(timeZone)), locale_(std::move(locale)) {
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_)));
    icu::UnicodeString id;
    tz->getID(id);
    if (id == icu::UnicodeString(UCAL_UNKNOWN_ZONE_ID) && timeZone_ != "Etc/Unknown")
        throw std::invalid_argument("Unknown time zone: " + timeZone_);
}

// The host's zone and locale are read only while nothing is stored, so a later change of the
// host's zone shows only after `setCurrent`. The caller gets a copy, which later changes leave
// alone.
Calendar Calendar::current() {
    std::lock_guard lock(currentMutex);
    auto& c = currentStorage();
    if (!c) c = Calendar(environmentTimeZone(), text::currentLocale());
    return *c;
}

void Calendar::setCurrent(const Calendar& calendar) {
    std::lock_guard lock(currentMutex);
    currentStorage() = calendar;
}

// Uses ICU's numbering, 1 for Sunday to 7 for Saturday, the same as `parts().weekday`;
// `startOfWeek` subtracts one from the other.
int Calendar::firstWeekday() const {
    auto cal = makeCalendar(timeZone_, locale_);
    return static_cast<int>(cal->getFirstDayOfWeek());
}

DateParts Calendar::parts(Instant t) const {
    auto cal = makeCalendar(timeZone_, locale_);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(t), status);
    DateParts p;
    // The extended year needs no era: 1 BC is 0 and 2 BC is -1. `date` sets the same field, so
    // years make the round trip.
    p.year = cal->get(UCAL_EXTENDED_YEAR, status);
    // ICU counts months from 0, hence the 1 added here and taken off again in `date`.
    p.month = cal->get(UCAL_MONTH, status) + 1;
    p.day = cal->get(UCAL_DATE, status);
    p.hour = cal->get(UCAL_HOUR_OF_DAY, status);
    p.minute = cal->get(UCAL_MINUTE, status);
    p.second = cal->get(UCAL_SECOND, status);
    p.weekday = cal->get(UCAL_DAY_OF_WEEK, status);
    return p;
}

Instant Calendar::date(int year, int month, int day, int hour, int minute, int second) const {
    auto cal = makeCalendar(timeZone_, locale_);
    UErrorCode status = U_ZERO_ERROR;
    // A new ICU calendar starts at the present moment; without clearing it, the current
    // milliseconds would leak into the result. Out-of-range values roll over, as ICU is lenient by
    // default: month 13 is January of the next year.
    cal->clear();
    cal->set(UCAL_EXTENDED_YEAR, year);
    cal->set(UCAL_MONTH, month - 1);
    cal->set(UCAL_DATE, day);
    cal->set(UCAL_HOUR_OF_DAY, hour);
    cal->set(UCAL_MINUTE, minute);
    cal->set(UCAL_SECOND, second);
    UDate d = cal->getTime(status);
    return fromUDate(d);
}

Instant Calendar::startOfDay(Instant t) const {
    auto cal = makeCalendar(timeZone_, locale_);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(t), status);
    // Sets the local clock fields and lets ICU work out the instant, which stays right on days of
    // 23 or 25 hours, where subtracting the elapsed time would not.
    cal->set(UCAL_HOUR_OF_DAY, 0);
    cal->set(UCAL_MINUTE, 0);
    cal->set(UCAL_SECOND, 0);
    cal->set(UCAL_MILLISECOND, 0);
    UDate d = cal->getTime(status);
    return fromUDate(d);
}

bool Calendar::isSameDay(Instant a, Instant b) const { return startOfDay(a) == startOfDay(b); }

// Counts completed days, not changes of date: from 23:00 to 01:00 the next morning is 0. It is
// negative when `to` lies a day or more before `from`.
int Calendar::wholeDays(Instant from, Instant to) const { return difference(CalendarUnit::day, from, to); }

int Calendar::difference(CalendarUnit unit, Instant from, Instant to) const {
    auto cal = makeCalendar(timeZone_, locale_);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(from), status);
    return cal->fieldDifference(toUDate(to), field(unit), status);
}

// Months and years keep the day where they can and otherwise take the month's last: 31 January
// plus one month is 28 or 29 February. Days keep the local time across a clock change, while
// hours, minutes and seconds add elapsed time.
Instant Calendar::adding(CalendarUnit unit, int amount, Instant t) const {
    auto cal = makeCalendar(timeZone_, locale_);
    UErrorCode status = U_ZERO_ERROR;
    cal->setTime(toUDate(t), status);
    cal->add(field(unit), amount, status);
    return fromUDate(cal->getTime(status));
}

Instant Calendar::startOfWeek(Instant t) const {
    auto day = startOfDay(t);
    int wd = parts(day).weekday;
    // The 7 added keeps the remainder from going negative: for a Sunday (1) in a week that starts
    // on Monday (2), 1 - 2 + 7 gives 6 days back.
    int back = (wd - firstWeekday() + 7) % 7;
    return adding(CalendarUnit::day, -back, day);
}

// The month is the local one: 23:00 UTC on 31 January already belongs to February in a zone two
// hours ahead.
Instant Calendar::startOfMonth(Instant t) const {
    auto p = parts(t);
    return date(p.year, p.month, 1);
}

int Calendar::utcOffsetSeconds(Instant t) const {
    std::unique_ptr<icu::TimeZone> tz(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone_)));
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The `false` says the time is given in UTC, not local. ICU returns the standard offset and
    // the daylight saving apart, in milliseconds: one hour of each makes 7,200 seconds.
    tz->getOffset(toUDate(t), false, raw, dst, status);
    return (raw + dst) / 1000;
}

std::string formatDate(Instant t, DateStyle dateStyle, DateStyle timeStyle, const Calendar& calendar) {
    return formatWith(icu::DateFormat::createDateTimeInstance(icuStyle(dateStyle), icuStyle(timeStyle),
                                                              icu::Locale(calendar.locale().c_str())),
                      t, calendar);
}

std::string formatShortTime(Instant t, const Calendar& calendar) {
    return formatDate(t, DateStyle::none, DateStyle::shortStyle, calendar);
}

std::string formatPattern(Instant t, const std::string& pattern, const Calendar& calendar) {
    // One formatter per pattern, locale and zone on each thread: making one
    // reads the locale's data and costs far more than formatting with it,
    // and a list formats a date on every row. A formatter is not safe to
    // share between threads, so each thread keeps its own few.
    struct Kept {
        // All three make up the key, since the locale and zone are fixed in a formatter when it is
        // made.
        std::string pattern, locale, zone;
        std::unique_ptr<icu::SimpleDateFormat> format;
    };
    // The thread's formatters go with its other thread_locals when it ends,
    // and `exit` destroys the calling thread's before the process's exit
    // handlers run (the app's stop may run in one): once they are gone,
    // marked by a flag that has nothing to destroy, each call makes its own.
    thread_local bool keptGone = false;
    struct Mark {
        ~Mark() { keptGone = true; }
    };
    const auto made = [&] {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                         icu::Locale(calendar.locale().c_str()), status);
        if (U_FAILURE(status)) throw std::invalid_argument("Bad date pattern: " + pattern);
        f->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone())));
        return f;
    };
    std::unique_ptr<icu::SimpleDateFormat> once;
    icu::SimpleDateFormat* format = nullptr;
    if (keptGone) {
        once = made();
        format = once.get();
    } else {
        // Declared before `kept` and so destroyed after it: the flag turns true once the
        // formatters are gone.
        thread_local Mark mark;
        (void)mark;
        thread_local std::vector<Kept> kept;
        auto found = std::find_if(kept.begin(), kept.end(), [&](const Kept& k) {
            return k.pattern == pattern && k.locale == calendar.locale() && k.zone == calendar.timeZone();
        });
        if (found == kept.end()) {
            // Made before the list is touched, so a bad pattern throws and leaves the kept
            // formatters as they were.
            auto f = made();
            // Age counts from when a formatter was made, as a hit does not move it. Erasing and
            // adding invalidate `found`, which is why it is set again below.
            if (kept.size() >= 32) kept.erase(kept.begin());  // the oldest goes
            kept.push_back({pattern, calendar.locale(), calendar.timeZone(), std::move(f)});
            found = kept.end() - 1;
        }
        format = found->format.get();
    }
    icu::UnicodeString out;
    format->format(toUDate(t), out);
    std::string s;
    out.toUTF8String(s);
    return s;
}

namespace {

// One pattern generator per locale, made on first use (making one reads the
// locale's data and costs about a millisecond), and the pattern it gives
// for each skeleton. A generator is not safe to share between threads, so
// both are used under one lock.
std::string bestPattern(const std::string& locale, const std::string& skeleton) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<icu::DateTimePatternGenerator>> generators;
    static std::map<std::pair<std::string, std::string>, std::string> patterns;
    std::lock_guard lock(mutex);
    auto key = std::make_pair(locale, skeleton);
    if (auto found = patterns.find(key); found != patterns.end()) return found->second;
    // Leaves an empty entry when the generator cannot be made, so the next call for this locale
    // tries again.
    auto& gen = generators[locale];
    if (!gen) {
        UErrorCode status = U_ZERO_ERROR;
        gen.reset(icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
        if (!gen || U_FAILURE(status)) {
            gen.reset();
            throw std::runtime_error("The date formatting services could not be started.");
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    auto pattern = gen->getBestPattern(icu::UnicodeString::fromUTF8(skeleton), status);
    std::string p;
    pattern.toUTF8String(p);
    if (U_FAILURE(status)) return p;  // not kept: asked again next time, as before
    // The result is copied out before the lock is released.
    return patterns.emplace(std::move(key), std::move(p)).first->second;
}

}  // namespace

// A skeleton names the wanted fields and the locale decides their order and punctuation: "yMMMd"
// becomes "MMM d, y" in US English. The pattern found then uses the same per-thread formatters as
// a direct call.
std::string formatSkeleton(Instant t, const std::string& skeleton, const Calendar& calendar) {
    return formatPattern(t, bestPattern(calendar.locale(), skeleton), calendar);
}

}  // namespace orvel
