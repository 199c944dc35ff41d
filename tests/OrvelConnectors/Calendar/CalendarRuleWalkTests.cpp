#include <gtest/gtest.h>

#include <libical/ical.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrvelConnectors/Calendar/CalendarRuleWalk.h"
#include "OrvelConnectors/Calendar/ICalendarReader.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

std::string written(const icaltimetype& t) { return icaltime_as_ical_string(t); }

// A rule and a start as the reader walks them: the start's wall-clock time,
// without its zone.
struct RuleCase {
    const char* rule;
    const char* start;
};

icaltimetype wallStart(const char* start) {
    auto t = icaltime_from_string(start);
    t.zone = nullptr;
    return t;
}

// What libical's iterator gives, COUNT and UNTIL as written.
std::vector<std::string> libicalWalk(const RuleCase& c, std::size_t limit) {
    auto rule = icalrecurrencetype_from_string(c.rule);
    icalrecur_iterator* it = icalrecur_iterator_new(rule, wallStart(c.start));
    std::vector<std::string> out;
    for (; it && out.size() < limit;) {
        const auto next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next)) break;
        out.push_back(written(next));
    }
    if (it) icalrecur_iterator_free(it);
    return out;
}

// The walk of the same rule; COUNT is the caller's to count, as the reader
// does.
std::optional<CalendarRuleWalk> walkOf(const RuleCase& c) {
    auto rule = icalrecurrencetype_from_string(c.rule);
    auto walk = CalendarRuleWalk::of(rule, wallStart(c.start));
    if (walk && !icaltime_is_null_time(rule.until)) walk->stopAfter(rule.until);
    return walk;
}

std::vector<std::string> arithmeticWalk(CalendarRuleWalk& walk, int count, std::size_t limit) {
    std::vector<std::string> out;
    while (out.size() < limit && (count == 0 || static_cast<int>(out.size()) < count)) {
        const auto next = walk.next();
        if (icaltime_is_null_time(next)) break;
        out.push_back(written(next));
    }
    return out;
}

