/*
 * Drives a focus-block model with a hand-moved clock and compares its session, held-back
 * interruptions and journal with what each step should leave. The model's calls take the current
 * instant as an argument while expiry hangs on a scheduler timer, so a test can let a block lapse
 * with its timer still pending. Ending a block, early or by expiry, moves its interruptions to the
 * last block's list and writes one entry.
 */
#include <gtest/gtest.h>

#include "OrvelUI/Today/FocusSessionModel.h"
#include "Support/ManualScheduler.h"

namespace orvel::testing {
namespace {

// 2026-12-16 10:00 UTC: inside the stated 08:00-18:00 day.
const Instant ten = *Instant::parseISO8601("2026-12-16T10:00:00Z");

struct FocusModelFixture : ::testing::Test {
    std::shared_ptr<ManualScheduler> scheduler = std::make_shared<ManualScheduler>(ten);
    std::vector<OrvelEvent> journal;
    int changes = 0;
    Calendar utc{"UTC", "en_US"};
    // Declared last because its callbacks write to journal and changes, so it is built after them
    // and destroyed before them.
    std::unique_ptr<FocusSessionModel> model = std::make_unique<FocusSessionModel>(
        [this](const OrvelEvent& e) { journal.push_back(e); }, [this] { ++changes; }, scheduler, scheduler);

