/*
 * Pins down how a calendar event answers questions about time, place and people, and how it
 * travels through JSON. Times are passed in as fixed instants, so the results do not depend on
 * when the tests run. Table rows pair an input with its expected answer and stream that input into
 * the failure message. Events are built afresh inside the tests, so no state passes from one test
 * to another.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Records/CalendarEvent.h"
#include "OrvelCore/Support/Json.h"
#include "WorkFixtures.h"

namespace orvel {
namespace {

using testing::at;
using testing::timedEvent;

TEST(CalendarEvent, TodayUpcomingAndInProgress) {
    // Crosses midnight in UTC. Its start, 23:30Z on the 16th, is 08:30 on the 17th in Tokyo, so
    // the calendar passed in decides the day.
    auto lateNight = timedEvent("2026-12-16T23:30:00Z", "2026-12-17T00:30:00Z");
    const Calendar utc("UTC");
    EXPECT_TRUE(lateNight.isToday(at("2026-12-16T08:00:00Z"), utc));
    EXPECT_FALSE(lateNight.isToday(at("2026-12-17T00:10:00Z"), utc));  // the end is not looked at
    EXPECT_FALSE(lateNight.isToday(at("2026-12-16T08:00:00Z"), Calendar("Asia/Tokyo")));  // already the 17th there
    EXPECT_TRUE(lateNight.isToday(at("2026-12-16T23:45:00Z")));  // the current calendar (pinned to UTC)

    auto meeting = timedEvent("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z");
    struct Case {
        const char* at;
        bool upcoming, inProgress;
    };
    // Upcoming means strictly before the start, while in progress includes both ends: 11:00:00
    // still counts and 11:00:01 does not.
    const Case cases[] = {
        {"2026-12-16T09:59:59Z", true, false},
        {"2026-12-16T10:00:00Z", false, true},
        {"2026-12-16T11:00:00Z", false, true},
        {"2026-12-16T11:00:01Z", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(meeting.isUpcoming(at(c.at)), c.upcoming) << c.at;
        EXPECT_EQ(meeting.isInProgress(at(c.at)), c.inProgress) << c.at;
    }
}

TEST(CalendarEvent, ReadableLocation) {
    const std::string line120(120, 'x');
    struct Case {
        std::optional<std::string> location;
        std::optional<std::string> readable;
    };
    // A known service is reported ahead of the room text, so "Room 4" above a Teams link reads as
    // Microsoft Teams. Otherwise the link line is dropped and the rest trimmed. The limit of 120
    // counts characters, not bytes: the accented row is 5 + 115 = 120 characters but 121 bytes in
    // UTF-8, and is kept.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {" \n\t ", std::nullopt},
        {"https://us02web.zoom.us/j/123456", "Zoom"},
        {"Join Zoom Meeting", "Zoom"},
        {"Room 4\nhttps://teams.microsoft.com/l/meetup-join/abc", "Microsoft Teams"},
        {"https://meet.google.com/abc https://zoom.us/j/1", "Zoom"},  // the earliest row wins
        {"Room 4, 2nd floor", "Room 4, 2nd floor"},
        {"  Room 4  \nhttps://example.com/call", "Room 4"},
        {"Room 4\r\nhttps://example.com/call", "Room 4"},  // CRLF line ends leave no stray return
        {"https://example.com/call", std::nullopt},
        {"See HTTP link", std::nullopt},
        {line120, line120},
        {line120 + "x", std::nullopt},
        {std::string("Caf\u00E9 ") + std::string(115, 'e'), std::string("Caf\u00E9 ") + std::string(115, 'e')},
    };
    for (const auto& c : cases) {
        auto event = timedEvent("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z");
        event.location = c.location;
        EXPECT_EQ(event.readableLocation(), c.readable) << c.location.value_or("<absent>");
    }
    EXPECT_EQ(CalendarEvent::conferencingService("HTTPS://WHEREBY.COM/room"), "Whereby");
    EXPECT_EQ(CalendarEvent::conferencingService("https://acme.webex.com/meet"), "Webex");
    EXPECT_EQ(CalendarEvent::conferencingService("Main office"), std::nullopt);
}

TEST(CalendarEvent, ReadableParticipants) {
    auto event = timedEvent("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z");
    // The name before an angle-bracketed address is kept, a bare address yields its capitalised
    // local part, and a blank entry is dropped. Duplicates stay, in input order.
    event.participants = {"Jane Doe <jane@x>", "ops@x", "   ", "Jane Doe"};
    EXPECT_EQ(event.readableParticipants(), (std::vector<std::string>{"Jane Doe", "Ops", "Jane Doe"}));
}

TEST(CalendarEvent, JsonRoundTripsAndFails) {
    auto event = timedEvent("2026-12-16T10:00:00Z", "2026-12-16T11:00:00Z");
    event.participants = {"Jane"};
    // Encoded before the optional fields are set, this copy is also the base for the failure cases
    // below.
    auto json = encode(event);
    EXPECT_FALSE(json.contains("location"));
    EXPECT_FALSE(json.contains("notes"));
    EXPECT_EQ(decode<CalendarEvent>(json), event);

    event.location = "Room 4";
    event.notes = "Bring slides";
    event.isAllDay = true;
    EXPECT_EQ(decodeJson<CalendarEvent>(encodeJson(event)), event);

    for (const char* key : {"id", "title", "interval", "isAllDay", "participants", "calendarName", "office",
                            "sensitivity", "provenance"}) {
        // A fresh copy per key, so that exactly one required key is absent on each pass.
        auto missing = json;
        missing.erase(key);
        EXPECT_THROW(decode<CalendarEvent>(missing), DecodeError) << key;
    }
    auto negative = json;
    negative["interval"]["duration"] = -60;
    EXPECT_THROW(decode<CalendarEvent>(negative), DecodeError);
}

}  // namespace
}  // namespace orvel