TEST(CalendarRuleWalk, GivesTheOccurrencesOfLibicalsIterator) {
    constexpr std::size_t limit = 400;
    for (const auto& c : std::vector<RuleCase>{
             {"FREQ=DAILY;COUNT=20", "20270320T090000"},
             {"FREQ=DAILY;INTERVAL=3;UNTIL=20270601T090000", "20270301T090000"},
             {"FREQ=DAILY;UNTIL=20270310", "20270301"},
             {"FREQ=WEEKLY;INTERVAL=2;COUNT=30", "20270302T090000"},
             {"FREQ=WEEKLY;INTERVAL=3;BYDAY=TU", "20270302T090000"},
             // The start on a day the rule does not list: not an occurrence.
             {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=20", "20270302T090000"},
             {"FREQ=WEEKLY;BYDAY=SU,SA;WKST=SU;COUNT=15", "20270301T183000"},
             {"FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR;UNTIL=20270401", "20270301"},
             // Months without the 31st, years without 29 February.
             {"FREQ=MONTHLY;COUNT=24", "20270131T100000"},
             {"FREQ=MONTHLY;INTERVAL=5;UNTIL=20320101T000000", "20270330T100000"},
             {"FREQ=YEARLY;COUNT=10", "20240229"},
             // Until the last year libical follows, 2100 and 2200 without 29 February.
             {"FREQ=YEARLY;INTERVAL=4", "20000229T120000"},
             {"FREQ=DAILY", "25821225T090000"},
             {"FREQ=HOURLY;INTERVAL=5;COUNT=50", "20270325T220000"},
             {"FREQ=MINUTELY;INTERVAL=7;UNTIL=20270328T040000", "20270328T010000"},
             {"FREQ=SECONDLY;INTERVAL=45;COUNT=100", "20271031T023000"},
         }) {
        SCOPED_TRACE(std::string(c.rule) + " from " + c.start);
        const auto expected = libicalWalk(c, limit);
        ASSERT_GE(expected.size(), 3u);
        auto walk = walkOf(c);
        ASSERT_TRUE(walk);
        const int count = icalrecurrencetype_from_string(c.rule).count;
        EXPECT_EQ(arithmeticWalk(*walk, count, limit), expected);

        // Skipping to an occurrence, or to just after the one before it,
        // passes as many as libical gives before it.
        const std::size_t middle = expected.size() / 2;
        std::vector<icaltimetype> targets{icaltime_from_string(expected[middle].c_str())};
        if (auto after = icaltime_from_string(expected[middle - 1].c_str()); !after.is_date) {
            icaltime_adjust(&after, 0, 0, 0, 1);
            targets.push_back(after);
        }
        for (const auto& target : targets) {
            auto skipping = walkOf(c);
            EXPECT_EQ(skipping->skipTo(target), static_cast<std::int64_t>(middle)) << written(target);
            EXPECT_EQ(written(skipping->next()), expected[middle]) << written(target);
        }
    }
}

TEST(CalendarRuleWalk, LeavesToLibicalTheRulesItDoesNotFollow) {
    for (const auto& c : std::vector<RuleCase>{
             {"FREQ=MONTHLY;BYMONTHDAY=15", "20270301T090000"},
             {"FREQ=DAILY;BYHOUR=9,17", "20270301T090000"},
             {"FREQ=DAILY;BYDAY=MO", "20270301T090000"},
             {"FREQ=WEEKLY;BYDAY=1MO", "20270301T090000"},
             {"FREQ=WEEKLY;BYDAY=MO,MO", "20270301T090000"},    // libical gives each day twice
             {"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE", "20270301T090000"},  // its weeks are its own
             {"FREQ=HOURLY", "20270301"},
             {"FREQ=DAILY", "15000101T090000"},  // a Julian date to libical
             {"FREQ=DAILY", "26000101T090000"},
         }) {
        SCOPED_TRACE(std::string(c.rule) + " from " + c.start);
        EXPECT_FALSE(walkOf(c));
    }
}

// Read through the reader in Berlin, each rule's occurrences are where
// libical's iterator and libical's own zones put them: the wall-clock time
// holds through changes of clocks in Berlin (28 March, 31 October 2027)
// and New York (14 March, 7 November), for zoned, floating, UTC and all-day
// starts. None of these times is skipped or repeated by a change.
TEST(CalendarRuleWalk, ReadSeriesMatchLibicalAcrossChangesOfClocks) {
    struct Case {
        const char* zone;  // of the start; "" floating or a date, "UTC"
        const char* start;
        const char* rule;
    };
    icaltimezone* berlin = icaltimezone_get_builtin_timezone("Europe/Berlin");
    for (const auto& c : std::vector<Case>{
             {"Europe/Berlin", "20270320T090000", "FREQ=DAILY;COUNT=20"},
             {"Europe/Berlin", "20271020T183000", "FREQ=DAILY;INTERVAL=2;UNTIL=20271115T000000Z"},
             {"America/New_York", "20270301T083000", "FREQ=WEEKLY;BYDAY=MO,WE,FR;UNTIL=20270401T000000Z"},
             {"America/New_York", "20271021T073000", "FREQ=WEEKLY;BYDAY=SU,TH;COUNT=8"},
             {"Europe/Berlin", "20270115T180000", "FREQ=MONTHLY;INTERVAL=2;COUNT=6"},
             {"America/New_York", "20270131T120000", "FREQ=MONTHLY;COUNT=14"},
             {"Europe/Berlin", "20270325T233000", "FREQ=HOURLY;INTERVAL=5;COUNT=60"},
             {"America/New_York", "20270105T070000", "FREQ=YEARLY;COUNT=3"},
             {"", "20270320T090000", "FREQ=DAILY;INTERVAL=2;UNTIL=20270420T090000"},
             {"", "20271025T090000", "FREQ=WEEKLY;COUNT=4"},
             {"UTC", "20270310T090000", "FREQ=WEEKLY;INTERVAL=2;COUNT=10"},
             {"", "20270325", "FREQ=DAILY;COUNT=10"},
             {"", "20270102", "FREQ=WEEKLY;BYDAY=SA,SU;UNTIL=20270601"},
             {"", "20280229", "FREQ=YEARLY;COUNT=2"},
         }) {
        const std::string zone = c.zone;
        SCOPED_TRACE(zone + " " + c.start + " " + c.rule);
        const std::string property = zone.empty() ? (std::string(c.start).size() == 8 ? "DTSTART;VALUE=DATE:" : "DTSTART:")
                                     : zone == "UTC" ? "DTSTART:"
                                                     : "DTSTART;TZID=" + zone + ":";
        const std::string start = std::string(c.start) + (zone == "UTC" ? "Z" : "");
        ASSERT_TRUE(walkOf({c.rule, c.start}));

        std::vector<Instant> expected;
        icaltimezone* in = zone.empty() ? berlin : zone == "UTC" ? nullptr : icaltimezone_get_builtin_timezone(c.zone);
        for (const auto& wall : libicalWalk({c.rule, c.start}, 1'000)) {
            const auto t = icaltime_from_string(wall.c_str());
            expected.push_back(Instant::fromSeconds(
                static_cast<double>(in ? icaltime_as_timet_with_zone(t, in) : icaltime_as_timet(t))));
        }

        const std::string document = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:series\r\n" + property +
                                     start + "\r\nRRULE:" + c.rule + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto result = ICalendarReader::read(document, at("2027-01-01T00:00:00Z"), at("2033-01-01T00:00:00Z"),
                                                  Calendar("Europe/Berlin"));
        EXPECT_EQ(result.problem, std::nullopt);
        std::vector<Instant> starts;
        for (const auto& e : result.events) starts.push_back(*e.start);
        std::sort(starts.begin(), starts.end());
        EXPECT_EQ(starts, expected);
    }
}

}  // namespace
}  // namespace orvel
