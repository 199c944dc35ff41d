/*
 * Feeds iCalendar text to ICalendarReader::read, with a time window and a local calendar, and
 * checks the occurrences that come back. Apart from the first and the last test, the documents are
 * written inline and go through calendarOf, which wraps them and converts their line ends; the
 * last test reads files from disk. A result carries the events and an optional problem text, so a
 * read can keep events and still say that something was cut or lost. Events are not sorted by
 * start across the whole result, so several tests sort their own strings before they compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "OrvelConnectors/Calendar/ICalendarReader.h"
#include "Support/FixedClock.h"

namespace orvel {
namespace {

using testing::at;

// iCalendar text with CRLF line ends, written here with LF.
std::string withCrLf(const std::string& body) {
    // The body must hold bare LF line ends. A CR already there would be kept and a second one
    // added before the LF, so text that spells out its own CRLF has to go to the reader directly.
    std::string out;
    for (char c : body) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// A calendar of these events.
std::string calendarOf(const std::string& events) {
    // The events must end with a line end, or END:VCALENDAR would run on from their last line. An
    // empty string gives a calendar without events.
    return withCrLf("BEGIN:VCALENDAR\nVERSION:2.0\n" + events + "END:VCALENDAR\n");
}

TEST(ICalendarReaderBounds, ShapesThatWouldCrashOrStallTheParserAreRefusedWhole) {
    struct Case {
        const char* name;
        std::string document;
    };
    // With the loop below, 50,001 components are opened and none is closed. A parser that recursed
    // once per level would need as many stack frames.
    std::string deep = "BEGIN:VCALENDAR\r\n";
    for (int i = 0; i < 50'000; ++i) deep += "BEGIN:VCALENDAR\r\n";
    std::string parameters = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270101T100000Z\r\nX-A";
    // Each pass adds four characters, so this becomes a single content line of more than 800,000.
    // It sits in an event whose start lies inside the window read below; an empty result therefore
    // shows that the whole document was refused, not just the long line skipped.
    for (int i = 0; i < 200'000; ++i) parameters += ";P=1";
    parameters += ":x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    for (const auto& c : std::vector<Case>{{"nested fifty thousand deep", deep},
                                           {"a line of two hundred thousand parameters", parameters}}) {
        SCOPED_TRACE(c.name);
        const auto result = ICalendarReader::read(c.document, at("2027-01-01T00:00:00Z"), at("2028-01-01T00:00:00Z"),
                                                  Calendar("UTC"));
        EXPECT_TRUE(result.problem);
        EXPECT_TRUE(result.events.empty());
    }
}

// Old, long and impossible rules: each shows what falls in today's window,
// quickly, and anything cut is said.
TEST(ICalendarReaderBounds, RulesShowTodaysOccurrencesWithBoundedWork) {
    // The field events is the exact number expected in the window, and problem tells whether the
    // read must report that it could not follow the rule to the end.
    struct Case {
        const char* rule;
        const char* dtstart;
        const char* from;
        const char* to;
        std::size_t events;
        bool problem;
    };
    // 2024-03-01T00:00:00Z is 1,709,251,200 seconds after the start of 1970, so COUNT=1709251210
    // ends at second 1,709,251,209 and leaves 10 in the window. It is also 28,487,520 minutes
    // after, 5 past a multiple of 7, so the seven-minute steps run from 00:02 to 00:58, nine in
    // all. A fortnightly rule has one instance in any 14 days. The Monday and Wednesday rule has
    // used 895 weeks, or 1,790 of its 5,000 instances, before the window opens, so both days of
    // that week still count.
    for (const auto& c : std::vector<Case>{
             {"FREQ=DAILY;COUNT=30000", "19700101T090000Z", "2024-03-01T00:00:00Z", "2024-03-04T00:00:00Z", 3, false},
             {"FREQ=SECONDLY", "19700101T000000Z", "2024-03-01T00:00:00Z", "2024-03-01T00:01:00Z", 60, false},
             {"FREQ=MINUTELY;INTERVAL=7", "19700101T000000Z", "2024-03-01T00:00:00Z", "2024-03-01T01:00:00Z", 9,
              false},
             // Rules that never occur (libical alone walks them for ever).
             {"FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30", "19700101T000000Z", "2024-03-01T00:00:00Z",
              "2024-03-01T01:00:00Z", 0, false},
             {"FREQ=SECONDLY;BYYEARDAY=366", "19700101T000000Z", "2027-03-01T00:00:00Z", "2027-03-01T01:00:00Z", 0,
              false},
             {"FREQ=SECONDLY;BYMONTHDAY=31;BYMONTH=4", "19700101T000000Z", "2027-03-01T00:00:00Z",
              "2027-03-01T01:00:00Z", 0, false},
             {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30", "19700101T000000Z", "2027-03-01T00:00:00Z",
              "2027-03-02T00:00:00Z", 0, false},
             {"FREQ=SECONDLY;COUNT=2000000000", "19700101T000000Z", "2024-03-01T00:00:00Z", "2024-03-01T00:01:00Z",
              60, false},
             {"FREQ=SECONDLY;COUNT=1709251210", "19700101T000000Z", "2024-03-01T00:00:00Z", "2024-03-01T00:01:00Z",
              10, false},
             {"FREQ=WEEKLY;INTERVAL=2;COUNT=1000", "20000103T090000Z", "2027-03-01T00:00:00Z", "2027-03-15T00:00:00Z",
              1, false},
             // Counted from 1970 a second at a time, as its BY part asks:
             // more than a read walks.
             {"FREQ=SECONDLY;BYSECOND=0,30;COUNT=2000000000", "19700101T000000Z", "2024-03-01T00:00:00Z",
              "2024-03-01T00:01:00Z", 0, true},
             // Counted from six centuries back a day at a time: more days
             // than one rule walks. Counted from 2010: walked and shown.
             {"FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;COUNT=5", "14000101T000000Z", "2027-03-01T00:00:00Z",
              "2027-03-08T00:00:00Z", 0, true},
             {"FREQ=WEEKLY;BYDAY=MO,WE;COUNT=5000", "20100104T090000Z", "2027-03-01T00:00:00Z",
              "2027-03-08T00:00:00Z", 2, false},
         }) {
        SCOPED_TRACE(c.rule);
        const auto doc = calendarOf(std::string("BEGIN:VEVENT\nUID:r\nDTSTART:") + c.dtstart + "\nRRULE:" + c.rule +
                                  "\nEND:VEVENT\n");
        const auto result = ICalendarReader::read(doc, at(c.from), at(c.to), Calendar("UTC"));
        EXPECT_EQ(result.events.size(), c.events);
        EXPECT_EQ(result.problem.has_value(), c.problem) << result.problem.value_or("");
        // The window is half open: a start equal to from is in, and one equal to to is out. That
        // is why a rule of every second gives 60 occurrences in a minute and not 61.
        for (const auto& e : result.events) EXPECT_TRUE(*e.start >= at(c.from) && *e.start < at(c.to));
    }
}

TEST(ICalendarReaderBounds, OneReadKeepsABoundedNumberOfOccurrencesAndSaysSo) {
    // A hundred events every minute since 1970, read for a week.
    std::string events;
    // A week has 10,080 minutes, so the hundred rules together would give 1,008,000 occurrences.
    // Each event needs its own UID; with a shared one they would count as copies of one event, of
    // which only the latest holds.
    for (int i = 0; i < 100; ++i)
        events += "BEGIN:VEVENT\nUID:m" + std::to_string(i) +
                  "\nDTSTART:19700101T000000Z\nDURATION:PT1M\nRRULE:FREQ=MINUTELY\nSUMMARY:Tick\nEND:VEVENT\n";
    const auto result =
        ICalendarReader::read(calendarOf(events), at("2027-03-01T00:00:00Z"), at("2027-03-08T00:00:00Z"), Calendar("UTC"));
    // The limit applies to the read as a whole, not to each event, and the result must fill it
    // exactly: what was found before the limit is kept, and only the rest is dropped.
    EXPECT_EQ(result.events.size(), static_cast<std::size_t>(ICalendarReader::maximumOccurrences));
    ASSERT_TRUE(result.problem);
    EXPECT_NE(result.problem->find("left out"), std::string::npos);
}

TEST(ICalendarReaderBounds, OccurrencesShareTheirEventsTextsHoweverLarge) {
    // With 1,440 occurrences, 64 KiB of notes would take 90 MiB if each held its own copy. The
    // text also stands on one long unfolded line, which the reader has to accept.
    const std::string description(64 * 1024, 'n');
    const auto doc = calendarOf("BEGIN:VEVENT\nUID:busy\nDTSTART:20270301T000000Z\nDURATION:PT1M\nRRULE:FREQ=MINUTELY\n"
                              "SUMMARY:Busy\nLOCATION:Room 4\nATTENDEE;CN=Ada:mailto:ada@example.com\nDESCRIPTION:" +
                              description + "\nEND:VEVENT\n");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-02T00:00:00Z"), Calendar("UTC"));
    EXPECT_EQ(result.problem, std::nullopt);
    ASSERT_EQ(result.events.size(), 1'440u);  // every occurrence, each with its notes
    const auto& first = result.events.front();
    EXPECT_EQ(first.notes, description);
    ASSERT_EQ(first.attendees.size(), 1u);
    EXPECT_EQ(first.attendees[0].displayName, "Ada");
    // Comparing the values would pass even if every occurrence had its own copy, so the loop asks
    // sharesWith instead, for the attendee list as well as for the texts.
    for (const auto& e : result.events) {
        EXPECT_TRUE(e.notes.sharesWith(first.notes));
        EXPECT_TRUE(e.title.sharesWith(first.title));
        EXPECT_TRUE(e.location.sharesWith(first.location));
        EXPECT_TRUE(e.identifier.sharesWith(first.identifier));
        EXPECT_TRUE(e.attendees.sharesWith(first.attendees));
    }
}

// The file of the report: a rule that never occurs, read for a week, walks a
// bounded number of steps and is named; while it is walked, reads of other
// files on other threads go on.
TEST(ICalendarReaderBounds, ARuleThatNeverOccursHoldsNoOtherRead) {
    // The table of rules above reads this same rule over one hour without a problem. The window
    // here is a week, 604,800 seconds, and there the read has to give up and say so.
    const auto never = calendarOf("BEGIN:VEVENT\nUID:never\nDTSTART:19700101T000000Z\n"
                                  "RRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\nEND:VEVENT\n");
    const auto small = calendarOf("BEGIN:VEVENT\nUID:s\nDTSTART;TZID=Europe/Berlin:20270302T090000\n"
                                  "DURATION:PT1H\nSUMMARY:Stand-up\nEND:VEVENT\n");
    const auto from = at("2027-03-01T00:00:00Z"), to = at("2027-03-08T00:00:00Z");

    // The slow read pauses in its walk until the other read is done (or a
    // generous while has passed, as it would behind a held lock).
    std::mutex mutex;
    // One condition variable carries both signals, walking to the main thread and otherDone to the
    // reader thread. Each side waits with its own predicate, so a wake-up meant for the other does
    // no harm. The flags are guarded by mutex while both threads run.
    std::condition_variable changed;
    bool walking = false, otherDone = false, waitedInVain = false;
    const std::function<bool()> keepGoing = [&] {
        std::unique_lock lock(mutex);
        // Only the first call stops to wait. Later calls return true at once, so the walk ends at
        // the reader's own limit and not because this callback told it to stop.
        if (!walking) {
            walking = true;
            changed.notify_all();
            // The wait releases mutex, without which the main thread could not set otherDone. It
            // returns the predicate's last value, so waitedInVain becomes true only when ten
            // seconds passed and the quick read had still not finished.
            waitedInVain = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return otherDone; });
        }
        return true;
    };
    // Written by the reader thread and looked at only after join, so it needs no lock. It is
    // declared before the thread because the thread's lambda refers to it.
    ICalendarReader::Result slow;
    std::thread reader([&] { slow = ICalendarReader::read(never, from, to, Calendar("UTC"), keepGoing); });
    {
        std::unique_lock lock(mutex);
        // The quick read may begin only when the slow one is inside its walk, or the two might
        // never overlap and the test would show nothing. This wait has no time limit, so it relies
        // on read calling keepGoing at least once.
        changed.wait(lock, [&] { return walking; });
    }
    // Runs while the other thread is parked in keepGoing. If a read held a lock common to all
    // reads, this call would block until the ten seconds were over, and waitedInVain would tell.
    const auto quick = ICalendarReader::read(small, from, to, Calendar("UTC"));
    {
        std::lock_guard lock(mutex);
        otherDone = true;
        changed.notify_all();
    }
    reader.join();
    EXPECT_FALSE(waitedInVain);
    EXPECT_EQ(quick.events.size(), 1u);
    EXPECT_TRUE(slow.events.empty());
    ASSERT_TRUE(slow.problem);
    // The rule is named as it is written back after parsing, with BYMONTHDAY before BYMONTH, and
    // not in the order the document uses.
    EXPECT_NE(slow.problem->find("(FREQ=SECONDLY;BYMONTHDAY=30;BYMONTH=2)"), std::string::npos) << *slow.problem;
}

TEST(ICalendarReaderBounds, AReadToldToStopFollowsNoMoreRulesAndSaysSo) {
    const auto doc = calendarOf("BEGIN:VEVENT\nUID:a\nDTSTART:20270301T090000Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n"
                                "BEGIN:VEVENT\nUID:b\nDTSTART:20270301T100000Z\nRRULE:FREQ=DAILY\nEND:VEVENT\n"
                                "BEGIN:VEVENT\nUID:c\nDTSTART:20270302T120000Z\nSUMMARY:Once\nEND:VEVENT\n");
    int asked = 0;
    // The first question is answered with true and the second with false. The first rule, with
    // seven instances in the window, must therefore ask only once, or it would be cut short as
    // well.
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-08T00:00:00Z"),
                                              Calendar("UTC"), [&] { return ++asked < 2; });
    // Left unsorted on purpose of the check: the result lists a up to 7 March before b on 1 March,
    // event by event as in the document.
    std::vector<std::string> kept;
    for (const auto& e : result.events) kept.push_back(e.identifier.value_or("-"));
    // The first rule was followed, the second stopped at once (its first
    // instance is its start), the single event kept.
    EXPECT_EQ(kept, (std::vector<std::string>{"a", "a", "a", "a", "a", "a", "a", "b", "c"}));
    ASSERT_TRUE(result.problem);
    EXPECT_NE(result.problem->find("stopped"), std::string::npos);
}

// Rules of hours and minutes read from the middle of their series: each
// occurrence on its step counted from the start, not from the window.
TEST(ICalendarReaderBounds, RulesOfHoursAndMinutesKeepTheirStepsWhereverTheWindowBegins) {
    struct Case {
        const char* start;
        const char* rule;
        const char* zone;  // the local one, for a floating start
        const char* from;
        const char* to;
        std::vector<std::string> starts;
    };
    // The hourly series starts 183 hours before its window. That is 3 past a multiple of 5, so the
    // next step comes 2 hours in, at 02:00; counting from the window's edge would give 00:00
    // instead. The Berlin series starts in summer time and is read in winter, and keeps its 48
    // seconds because the offset changes by a whole hour.
    for (const auto& c : std::vector<Case>{
             {"20270302T090000Z", "FREQ=HOURLY;INTERVAL=5", "UTC", "2027-03-10T00:00:00Z", "2027-03-11T00:00:00Z",
              {"2027-03-10T02:00:00", "2027-03-10T07:00:00", "2027-03-10T12:00:00", "2027-03-10T17:00:00",
               "2027-03-10T22:00:00"}},
             {"19700101T000000Z", "FREQ=MINUTELY;INTERVAL=7", "UTC", "2024-03-01T00:00:00Z", "2024-03-01T00:30:00Z",
              {"2024-03-01T00:02:00", "2024-03-01T00:09:00", "2024-03-01T00:16:00", "2024-03-01T00:23:00"}},
             {"20260628T093048", "FREQ=MINUTELY", "Europe/Berlin", "2027-03-01T00:00:00Z", "2027-03-01T00:03:00Z",
              {"2027-03-01T00:00:48", "2027-03-01T00:01:48", "2027-03-01T00:02:48"}},
         }) {
        SCOPED_TRACE(std::string(c.rule) + " from " + c.start);
        const auto doc = calendarOf(std::string("BEGIN:VEVENT\nUID:r\nDTSTART:") + c.start + "\nRRULE:" + c.rule +
                                    "\nEND:VEVENT\n");
        const auto result = ICalendarReader::read(doc, at(c.from), at(c.to), Calendar(c.zone));
        EXPECT_EQ(result.problem, std::nullopt);
        std::vector<std::string> starts;
        // The first 19 characters are the date and the time to the second, which drops whatever
        // zone mark follows.
        for (const auto& e : result.events) starts.push_back(e.start->iso8601().substr(0, 19));
        EXPECT_EQ(starts, c.starts);
    }
}

// A series read through New York's changes of clocks: 2:30 on 14 March
// does not exist (read as 3:30 EDT), 1:30 on 7 November happens twice (the
// first is meant), and the days on either side keep their own offsets.
TEST(ICalendarReaderForms, ASeriesThroughAChangeOfClocksKeepsEachDaysOffset) {
    const auto doc = calendarOf("BEGIN:VEVENT\nUID:spring\nDTSTART;TZID=America/New_York:20270312T023000\n"
                                "RRULE:FREQ=DAILY;COUNT=7\nEND:VEVENT\n"
                                "BEGIN:VEVENT\nUID:autumn\nDTSTART;TZID=America/New_York:20271105T013000\n"
                                "RRULE:FREQ=DAILY;COUNT=6\nEND:VEVENT\n");
    const auto result = ICalendarReader::read(doc, at("2027-01-01T00:00:00Z"), at("2028-01-01T00:00:00Z"), Calendar("UTC"));
    EXPECT_EQ(result.problem, std::nullopt);
    std::vector<std::string> starts;
    for (const auto& e : result.events) starts.push_back(e.start->iso8601().substr(0, 16));
    std::sort(starts.begin(), starts.end());
    // New York is at UTC-5 in winter and UTC-4 in summer. 2:30 is 07:30Z up to 13 March and 06:30Z
    // from the 15th; on the 14th, 3:30 EDT is 07:30Z again. In autumn 1:30 is 05:30Z up to 7
    // November, whose first 1:30 is still EDT, and 06:30Z from the 8th.
    EXPECT_EQ(starts, (std::vector<std::string>{
                          "2027-03-12T07:30", "2027-03-13T07:30", "2027-03-14T07:30", "2027-03-15T06:30",
                          "2027-03-16T06:30", "2027-03-17T06:30", "2027-03-18T06:30",
                          "2027-11-05T05:30", "2027-11-06T05:30", "2027-11-07T05:30", "2027-11-08T06:30",
                          "2027-11-09T06:30", "2027-11-10T06:30"}));
}

TEST(ICalendarReaderForms, OfSeveralCopiesOfAnEventTheLatestHolds) {
    // SEQUENCE decides before DTSTAMP: the copy with 2 wins although the one with 1 is stamped a
    // month later. It stands in the middle, so neither the first nor the last place can win by
    // accident. The second pair has no SEQUENCE, and there the later DTSTAMP decides.
    const auto doc = calendarOf(R"(BEGIN:VEVENT
UID:dup
SEQUENCE:0
DTSTAMP:20270101T000000Z
DTSTART:20270301T090000Z
RRULE:FREQ=DAILY;COUNT=2
SUMMARY:First draft
END:VEVENT
BEGIN:VEVENT
UID:dup
SEQUENCE:2
DTSTAMP:20270102T000000Z
DTSTART:20270301T100000Z
RRULE:FREQ=DAILY;COUNT=2
SUMMARY:Final
END:VEVENT
BEGIN:VEVENT
UID:dup
SEQUENCE:1
DTSTAMP:20270201T000000Z
DTSTART:20270301T110000Z
RRULE:FREQ=DAILY;COUNT=2
SUMMARY:Second draft
END:VEVENT
BEGIN:VEVENT
UID:same-sequence
DTSTAMP:20270101T000000Z
DTSTART:20270305T090000Z
SUMMARY:Older
END:VEVENT
BEGIN:VEVENT
UID:same-sequence
DTSTAMP:20270105T000000Z
DTSTART:20270305T090000Z
SUMMARY:Newer
END:VEVENT
)");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-10T00:00:00Z"), Calendar("UTC"));
    EXPECT_EQ(result.problem, std::nullopt);
    std::vector<std::string> titles;
    for (const auto& e : result.events) titles.push_back(*e.title);
    // Each copy of dup brings a rule with COUNT=2, so the losing copies must drop out together
    // with their rules, or six instances would show instead of two.
    EXPECT_EQ(titles, (std::vector<std::string>{"Final", "Final", "Newer"}));
    EXPECT_EQ(result.events.front().start, at("2027-03-01T10:00:00Z"));
}

TEST(ICalendarReaderForms, EachPeriodOfAnRDateKeepsItsOwnLength) {
    // DTSTART is itself the first instance. The first RDATE gives one period by its end, two
    // hours, and one by its duration, 30 minutes. The plain RDATE has no length of its own and
    // takes the 3,600 seconds between DTSTART and DTEND.
    const auto doc = calendarOf(R"(BEGIN:VEVENT
UID:p
DTSTART:20270301T100000Z
DTEND:20270301T110000Z
RDATE;VALUE=PERIOD:20270302T100000Z/20270302T120000Z,20270303T100000Z/PT30M
RDATE:20270304T100000Z
END:VEVENT
)");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-10T00:00:00Z"), Calendar("UTC"));
    std::vector<TimeInterval> lengths;
    for (const auto& e : result.events) lengths.push_back(*e.end - *e.start);
    EXPECT_EQ(lengths, (std::vector<TimeInterval>{3'600, 7'200, 1'800, 3'600}));
}

// Some clients move an instance of an all-day series with a date-time
// RECURRENCE-ID; it names the day, wherever the owner is.
TEST(ICalendarReaderForms, AnAllDayInstanceMovedByADateTimeIsMatchedByItsDate) {
    // Midnight of 8 March in Berlin is 23:00Z on the 7th, which is 15:00 on the 7th in Los
    // Angeles. Converting the value to the owner's zone would name the wrong day there, so the
    // date has to be taken as written.
    for (const char* rid : {"RECURRENCE-ID;TZID=Europe/Berlin:20270308T000000", "RECURRENCE-ID:20270308T000000Z",
                            "RECURRENCE-ID;VALUE=DATE:20270308"}) {
        for (const char* zone : {"America/Los_Angeles", "UTC", "Asia/Tokyo"}) {
            SCOPED_TRACE(std::string(rid) + " in " + zone);
            const auto doc = calendarOf(std::string("BEGIN:VEVENT\nUID:w\nDTSTART;VALUE=DATE:20270301\n"
                                                  "RRULE:FREQ=WEEKLY;COUNT=3\nSUMMARY:Bins\nEND:VEVENT\n"
                                                  "BEGIN:VEVENT\nUID:w\n") +
                                      rid + "\nDTSTART;VALUE=DATE:20270309\nSUMMARY:Bins (moved)\nEND:VEVENT\n");
            const Calendar local(zone);
            const auto result = ICalendarReader::read(doc, local.date(2027, 2, 28), local.date(2027, 3, 20), local);
            std::vector<std::string> days;
            for (const auto& e : result.events) {
                // An all-day start is the instant of midnight in the local zone, so the day must
                // be read back in that zone. In UTC, 1 March in Tokyo would come out as 28
                // February.
                const auto p = local.parts(*e.start);
                days.push_back(std::to_string(p.month) + "-" + std::to_string(p.day) + " " + *e.title);
            }
            std::sort(days.begin(), days.end());
            // The order is that of text, so 3-15 comes before 3-9. An override that matched
            // nothing would leave an extra entry for 8 March beside the moved one.
            EXPECT_EQ(days, (std::vector<std::string>{"3-1 Bins", "3-15 Bins", "3-9 Bins (moved)"}));
        }
    }
}

// A file is unreadable only where something of it was lost.
TEST(ICalendarReaderForms, LegalOddLinesAreNoFailureAndALostValueIsNamed) {
    struct Case {
        const char* lines;
        // A text the problem must contain; nullopt means that no problem may be reported at all.
        std::optional<std::string> problemNames;
    };
    for (const auto& c : std::vector<Case>{
             {"LOCATION:\nDESCRIPTION:\nCATEGORIES:\nCLASS:\n", std::nullopt},
             {"X-CLIENT-THING:1\nFOO-BAR:unknown\n", std::nullopt},
             {"BEGIN:VALARM\nACTION:DISPLAY\nTRIGGER:-PT15M\nDESCRIPTION:Reminder\nEND:VALARM\n", std::nullopt},
             {"GEO:not a place\n", std::nullopt},
             {"DTEND:garbage\n", "DTEND"},
         }) {
        SCOPED_TRACE(c.lines);
        const auto doc = calendarOf(std::string("BEGIN:VEVENT\nUID:a\nDTSTART:20270301T100000Z\nSUMMARY:Call\n") +
                                  c.lines + "END:VEVENT\n");
        const auto result =
            ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-02T00:00:00Z"), Calendar("UTC"));
        // The event is kept in every case, even where its DTEND cannot be read.
        EXPECT_EQ(result.events.size(), 1u);
        EXPECT_EQ(result.problem.has_value(), c.problemNames.has_value()) << result.problem.value_or("");
        if (c.problemNames && result.problem) {
            EXPECT_NE(result.problem->find(*c.problemNames), std::string::npos);
        }
    }
}

TEST(ICalendarReaderForms, AThisAndFutureOverrideChangesEveryLaterInstance) {
    // The override moves 15 March from 09:00 to 10:00 and doubles the length to 3,600 seconds. 22
    // and 29 March have no override of their own, so they take over the shift of one hour along
    // with the new length, title and location.
    const auto doc = calendarOf(R"(BEGIN:VEVENT
UID:s
DTSTART:20270301T090000Z
DTEND:20270301T093000Z
RRULE:FREQ=WEEKLY;COUNT=5
SUMMARY:Stand-up
END:VEVENT
BEGIN:VEVENT
UID:s
RECURRENCE-ID;RANGE=THISANDFUTURE:20270315T090000Z
DTSTART:20270315T100000Z
DTEND:20270315T110000Z
SUMMARY:Stand-up (new time)
LOCATION:Room 2
END:VEVENT
)");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-04-30T00:00:00Z"), Calendar("UTC"));
    std::vector<std::string> seen;
    for (const auto& e : result.events)
        seen.push_back(e.start->iso8601().substr(0, 16) + " " + std::to_string(static_cast<int>(*e.end - *e.start)) +
                       " " + *e.title + " " + e.location.value_or("-"));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "2027-03-01T09:00 1800 Stand-up -",
                        "2027-03-08T09:00 1800 Stand-up -",
                        "2027-03-15T10:00 3600 Stand-up (new time) Room 2",
                        "2027-03-22T10:00 3600 Stand-up (new time) Room 2",
                        "2027-03-29T10:00 3600 Stand-up (new time) Room 2",
                    }));
}

TEST(ICalendarReaderForms, TitlesAndLocationsKeepTheirSpaces) {
    // The alarm inside the first event has a SUMMARY too, which must not replace the event's
    // title. In the second event the escaped comma loses its backslash, and the folded LOCATION
    // loses the line end and the one space that marks the fold, so Caf and e join while the space
    // after e stays.
    const auto doc = calendarOf("BEGIN:VEVENT\nUID:a\nDTSTART:20270301T100000Z\nSUMMARY:  Review  \nLOCATION: \n"
                              "BEGIN:VALARM\nACTION:EMAIL\nSUMMARY:Alarm\nTRIGGER:-PT5M\nEND:VALARM\nEND:VEVENT\n"
                              "BEGIN:VEVENT\nUID:b\nDTSTART:20270301T110000Z\nSUMMARY:Lunch\\, team \nLOCATION:Caf\n"
                              " e \nEND:VEVENT\n");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-02T00:00:00Z"), Calendar("UTC"));
    ASSERT_EQ(result.events.size(), 2u);
    EXPECT_EQ(result.events[0].title, "  Review  ");
    EXPECT_EQ(result.events[0].location, " ");
    EXPECT_EQ(result.events[1].title, "Lunch, team ");
    EXPECT_EQ(result.events[1].location, "Cafe ");
}

TEST(ICalendarReaderForms, InvalidUTF8InTextsIsReplaced) {
    // E9 opens a three-byte sequence in UTF-8 but a space follows it, and FF never occurs in
    // UTF-8. Each bad byte becomes one U+FFFD, the bytes EF BF BD, and the space between them
    // survives.
    const auto doc = calendarOf("BEGIN:VEVENT\nUID:u\nDTSTART:20270301T100000Z\nSUMMARY:Caf\xE9 \xFF\nEND:VEVENT\n");
    const auto result = ICalendarReader::read(doc, at("2027-03-01T00:00:00Z"), at("2027-03-02T00:00:00Z"), Calendar("UTC"));
    ASSERT_EQ(result.events.size(), 1u);
    EXPECT_EQ(result.events[0].title, "Caf\xEF\xBF\xBD \xEF\xBF\xBD");
}

// Files in the forms common calendar programs write, read in Berlin for
// the first weeks of March 2027, and what RFC 5545 makes of them.
TEST(ICalendarReaderCorpus, ClientFilesReadAsTheStandardSays) {
    const auto corpus = std::filesystem::path(__FILE__).parent_path() / "Corpus";
    // Each entry is the start in UTC, the length in minutes and the title. Berlin is at UTC+1
    // until 28 March 2027, so an all-day event begins at 23:00Z the evening before: Offsite, with
    // 4,320 minutes, covers 10 to 12 March.
    const std::map<std::string, std::vector<std::string>> expected{
        {"allday-dates.ics",
         {"2027-03-09T23:00:00Z +4320 Offsite", "2027-03-10T23:00:00Z +1440 Ann's birthday"}},
        {"allday-midnights.ics", {"2027-03-14T23:00:00Z +1440 Holiday"}},
        {"moved-and-cancelled.ics",
         {"2027-03-01T08:30:00Z +15 Stand-up", "2027-03-03T13:00:00Z +15 Stand-up (afternoon)",
          "2027-03-10T08:30:00Z +15 Stand-up", "2027-03-17T08:30:00Z +15 Stand-up"}},
        {"duplicate-copies.ics", {"2027-03-02T15:00:00Z +60 Review"}},
        {"floating-and-zoned.ics",
         {"2027-03-04T07:00:00Z +30 Run", "2027-03-04T12:00:00Z +60 Lunch",
          "2027-03-04T14:00:00Z +60 Call with New York"}},
        {"rdate-periods.ics",
         {"2027-03-05T08:00:00Z +60 Clinic", "2027-03-06T08:00:00Z +120 Clinic", "2027-03-07T08:00:00Z +30 Clinic"}},
        {"this-and-future.ics",
         {"2027-03-01T16:00:00Z +30 Sync", "2027-03-02T16:00:00Z +30 Sync", "2027-03-03T17:00:00Z +30 Sync (later)",
          "2027-03-04T17:00:00Z +30 Sync (later)"}},
    };
    const Calendar berlin("Europe/Berlin");
    for (const auto& [file, events] : expected) {
        SCOPED_TRACE(file);
        // Binary mode hands the line ends to the reader just as they are in the file, on platforms
        // that would otherwise translate them.
        std::ifstream in(corpus / file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        // A file that could not be opened leaves the text empty and is caught here. The assertion
        // ends the whole test, so the files after it are not read.
        ASSERT_FALSE(text.str().empty());
        const auto result = ICalendarReader::read(text.str(), berlin.date(2027, 3, 1), berlin.date(2027, 3, 20), berlin);
        EXPECT_EQ(result.problem, std::nullopt);
        std::vector<std::string> seen;
        for (const auto& e : result.events)
            seen.push_back(e.start->iso8601().substr(0, 19) + "Z +" + std::to_string(static_cast<int>(*e.end - *e.start) / 60) + " " +
                           e.title.value_or("?"));
        std::sort(seen.begin(), seen.end());
        EXPECT_EQ(seen, events);
    }
}

}  // namespace
}  // namespace orvel
