/*
 * Covers the rule that decides when someone has waited long enough for a reply to be suggested,
 * and the pending proposal that results, which wraps a new task. The yes-or-no check and the
 * builder both work from a person's standing, and the builder returns nothing where a nudge is not
 * due. The proposal is dated by now, while the task inside it is stamped by the clock passed in.
 */
#include <gtest/gtest.h>

#include "OrvelCore/Attention/FollowUpNudge.h"
#include "OrvelCore/Proposals/ProposalFingerprint.h"
#include "OrvelCore/Support/Uuid.h"
#include "Support/PeopleFixtures.h"

namespace orvel {
namespace {

using testing::at;

const Instant now = at("2026-12-16T09:30:00Z");

// With excerpt left empty, the evidence and task notes expected below come from the context.
WaitingMessage waiting(std::optional<Instant> sentAt, WaitingMessage::Medium medium = WaitingMessage::Medium::email,
                       Sensitivity sensitivity = Sensitivity::general) {
    return WaitingMessage{.id = "w1",
                          .medium = medium,
                          .context = medium == WaitingMessage::Medium::email ? "Quarterly numbers" : "#ops",
                          .excerpt = std::nullopt,
                          .sentAt = sentAt,
                          .sensitivity = sensitivity};
}

PersonStanding standing(std::vector<WaitingMessage> messages, std::vector<Office> offices = {}) {
    auto person = testing::fixturePerson("p1", "Ana Lima");
    person.offices = std::move(offices);
    return PersonStanding{.person = {.head = person, .merged = {}},
                          .waitingOnYou = std::move(messages),
                          .youAreWaitingOn = {},
                          .openWithThem = {}};
}

TEST(FollowUpNudge, WorthNudgingAfterThreeQuietDaysWithNothingOpen) {
    // Days are counted by date, not by elapsed hours. Dec 14 to Dec 16 is two days and too few.
    // Dec 13 at 23:00 is only 58.5 hours back, short of 72, yet it counts as three.
    EXPECT_FALSE(FollowUpNudge::isWorthNudging(standing({waiting(at("2026-12-14T23:00:00Z"))}), now));
    EXPECT_FALSE(FollowUpNudge::proposal(standing({waiting(at("2026-12-14T23:00:00Z"))}), now));
    EXPECT_TRUE(FollowUpNudge::isWorthNudging(standing({waiting(at("2026-12-13T23:00:00Z"))}), now));
    // A message without a send time has no age to measure, so it is not treated as overdue.
    EXPECT_FALSE(FollowUpNudge::isWorthNudging(standing({waiting(std::nullopt)}), now));
    EXPECT_FALSE(FollowUpNudge::isWorthNudging(standing({}), now));

    // This message is 45 days old, so age is not what stops the nudge: one open item in either
    // list is enough.
    auto blocked = standing({waiting(at("2026-11-01T09:00:00Z"))});
    blocked.youAreWaitingOn.push_back(NextAction{.title = "Get the contract"});
    EXPECT_FALSE(FollowUpNudge::isWorthNudging(blocked, now));
    auto open = standing({waiting(at("2026-11-01T09:00:00Z"))});
    open.openWithThem.push_back(NextAction{.title = "Lunch with Ana"});
    EXPECT_FALSE(FollowUpNudge::proposal(open, now));
}

TEST(FollowUpNudge, ProposesAReplyTask) {
    // Half an hour later than now, so a task stamped with the wrong one of the two times would
    // fail the checks below.
    const testing::FixedClock clock(at("2026-12-16T10:00:00Z"));
    // Dec 11 to Dec 16 gives the 5 days in the summary. The later Slack message changes neither
    // the wait nor the medium named.
    auto s = standing({waiting(at("2026-12-11T08:00:00Z"), WaitingMessage::Medium::email, Sensitivity::confidential),
                       waiting(at("2026-12-12T08:00:00Z"), WaitingMessage::Medium::slack)});
    auto proposal = FollowUpNudge::proposal(s, now, clock);
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->summary, "Ana Lima has been waiting 5 days for a reply.");
    EXPECT_EQ(proposal->rationale,
              (Rationale{"Ana Lima sent something on Email that has not been answered, and nothing open names them.",
                         std::nullopt,
                         {"Orvel cannot see whether you already replied somewhere it does not read."}}));
    EXPECT_EQ(proposal->evidence, "Quarterly numbers");
    // This person has no offices, so the proposal falls back to chief of staff. In the Slack case
    // below, the first of the two offices is used.
    EXPECT_EQ(proposal->office, Office::chiefOfStaff());
    EXPECT_EQ(proposal->sensitivity, Sensitivity::confidential);
    EXPECT_EQ(proposal->state, ProposedAction::State::pending);
    EXPECT_EQ(proposal->proposedAt, now);
    EXPECT_FALSE(proposal->decidedAt);
    const Provenance provenance(Provenance::Source::derived({}), now, Freshness::asOf(now));
    EXPECT_EQ(proposal->provenance, provenance);

    const auto* task = proposal->payload.createdTask();
    ASSERT_TRUE(task);
    EXPECT_EQ(task->title, "Reply to Ana Lima");
    EXPECT_EQ(task->notes, "Email \u00B7 Quarterly numbers");
    EXPECT_EQ(task->office, Office::chiefOfStaff());
    EXPECT_EQ(task->sensitivity, Sensitivity::confidential);
    EXPECT_EQ(task->createdAt, clock.now());
    EXPECT_EQ(task->modifiedAt, clock.now());
    EXPECT_EQ(task->provenance, provenance);
    // Setting just one of these optional fields makes the whole expression true and fails the
    // check.
    EXPECT_FALSE(task->project || task->dueBy || task->deferUntil || task->completedAt || task->blockedBy ||
                 task->estimatedMinutes);
    EXPECT_FALSE(task->isFlagged);
    EXPECT_TRUE(task->tags.empty());
    EXPECT_TRUE(Uuid::parse(task->id.rawValue));
    EXPECT_TRUE(Uuid::parse(proposal->id.rawValue));

    auto slack = FollowUpNudge::proposal(
        standing({waiting(at("2026-12-11T08:00:00Z"), WaitingMessage::Medium::slack)}, {Office("acme"), Office("bolt")}),
        now, clock);
    EXPECT_EQ(slack->payload.createdTask()->notes, "Slack \u00B7 #ops");
    EXPECT_EQ(slack->office, Office("acme"));
    EXPECT_EQ(slack->payload.createdTask()->office, Office("acme"));

    // A second proposal for the same standing is new, and the approvals list sees it as a duplicate.
    auto again = FollowUpNudge::proposal(s, now, clock);
    // Ids are generated anew on each call, so the fingerprint has to ignore them for a repeat to
    // be recognised.
    EXPECT_NE(again->id, proposal->id);
    EXPECT_NE(again->payload.createdTask()->id, task->id);
    EXPECT_EQ(ProposalFingerprint::of(*again), ProposalFingerprint::of(*proposal));
}

}  // namespace
}  // namespace orvel
