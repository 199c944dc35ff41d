/*
 * Checks how a weekly review turns into one proposed focus block for the coming week.
 * `focusProposal` prefers a stalled project, falls back to an unkept deadline and otherwise
 * returns nothing. The chosen subject supplies title, office and sensitivity for both the proposal
 * and the task in its payload. Three times are in play and kept apart: the review's `generatedAt`,
 * the `now` of the question and the clock's reading. `nextMonday` finds the start of a week in the
 * calendar's own zone.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Proposals/WeeklyReview.h"
#include "Support/FixedClock.h"
#include "Support/PeopleFixtures.h"

namespace orvel::testing {
namespace {

using Review = WeeklyReview;

const Calendar utc("UTC");

// A review generated on Sunday 2026-12-20 at 18:00 with a full week watched.
Review baseReview() {
    Review r;
    r.generatedAt = at("2026-12-20T18:00:00Z");
    r.week = DateInterval::between(at("2026-12-14T00:00:00Z"), r.generatedAt);
    r.coverage = Review::Coverage{7, 7, at("2026-01-01T00:00:00Z"), true};
    return r;
}

Review::StalledProject stalledProject(std::string name, int open, std::optional<Instant> activity) {
    Project p;
    // The identifier has to be built before the next line moves `name` away.
    p.id = ProjectID(name);
    p.name = std::move(name);
    p.office = Office("acme");
    p.sensitivity = Sensitivity::confidential;
    p.lastMeaningfulActivity = activity;
    return {p, open};
}

NextAction unkeptTask() {
    NextAction t;
    t.title = "Send the contract";
    t.office = Office::kivara();
    t.sensitivity = Sensitivity::restricted;
    t.dueBy = at("2026-12-16T09:00:00Z");
    return t;
}

// Older overdue work, a person waiting and a crowded calendar are all filled in, yet none of them
// is a subject for a focus block. What would be one, a stalled project or an unkept deadline, is
// missing.
TEST(FocusProposal, NothingToNameGivesTheRefusal) {
    auto r = baseReview();
    r.olderOverdue = 4;
    r.unanswered.push_back(PersonStanding{PersonDirectory::Entry{fixturePerson("p", "Ana Lima"), {}},
                                          {WaitingMessage{"m", WaitingMessage::Medium::email, "Re: lease", std::nullopt,
                                                          std::nullopt, Sensitivity::general}},
                                           {}, {}});
    r.attention.meetings = 30;
    FixedClock clock;
    EXPECT_EQ(r.focusProposal(at("2026-12-20T18:00:00Z"), utc, clock), std::nullopt);
    EXPECT_EQ(Review::focusRefusal(),
              "Orvel has nothing to name for next week: nothing is stalled and no deadline passed unkept. It will not "
              "invent a focus block to have something to write.");
}

// Both lists are filled, so this also shows that a stalled project goes before a missed deadline.
// Of the two projects, the one with a known last activity is picked over the one with none.
TEST(FocusProposal, TheStillestProjectWins) {
    auto r = baseReview();
    r.stalled = {stalledProject("Website relaunch", 2, r.generatedAt - 23 * 86400.0),
                 stalledProject("Later", 0, std::nullopt)};
    r.unkept = {unkeptTask()};
    // Asked on the Wednesday after the review: `now` and `generatedAt` differ.
    const auto now = at("2026-12-23T15:00:00Z");
    FixedClock clock(at("2026-12-23T15:00:07Z"));

    auto p = r.focusProposal(now, utc, clock);
    ASSERT_TRUE(p);
    const auto& task = *p->payload.createdTask();
    // The 23 days run to `generatedAt`, not to `now`: the last activity is 27 November at 18:00,
    // and by `now` almost 26 days have gone by.
    const std::string reason =
        "Website relaunch has been the stillest thing in your portfolio. 2 open actions, none of them available and "
        "none of them waiting on a person. Nothing has moved on it for 23 days.";
    const Provenance provenance(Provenance::Source::derived({}), now, Freshness::asOf(r.generatedAt));

    EXPECT_EQ(task.title, "Focus block: Website relaunch (week of Dec 28)");
    EXPECT_EQ(task.notes, reason);
    EXPECT_FALSE(task.project);
    EXPECT_EQ(task.office, Office("acme"));
    EXPECT_EQ(task.sensitivity, Sensitivity::confidential);
    EXPECT_FALSE(task.completedAt);
    // The block covers one day, from Monday's midnight to Tuesday's. Monday is the 28th because it
    // is reckoned from `now`, the 23rd; reckoned from `generatedAt` it would be the 21st.
    EXPECT_EQ(task.deferUntil, at("2026-12-28T00:00:00Z"));
    EXPECT_EQ(task.dueBy, at("2026-12-29T00:00:00Z"));
    EXPECT_FALSE(task.isFlagged);
    // `statedIntent` recognises a focus block by this tag when a week is reviewed, so the two must
    // agree.
    EXPECT_EQ(task.tags, std::vector<std::string>{"focus-block"});
    EXPECT_FALSE(task.estimatedMinutes);
    EXPECT_FALSE(task.blockedBy);
    EXPECT_EQ(task.sortOrder, 0);
    // The clock reads seven seconds past `now`, which shows that the task's stamps come from the
    // clock, while `proposedAt` and the provenance use `now`.
    EXPECT_EQ(task.createdAt, clock.now());
    EXPECT_EQ(task.modifiedAt, clock.now());
    EXPECT_EQ(task.provenance, provenance);

    EXPECT_EQ(p->summary, "Start next week on Website relaunch.");
    EXPECT_EQ(p->rationale,
              (Rationale{reason,
                         std::nullopt,
                         {"Orvel picked this because it has been still the longest, not because it is the most "
                          "important thing you have.",
                          "It rests on a full week of records."}}));
    EXPECT_FALSE(p->evidence);
    EXPECT_EQ(p->office, Office("acme"));
    EXPECT_EQ(p->sensitivity, Sensitivity::confidential);
    EXPECT_TRUE(p->isPending());
    EXPECT_EQ(p->proposedAt, now);
    EXPECT_FALSE(p->decidedAt);
    EXPECT_EQ(p->provenance, provenance);
    EXPECT_NE(p->id.rawValue, task.id.rawValue);

    // A second call differs in identifiers only, and waits under the same
    // fingerprint.
    auto again = r.focusProposal(now, utc, clock);
    EXPECT_NE(again->id, p->id);
    EXPECT_NE(again->payload.createdTask()->id, task.id);
    EXPECT_EQ(ProposalFingerprint::of(*again), ProposalFingerprint::of(*p));
}

TEST(FocusProposal, AnUnkeptDeadlineWhenNothingIsStalled) {
    auto r = baseReview();
    r.unkept = {unkeptTask()};
    r.coverage = Review::Coverage{7, 3, std::nullopt, true};
    FixedClock clock;
    auto p = r.focusProposal(r.generatedAt, utc, clock);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->summary, "Start next week on Send the contract.");
    EXPECT_EQ(p->rationale.summary, "This came due during the week and is still open.");
    EXPECT_EQ(p->payload.createdTask()->title, "Focus block: Send the contract (week of Dec 21)");
    for (auto [office, sensitivity] : {std::pair{p->office, p->sensitivity},
                                       {p->payload.createdTask()->office, p->payload.createdTask()->sensitivity}}) {
        EXPECT_EQ(office, Office::kivara());
        EXPECT_EQ(sensitivity, Sensitivity::restricted);
    }
    EXPECT_EQ(p->rationale.openQuestions.at(1), "It rests on 3 of 7 days Orvel was actually watching.");

    // With the journal unreadable the sentence keeps its form and reports 0 of 7.
    r.coverage = Review::Coverage{7, 0, std::nullopt, false};
    EXPECT_EQ(r.focusProposal(r.generatedAt, utc, clock)->rationale.openQuestions.at(1),
              "It rests on 0 of 7 days Orvel was actually watching.");
}

TEST(FocusProposal, AStalledProjectWithoutHistory) {
    auto r = baseReview();
    r.stalled = {stalledProject("Garden", 0, std::nullopt)};
    FixedClock clock;
    EXPECT_EQ(r.focusProposal(r.generatedAt, utc, clock)->rationale.summary,
              "Garden has been the stillest thing in your portfolio. No actions at all. Orvel has no record of it ever "
              "moving.");
}

// Midnight on a Monday gives the Monday a week on, while one second earlier gives that midnight
// itself. In São Paulo the clocks went forward on Sunday 4 November 2018, so Monday starts at
// 02:00Z; adding whole days of 86400 seconds to an earlier midnight, at 03:00Z, would miss it by
// an hour.
TEST(FocusProposal, NextMondayIsStrictlyLater) {
    struct Case {
        const char* after;
        const char* monday;
        const char* zone;
    };
    for (auto c : std::vector<Case>{
             {"2026-12-16T12:00:00Z", "2026-12-21T00:00:00Z", "UTC"},
             {"2026-12-21T00:00:00Z", "2026-12-28T00:00:00Z", "UTC"},
             {"2026-12-20T23:59:59Z", "2026-12-21T00:00:00Z", "UTC"},
             {"2026-12-20T21:00:00Z", "2026-12-21T00:00:00Z", "UTC"},
             // 23:00 on Sunday in New York is already Monday in UTC.
             {"2026-12-21T04:00:00Z", "2026-12-21T05:00:00Z", "America/New_York"},
             // Across a Sunday whose midnight the clocks skip.
             {"2018-11-01T12:00:00Z", "2018-11-05T02:00:00Z", "America/Sao_Paulo"},
         })
        EXPECT_EQ(Review::nextMonday(at(c.after), Calendar(c.zone)), at(c.monday)) << c.after << " " << c.zone;
}

}  // namespace
}  // namespace orvel::testing
