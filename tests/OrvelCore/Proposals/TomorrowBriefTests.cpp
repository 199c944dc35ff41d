/*
 * Tests what the brief says about the next day: its summary sentence, booked minutes, longest gap
 * and first commitment. The time readings come from the commitments and leave all-day ones out,
 * while the health of the sources decides whether an empty list may be reported as an empty day.
 * The helpers at the top build commitments on 2026-12-17 in UTC and a brief that has one healthy
 * source unless told otherwise.
 */
#include <gtest/gtest.h>

#include <limits>

#include "OrvelCore/Proposals/TomorrowBrief.h"
#include "Support/FixedClock.h"

namespace orvel::testing {
namespace {

using Commitment = TomorrowBrief::Commitment;

// A commitment on 2026-12-17 from hh:mm to hh:mm.
Commitment timed(const std::string& title, const std::string& from, const std::string& to) {
    return Commitment{title, title, at(("2026-12-17T" + from + ":00Z").c_str()), at(("2026-12-17T" + to + ":00Z").c_str()),
                      false, Office::homeOffice(), Sensitivity::general};
}

Commitment allDay(const std::string& title) {
    return Commitment{title, title, at("2026-12-17T00:00:00Z"), at("2026-12-18T00:00:00Z"), true, Office::homeOffice(),
                      Sensitivity::general};
}

SourceHealth healthy() { return SourceHealth{"apple.calendar", Freshness::live(), std::nullopt, std::nullopt}; }
// Freshness is live here as well, so the recorded failure alone makes this source unhealthy.
SourceHealth failing() {
    OrvelFailure failure;
    failure.id = FailureID("F-1");
    failure.summary = "The calendar could not be read.";
    return SourceHealth{"tasks", Freshness::live(), std::nullopt, failure};
}

TomorrowBrief brief(std::vector<Commitment> commitments, std::vector<SourceHealth> health = {healthy()}) {
    return TomorrowBrief{at("2026-12-17T00:00:00Z"), at("2026-12-16T20:00:00Z"), std::move(commitments), {},
                         std::move(health)};
}

// An end before the start gives 0 minutes, not a negative number that would eat into a total.
TEST(TomorrowBrief, CommitmentMinutesCutTowardZeroAndNeverNegative) {
    auto c = timed("x", "09:00", "09:00");
    for (auto [seconds, minutes] : {std::pair{90.0, 1}, {59.0, 0}, {-120.0, 0}, {3600.0, 60}}) {
        c.end = c.start + seconds;
        EXPECT_EQ(c.minutes(), minutes) << seconds;
    }
}

TEST(TomorrowBrief, SpansOfThousandsOfYearsSaturate) {
    // Nearly ten thousand years: more minutes than an int holds.
    const auto first = at("0001-01-01T00:00:00Z"), last = at("9999-12-31T00:00:00Z");
    // The span is about 5.26 billion minutes against a usual `int` limit of 2,147,483,647, so the
    // result is held at the limit.
    const int most = std::numeric_limits<int>::max();
    const Commitment whole{"x", "Ages", first, last, false, Office::homeOffice(), Sensitivity::general};
    EXPECT_EQ(whole.minutes(), most);
    auto gap = brief({whole, whole});
    // Leaves one minute of commitment at either end, so the gap between them is itself beyond the
    // limit.
    gap.commitments[0].end = first + 60;
    gap.commitments[1].start = last - 60;
    EXPECT_EQ(gap.longestGapMinutes(), most);
    EXPECT_EQ(brief({whole}).committedMinutes(), most);
}

// One healthy source is enough to call the day empty, even beside a failing one. With no healthy
// source, or no source whatever, there is no summary. Once there are commitments they are reported
// despite poor health.
TEST(TomorrowBrief, SummaryOnlyClaimsAnEmptyDayFromAHealthySource) {
    EXPECT_EQ(brief({}, {failing(), healthy()}).summary(), "Nothing scheduled tomorrow.");
    EXPECT_EQ(brief({}, {failing()}).summary(), std::nullopt);
    EXPECT_EQ(brief({}, {}).summary(), std::nullopt);
    auto stale = healthy();
    stale.freshness = Freshness::stale(at("2026-12-15T00:00:00Z"));
    EXPECT_EQ(brief({}, {stale}).summary(), std::nullopt);

    auto unwell = brief({timed("Dentist", "09:00", "09:45")}, {failing(), stale});
    EXPECT_EQ(unwell.summary(), "1 commitment tomorrow. First is Dentist.");
    EXPECT_EQ(unwell.unhealthySources(), (std::vector<SourceHealth>{failing(), stale}));
}

// All-day entries count towards the number but not towards the hours or the name that comes first.
// Hours are cut down, not rounded: 30 + 60 + 60 = 150 minutes reads as 2 hours and 119 minutes as
// one. Below 60 minutes the phrase is dropped.
TEST(TomorrowBrief, SummaryCountsEveryCommitmentAndHoursOfTimedOnes) {
    struct Case {
        std::vector<Commitment> commitments;
        const char* summary;
    };
    for (const auto& c : std::vector<Case>{
             {{allDay("Offsite"), allDay("Holiday")}, "2 commitments tomorrow, none with a start time."},
             {{allDay("Offsite"), timed("Review", "09:00", "10:30")},
              "2 commitments tomorrow, about an hour of it. First is Review."},
             {{timed("Lunch", "12:00", "13:00"), timed("Standup", "09:00", "09:30"), timed("Sync", "14:00", "15:00")},
              "3 commitments tomorrow, about 2 hours of it. First is Standup."},
             {{timed("A", "09:00", "10:59")}, "1 commitment tomorrow, about an hour of it. First is A."},
             {{timed("A", "09:00", "09:59")}, "1 commitment tomorrow. First is A."},
         })
        EXPECT_EQ(brief(c.commitments).summary(), c.summary);
}

TEST(TomorrowBrief, TimeReadingsLeaveAllDayCommitmentsOut) {
    auto two = brief({allDay("Offsite"), allDay("Holiday")});
    EXPECT_EQ(two.committedMinutes(), 0);
    EXPECT_EQ(two.longestGapMinutes(), 0);
    EXPECT_FALSE(two.firstCommitment());

    // Overlap counts once: 09:00 to 11:00 is 120 minutes, where the two lengths add up to 150.
    auto overlapping = brief({timed("A", "09:00", "10:00"), timed("B", "09:30", "11:00")});
    EXPECT_EQ(overlapping.committedMinutes(), 120);
    EXPECT_EQ(overlapping.longestGapMinutes(), 0);

    // Taken by start time, the longest free stretch runs from 10:30 to 13:15, which is 165
    // minutes.
    auto gaps = brief({timed("C", "13:15", "14:00"), timed("A", "09:00", "10:00"), timed("B", "10:00", "10:30")});
    EXPECT_EQ(gaps.longestGapMinutes(), 165);
    gaps.commitments.push_back(timed("Day", "08:00", "18:00"));
    EXPECT_EQ(gaps.longestGapMinutes(), 0);

    // A commitment inside another one closes no gap.
    EXPECT_EQ(brief({timed("Long", "09:00", "12:00"), timed("In", "10:00", "10:30"), timed("Late", "13:00", "14:00")})
                  .longestGapMinutes(),
              60);

    auto backwards = timed("Odd", "10:00", "09:00");
    EXPECT_EQ(brief({backwards, timed("A", "11:00", "11:30")}).committedMinutes(), 30);

    // Equal starts keep the order of the list.
    auto sameStart = brief({timed("First", "09:00", "09:30"), timed("Second", "09:00", "10:00")});
    EXPECT_EQ(sameStart.firstCommitment()->title, "First");
}

TEST(TomorrowBrief, HeavyBookingStartsAtSixHours) {
    // The limit is inclusive: 360 minutes is heavy, 359 is not.
    EXPECT_TRUE(brief({timed("A", "09:00", "15:00")}).isHeavilyBooked());
    EXPECT_FALSE(brief({timed("A", "09:00", "14:59")}).isHeavilyBooked());
}

}  // namespace
}  // namespace orvel::testing
