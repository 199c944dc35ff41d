/*
 * Exercises the search for free time between events, and the choice and labelling of meeting
 * links. The gap table feeds events and a span to FocusWindow::windows and compares whole lists,
 * so order and count matter as well as the edges. The link tests fix the current instant and the
 * calendar, then read back titles in ranked order. Both record types are also encoded and decoded,
 * including input that must be refused.
 */
#include <gtest/gtest.h>

#include <limits>

#include "OrvelCore/Records/FocusWindow.h"
#include "OrvelCore/Records/MeetingLink.h"
#include "OrvelCore/Support/Json.h"
#include "WorkFixtures.h"

namespace orvel {
namespace {

using testing::allDayEvent;
using testing::at;
using testing::timedEvent;

using Span = std::pair<const char*, const char*>;

// Turns "08:00" into "2026-12-16T08:00:00Z". Callers take c_str() of the temporary result, which
// stays valid only until the end of the full expression.
std::string day(const char* hhmm) { return std::string("2026-12-16T") + hhmm + ":00Z"; }

TEST(FocusWindow, GapWalk) {
    struct Case {
        const char* name;
        std::vector<Span> events;
        std::int64_t minimum;
        std::vector<Span> windows;
    };
    // The span is 08:00 to 12:00, 240 minutes, and the minimum is inclusive: 60 keeps a 60-minute
    // gap, 61 drops it, and 241 rejects even an empty day. With 09:00-10:00 and 09:30-11:00 the
    // cursor moves to the latest end seen, 11:00, leaving 08:00-09:00 and 11:00-12:00. A zero or
    // negative minimum still yields no empty windows: an event starting at 08:00 produces nothing
    // before it.
    const Case cases[] = {
        {"no events", {}, 60, {{"08:00", "12:00"}}},
        {"no events, span too short", {}, 241, {}},
        {"overlapping events merge", {{"09:00", "10:00"}, {"09:30", "11:00"}}, 60, {{"08:00", "09:00"}, {"11:00", "12:00"}}},
        {"overlapping, minimum not met", {{"09:00", "10:00"}, {"09:30", "11:00"}}, 61, {}},
        {"nested event does not move the cursor back", {{"09:00", "11:00"}, {"09:30", "10:00"}}, 30,
         {{"08:00", "09:00"}, {"11:00", "12:00"}}},
        {"back to back leave no gap", {{"09:00", "10:00"}, {"10:00", "11:00"}}, 1, {{"08:00", "09:00"}, {"11:00", "12:00"}}},
        {"event before the span clips the first window", {{"07:00", "09:00"}}, 30, {{"09:00", "12:00"}}},
        {"event past the span closes the last window", {{"11:30", "13:00"}}, 30, {{"08:00", "11:30"}}},
        {"events outside the span are ignored", {{"06:00", "07:00"}, {"13:00", "14:00"}}, 30, {{"08:00", "12:00"}}},
        {"zero-length event splits", {{"10:00", "10:00"}}, 60, {{"08:00", "10:00"}, {"10:00", "12:00"}}},
        {"unsorted input", {{"11:00", "11:30"}, {"09:00", "09:30"}}, 0,
         {{"08:00", "09:00"}, {"09:30", "11:00"}, {"11:30", "12:00"}}},
        {"negative minimum keeps every gap", {{"08:00", "11:59"}}, -5, {{"11:59", "12:00"}}},
        {"whole span busy", {{"07:00", "13:00"}}, 0, {}},
    };
    for (const auto& c : cases) {
        std::vector<CalendarEvent> events;
        for (const auto& [s, e] : c.events) events.push_back(timedEvent(day(s).c_str(), day(e).c_str()));
        std::vector<FocusWindow> expected;
        for (const auto& [s, e] : c.windows)
            expected.push_back(FocusWindow{DateInterval::between(at(day(s).c_str()), at(day(e).c_str()))});
        auto span = DateInterval::between(at(day("08:00").c_str()), at(day("12:00").c_str()));
        EXPECT_EQ(FocusWindow::windows(events, span, c.minimum), expected) << c.name;
    }

    auto span = DateInterval::between(at(day("08:00").c_str()), at(day("12:00").c_str()));
    // An all-day event does not count as busy time, so the whole span comes back as one window.
    EXPECT_EQ(FocusWindow::windows({allDayEvent("2026-12-16T00:00:00Z")}, span, 60),
              std::vector<FocusWindow>{FocusWindow{span}});
}

TEST(FocusWindow, IdentityMinutesAndJson) {
    struct Case {
        std::int64_t startMicros;
        const char* id;
    };
    // The id is the window's start in seconds, written without an exponent and with at least one
    // decimal: 90'000'000 microseconds gives "90.0", and 250'000 past a whole second gives ".25".
    const Case cases[] = {
        {90'000'000, "90.0"},
        {90'500'000, "90.5"},
        {1'700'000'000'000'000, "1700000000.0"},
        {1'700'000'000'250'000, "1700000000.25"},
        {-1'500'000, "-1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FocusWindow{DateInterval(Instant::fromMicroseconds(c.startMicros), 60)}.id(), c.id);

    // Minutes are cut, not rounded: 89 * 60 + 59 = 5399 seconds is 89 minutes, and 59 seconds is
    // 0.
    EXPECT_EQ(FocusWindow{DateInterval(at("2026-12-16T08:00:00Z"), 89 * 60 + 59)}.minutes(), 89);
    EXPECT_EQ(FocusWindow{DateInterval(at("2026-12-16T08:00:00Z"), 59)}.minutes(), 0);
    // A stored length can be any finite number of seconds; the minutes stop at the bound.
    EXPECT_EQ(FocusWindow{DateInterval(at("2026-12-16T08:00:00Z"), 1e300)}.minutes(),
              std::numeric_limits<std::int64_t>::max());

    FocusWindow window{DateInterval(at("2026-12-16T08:00:00Z"), 5400)};
    EXPECT_EQ(decodeJson<FocusWindow>(encodeJson(window)), window);
    EXPECT_THROW(decodeJson<FocusWindow>("{}"), DecodeError);
    EXPECT_THROW(decodeJson<FocusWindow>(R"({"interval": {"start": "2026-12-16T08:00:00.000000Z", "duration": -1}})"),
                 DecodeError);
}

TEST(MeetingLink, CandidatesBegunFirstThenAhead) {
    // Start and end are the same instant, so these events have no length. The string is held in a
    // local because both arguments point into it.
    auto event = [](const char* hhmm, std::string title) {
        auto start = day(hhmm);
        return timedEvent(start.c_str(), start.c_str(), std::move(title));
    };
    // Deliberately out of order, with two events at 11:00 to show that ties keep their input
    // order. Yesterday, tomorrow and the all-day event must not appear in the results.
    std::vector<CalendarEvent> events{
        event("14:00", "Late"),
        event("09:00", "Nine"),
        timedEvent("2026-12-15T10:00:00Z", "2026-12-15T11:00:00Z", "Yesterday"),
        event("11:00", "Eleven"),
        event("10:00", "Ten"),
        allDayEvent("2026-12-16T00:00:00Z"),
        timedEvent("2026-12-17T09:00:00Z", "2026-12-17T10:00:00Z", "Tomorrow"),
        event("10:15", "Now"),
        event("11:00", "Eleven too"),
    };
    auto titles = [&](std::int64_t limit) {
        std::vector<std::string> out;
        for (const auto& link : MeetingLink::candidates(events, at(day("10:15").c_str()), Calendar("UTC"), limit))
            out.push_back(link.title);
        return out;
    };
    // Begun meetings come latest first, and one starting exactly at 10:15 counts as begun. The
    // limit cuts the list after ranking, so the events nearest to now survive.
    EXPECT_EQ(titles(3), (std::vector<std::string>{"Now", "Ten", "Nine"}));
    // With room to spare, the meetings still ahead follow, earliest first. Six of the nine events
    // qualify, so a limit of ten returns six.
    EXPECT_EQ(titles(10), (std::vector<std::string>{"Now", "Ten", "Nine", "Eleven", "Eleven too", "Late"}));
    EXPECT_TRUE(titles(0).empty());
    EXPECT_TRUE(titles(-1).empty());
}

TEST(MeetingLink, MadeFromAnEventLabelAndJson) {
    // An empty title is replaced by "Untitled meeting". The two-space title further down is kept
    // as it is, because only emptiness triggers the replacement.
    auto event = timedEvent("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z", "");
    event.office = Office::kivara();
    auto link = MeetingLink::to(event);
    EXPECT_EQ(link, (MeetingLink{event.id, "Untitled meeting", at("2026-12-16T10:00:00Z"), Office::kivara()}));
    EXPECT_EQ(link.id(), event.id);
    // The time holds a narrow no-break space, U+202F, before AM. An ordinary space there would
    // fail the comparison.
    EXPECT_EQ(link.label(DateStyle::none, DateStyle::shortStyle, Calendar("UTC")), "Untitled meeting \u00B7 10:00\u202FAM");
    event.title = "  ";
    EXPECT_EQ(MeetingLink::to(event).title, "  ");

    auto json = encode(link);
    // The four keys are the ones removed in turn below, so a key added to the encoding shows up
    // here.
    EXPECT_EQ(json.size(), 4u);
    EXPECT_EQ(decode<MeetingLink>(json), link);
    for (const char* key : {"eventID", "title", "startsAt", "office"}) {
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<MeetingLink>(missing), DecodeError) << key;
    }
}

}  // namespace
}  // namespace orvel