    bool start(int minutes, std::optional<std::string> intention = std::nullopt,
               FocusSession::Origin origin = FocusSession::Origin::adHoc) {
        return model->start(minutes, std::move(intention), origin, WorkingHours::stated(), scheduler->now(), utc);
    }
    // Flattens entries to action:result in the order written. It dereferences audit, so each entry
    // must carry one; a missing result leaves a trailing colon.
    std::vector<std::string> actions() const {
        std::vector<std::string> out;
        for (const auto& e : journal) out.push_back(e.audit->action + ":" + e.audit->result.value_or(""));
        return out;
    }
};

TEST_F(FocusModelFixture, RefusesASecondBlockAndAZeroLengthOne) {
    EXPECT_FALSE(start(0));
    EXPECT_EQ(model->rejection(), "A block needs a length. Pick one of the times above.");
    EXPECT_FALSE(model->session());
    EXPECT_TRUE(journal.empty());

    ASSERT_TRUE(start(25, "Budget"));
    EXPECT_FALSE(model->rejection());  // each attempt clears the last refusal
    auto first = *model->session();
    // Both lengths get the same refusal: the running block is judged before the length, so 0 does
    // not bring back the message about picking one. 10:25 is 10:00 plus 25 minutes.
    for (int minutes : {0, 50}) {
        EXPECT_FALSE(start(minutes));
        EXPECT_EQ(model->rejection(),
                  "You are already holding time until 10:25\u202FAM. End that one first \u2014 two blocks is two "
                  "answers to how long you have got.");
        EXPECT_EQ(model->session(), first);
    }
    model->dismissRejection();
    EXPECT_FALSE(model->rejection());
    EXPECT_EQ(actions(), std::vector<std::string>{"focus.session.start:25 minutes"});
    EXPECT_EQ(changes, 1);
}

TEST_F(FocusModelFixture, TrimsABlankIntentionAway) {
    ASSERT_TRUE(start(25, "  \n\t "));
    EXPECT_FALSE(model->session()->intention());
}

TEST_F(FocusModelFixture, WorkingHoursJudgeTheStartMinuteInclusiveAndTheEndExclusive) {
    struct Case {
        const char* at;
        bool outside;
    } cases[] = {{"2026-12-16T08:00:00Z", false}, {"2026-12-16T17:59:00Z", false},
                 {"2026-12-16T18:00:00Z", true},  {"2026-12-16T07:59:00Z", true}};
    for (const auto& c : cases) {
        // A fresh model for each case, since a block still running would refuse the next start.
        // The journal is shared and must be cleared for at(0) to be this case's entry.
        FocusSessionModel m([this](const OrvelEvent& e) { journal.push_back(e); }, {}, scheduler, scheduler);
        journal.clear();
        ASSERT_TRUE(m.start(25, std::nullopt, FocusSession::Origin::adHoc, WorkingHours::stated(),
                            *Instant::parseISO8601(c.at), utc));
        // Only the start is judged: 25 minutes from 17:59 run to 18:24 and still count as inside.
        // A start outside the hours succeeds too, with a note on the session and a closing
        // sentence in the summary.
        EXPECT_EQ(m.session()->outsideWorkingHours().has_value(), c.outside) << c.at;
        const auto& summary = journal.at(0).summary;
        const std::string tail = "Noted, not refused.";
        EXPECT_EQ(summary.size() >= tail.size() && summary.ends_with(tail), c.outside) << c.at;
    }
}

TEST_F(FocusModelFixture, ExpiresAtThePlannedEndEvenWhenWokenLate) {
    ASSERT_TRUE(start(25));
    model->noteWithheld(InterruptionLevel::important, scheduler->now());
    scheduler->advance(24 * 60);
    EXPECT_TRUE(model->isHolding());
    // The machine slept: the timer fires an hour after the planned end.
    scheduler->advance(61 * 60);
    EXPECT_FALSE(model->session());
    ASSERT_TRUE(model->lastEnded());
    // The clock reads 11:25 by now, 24 + 61 minutes after 10:00, but the block and its journal
    // entry are both dated at the planned 10:25.
    EXPECT_EQ(*model->lastEnded()->endedAt(), ten + 25 * 60.0);
    EXPECT_EQ(model->lastEnded()->ending(), FocusSession::Ending::ranToTheEnd);
    EXPECT_EQ(model->lastHeldBack(), std::vector{InterruptionLevel::important});
    EXPECT_EQ(actions(), (std::vector<std::string>{"focus.session.start:25 minutes", "focus.session.end:ran to the end"}));
    EXPECT_EQ(journal.back().occurredAt, ten + 25 * 60.0);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(model->hasPendingExpiry());
}

TEST_F(FocusModelFixture, ATimerThatFiresBeforeTheEndWaitsForTheRest) {
    ASSERT_TRUE(start(25));
    // Fifteen minutes short of the end. A timer must still be in place after this call, or the
    // advance to exactly 10:25 would end nothing.
    model->settle(ten + 10 * 60.0);  // early wake: nothing ends
    EXPECT_TRUE(model->session());
    scheduler->advance(25 * 60);
    EXPECT_FALSE(model->session());
    EXPECT_EQ(journal.size(), 2u);
}

TEST_F(FocusModelFixture, EndsEarlyOnlyWhileRunning) {
    ASSERT_TRUE(start(50));
    scheduler->advance(12 * 60);
    for (int i = 0; i < 3; ++i) model->noteWithheld(InterruptionLevel::routine, scheduler->now());
    EXPECT_EQ(model->heldSentence().rfind("3 interruptions held back (3 routine).", 0), 0u);
    EXPECT_TRUE(model->endEarly(scheduler->now()));
    EXPECT_EQ(actions().back(), "focus.session.end:ended early");
    EXPECT_EQ(model->lastHeldBack().size(), 3u);
    EXPECT_EQ(model->heldSentence(), "Nothing has needed to interrupt you yet.");
    EXPECT_FALSE(model->endEarly(scheduler->now()));
    EXPECT_EQ(journal.size(), 2u);
    // An early end withdraws the expiry timer, which would otherwise come due at 10:50 for a block
    // already over.
    EXPECT_EQ(scheduler->pendingTimers(), 0u);

    // After the planned end (lapsed, timer not yet run) an early end is refused.
    ASSERT_TRUE(start(25));
    // The second block began at 10:12, so this asks at 10:37, its planned end. The three entries
    // are the first start, its end and the second start; the refusal adds none.
    EXPECT_FALSE(model->endEarly(scheduler->now() + 25 * 60.0));
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(FocusModelFixture, WithheldCountsOnlyWhileABlockRuns) {
    model->noteWithheld(InterruptionLevel::critical, scheduler->now());
    EXPECT_EQ(model->state(), FocusSessionState{});
    ASSERT_TRUE(start(25));
    // The clock is still at 10:00 and the timer has not run, so the instant passed in decides.
    model->noteWithheld(InterruptionLevel::critical, ten + 25 * 60.0);  // at the planned end: lapsed
    EXPECT_TRUE(model->heldBack().empty());
}

TEST(FocusHeldSentence, CountsByLevelLoudestFirst) {
    using L = InterruptionLevel;
    struct Case {
        std::vector<L> held;
        std::string sentence;
    } cases[] = {
        {{}, "Nothing has needed to interrupt you yet."},
        {{L::routine},
         "1 interruption held back (1 routine). It is on your brief, and it will not arrive in a rush when this ends."},
        {{L::routine, L::important, L::routine},
         "3 interruptions held back (1 important, 2 routine). They are on your brief, and they will not arrive in a "
         "rush when this ends."},
    };
    for (const auto& c : cases) EXPECT_EQ(FocusSessionModel::heldSentence(c.held), c.sentence);
}

TEST_F(FocusModelFixture, AStartAfterALapseSettlesTheLapsedBlockFirst) {
    ASSERT_TRUE(start(25));
    model->noteWithheld(InterruptionLevel::important, scheduler->now());
    // Its timer has not run (the machine woke just now), but the end passed.
    const auto later = ten + 40 * 60.0;
    ASSERT_TRUE(model->start(50, std::nullopt, FocusSession::Origin::adHoc, WorkingHours::stated(), later, utc));
    // The clock has not moved from 10:00; only the argument says 10:40. The old block is closed
    // before the new one opens, which keeps the journal in order and the old interruption out of
    // the new block's list.
    EXPECT_EQ(actions(), (std::vector<std::string>{"focus.session.start:25 minutes", "focus.session.end:ran to the end",
                                                   "focus.session.start:50 minutes"}));
    EXPECT_EQ(*model->lastEnded()->endedAt(), ten + 25 * 60.0);
    EXPECT_EQ(model->lastHeldBack(), std::vector{InterruptionLevel::important});
    EXPECT_TRUE(model->heldBack().empty());
    EXPECT_EQ(model->session()->plannedMinutes(), 50);
    EXPECT_EQ(scheduler->pendingTimers(), 1u);
}

TEST_F(FocusModelFixture, ADiscardedModelNeitherSettlesNorJournals) {
    ASSERT_TRUE(start(25));
    // Destroyed with its timer pending: the advance goes past 10:25, and the timer must not reach
    // the dead model.
    model.reset();
    scheduler->advance(30 * 60);
    EXPECT_EQ(journal.size(), 1u);
}

TEST_F(FocusModelFixture, ObserversSeeTheEndBeforeTheEntryIsWritten) {
    ASSERT_TRUE(start(25));
    // Begins as true so that the test also fails if no end entry is written.
    bool sessionWhenWritten = true;
    // The callback is written before probe exists, so it captures this pointer by reference, and
    // the pointer is turned to the probe before the probe starts its block.
    FocusSessionModel* m = model.get();
    auto probe = std::make_unique<FocusSessionModel>(
        [&](const OrvelEvent& e) {
            if (e.audit->action == "focus.session.end") sessionWhenWritten = m->session().has_value();
        },
        [] {}, scheduler, scheduler);
    m = probe.get();
    ASSERT_TRUE(probe->start(25, std::nullopt, FocusSession::Origin::adHoc, WorkingHours::stated(), ten, utc));
    ASSERT_TRUE(probe->endEarly(ten + 60.0));
    EXPECT_FALSE(sessionWhenWritten);
}

}  // namespace
}  // namespace orvel::testing
